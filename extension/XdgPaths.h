#pragma once

#include <string>

namespace tobrelix {

// The user's folders as the XDG base directory rules name them, read from the environment at
// each call (the file manager's session may change nothing, but tests do). A variable that is
// unset, empty or not an absolute path stands for its default under $HOME; an unset or empty
// HOME is taken from the user database.

// $XDG_CONFIG_HOME, else "$HOME/.config".
std::string UserConfigHome();

// $XDG_DATA_HOME, else "$HOME/.local/share".
std::string UserDataHome();

// The file QSettings("Korvane", "Sallowfin") reads and writes: ".../Korvane/Sallowfin.conf".
std::string SettingsFilePath();

// The same settings as QSettings(QSettings::IniFormat, QSettings::UserScope, "Korvane",
// "Sallowfin") names them: ".../Korvane/Sallowfin.ini".
std::string IniFormatSettingsFilePath();

// The marker whose presence switches the menu on.
std::string MarkerFilePath();

}  // namespace tobrelix
