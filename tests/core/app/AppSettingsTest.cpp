#include <gtest/gtest.h>

#include <QSettings>
#include <filesystem>

#include "core/app/AppSettings.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

TEST(AppSettings, FirstStartGivesTheDefaults)
{
    test::TempDir dir;
    QSettings store(QString::fromStdString(dir.File("Drennick.conf")), QSettings::IniFormat);
    AppSettings settings;
    settings.volume = 3;
    settings.Load(store);
    EXPECT_FALSE(settings.keepOnTop);
    EXPECT_EQ(settings.lastFolder, "");
    EXPECT_EQ(settings.defaultFilter, "");
    EXPECT_EQ(settings.filterIndex, 0);
    EXPECT_EQ(settings.group, -1);
    EXPECT_EQ(settings.format, -1);
    EXPECT_EQ(settings.preset, -1);
    EXPECT_EQ(settings.presetName, "");
    EXPECT_EQ(settings.volume, 50);
    EXPECT_TRUE(settings.disableScreenSaver);
    EXPECT_TRUE(settings.keepTags);
    EXPECT_FALSE(settings.mute);
    EXPECT_EQ(settings.simultaneousConversions, kAutoJobs);
    EXPECT_TRUE(settings.recentFilters.Entries().empty());
    EXPECT_TRUE(settings.recentFolders.Entries().empty());
    EXPECT_EQ(settings.SupportMailAddress(),
              "mailto:support@korvane.example?subject=About Drennick");
}

TEST(AppSettings, SavedFieldsReadBackUnderTheirNames)
{
    test::TempDir dir;
    const QString file = QString::fromStdString(dir.File("Drennick.conf"));
    AppSettings settings;
    settings.keepOnTop = true;
    settings.lastFolder = "/home/u/Vid\xC3\xA9os, \"new\"";
    settings.includeSubfolders = true;
    settings.defaultFilter = "*.avi;*.mpg,*.mp4";
    settings.AddRecentFilter("*.avi");
    settings.AddRecentFilter("#;x=y");
    settings.filterIndex = 3;
    settings.sameAsInput = true;
    settings.overwrite = true;
    settings.AddRecentFolder("/out/one");
    settings.group = 2;
    settings.format = 1;
    settings.preset = 0;
    settings.presetName = "Good Quality, \"mine\"";
    settings.autoClose = true;
    settings.autoShutdown = true;
    settings.openOutputFolder = true;
    settings.volume = 80;
    settings.mute = true;
    settings.disableScreenSaver = false;
    settings.keepTags = false;
    settings.simultaneousConversions = 3;
    settings.webAddress = "https://example.org/x?a=1&b=2";
    settings.loudness = -16;
    settings.loudnessAlbum = true;
    {
        QSettings store(file, QSettings::IniFormat);
        settings.Save(store);
    }

    QSettings raw(file, QSettings::IniFormat);
    EXPECT_EQ(raw.value("Settings/KeepOnTop").toString(), "1");
    EXPECT_EQ(raw.value("Settings/DisableScreenSaver").toString(), "0");
    EXPECT_EQ(raw.value("Settings/KeepTags").toString(), "0");
    EXPECT_EQ(raw.value("Recent/FilterIndex").toInt(), 3);
    EXPECT_EQ(raw.value("Recent/Filters/1").toString(), "#;x=y");
    EXPECT_EQ(raw.value("Recent/Filters/2").toString(), "*.avi");
    EXPECT_EQ(raw.value("Recent/Folders/1").toString(), "/out/one");
    EXPECT_FALSE(raw.contains("Settings/OpenOutputFolder"));
    EXPECT_EQ(raw.value("Settings/SimultaneousConversions").toString(), "3");
    EXPECT_EQ(raw.value("Recent/Preset").toString(), "0");  // the number stays beside the name
    EXPECT_EQ(raw.value("Recent/PresetName").toString(), "Good Quality, \"mine\"");
    EXPECT_EQ(raw.value("Settings/Loudness").toString(), "-16");
    EXPECT_EQ(raw.value("Settings/LoudnessAlbum").toString(), "1");

    AppSettings loaded;
    loaded.Load(raw);
    EXPECT_TRUE(loaded.keepOnTop);
    EXPECT_EQ(loaded.lastFolder, settings.lastFolder);
    EXPECT_TRUE(loaded.includeSubfolders);
    EXPECT_EQ(loaded.defaultFilter, settings.defaultFilter);
    EXPECT_EQ(loaded.recentFilters.Entries(), settings.recentFilters.Entries());
    EXPECT_EQ(loaded.filterIndex, 3);
    EXPECT_TRUE(loaded.sameAsInput);
    EXPECT_TRUE(loaded.overwrite);
    EXPECT_EQ(loaded.recentFolders.Entries(), std::vector<std::string>{"/out/one"});
    EXPECT_EQ(loaded.group, 2);
    EXPECT_EQ(loaded.format, 1);
    EXPECT_EQ(loaded.preset, 0);
    EXPECT_EQ(loaded.presetName, settings.presetName);
    EXPECT_TRUE(loaded.autoClose);
    EXPECT_TRUE(loaded.autoShutdown);
    EXPECT_FALSE(loaded.openOutputFolder);  // lasts only for one run
    EXPECT_EQ(loaded.volume, 80);
    EXPECT_TRUE(loaded.mute);
    EXPECT_FALSE(loaded.disableScreenSaver);
    EXPECT_FALSE(loaded.keepTags);
    EXPECT_EQ(loaded.simultaneousConversions, 3);
    EXPECT_EQ(loaded.webAddress, "https://example.org/x?a=1&b=2");
    EXPECT_EQ(loaded.supportAddress, "support@korvane.example");
    EXPECT_EQ(loaded.loudness, -16);
    EXPECT_TRUE(loaded.loudnessAlbum);
}

