// The file managers' "Convert Video..." entries of one user: what registering writes and
// removing deletes, and that the entries start the program with the selected items exactly,
// whatever the program's folder is called. GLib, which follows the desktop-entry and key-file
// rules that Dolphin and Nemo follow, reads the written files back; the Exec lines are expanded
// by models of Dolphin's desktop-entry rules and of Nemo's own token rules.
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/FileManagerMenu.h"
#include "support/FileNode.h"
#include "support/PrivateMounts.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// Names a shell, a desktop entry or a key file would mangle.
const std::vector<std::string> kAwkwardNames = {
    "plain",
    "two  blanks",
    "quotes ' and \" and `ticks`",
    "$HOME; back\\slash & |",
    "-starts-with-a-dash",
    "percent %F %% hash #",
    "100% %x %U%u%P%N%D%% %",
    " lead, new\nline\ttab ",
    "\xC3\x9C"
    "bers\xC3\xA4tzung \xE9\x9F\xB3\xE6\xA5\xBD",
};

// A stand-in for the program: writes its arguments, each ended by a NUL, to $PELLUMAR_RECORD.
// The path is taken as bytes, whatever their encoding.
void WriteRecorder(const std::string& path)
{
    const std::string script =
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$PELLUMAR_RECORD.part\"\n"
        "mv \"$PELLUMAR_RECORD.part\" \"$PELLUMAR_RECORD\"\n";
    std::ofstream(path, std::ios::binary) << script;
    ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
}

// The arguments a desktop-entry launcher such as Dolphin's starts for the Exec value `exec` (as
// the key-file reader gives it) with `files` selected, by the desktop-entry rules: arguments
// are parted by blanks; a quoted one stands in double quotes, inside which '"', '`', '$' and
// '\' are escaped by a backslash and nothing else is; a reserved character stands only inside
// quotes; "%%" is a "%", %F (an argument of its own) is every item, %f the first one; any other
// "%" is a fault of the line. Empty with the fault in `why` for a line the rules reject.
std::optional<std::vector<std::string>> DesktopExec(std::string_view exec,
                                                    const std::vector<std::string>& files,
                                                    std::string& why)
{
    constexpr std::string_view kReserved = "\t\n\"'\\><~|&;$*?#()`";
    constexpr std::string_view kEscaped = "\"`$\\";
    std::vector<std::string> arguments;
    std::size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ') {
            ++i;
            continue;
        }
        std::string argument;
        bool quoted = false;
        if (exec[i] == '"') {
            quoted = true;
            for (++i; i < exec.size() && exec[i] != '"'; ++i) {
                if (exec[i] == '\\') {
                    if (++i == exec.size() || kEscaped.find(exec[i]) == std::string_view::npos) {
                        why = "a backslash escapes nothing it may in quotes";
                        return std::nullopt;
                    }
                }
                argument += exec[i];
            }
            if (i++ == exec.size()) {
                why = "a quote is not closed";
                return std::nullopt;
            }
            if (i < exec.size() && exec[i] != ' ') {
                why = "a quoted argument does not end at a blank";
                return std::nullopt;
            }
        } else {
            for (; i < exec.size() && exec[i] != ' '; ++i) {
                if (kReserved.find(exec[i]) != std::string_view::npos) {
                    why = std::string("the reserved character '") + exec[i] + "' is not quoted";
                    return std::nullopt;
                }
                argument += exec[i];
            }
        }
        if (!quoted && argument == "%F") {
            arguments.insert(arguments.end(), files.begin(), files.end());
            continue;
        }
        std::string expanded;
        for (std::size_t k = 0; k < argument.size(); ++k) {
            if (argument[k] != '%') {
                expanded += argument[k];
                continue;
            }
            const char code = k + 1 < argument.size() ? argument[++k] : '\0';
            if (code == '%') {
                expanded += '%';
            } else if (code == 'f' && !quoted) {
                expanded += files.empty() ? std::string() : files.front();
            } else {
                why = "the field code \"%" + std::string(1, code) + "\" stands where none may";
                return std::nullopt;
            }
        }
        arguments.push_back(expanded);
    }
    return arguments;
}

