// The extension inside a process as the file manager runs it: the built module loaded with
// dlopen, its types made in a type module of the test's, its menu provider asked for items on
// file infos of the test's own type, and the items activated. A recording stand-in installed as
// "<InstallDir>/pellumar" shows what was started.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QSettings>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/ChildPrograms.h"
#include "support/Media.h"
#include "support/RecordingProgram.h"
#include "support/TempDir.h"

#include <gio/gio.h>
#include <glib-object.h>
#include <glib/gstdio.h>

extern "C" {
#include <nautilus-extension.h>
}

namespace {

using pellumar::test::ChildPrograms;
using pellumar::test::RecordingProgram;
using pellumar::test::TempDir;
using Strings = std::vector<std::string>;

constexpr const char* kConvert = "Convert Video...";
constexpr const char* kConvertSubfolders = "Convert Video (Include Subfolders)...";
constexpr const char* kTip = "Convert the selected items using Korvane Sallowfin";

// ---- A file info of the test's own: a URI and whether it names a folder. ----

struct FakeFileInfo {
    GObject parent;
    char* uri;
    gboolean directory;
};

GFile* FakeLocation(NautilusFileInfo* info)
{
    return g_file_new_for_uri(reinterpret_cast<FakeFileInfo*>(info)->uri);
}

char* FakeUri(NautilusFileInfo* info)
{
    return g_strdup(reinterpret_cast<FakeFileInfo*>(info)->uri);
}

gboolean FakeIsDirectory(NautilusFileInfo* info)
{
    return reinterpret_cast<FakeFileInfo*>(info)->directory;
}

void FinalizeFake(GObject* object)
{
    g_free(reinterpret_cast<FakeFileInfo*>(object)->uri);
    G_OBJECT_CLASS(g_type_class_peek_parent(G_OBJECT_GET_CLASS(object)))->finalize(object);
}

GType FakeFileInfoType()
{
    static const GType type = [] {
        const GType made = g_type_register_static_simple(
            G_TYPE_OBJECT, "PellumarTestFileInfo", sizeof(GObjectClass),
            [](gpointer klass, gpointer) { G_OBJECT_CLASS(klass)->finalize = FinalizeFake; },
            sizeof(FakeFileInfo), nullptr, GTypeFlags(0));
        static const GInterfaceInfo info = {[](gpointer iface, gpointer) {
                                                auto* file =
                                                    static_cast<NautilusFileInfoInterface*>(iface);
                                                file->get_location = FakeLocation;
                                                file->get_uri = FakeUri;
                                                file->is_directory = FakeIsDirectory;
                                            },
                                            nullptr, nullptr};
        g_type_add_interface_static(made, NAUTILUS_TYPE_FILE_INFO, &info);
        return made;
    }();
    return type;
}

// One selected item: a local path (absolute) or a URI of another place.
struct Entry {
    std::string where;
    bool folder = false;
};

// The file manager's list of selected file infos, freed with the object.
class Selection {
public:
    explicit Selection(const std::vector<Entry>& entries)
    {
        for (const Entry& entry : entries) {
            auto* info = static_cast<FakeFileInfo*>(g_object_new(FakeFileInfoType(), nullptr));
            info->uri = entry.where.front() == '/'
                            ? g_filename_to_uri(entry.where.c_str(), nullptr, nullptr)
                            : g_strdup(entry.where.c_str());
            info->directory = entry.folder;
            m_list = g_list_append(m_list, info);
        }
    }
    ~Selection() { g_list_free_full(m_list, g_object_unref); }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    GList* List() const { return m_list; }

private:
    GList* m_list = nullptr;
};

// ---- The module, loaded as the file manager loads it. ----

using InitializeFunction = void (*)(GTypeModule*);
using ListTypesFunction = void (*)(const GType**, int*);

InitializeFunction g_initialize = nullptr;

// The file manager's type module: using it the first time initialises the module in it.
GType TestTypeModuleType()
{
    static const GType type = g_type_register_static_simple(
        G_TYPE_TYPE_MODULE, "PellumarTestTypeModule", sizeof(GTypeModuleClass),
        [](gpointer klass, gpointer) {
            auto* module = G_TYPE_MODULE_CLASS(klass);
            module->load = [](GTypeModule* self) -> gboolean {
                g_initialize(self);
                return TRUE;
            };
            module->unload = [](GTypeModule*) {};
        },
        sizeof(GTypeModule), nullptr, GTypeFlags(0));
    return type;
}

// Sets an environment variable for one test (unset for std::nullopt) and puts the old value
// back at the end.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        Set(value);
    }
    ~ScopedEnv() { Set(m_old); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            setenv(m_name, value->c_str(), 1);
        else
            unsetenv(m_name);
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

class MenuProvider : public testing::Test {
protected:
    // Once for the process, as in the file manager: every suite of this file shares the module.
    static void SetUpTestSuite()
    {
        if (s_provider != nullptr)
            return;
        // No remote file system service: a URI of another place has no local path.
        setenv("GIO_USE_VFS", "local", 1);
        s_library = dlopen(TOBRELIX_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(s_library, nullptr) << dlerror();
        g_initialize =
            reinterpret_cast<InitializeFunction>(dlsym(s_library, "nautilus_module_initialize"));
        const auto listTypes =
            reinterpret_cast<ListTypesFunction>(dlsym(s_library, "nautilus_module_list_types"));
        ASSERT_NE(g_initialize, nullptr);
        ASSERT_NE(listTypes, nullptr);
        ASSERT_NE(dlsym(s_library, "nautilus_module_shutdown"), nullptr);

        GTypeModule* module = G_TYPE_MODULE(g_object_new(TestTypeModuleType(), nullptr));
        ASSERT_TRUE(g_type_module_use(module));
        const GType* types = nullptr;
        int count = 0;
        listTypes(&types, &count);
        ASSERT_EQ(count, 1);
        ASSERT_TRUE(g_type_is_a(types[0], NAUTILUS_TYPE_MENU_PROVIDER));
        s_provider = NAUTILUS_MENU_PROVIDER(g_object_new(types[0], nullptr));
    }

    void SetUp() override
    {
        ASSERT_NE(s_provider, nullptr);
        ASSERT_TRUE(m_children.Catching()) << "cannot become the parent of started programs";
        m_installDir = m_dir.File("Install \"Dir\" ü ; =,#");
        m_program.emplace(m_installDir + "/pellumar", m_dir.File("runs"));
        WriteInstallDir(m_installDir);
        WriteMarker();
    }

    std::string ConfigHome() const { return m_dir.File("config"); }
    std::string DataHome() const { return m_dir.File("data"); }
    std::string SettingsFile() const { return ConfigHome() + "/Korvane/Sallowfin.conf"; }
    std::string MarkerFile() const
    {
        return DataHome() + "/Korvane/Sallowfin/ContextMenuHandlers/Korvane Drennick";
    }

    // The program's side: "InstallDir" written by Qt's QSettings (into the settings file the
    // XDG variables name, unless another is given).
    void WriteInstallDir(const std::string& folder, std::optional<std::string> file = {})
    {
        QSettings settings(QString::fromStdString(file.value_or(SettingsFile())),
                           QSettings::IniFormat);
        settings.setValue("Settings/Other", "1");
        settings.setValue("InstallDir", QString::fromStdString(folder));
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
    }
    void WriteMarker() { m_dir.Write(MarkerFile().substr(m_dir.Path().size() + 1), ""); }

    // The items offered for `selection`; the list is the caller's.
    GList* FileItems(const Selection& selection)
    {
        return nautilus_menu_provider_get_file_items(s_provider, selection.List());
    }

    static void FreeItems(GList* items)
    {
        if (items != nullptr)
            nautilus_menu_item_list_free(items);
    }

    static Strings Labels(GList* items)
    {
        Strings labels;
        for (GList* node = items; node != nullptr; node = node->next) {
            char* label = nullptr;
            char* tip = nullptr;
            g_object_get(node->data, "label", &label, "tip", &tip, nullptr);
            labels.emplace_back(label != nullptr ? label : "");
            EXPECT_STREQ(tip, kTip) << label;
            g_free(label);
            g_free(tip);
        }
        return labels;
    }

    // Activates the item labelled `label` of the items for `entries`.
    void Choose(const std::vector<Entry>& entries, const char* label)
    {
        const Selection selection(entries);
        GList* items = FileItems(selection);
        const Strings labels = Labels(items);
        int index = -1;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (labels[i] == label)
                index = static_cast<int>(i);
        }
        ASSERT_GE(index, 0) << label << " is not offered";
        nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(g_list_nth_data(items, index)));
        nautilus_menu_item_list_free(items);
    }

    // Exactly one program was started since the last check, and it was the stand-in, with
    // `arguments`: every program started has ended, so each has written its record.
    void ExpectOneRun(const Strings& arguments)
    {
        ASSERT_EQ(ChildPrograms::WaitForAll(), 1) << "programs started";
        EXPECT_EQ(m_program->Runs(), std::vector<Strings>{arguments});
    }

    static inline void* s_library = nullptr;
    static inline NautilusMenuProvider* s_provider = nullptr;
    ChildPrograms m_children;
    TempDir m_dir;
    ScopedEnv m_config{"XDG_CONFIG_HOME", ConfigHome()};
    ScopedEnv m_data{"XDG_DATA_HOME", DataHome()};
    std::string m_installDir;
    std::optional<RecordingProgram> m_program;
};