TEST(AppSettings, HandWrittenValues)
{
    test::TempDir dir;
    const std::string path =
        dir.Write("Drennick.conf",
                  "[Settings]\nVolume=loud\nMute=7\nDefaultFilter=*.avi, *.mpg\nLoudness=3\n"
                  "[Recent]\nGroup=\n");
    QSettings store(QString::fromStdString(path), QSettings::IniFormat);
    AppSettings settings;
    settings.Load(store);
    EXPECT_EQ(settings.volume, 50);  // not a number: the default
    EXPECT_TRUE(settings.mute);      // any non-zero number is on
    // An unquoted comma makes QSettings read a list; it comes back joined with commas.
    EXPECT_EQ(settings.defaultFilter, "*.avi,*.mpg");
    EXPECT_EQ(settings.group, -1);
    EXPECT_EQ(settings.loudness, 0);  // no loudness a target can have: off
}

// Another program (the window, or one of many plan tasks) rewrites the file while this one
// runs. Saving what was loaded writes nothing, so the other's values stay; only a field this
// one changed is written, and a stored value it reads differently ("Mute=7") is written back
// as it reads it. (Handles in one process share their cache, so the other program writes the
// file itself.)
TEST(AppSettings, SavingWritesOnlyWhatThisRunChanged)
{
    test::TempDir dir;
    const std::string path = dir.Write(
        "Drennick.conf", "[Settings]\nVolume=20\nMute=7\n[Recent]\nFolders\\1=/a\nFolders\\2=/b\n");
    const QString file = QString::fromStdString(path);
    QSettings mine(file, QSettings::IniFormat);
    AppSettings settings;
    settings.Load(mine);

    dir.Write("Drennick.conf",
              "[Settings]\nVolume=90\nMute=7\n[Recent]\nFolders\\1=/c\nFolders\\2=/b\n# other\n");
    settings.Save(mine);
    mine.sync();
    QSettings after(file, QSettings::IniFormat);
    EXPECT_EQ(after.value("Settings/Volume").toInt(), 90);
    EXPECT_EQ(after.value("Recent/Folders/1").toString(), "/c");
    EXPECT_EQ(after.value("Settings/Mute").toString(), "1");

    settings.volume = 30;
    settings.AddRecentFolder("/d");
    settings.Save(mine);
    mine.sync();
    after.sync();
    EXPECT_EQ(after.value("Settings/Volume").toInt(), 30);
    EXPECT_EQ(after.value("Recent/Folders/1").toString(), "/d");
    EXPECT_EQ(after.value("Recent/Folders/2").toString(), "/a");
    EXPECT_EQ(after.value("Recent/Folders/3").toString(), "/b");

    // Nothing changed since: the file is not touched at all.
    const std::string before = test::ReadAll(path);
    std::filesystem::last_write_time(path, std::filesystem::file_time_type{});
    settings.Save(mine);
    mine.sync();
    EXPECT_EQ(std::filesystem::last_write_time(path), std::filesystem::file_time_type{});
    EXPECT_EQ(test::ReadAll(path), before);
}

// A store written before the preset's name was kept reads as the number alone, and saving it
// adds no name until there is one; a name that is cleared is written as cleared.
TEST(AppSettings, ThePresetNameIsKeptBesideTheNumber)
{
    test::TempDir dir;
    const std::string path = dir.Write("Drennick.conf", "[Recent]\nGroup=2\nFormat=1\nPreset=3\n");
    QSettings store(QString::fromStdString(path), QSettings::IniFormat);
    AppSettings settings;
    settings.Load(store);
    EXPECT_EQ(settings.preset, 3);
    EXPECT_EQ(settings.presetName, "");
    settings.Save(store);
    EXPECT_FALSE(store.contains("Recent/PresetName"));

    settings.presetName = "High Quality";
    settings.Save(store);
    EXPECT_EQ(store.value("Recent/PresetName").toString(), "High Quality");
    settings.presetName.clear();
    settings.Save(store);
    AppSettings reread;
    reread.Load(store);
    EXPECT_EQ(reread.presetName, "");
    EXPECT_EQ(reread.preset, 3);
}

TEST(AppSettings, SimultaneousConversionsOutsideTheOfferedCountsAreAuto)
{
    const std::pair<const char*, int> cases[] = {
        {"0", kAutoJobs},  {"1", 1},          {"64", 64},
        {"65", kAutoJobs}, {"-2", kAutoJobs}, {"two", kAutoJobs},
    };
    for (const auto& [text, count] : cases) {
        test::TempDir dir;
        const std::string path = dir.Write(
            "Drennick.conf", std::string("[Settings]\nSimultaneousConversions=") + text + "\n");
        QSettings store(QString::fromStdString(path), QSettings::IniFormat);
        AppSettings settings;
        settings.simultaneousConversions = 5;
        settings.Load(store);
        EXPECT_EQ(settings.simultaneousConversions, count) << text;
    }
}

TEST(AppSettings, UserStoreIsTheDrennickIniFile)
{
    const auto store = OpenUserSettings();
    EXPECT_EQ(store->format(), QSettings::NativeFormat);
    EXPECT_TRUE(store->fileName().endsWith("/Korvane/Drennick.conf"))
        << store->fileName().toStdString();
    // The tests run with XDG_CONFIG_HOME inside the build tree, never the real home.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    if (!configHome.isEmpty()) {
        EXPECT_TRUE(store->fileName().startsWith(QString::fromLocal8Bit(configHome)));
    }
}

}  // namespace
}  // namespace pellumar
