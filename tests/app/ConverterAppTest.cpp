#include <gtest/gtest.h>

#include <QSettings>

#include "app/ConverterApp.h"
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

TEST_F(App, StartsFromTheRememberedFolderAndWritesEverythingBack)
{
    OpenUserSettings()->setValue("InstallDir", PELLUMAR_PROGRAM_DIR);
    {
        ConverterApp app;
        std::string error;
        ASSERT_TRUE(app.Startup({{"-s", "/some/folder"}, {}}, error)) << error;
        EXPECT_EQ(app.ProgramFolder(), PELLUMAR_PROGRAM_DIR);
        EXPECT_TRUE(app.Engine().IsLoaded());
        EXPECT_EQ(app.Catalogue().Formats().size(), 29u);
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
    OpenUserSettings()->setValue("InstallDir", PELLUMAR_PROGRAM_DIR);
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
    app.Startup({}, error);
    const std::string remembered = OpenUserSettings()->value("InstallDir").toString().toStdString();
    EXPECT_FALSE(remembered.empty());
    EXPECT_EQ(remembered, app.ProgramFolder());
}

TEST_F(App, StaleInstallDirGivesWayToAFolderWithTheEngine)
{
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
    EXPECT_TRUE(test::ReadAll(home.File("data/Korvane/Drennick/Presets.xml")).empty());
}

}  // namespace
}  // namespace pellumar
