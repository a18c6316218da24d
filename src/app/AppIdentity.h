#pragma once

#include <string_view>

namespace pellumar {

// The program's identity: the maker key and the application title name the settings store,
// and together ("Korvane Drennick") they are the window title and the preset store's factory
// name.
inline constexpr std::string_view kMakerKey = "Korvane";
inline constexpr std::string_view kAppTitle = "Drennick";
inline constexpr std::string_view kPlainTitle = "Korvane Drennick";
inline constexpr std::string_view kProgramVersion = "1.0.7";

}  // namespace pellumar
