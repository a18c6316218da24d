#pragma once

namespace pellumar {

class OutputFormat;

// Whether the outputs of `format` keep the subtitle streams of their input: not in the Devices
// category, whose players take one picture and one sound only (the PSP writer refuses any
// other stream). Elsewhere the engine keeps those the container can hold.
bool KeepsSubtitles(const OutputFormat& format);

}  // namespace pellumar