struct Offer {
    const char* name;
    std::vector<Entry> selection;
    Strings labels;
    friend void PrintTo(const Offer& offer, std::ostream* out) { *out << offer.name; }
};

class MenuProviderOffers : public MenuProvider, public testing::WithParamInterface<Offer> {};

TEST_P(MenuProviderOffers, ItemsForTheSelection)
{
    GList* items = FileItems(Selection(GetParam().selection));
    EXPECT_EQ(Labels(items), GetParam().labels);
    FreeItems(items);
}

INSTANTIATE_TEST_SUITE_P(
    Selections, MenuProviderOffers,
    testing::Values(
        Offer{"OneFile", {{"/v/clip.mp4"}}, {kConvert}},
        Offer{"Files", {{"/v/a.mp4"}, {"/v/b.avi"}}, {kConvert}},
        Offer{"Folder", {{"/v", true}}, {kConvert, kConvertSubfolders}},
        Offer{"FileAndFolder", {{"/v/a.mp4"}, {"/w", true}}, {kConvert, kConvertSubfolders}},
        Offer{"Remote", {{"sftp://example.invalid/clip.mp4"}}, {}},
        Offer{"RemoteFolderBesideAFile",
              {{"sftp://example.invalid/clips", true}, {"/v/a.mp4"}},
              {kConvert}},
        Offer{"Nothing", {}, {}}),
    [](const testing::TestParamInfo<Offer>& info) { return info.param.name; });

