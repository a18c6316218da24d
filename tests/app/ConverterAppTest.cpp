/*
 * Starts and shuts down the whole application object against temporary folders and checks what it
 * leaves on disk. Most tests first write InstallDir to the user settings so that Startup finds the
 * program folder, then run the app in an inner scope and inspect the files afterwards. The rest
 * cover a missing or stale folder, a chosen preset store and a damaged one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <filesystem>

#include "app/ConverterApp.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

// Each test gets its own settings and data folders.
class App : public testing::Test {
protected:
    void SetUp() override
    {
        // Both variables have to be set before any settings are opened, or a test would read and
        // change the real user's files.
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.File("config")));
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(home.File("data")));
    }
    test::TempDir home;
};

TEST_F(App, StartsFromTheRememberedFolderAndWritesEverythingBack)
{
    OpenUserSettings()->setValue("InstallDir", PELLUMAR_PROGRAM_DIR);
    {
        ConverterApp app;
        std::string error;
        // The first member holds the command-line arguments, the second the preset store path; an
        // empty path selects the per-user store.
        ASSERT_TRUE(app.Startup({{"-s", "/some/folder"}, {}}, error)) << error;
        EXPECT_EQ(app.ProgramFolder(), PELLUMAR_PROGRAM_DIR);
        EXPECT_TRUE(app.Engine().IsLoaded());
        EXPECT_EQ(app.Catalogue().Formats().size(), 29u);
        EXPECT_TRUE(app.CommandLine().includeSubfolders);
        EXPECT_EQ(app.CommandLine().paths, std::vector<std::string>{"/some/folder"});
        // Changed only in memory here; the check after the scope reads it through a fresh settings
        // object, so it must have been written out.
        app.Settings().volume = 77;
        app.Shutdown();
        EXPECT_FALSE(app.Engine().IsLoaded());
    }
    EXPECT_EQ(OpenUserSettings()->value("Settings/Volume").toInt(), 77);
    EXPECT_FALSE(test::ReadAll(home.File("data/Korvane/Drennick/Presets.xml")).empty());
}

TEST_F(App, ThePlayerIsLoadedOnlyForTheWindow)
{
    OpenUserSettings()->setValue("InstallDir", PELLUMAR_PROGRAM_DIR);
    // The same start runs with and without the player, so the flag alone accounts for the
    // difference.
    for (const bool window : {false, true}) {
        ConverterApp app;
        StartupOptions options;
        options.loadPlayer = window;
        std::string error;
        ASSERT_TRUE(app.Startup(options, error)) << error;
        EXPECT_EQ(app.Player().IsLoaded(), window);
        app.Shutdown();
        EXPECT_FALSE(app.Player().IsLoaded());
    }
}

TEST_F(App, MissingInstallDirGetsTheProgramsOwnFolder)
{
    // The test program's folder holds no engine (the loader may still find one it has loaded
    // before, by its bare name); either way the folder is remembered.
    ConverterApp app;
    std::string error;
    // The result is left unchecked because the start may succeed or fail here; only the remembered
    // folder matters.
    app.Startup({}, error);
    const std::string remembered = OpenUserSettings()->value("InstallDir").toString().toStdString();
    // Without this check, two empty strings would satisfy the comparison below.
    EXPECT_FALSE(remembered.empty());
    EXPECT_EQ(remembered, app.ProgramFolder());
}

TEST_F(App, StaleInstallDirGivesWayToAFolderWithTheEngine)
{
    // This path is never created, so the setting points to a folder that does not exist.
    OpenUserSettings()->setValue("InstallDir", QString::fromStdString(home.File("moved-away")));
    ConverterApp app;
    std::string error;
    app.Startup({}, error);
    // The test program's folder has no engine either, so the remembered one stays.
    EXPECT_EQ(app.ProgramFolder(), home.File("moved-away"));
}

TEST_F(App, PresetStoreCanBeChosen)
{
    OpenUserSettings()->setValue("InstallDir", PELLUMAR_PROGRAM_DIR);
    ConverterApp app;
    std::string error;
    ASSERT_TRUE(app.Startup({{}, home.File("mine.xml")}, error)) << error;
    app.Shutdown();
    EXPECT_FALSE(test::ReadAll(home.File("mine.xml")).empty());
    // The chosen store replaces the per-user one, which must not be written as well.
    EXPECT_TRUE(test::ReadAll(home.File("data/Korvane/Drennick/Presets.xml")).empty());
}

TEST_F(App, ChosenStoreThatIsNoPresetStoreStopsTheStartAndIsLeftAlone)
{
    OpenUserSettings()->setValue("InstallDir", PELLUMAR_PROGRAM_DIR);
    // The length is given because the data begins with zero bytes, where a plain C string would
    // end: 4 bytes plus the 8 of "ftypmp42" make 12. The literal is split because "f" is a hex
    // digit and would otherwise be read as part of the \x18 escape.
    const std::string video = home.Write("movie.mp4", std::string("\0\0\0\x18"
                                                                  "ftypmp42",
                                                                  12));
    {
        ConverterApp app;
        std::string error;
        EXPECT_FALSE(app.Startup({{}, video}, error));
        EXPECT_NE(error.find("'" + video + "' is not a presets file"), std::string::npos) << error;
        // Shutdown is called even after the failed start, to show that it does not write the
        // catalogue over the refused file.
        app.Shutdown();
    }
    EXPECT_EQ(test::ReadAll(video), std::string("\0\0\0\x18"
                                                "ftypmp42",
                                                12));
    // Unlike a damaged per-user store, a refused file is not renamed either.
    EXPECT_FALSE(std::filesystem::exists(video + ".bak"));
}

TEST_F(App, DamagedPerUserStoreIsReportedOnceAndKept)
{
    OpenUserSettings()->setValue("InstallDir", PELLUMAR_PROGRAM_DIR);
    // The text breaks off inside a tag, so it cannot be parsed as XML.
    const std::string store = home.Write("data/Korvane/Drennick/Presets.xml", "<Presets><Fac");
    {
        ConverterApp app;
        std::string error;
        ASSERT_TRUE(app.Startup({}, error)) << error;
        EXPECT_NE(app.StartupWarning().find("renamed to '" + store + ".bak'"), std::string::npos)
            << app.StartupWarning();
        app.Shutdown();
    }
    // The backup must hold the damaged bytes exactly as they were.
    EXPECT_EQ(test::ReadAll(store + ".bak"), "<Presets><Fac");

    // The next start reads the new store and has nothing to say; an unchanged catalogue is
    // not written again.
    struct stat before {};
    ASSERT_EQ(stat(store.c_str(), &before), 0);
    // Access and modification time are both set back one day (86400 seconds). A rewrite within the
    // same second as the first save would otherwise leave the seconds equal and go unnoticed.
    const timespec aged[2] = {{before.st_mtim.tv_sec - 86400, 0},
                              {before.st_mtim.tv_sec - 86400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, store.c_str(), aged, 0), 0);
    {
        ConverterApp app;
        std::string error;
        ASSERT_TRUE(app.Startup({}, error)) << error;
        EXPECT_TRUE(app.StartupWarning().empty()) << app.StartupWarning();
        EXPECT_EQ(app.Catalogue().LoadResult(), PresetLoadResult::Loaded);
        app.Shutdown();
    }
    struct stat after {};
    ASSERT_EQ(stat(store.c_str(), &after), 0);
    // Index 1 is the modification time. The inode is compared as well, since replacing the file by
    // a rename would give it another one.
    EXPECT_EQ(after.st_mtim.tv_sec, aged[1].tv_sec);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

}  // namespace
}  // namespace pellumar
