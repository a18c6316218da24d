#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <filesystem>

#include "core/app/ConverterApp.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// Each test gets its own settings and data folders.
class App : public testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.File("config")));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home.File("data")));
    }
    test::TempDir home;
};

TEST_F(App, StartsFromTheProgramFolderAndWritesEverythingBack)
{
    {
        ConverterApp app;
        std::string error;
        ASSERT_TRUE(app.Startup({{"-s", "/some/folder"}, {}, false, PELLUMAR_PROGRAM_DIR}, error))
            << error;
        EXPECT_EQ(app.ProgramFolder(), PELLUMAR_PROGRAM_DIR);
        EXPECT_TRUE(app.Engine().IsLoaded());
        EXPECT_EQ(app.Catalogue().Formats().size(), 29u + 9u);  // the described ones, "Modern"
        EXPECT_TRUE(app.CommandLine().includeSubfolders);
        EXPECT_EQ(app.CommandLine().paths, std::vector<std::string>{"/some/folder"});
        app.Settings().volume = 77;
        app.Shutdown();
        EXPECT_FALSE(app.Engine().IsLoaded());
    }
    EXPECT_EQ(OpenUserSettings()->value("Settings/Volume").toInt(), 77);
    EXPECT_FALSE(test::ReadAll(home.File("data/Korvane/Drennick/Presets.xml")).empty());
}

TEST_F(App, ThePlayerIsLoadedOnlyForTheWindow)
{
    for (const bool window : {false, true}) {
        ConverterApp app;
        StartupOptions options;
        options.loadPlayer = window;
        options.programFolder = PELLUMAR_PROGRAM_DIR;
        std::string error;
        ASSERT_TRUE(app.Startup(options, error)) << error;
        EXPECT_EQ(app.Player().IsLoaded(), window);
        app.Shutdown();
        EXPECT_FALSE(app.Player().IsLoaded());
    }
}

// "InstallDir" may name another build's folder, one without engines or none at all: the
// engines still come from the program's own folder, which is then written as "InstallDir".
TEST_F(App, TheEnginesComeFromTheProgramFolderWhateverInstallDirSays)
{
    const std::string elsewhere = PELLUMAR_NO_ENTRY_DIR;  // an engine of the same name that fails
    for (const std::string& remembered : {elsewhere, home.File("moved-away"), std::string()}) {
        SCOPED_TRACE(remembered);
        OpenUserSettings()->setValue("InstallDir", QString::fromStdString(remembered));
        ConverterApp app;
        StartupOptions options;
        options.loadPlayer = true;
        options.programFolder = PELLUMAR_PROGRAM_DIR;
        std::string error;
        ASSERT_TRUE(app.Startup(options, error)) << error;
        EXPECT_EQ(app.ProgramFolder(), PELLUMAR_PROGRAM_DIR);
        EXPECT_EQ(app.Engine().LibraryPath(),
                  std::string(PELLUMAR_PROGRAM_DIR) + "/" + ConversionEngine::kLibraryName);
        EXPECT_EQ(app.Player().LibraryPath(),
                  std::string(PELLUMAR_PROGRAM_DIR) + "/" + PlaybackEngine::kLibraryName);
        EXPECT_EQ(OpenUserSettings()->value("InstallDir").toString(), PELLUMAR_PROGRAM_DIR);
    }
}

// Without a folder given, the program folder is the running executable's, never the one
// "InstallDir" names. (This test program's folder holds no engine; the loader may still find
// one by its bare name.)
TEST_F(App, TheProgramFolderIsTheRunningExecutablesFolder)
{
    OpenUserSettings()->setValue("InstallDir", PELLUMAR_NO_ENTRY_DIR);
    ConverterApp app;
    std::string error;
    app.Startup({}, error);
    const std::string own = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(app.ProgramFolder(), own);
    EXPECT_EQ(error.find(PELLUMAR_NO_ENTRY_DIR), std::string::npos) << error;
    EXPECT_EQ(OpenUserSettings()->value("InstallDir").toString().toStdString(), own);
}

// An installed program has no engines beside it: both come from the installation's engine
// folder (copies of the built engines in a tree laid out as the install rules lay it out), and
// "InstallDir" is still the executables' folder.
TEST_F(App, AnInstalledProgramFindsBothEnginesInTheInstallationsEngineFolder)
{
    const std::string bin = home.File(std::string("root/") + PELLUMAR_INSTALL_BINDIR);
    const std::string engines =
        home.File(std::string("root/") + PELLUMAR_INSTALL_LIBDIR + "/pellumar");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(engines);
    for (const char* name : {ConversionEngine::kLibraryName, PlaybackEngine::kLibraryName})
        std::filesystem::copy_file(std::string(PELLUMAR_PROGRAM_DIR) + "/" + name,
                                   engines + "/" + name);

    ConverterApp app;
    StartupOptions options;
    options.loadPlayer = true;
    options.programFolder = bin;
    std::string error;
    ASSERT_TRUE(app.Startup(options, error)) << error;
    EXPECT_EQ(app.Engine().LibraryPath(), engines + "/" + ConversionEngine::kLibraryName);
    EXPECT_EQ(app.Player().LibraryPath(), engines + "/" + PlaybackEngine::kLibraryName);
    EXPECT_EQ(OpenUserSettings()->value("InstallDir").toString().toStdString(), bin);
}