TEST_F(MenuProvider, NothingOnAFoldersBackground)
{
    const Selection folder({{m_dir.Path(), true}});
    auto* current = static_cast<NautilusFileInfo*>(folder.List()->data);
    EXPECT_EQ(nautilus_menu_provider_get_background_items(s_provider, current), nullptr);
}

// The items follow the marker: none while it is missing or is not a regular file.
TEST_F(MenuProvider, ItemsOnlyWhileTheMarkerIsAFile)
{
    const Selection clip({{"/v/clip.mp4"}});
    ASSERT_EQ(std::remove(MarkerFile().c_str()), 0);
    EXPECT_EQ(FileItems(clip), nullptr);
    ASSERT_TRUE(g_mkdir_with_parents(MarkerFile().c_str(), 0700) == 0);
    EXPECT_EQ(FileItems(clip), nullptr);
    ASSERT_EQ(std::remove(MarkerFile().c_str()), 0);
    WriteMarker();
    GList* items = FileItems(clip);
    EXPECT_EQ(Labels(items), Strings{kConvert});
    nautilus_menu_item_list_free(items);
}

// Each path is one argument, whatever it holds; a name like a switch stays a path, since it is
// absolute; remote places are left out.
TEST_F(MenuProvider, StartsTheProgramWithEachPath)
{
    const std::string a = m_dir.File("-s");
    const std::string b = m_dir.File(" blank  name .mp4");
    const std::string c = m_dir.File("quote\" 'single' $HOME `x` \\.avi");
    const std::string d = m_dir.File("Vidéo 日本\nline.mkv");
    Choose({{a}, {"sftp://example.invalid/x.mp4"}, {b}, {c}, {d}}, kConvert);
    ExpectOneRun({a, b, c, d});
}

