#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/catalog/PresetSettings.h"

namespace pellumar {

// Bits of FormatRow::flags and OutputFormat::Flags(): which streams the container carries.
enum FormatFlag : std::uint32_t {
    kCarriesAudio = 1,
    kCarriesVideo = 2,
};

// One output format of the catalogue as constant data. The first listed codec of each kind is
// the default; `defaultPreset` indexes `presets`; `pixelFormat` is the pixel format the format
// always asks of the engine (an index into PixelFormatNames, -1 for none).
struct FormatRow {
    std::size_t group;  // index into FormatGroupNames()
    std::string_view key;
    std::string_view displayName;
    std::string_view extension;  // with the point
    std::string_view description;
    std::string_view muxer;
    std::uint32_t flags;
    std::span<const std::string_view> audioCodecs;  // keys into AudioCodecTable()
    std::span<const std::string_view> videoCodecs;  // keys into VideoCodecTable()
    std::span<const PresetSettings> presets;
    std::int32_t defaultPreset;
    std::int32_t pixelFormat;
};

// The category names in tab order: "Videos", "Audios", "Devices", "Flash", then "Modern" (the
// codecs of today, after the four original categories so that their indexes stay).
std::span<const std::string_view> FormatGroupNames();

// Whether the category came after the first stores were written ("Modern"): a store that
// names none of its formats' elements was written before it, and those formats take their
// built-in presets. (A format of the original categories that a store leaves out keeps an
// empty list, as it always has.)
bool GroupAddedLater(std::size_t group);

// Every format in catalogue order (tab order, then display order within a tab).
std::span<const FormatRow> FormatTable();

}  // namespace pellumar
