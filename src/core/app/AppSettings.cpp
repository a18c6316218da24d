#include "core/app/AppSettings.h"

#include <QSettings>

#include "core/app/SettingsText.h"
#include "core/base/AppIdentity.h"

namespace pellumar {

namespace {

const QString kSettings = QStringLiteral("Settings/");
const QString kRecent = QStringLiteral("Recent/");
const QString kFilters = QStringLiteral("Recent/Filters");
const QString kFolders = QStringLiteral("Recent/Folders");

bool ReadFlag(const QSettings& s, const QString& key, bool fallback)
{
    return ReadSettingsInt(s, key, fallback ? 1 : 0) != 0;
}

std::string ReadText(const QSettings& s, const QString& key)
{
    return ReadSettingsText(s, key).toStdString();
}

void WriteFlag(QSettings& s, const QString& key, bool value)
{
    WriteSettingsValue(s, key, value ? 1 : 0);
}

void WriteText(QSettings& s, const QString& key, const std::string& value)
{
    WriteSettingsValue(s, key, QString::fromStdString(value));
}

}  // namespace

void AppSettings::Load(const QSettings& s)
{
    keepOnTop = ReadFlag(s, kSettings + "KeepOnTop", false);
    lastFolder = ReadText(s, kRecent + "Folder");
    includeSubfolders = ReadFlag(s, kSettings + "IncludeSubfolders", false);
    defaultFilter = ReadText(s, kSettings + "DefaultFilter");
    recentFilters.Read(s, kFilters);
    filterIndex = ReadSettingsInt(s, kRecent + "FilterIndex", 0);
    sameAsInput = ReadFlag(s, kSettings + "SameAsInput", false);
    keepFolderStructure = ReadFlag(s, kSettings + "KeepFolderStructure", true);
    overwrite = ReadFlag(s, kSettings + "Overwrite", false);
    recentFolders.Read(s, kFolders);
    group = ReadSettingsInt(s, kRecent + "Group", -1);
    format = ReadSettingsInt(s, kRecent + "Format", -1);
    preset = ReadSettingsInt(s, kRecent + "Preset", -1);
    presetName = ReadText(s, kRecent + "PresetName");
    autoClose = ReadFlag(s, kSettings + "AutoClose", false);
    autoShutdown = ReadFlag(s, kSettings + "AutoShutdown", false);
    volume = ReadSettingsInt(s, kSettings + "Volume", 50);
    mute = ReadFlag(s, kSettings + "Mute", false);
    disableScreenSaver = ReadFlag(s, kSettings + "DisableScreenSaver", true);
    keepTags = ReadFlag(s, kSettings + "KeepTags", true);
    // Anything but a count the window offers is Auto.
    simultaneousConversions = ReadSettingsInt(s, kSettings + "SimultaneousConversions", kAutoJobs);
    if (simultaneousConversions < 1 || simultaneousConversions > kMaxJobs)
        simultaneousConversions = kAutoJobs;
    const AppSettings defaults;
    supportAddress = ReadSettingsText(s, kSettings + "SupportAddress",
                                      QString::fromStdString(defaults.supportAddress))
                         .toStdString();
    webAddress =
        ReadSettingsText(s, kSettings + "WebSite", QString::fromStdString(defaults.webAddress))
            .toStdString();
    loudness = ReadSettingsInt(s, kSettings + "Loudness", 0);
    if (loudness < -70 || loudness > -5)
        loudness = 0;
    loudnessAlbum = ReadFlag(s, kSettings + "LoudnessAlbum", false);
}

void AppSettings::Save(QSettings& s) const
{
    WriteFlag(s, kSettings + "KeepOnTop", keepOnTop);
    WriteText(s, kRecent + "Folder", lastFolder);
    WriteFlag(s, kSettings + "IncludeSubfolders", includeSubfolders);
    WriteText(s, kSettings + "DefaultFilter", defaultFilter);
    recentFilters.Write(s, kFilters);
    WriteSettingsValue(s, kRecent + "FilterIndex", filterIndex);
    WriteFlag(s, kSettings + "SameAsInput", sameAsInput);
    WriteFlag(s, kSettings + "KeepFolderStructure", keepFolderStructure);
    WriteFlag(s, kSettings + "Overwrite", overwrite);
    recentFolders.Write(s, kFolders);
    WriteSettingsValue(s, kRecent + "Group", group);
    WriteSettingsValue(s, kRecent + "Format", format);
    WriteSettingsValue(s, kRecent + "Preset", preset);
    if (!presetName.empty() || s.contains(kRecent + "PresetName"))
        WriteText(s, kRecent + "PresetName", presetName);
    WriteFlag(s, kSettings + "AutoClose", autoClose);
    WriteFlag(s, kSettings + "AutoShutdown", autoShutdown);
    WriteSettingsValue(s, kSettings + "Volume", volume);
    WriteFlag(s, kSettings + "Mute", mute);
    WriteFlag(s, kSettings + "DisableScreenSaver", disableScreenSaver);
    WriteFlag(s, kSettings + "KeepTags", keepTags);
    WriteSettingsValue(s, kSettings + "SimultaneousConversions", simultaneousConversions);
    WriteText(s, kSettings + "SupportAddress", supportAddress);
    WriteText(s, kSettings + "WebSite", webAddress);
    WriteSettingsValue(s, kSettings + "Loudness", loudness);
    WriteFlag(s, kSettings + "LoudnessAlbum", loudnessAlbum);
}

std::string AppSettings::SupportMailAddress() const
{
    return "mailto:" + supportAddress + "?subject=About " + std::string(kAppTitle);
}

std::unique_ptr<QSettings> OpenUserSettings()
{
    return std::make_unique<QSettings>(
        QSettings::NativeFormat, QSettings::UserScope,
        QString::fromLatin1(kMakerKey.data(), static_cast<qsizetype>(kMakerKey.size())),
        QString::fromLatin1(kAppTitle.data(), static_cast<qsizetype>(kAppTitle.size())));
}

}  // namespace pellumar