// The command line Nemo 5.6 runs for the Exec value `exec` with `files` selected in `folder`,
// the action saying Quote=double. From the start, each "%" that begins a token is replaced and
// the search goes on after what was put in: "%%" gives "%", %F the items and %U their URIs,
// each in double quotes with '"', '\', '$' and '`' escaped by a backslash and parted by blanks,
// %P the folder; the other tokens (%f %N %p %R %D %e %X) give what they name, here the token
// in brackets. At a "%" that begins no token the expansion stops: the rest stays as it is.
std::string NemoExpand(std::string_view exec, const std::vector<std::string>& files,
                       const std::string& folder)
{
    const auto quote = [](std::string_view text) {
        std::string quoted = "\"";
        for (const char c : text) {
            if (c == '"' || c == '\\' || c == '$' || c == '`')
                quoted += '\\';
            quoted += c;
        }
        return quoted + '"';
    };
    const auto list = [&](bool uris) {
        std::string text;
        for (const std::string& file : files) {
            gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
            text += (text.empty() ? "" : " ") + quote(uris ? std::string(uri) : file);
            g_free(uri);
        }
        return text;
    };
    std::string line(exec);
    for (std::size_t at = line.find('%'); at != std::string::npos && at + 1 < line.size();
         at = line.find('%', at)) {
        const char token = line[at + 1];
        std::string insertion;
        if (token == '%')
            insertion = "%";
        else if (token == 'F')
            insertion = list(false);
        else if (token == 'U')
            insertion = list(true);
        else if (token == 'P')
            insertion = quote(folder);
        else if (std::string_view("fNpRDeX").find(token) != std::string_view::npos)
            insertion = std::string("[%") + token + "]";
        else
            break;
        line.replace(at, 2, insertion);
        at += insertion.size();
    }
    return line;
}

// The arguments of the command line `line` as GLib splits it like a shell, as Nemo has it run.
std::optional<std::vector<std::string>> ShellSplit(const std::string& line)
{
    gint argc = 0;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(line.c_str(), &argc, &argv, nullptr))
        return std::nullopt;
    std::vector<std::string> split(argv, argv + argc);
    g_strfreev(argv);
    return split;
}

std::vector<std::string> WaitForRecord(const std::string& record)
{
    QDeadlineTimer deadline(20000);
    while (!QFileInfo::exists(QString::fromStdString(record)) && !deadline.hasExpired())
        QThread::msleep(20);
    const std::string bytes = test::ReadAll(record);
    std::vector<std::string> arguments;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(bytes.substr(start, end - start));
    return arguments;
}

using KeyFile = std::unique_ptr<GKeyFile, decltype(&g_key_file_free)>;

KeyFile LoadKeyFile(const std::string& path)
{
    KeyFile keys(g_key_file_new(), &g_key_file_free);
    GError* error = nullptr;
    EXPECT_TRUE(g_key_file_load_from_file(keys.get(), path.c_str(), G_KEY_FILE_NONE, &error))
        << path << ": " << (error ? error->message : "");
    g_clear_error(&error);
    return keys;
}

std::string KeyText(GKeyFile* keys, const char* group, const char* key)
{
    gchar* value = g_key_file_get_string(keys, group, key, nullptr);
    std::string text = value ? value : "(none)";
    g_free(value);
    return text;
}

class FileManagerMenuTest : public testing::Test {
protected:
    FileManagerMenuTest() : menu({home.File("config"), home.File("data")}) {}

    // A program folder holding the recording stand-in.
    std::string ProgramFolder(const std::string& name)
    {
        const std::string folder = home.File("programs/" + name);
        EXPECT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
        WriteRecorder(folder + "/pellumar");
        return folder;
    }

    // Starts the Dolphin entry's command as a desktop-entry launcher does, with `files`.
    std::vector<std::string> LaunchDolphinEntry(const std::string& entry,
                                                const std::vector<std::string>& files)
    {
        KeyFile keys = LoadKeyFile(entry);
        const std::string exec = KeyText(keys.get(), "Desktop Action convert", "Exec");
        KeyFile app(g_key_file_new(), &g_key_file_free);
        g_key_file_set_string(app.get(), "Desktop Entry", "Type", "Application");
        g_key_file_set_string(app.get(), "Desktop Entry", "Name", "Convert");
        g_key_file_set_string(app.get(), "Desktop Entry", "Exec", exec.c_str());
        GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(app.get());
        EXPECT_NE(info, nullptr) << exec;
        if (info == nullptr)
            return {};
        GList* list = nullptr;
        for (const std::string& file : files)
            list = g_list_append(list, g_file_new_for_path(file.c_str()));
        const std::string record = home.File("record-" + std::to_string(++launches));
        g_setenv("PELLUMAR_RECORD", record.c_str(), TRUE);
        GError* error = nullptr;
        EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), list, nullptr, &error))
            << exec << ": " << (error ? error->message : "");
        g_clear_error(&error);
        g_list_free_full(list, g_object_unref);
        g_object_unref(info);
        return WaitForRecord(record);
    }

    test::TempDir home;
    FileManagerMenu menu;
    int launches = 0;
};

