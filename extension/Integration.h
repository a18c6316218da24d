#pragma once

// The names the extension shares with the program and its package. The program writes the
// settings file and the marker; the extension only reads them.

#include <string_view>

#include "core/base/AppIdentity.h"

namespace tobrelix {

// The product name of the extension's settings: the file "<config home>/Korvane/Sallowfin.conf"
// holds "InstallDir", the folder of the program that registered the menu, in Qt's INI form.
// That is the file of QSettings("Korvane", "Sallowfin") (the native format, INI on Linux); with
// QSettings::IniFormat Qt names the same file "Sallowfin.ini", which is read when there is no
// ".conf" file.
inline constexpr std::string_view kProductName = "Sallowfin";
inline constexpr std::string_view kSettingsSuffix = ".conf";
inline constexpr std::string_view kIniFormatSettingsSuffix = ".ini";
inline constexpr std::string_view kInstallDirKey = "InstallDir";

// The program started from the menu, inside "InstallDir", and its switch for folders with
// their subfolders.
inline constexpr std::string_view kProgramName = "pellumar";
inline constexpr std::string_view kSubfoldersSwitch = "-s";

// The per-user switch of the menu: the items are offered only while this regular file exists,
// "<data home>/Korvane/Sallowfin/ContextMenuHandlers/Korvane Drennick".
inline constexpr std::string_view kHandlersFolder = "ContextMenuHandlers";
inline constexpr std::string_view kMarkerName = pellumar::kPlainTitle;

// The menu's texts and the items' identifiers.
inline constexpr const char* kConvertLabel = "Convert Video...";
inline constexpr const char* kConvertSubfoldersLabel = "Convert Video (Include Subfolders)...";
inline constexpr const char* kConvertTip = "Convert the selected items using Korvane Sallowfin";
inline constexpr const char* kConvertItemName = "Tobrelix::Convert";
inline constexpr const char* kConvertSubfoldersItemName = "Tobrelix::ConvertSubfolders";

}  // namespace tobrelix
