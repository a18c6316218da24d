#pragma once

// The names the extension shares with the program (core/base/FileManagerNames.h), under the
// extension's own names. The program writes the settings file and the marker; the extension
// only reads them.

#include <string_view>

#include "core/base/FileManagerNames.h"

namespace tobrelix {

// The settings file's product name; with QSettings::IniFormat Qt names the same file
// "Sallowfin.ini", which is read when there is no ".conf" file.
inline constexpr std::string_view kProductName = pellumar::kExtensionProduct;
inline constexpr std::string_view kSettingsSuffix = pellumar::kExtensionSettingsSuffix;
inline constexpr std::string_view kIniFormatSettingsSuffix = ".ini";
inline constexpr std::string_view kInstallDirKey = pellumar::kInstallDirKey;

inline constexpr std::string_view kProgramName = pellumar::kProgramFileName;
inline constexpr std::string_view kSubfoldersSwitch = pellumar::kSubfoldersSwitch;

inline constexpr std::string_view kHandlersFolder = pellumar::kMenuHandlersFolder;
inline constexpr std::string_view kMarkerName = pellumar::kMenuMarkerName;

inline constexpr const char* kConvertLabel = pellumar::kConvertLabel;
inline constexpr const char* kConvertSubfoldersLabel = pellumar::kConvertSubfoldersLabel;
inline constexpr const char* kConvertTip = pellumar::kConvertTip;
// The items' identifiers.
inline constexpr const char* kConvertItemName = "Tobrelix::Convert";
inline constexpr const char* kConvertSubfoldersItemName = "Tobrelix::ConvertSubfolders";

}  // namespace tobrelix