TEST_F(FileManagerMenuTest, RegisterWritesEveryEntryAndTheProgramsFolder)
{
    const std::string folder = ProgramFolder("bin");
    EXPECT_EQ(menu.InstalledCount(), 0);
    std::string error;
    ASSERT_TRUE(menu.Register(folder, error)) << error;
    EXPECT_EQ(menu.InstalledCount(), 5);
    const std::vector<std::string> expected = {
        home.File("data/Korvane/Sallowfin/ContextMenuHandlers/Korvane Drennick"),
        home.File("data/kio/servicemenus/korvane-drennick-convert.desktop"),
        home.File("data/kio/servicemenus/korvane-drennick-convert-subfolders.desktop"),
        home.File("data/nemo/actions/korvane-drennick-convert.nemo_action"),
        home.File("data/nemo/actions/korvane-drennick-convert-subfolders.nemo_action"),
    };
    EXPECT_EQ(menu.EntryPaths(), expected);
    // Dolphin runs only executable per-user service menus.
    for (int i : {1, 2})
        EXPECT_TRUE(QFileInfo(QString::fromStdString(expected[i])).isExecutable()) << expected[i];

    // The extension's "InstallDir", as Qt reads it.
    const QSettings extension(QString::fromStdString(home.File("config/Korvane/Sallowfin.conf")),
                              QSettings::IniFormat);
    EXPECT_EQ(extension.value("InstallDir").toString().toStdString(), folder);

    // The texts each file manager shows.
    KeyFile nemo = LoadKeyFile(expected[3]);
    EXPECT_EQ(KeyText(nemo.get(), "Nemo Action", "Name"), "Convert Video...");
    EXPECT_EQ(KeyText(nemo.get(), "Nemo Action", "Comment"),
              "Convert the selected items using Korvane Sallowfin");
    KeyFile subfolders = LoadKeyFile(expected[2]);
    EXPECT_EQ(KeyText(subfolders.get(), "Desktop Action convert", "Name"),
              "Convert Video (Include Subfolders)...");
}

TEST_F(FileManagerMenuTest, NothingIsWrittenWithoutTheProgram)
{
    std::string error;
    EXPECT_FALSE(menu.Register(home.File("nowhere"), error));
    EXPECT_NE(error.find(home.File("nowhere/pellumar")), std::string::npos) << error;
    EXPECT_EQ(menu.InstalledCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.File("config"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.File("data"))));
}

TEST_F(FileManagerMenuTest, RemoveDeletesOnlyTheEntries)
{
    // The user's own menu files beside ours.
    const std::vector<std::string> theirs = {
        home.Write("data/kio/servicemenus/my-tool.desktop", "[Desktop Entry]\n"),
        home.Write("data/nemo/actions/my-tool.nemo_action", "[Nemo Action]\n"),
        home.Write("data/nemo/actions/korvane-drennick-convert.nemo_action.bak", "mine\n"),
        home.Write("data/Korvane/Sallowfin/ContextMenuHandlers/Someone Else", "\n"),
    };
    std::string error;
    ASSERT_TRUE(menu.Register(ProgramFolder("bin"), error)) << error;
    ASSERT_TRUE(menu.Remove(error)) << error;
    EXPECT_EQ(menu.InstalledCount(), 0);
    for (const std::string& path : theirs)
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(path))) << path;
    // The extension's settings stay; without the marker its command is off.
    EXPECT_TRUE(
        QFileInfo::exists(QString::fromStdString(home.File("config/Korvane/Sallowfin.conf"))));
    // Removing what is not there is no failure.
    EXPECT_TRUE(menu.Remove(error)) << error;

    // One entry is enough to count; a folder of an entry's name is not deleted.
    home.Write("data/nemo/actions/korvane-drennick-convert.nemo_action", "[Nemo Action]\n");
    EXPECT_EQ(menu.InstalledCount(), 1);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(
        home.File("data/kio/servicemenus/korvane-drennick-convert.desktop"))));
    EXPECT_FALSE(menu.Remove(error));
    EXPECT_NE(error.find("korvane-drennick-convert.desktop"), std::string::npos) << error;
    EXPECT_EQ(menu.InstalledCount(), 0);
}

