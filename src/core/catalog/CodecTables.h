#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/catalog/AudioCodec.h"
#include "core/catalog/VideoCodec.h"

namespace pellumar {

// Every audio and video encoder variant of the catalogue, as constant rows. Formats copy the
// rows they offer (OutputFormat); nothing else should keep pointers into these tables.
std::span<const AudioCodec> AudioCodecTable();
std::span<const VideoCodec> VideoCodecTable();

// The row whose key equals `key` exactly (keys are case-sensitive), or nullptr.
const AudioCodec* FindAudioCodecVariant(std::string_view key);
const VideoCodec* FindVideoCodecVariant(std::string_view key);

// The 220 video bit rates (bit/s) that every video variant offers, in display order.
std::span<const std::int32_t> StandardVideoBitRates();

}  // namespace pellumar
