#pragma once

#include <span>
#include <string_view>

namespace pellumar {

// The pixel formats a format can ask of the engine, by the engine's names; a format and an
// EngineOptions record hold an index into this list (-1 for none). Index 13 is "rgb24" (GIF
// output).
std::span<const std::string_view, 40> PixelFormatNames();
constexpr int kPixelFormatRgb24 = 13;

}  // namespace pellumar