TEST_F(FileManagerMenuTest, EntriesStartTheProgramWithTheItemsWhateverItsFolderIsCalled)
{
    const std::vector<std::string> files = {home.File("clips/a b.avi"),
                                            home.File("clips/it's \"quoted\" $x.mp4"),
                                            home.File("clips/-dash \xC3\xA9t\xC3\xA9")};
    for (const std::string& name : kAwkwardNames) {
        SCOPED_TRACE(name);
        const std::string folder = ProgramFolder(name);
        const std::string program = folder + "/pellumar";
        std::string error;
        ASSERT_TRUE(menu.Register(folder, error)) << error;
        const std::vector<std::string> paths = menu.EntryPaths();

        for (const bool subfolders : {false, true}) {
            SCOPED_TRACE(subfolders ? "subfolders" : "items");
            std::vector<std::string> expected = {program};
            if (subfolders)
                expected.push_back("-s");
            expected.insert(expected.end(), files.begin(), files.end());

            // Dolphin: %F gives each item as its own argument; TryExec names the program.
            const std::string dolphinPath = paths[subfolders ? 2 : 1];
            KeyFile dolphin = LoadKeyFile(dolphinPath);
            const std::string dolphinExec =
                KeyText(dolphin.get(), "Desktop Action convert", "Exec");
            std::string why;
            const std::optional<std::vector<std::string>> started =
                DesktopExec(dolphinExec, files, why);
            ASSERT_TRUE(started.has_value()) << dolphinExec << ": " << why;
            EXPECT_EQ(*started, expected) << dolphinExec;
            EXPECT_EQ(KeyText(dolphin.get(), "Desktop Entry", "TryExec"), program);
            // GLib looks for the program before it reads "%%" as "%", so it cannot launch the
            // others.
            if (name.find('%') == std::string::npos) {
                EXPECT_EQ(LaunchDolphinEntry(dolphinPath, files),
                          std::vector<std::string>(expected.begin() + 1, expected.end()));
            }

            // Nemo: its tokens expanded, the line splits into the program, "-s" and the items;
            // Dependencies names the program.
            KeyFile nemo = LoadKeyFile(paths[subfolders ? 4 : 3]);
            const std::string line =
                NemoExpand(KeyText(nemo.get(), "Nemo Action", "Exec"), files, home.File("clips"));
            EXPECT_EQ(ShellSplit(line), expected) << line;
            gsize count = 0;
            gchar** dependencies = g_key_file_get_string_list(nemo.get(), "Nemo Action",
                                                              "Dependencies", &count, nullptr);
            ASSERT_EQ(count, 1u);
            EXPECT_EQ(std::string(dependencies[0]), program);
            g_strfreev(dependencies);
        }
    }
}

// The models the entries are checked by, held to the rules they stand for.
TEST(ExecLineModels, FollowTheFileManagersRules)
{
    const std::vector<std::string> files = {"/c/a b", "/c/it's \"q\" $x"};
    std::string why;
    // Desktop entries: quoting undone, "%%" read as "%", %F alone for every item.
    EXPECT_EQ(DesktopExec(R"("/p q/a\"b\`c\$d\\e%%F" -s %F)", files, why),
              (std::vector<std::string>{"/p q/a\"b`c$d\\e%F", "-s", "/c/a b", "/c/it's \"q\" $x"}))
        << why;
    for (const char* line : {R"("/p/%F")", R"(/p/%F)", "/p'q", R"("/a\b")", "/p/a$b", R"("/p)",
                             "/p/100%", R"("/p/%x")"}) {
        EXPECT_FALSE(DesktopExec(line, files, why).has_value()) << line;
    }
    // Nemo: "%%" is "%", the items go in double quotes, and an unknown token ends the expansion.
    EXPECT_EQ(NemoExpand("'/p/a%%b' %F", files, "/c"), R"('/p/a%b' "/c/a b" "/c/it's \"q\" \$x")");
    EXPECT_EQ(NemoExpand("'/p/100%%' %P", files, "/c d"), R"('/p/100%' "/c d")");
    EXPECT_EQ(NemoExpand("'/p/a%zb' %F", files, "/c"), "'/p/a%zb' %F");
    EXPECT_EQ(NemoExpand("'/p/%F' %F", {"/c/%F"}, "/c"), R"('/p/"/c/%F"' "/c/%F")");
}

