#pragma once

#include <string>

#include "CoverArt.h"

namespace kestrum {

// Decodes `picture` to learn its size; false, with the reason in `error`, when it does not
// decode.
bool MeasureCover(CoverPicture& picture, std::string& error);

// `picture` coded again for a container that does not take its coding: as PNG where it has
// transparency or a palette, or its coding loses nothing (BMP, GIF, TIFF), else as JPEG. The
// description and role go along; the MIME type and file name follow the new coding. False,
// with the reason in `error`, when it cannot be decoded or coded.
bool RecodeCover(const CoverPicture& picture, CoverPicture& recoded, std::string& error);

}  // namespace kestrum
