/*
 * Puts together the paths of the settings files and the marker from the environment and the
 * product's constants. Each path starts at an XDG variable or, failing that, at a folder under
 * home. Nothing is cached, created or checked for existence here.
 */
#include "XdgPaths.h"

#include <glib.h>

#include <cstdlib>
#include <string_view>

#include "Integration.h"

namespace tobrelix {

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    return g_get_home_dir();
}

std::string BaseFolder(const char* variable, std::string_view fallbackUnderHome)
{
    const char* value = std::getenv(variable);
    // An empty value fails this test too, since its first character is the closing zero.
    if (value != nullptr && value[0] == '/')
        return value;
    return HomeFolder() + "/" + std::string(fallbackUnderHome);
}

}  // namespace

std::string UserConfigHome()
{
    return BaseFolder("XDG_CONFIG_HOME", ".config");
}

std::string UserDataHome()
{
    return BaseFolder("XDG_DATA_HOME", ".local/share");
}

namespace {

// The suffix follows the product name directly, so it has to bring its own dot.
std::string SettingsFileWith(std::string_view suffix)
{
    return UserConfigHome() + "/" + std::string(pellumar::kMakerKey) + "/" +
           std::string(kProductName) + std::string(suffix);
}

}  // namespace

std::string SettingsFilePath()
{
    return SettingsFileWith(kSettingsSuffix);
}

std::string IniFormatSettingsFilePath()
{
    return SettingsFileWith(kIniFormatSettingsSuffix);
}

// This one hangs under the data folder, not the configuration folder: with HOME=/home/u and no
// XDG_DATA_HOME it starts with /home/u/.local/share/.
std::string MarkerFilePath()
{
    return UserDataHome() + "/" + std::string(pellumar::kMakerKey) + "/" +
           std::string(kProductName) + "/" + std::string(kHandlersFolder) + "/" +
           std::string(kMarkerName);
}

}  // namespace tobrelix