TEST_F(FileManagerMenuTest, LinksAtTheEntryNamesAreReplacedNotWhatTheyLeadTo)
{
    const std::vector<std::string> paths = menu.EntryPaths();
    std::vector<std::string> targets;
    std::vector<test::Node> before;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The user's own files, one of them executable; the last link leads nowhere.
        targets.push_back(
            home.Write("mine/file " + std::to_string(i), "mine " + std::to_string(i)));
        ASSERT_EQ(chmod(targets.back().c_str(), i == 1 ? 0700 : 0600), 0);
        before.push_back(test::Look(targets.back()));
        std::filesystem::create_directories(std::filesystem::path(paths[i]).parent_path());
        const std::string target = i + 1 == paths.size() ? home.File("mine/gone") : targets[i];
        ASSERT_EQ(symlink(target.c_str(), paths[i].c_str()), 0) << paths[i];
    }
    std::string error;
    ASSERT_TRUE(menu.Register(ProgramFolder("bin"), error)) << error;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const test::Node after = test::Look(targets[i]);
        EXPECT_EQ(after.bytes, before[i].bytes);
        EXPECT_EQ(after.mode, before[i].mode);
        struct stat entry {};
        ASSERT_EQ(lstat(paths[i].c_str(), &entry), 0);
        EXPECT_TRUE(S_ISREG(entry.st_mode));
        // Dolphin's service menus are executable, the others not.
        EXPECT_EQ(entry.st_mode & 07777, i == 1 || i == 2 ? 0755u : 0644u);
    }
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.File("mine/gone"))));
    EXPECT_NE(test::ReadAll(paths[3]).find("[Nemo Action]"), std::string::npos);
}

TEST_F(FileManagerMenuTest, AFolderNameThatIsNotUtf8IsRefusedForWhatItIs)
{
    // Latin-1 bytes: the folder is there, but no entry file can name it.
    const std::string folder = home.File("programs/caf\xE9 \xFF");
    ASSERT_TRUE(std::filesystem::create_directories(folder));
    WriteRecorder(folder + "/pellumar");
    std::string error;
    EXPECT_FALSE(menu.Register(folder, error));
    EXPECT_EQ(error.find("There is no program"), std::string::npos) << error;
    EXPECT_NE(error.find("'" + folder + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("not UTF-8"), std::string::npos) << error;
    EXPECT_EQ(menu.InstalledCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.File("config"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.File("data"))));
}

// The menu files on a file system that is full: registering again fails with the file and the
// reason, and the entries written before stay whole.
TEST_F(FileManagerMenuTest, AFullDiskFailsAndKeepsTheEntriesThere)
{
    std::string why;
    if (!test::EnterPrivateMountNamespace(why))
        GTEST_SKIP() << "no mount namespace here: " << why;
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(home.File("data"))));
    const test::SmallTmpfs disk(home.File("data"), 64 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    std::string error;
    ASSERT_TRUE(menu.Register(ProgramFolder("first"), error)) << error;
    std::vector<test::Node> before;
    for (const std::string& path : menu.EntryPaths())
        before.push_back(test::Look(path));

    const std::string filler = home.File("data/filler");
    std::ofstream fill(filler, std::ios::binary);
    const std::string block(4096, 'f');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
    }
    fill.close();
    ASSERT_GE(std::filesystem::file_size(filler), 32u * 1024u);

    EXPECT_FALSE(menu.Register(ProgramFolder("second one"), error));
    EXPECT_NE(error.find("'" + menu.EntryPaths()[0] + "': No space left on device"),
              std::string::npos)
        << error;
    for (std::size_t i = 0; i < before.size(); ++i) {
        const test::Node after = test::Look(menu.EntryPaths()[i]);
        EXPECT_EQ(after.bytes, before[i].bytes) << menu.EntryPaths()[i];
        EXPECT_EQ(after.inode, before[i].inode) << menu.EntryPaths()[i];
    }
    // No half-written file is left beside them.
    for (const std::string& folder :
         {home.File("data/kio/servicemenus"), home.File("data/nemo/actions")}) {
        for (const std::string& name : test::Entries(folder))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << folder << "/" << name;
    }
}

}  // namespace
}  // namespace pellumar