TEST_F(MenuProvider, SubfolderItemPassesTheSwitchFirst)
{
    const std::string folder = m_dir.File("--clips");
    const std::string clip = m_dir.File("clip.mp4");
    Choose({{clip}, {folder, true}}, kConvertSubfolders);
    ExpectOneRun({"-s", clip, folder});
}

TEST_F(MenuProvider, PlainItemWithAFolderPassesNoSwitch)
{
    const std::string folder = m_dir.File("clips");
    Choose({{folder, true}}, kConvert);
    ExpectOneRun({folder});
}

// QSettings::IniFormat names the same settings "Sallowfin.ini": that file counts when there is
// no "Sallowfin.conf", and only then.
TEST_F(MenuProvider, ReadsTheIniFormatFileOnlyWithoutTheConfFile)
{
    const std::string iniFile = ConfigHome() + "/Korvane/Sallowfin.ini";
    const std::string otherDir = m_dir.File("other install");
    const RecordingProgram other(otherDir + "/pellumar", m_dir.File("other runs"));
    WriteInstallDir(otherDir, iniFile);
    const std::string clip = m_dir.File("clip.mp4");
    Choose({{clip}}, kConvert);
    ExpectOneRun({clip});
    EXPECT_TRUE(other.Runs().empty());

    ASSERT_EQ(std::remove(SettingsFile().c_str()), 0);
    Choose({{clip}}, kConvert);
    ASSERT_EQ(ChildPrograms::WaitForAll(), 1) << "programs started";
    EXPECT_EQ(other.Runs(), std::vector<Strings>{{clip}}) << "Sallowfin.ini was not read";
    EXPECT_EQ(m_program->Runs().size(), 1u);
}

struct Broken {
    const char* name;
    // Spoils the set-up, given the settings file and the install folder.
    void (*spoil)(const std::string& settingsFile, const std::string& installDir);
    friend void PrintTo(const Broken& broken, std::ostream* out) { *out << broken.name; }
};

class MenuProviderStartsNothing : public MenuProvider,
                                  public testing::WithParamInterface<Broken> {};

// A broken set-up starts nothing; once it is mended, the same item starts the program, since
// the item reads "InstallDir" when it is chosen.
TEST_P(MenuProviderStartsNothing, WhenTheProgramCannotBeFound)
{
    const std::string clip = m_dir.File("clip.mp4");
    const Selection selection({{clip}});
    GList* items = FileItems(selection);
    ASSERT_EQ(Labels(items), Strings{kConvert});
    GetParam().spoil(SettingsFile(), m_installDir);
    nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(items->data));

    std::remove(SettingsFile().c_str());
    WriteInstallDir(m_installDir);
    if (!g_file_test(m_program->Path().c_str(), G_FILE_TEST_IS_EXECUTABLE))
        RecordingProgram(m_program->Path(), m_dir.File("runs"));
    nautilus_menu_item_activate(NAUTILUS_MENU_ITEM(items->data));
    nautilus_menu_item_list_free(items);
    ExpectOneRun({clip});
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(g_file_set_contents(path.c_str(), bytes.data(), gssize(bytes.size()), nullptr));
}