// The opens that `watch` (inotify, non-blocking) has seen since it was last read.
int OpensSeen(int watch)
{
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t got = read(watch, events, sizeof events);
        if (got <= 0)
            return opens;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            if ((event->mask & IN_OPEN) != 0)
                ++opens;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Start-up judges the per-user store and takes its presets from one reading of the file (the
// kernel tells every open of it); an unchanged catalogue at the end neither reads nor writes.
TEST_F(App, StartupReadsThePresetStoreOnce)
{
    const StartupOptions options{{}, {}, false, PELLUMAR_PROGRAM_DIR};
    const std::string store = home.File("data/Korvane/Drennick/Presets.xml");
    {
        ConverterApp first;
        std::string error;
        ASSERT_TRUE(first.Startup(options, error)) << error;
        Preset& preset = *first.Catalogue().FindFormat("MP3")->Presets().front();
        PresetSettings settings = preset.settings();
        settings.name = "Read from the store";
        preset.InitFromSettings(settings);
        EXPECT_EQ(first.Shutdown(), "");
    }
    ASSERT_FALSE(test::ReadAll(store).empty());

    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Closes are watched too: the kernel merges an event with an equal one queued just before.
    ASSERT_GE(inotify_add_watch(watch, store.c_str(), IN_OPEN | IN_CLOSE), 0);
    {
        ConverterApp app;
        std::string error;
        ASSERT_TRUE(app.Startup(options, error)) << error;
        EXPECT_EQ(OpensSeen(watch), 1);
        EXPECT_EQ(app.Catalogue().LoadResult(), PresetLoadResult::Loaded);
        EXPECT_EQ(app.Catalogue().FindFormat("MP3")->Presets().front()->settings().name.str(),
                  "Read from the store");
        EXPECT_EQ(app.Shutdown(), "");
    }
    EXPECT_EQ(OpensSeen(watch), 0);
    close(watch);
}

TEST_F(App, PresetStoreCanBeChosen)
{
    ConverterApp app;
    std::string error;
    ASSERT_TRUE(app.Startup({{}, home.File("mine.xml"), false, PELLUMAR_PROGRAM_DIR}, error))
        << error;
    app.Shutdown();
    EXPECT_FALSE(test::ReadAll(home.File("mine.xml")).empty());
    EXPECT_TRUE(test::ReadAll(home.File("data/Korvane/Drennick/Presets.xml")).empty());
}

// A store that cannot be written at the end is told about, with the file and the reason, and
// what took its place is left alone.
TEST_F(App, AStoreThatCannotBeWrittenAtTheEndIsToldAbout)
{
    const std::string store = home.File("mine.xml");
    ConverterApp app;
    std::string error;
    ASSERT_TRUE(app.Startup({{}, store, false, PELLUMAR_PROGRAM_DIR}, error)) << error;
    ASSERT_TRUE(std::filesystem::create_directory(store));
    EXPECT_EQ(app.Shutdown(), "The presets could not be saved to '" + store +
                                  "': it is a folder. The file there is left as it was.");
    EXPECT_TRUE(std::filesystem::is_empty(store));

    ConverterApp written;
    ASSERT_TRUE(written.Startup({{}, home.File("other.xml"), false, PELLUMAR_PROGRAM_DIR}, error));
    EXPECT_EQ(written.Shutdown(), "");
}

TEST_F(App, ChosenStoreThatIsNoPresetStoreStopsTheStartAndIsLeftAlone)
{
    const std::string video = home.Write("movie.mp4", std::string("\0\0\0\x18"
                                                                  "ftypmp42",
                                                                  12));
    {
        ConverterApp app;
        std::string error;
        EXPECT_FALSE(app.Startup({{}, video, false, PELLUMAR_PROGRAM_DIR}, error));
        EXPECT_NE(error.find("'" + video + "' is not a presets file"), std::string::npos) << error;
        app.Shutdown();
    }
    EXPECT_EQ(test::ReadAll(video), std::string("\0\0\0\x18"
                                                "ftypmp42",
                                                12));
    EXPECT_FALSE(std::filesystem::exists(video + ".bak"));
}

TEST_F(App, DamagedPerUserStoreIsReportedOnceAndKept)
{
    const StartupOptions options{{}, {}, false, PELLUMAR_PROGRAM_DIR};
    const std::string store = home.Write("data/Korvane/Drennick/Presets.xml", "<Presets><Fac");
    {
        ConverterApp app;
        std::string error;
        ASSERT_TRUE(app.Startup(options, error)) << error;
        EXPECT_NE(app.StartupWarning().find("renamed to '" + store + ".bak'"), std::string::npos)
            << app.StartupWarning();
        app.Shutdown();
    }
    EXPECT_EQ(test::ReadAll(store + ".bak"), "<Presets><Fac");

    // The next start reads the new store and has nothing to say; an unchanged catalogue is
    // not written again.
    struct stat before {};
    ASSERT_EQ(stat(store.c_str(), &before), 0);
    const timespec aged[2] = {{before.st_mtim.tv_sec - 86400, 0},
                              {before.st_mtim.tv_sec - 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, store.c_str(), aged, 0), 0);
    {
        ConverterApp app;
        std::string error;
        ASSERT_TRUE(app.Startup(options, error)) << error;
        EXPECT_TRUE(app.StartupWarning().empty()) << app.StartupWarning();
        EXPECT_EQ(app.Catalogue().LoadResult(), PresetLoadResult::Loaded);
        app.Shutdown();
    }
    struct stat after {};
    ASSERT_EQ(stat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, aged[1].tv_sec);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

}  // namespace
}  // namespace pellumar