INSTANTIATE_TEST_SUITE_P(
    SetUps, MenuProviderStartsNothing,
    testing::Values(Broken{"NoSettingsFile",
                           [](const std::string& settings, const std::string&) {
                               std::remove(settings.c_str());
                           }},
                    Broken{"NoValue",
                           [](const std::string& settings, const std::string& dir) {
                               WriteFile(settings, "[General]\nOther=" + dir +
                                                       "\n[Settings]\nInstallDir=" + dir + "\n");
                           }},
                    Broken{"EmptyValue",
                           [](const std::string& settings, const std::string&) {
                               WriteFile(settings, "[General]\nInstallDir=\n");
                           }},
                    Broken{"RelativeFolder",
                           [](const std::string& settings, const std::string&) {
                               WriteFile(settings, "[General]\nInstallDir=.\n");
                           }},
                    Broken{"BrokenQuoting",
                           [](const std::string& settings, const std::string& dir) {
                               WriteFile(settings, "[General]\nInstallDir=\"" + dir + "\n");
                           }},
                    Broken{"SettingsFileIsAFolder",
                           [](const std::string& settings, const std::string&) {
                               std::remove(settings.c_str());
                               g_mkdir(settings.c_str(), 0700);
                           }},
                    Broken{"NoProgram",
                           [](const std::string&, const std::string& dir) {
                               std::remove((dir + "/pellumar").c_str());
                           }},
                    Broken{"ProgramNotExecutable",
                           [](const std::string&, const std::string& dir) {
                               g_chmod((dir + "/pellumar").c_str(), 0600);
                           }}),
    [](const testing::TestParamInfo<Broken>& info) { return info.param.name; });

struct Fallback {
    const char* name;
    std::optional<std::string> value;  // of XDG_CONFIG_HOME and XDG_DATA_HOME
    friend void PrintTo(const Fallback& fallback, std::ostream* out) { *out << fallback.name; }
};

class MenuProviderHome : public MenuProvider, public testing::WithParamInterface<Fallback> {};

// Unset, empty or relative XDG folders stand for their defaults under $HOME.
TEST_P(MenuProviderHome, FindsMarkerAndSettingsUnderHome)
{
    const std::string home = m_dir.File("home");
    const ScopedEnv homeVariable("HOME", home);
    const ScopedEnv config("XDG_CONFIG_HOME", GetParam().value);
    const ScopedEnv data("XDG_DATA_HOME", GetParam().value);
    const std::string clip = m_dir.File("clip.mp4");
    const Selection selection({{clip}});
    EXPECT_EQ(FileItems(selection), nullptr) << "no marker under $HOME yet";

    m_dir.Write("home/.local/share/Korvane/Sallowfin/ContextMenuHandlers/Korvane Drennick", "");
    WriteInstallDir(m_installDir, home + "/.config/Korvane/Sallowfin.conf");
    Choose({{clip}}, kConvert);
    ExpectOneRun({clip});
}

INSTANTIATE_TEST_SUITE_P(Variables, MenuProviderHome,
                         testing::Values(Fallback{"Unset", std::nullopt},
                                         Fallback{"Empty", std::string()},
                                         Fallback{"Relative", std::string("relative/folder")}),
                         [](const testing::TestParamInfo<Fallback>& info) {
                             return info.param.name;
                         });

// The file manager must not get Qt: nothing the module needs loads it.
TEST(Module, NeedsNoQt)
{
    std::string libraries;
    ASSERT_EQ(pellumar::test::RunProgram("ldd", {TOBRELIX_PATH}, &libraries), 0);
    EXPECT_NE(libraries.find("libnautilus-extension"), std::string::npos) << libraries;
    EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
}

}  // namespace
