#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace pellumar {

struct ConversionItem;
class Preset;

// What converting one item keeps busy, as far as the number of items at once goes.
enum class ItemLoad {
    SingleThread,   // no video is encoded (audio only), or the video encoder uses one thread
    ThreadedVideo,  // the video encoder spreads each picture's work over threads of its own
};

// The most items a run converts at once, and the choice that stands for the rule below.
inline constexpr int kMaxJobs = 64;
inline constexpr int kAutoJobs = 0;

// "Auto": how many items to convert at once on `cores` processors. Items that keep one thread
// busy run one per core. An encoder that uses threads of its own already fills the cores, and
// more of them at once only share the same cores, caches and memory: a batch with any such
// item runs two at a time (one on a single core), which still hides each item's start and end,
// when one thread works alone (opening, the encoder's first and last pictures, the muxer's
// end). At least 1, at most kMaxJobs.
int AutoJobCount(int cores, std::span<const ItemLoad> items);

// Whether the encoder (by its engine name) spreads its work over threads of its own.
bool EncoderUsesThreads(std::string_view encoderName);

// What converting `item` with `preset` keeps busy: a threaded video encoder counts only when
// the preset writes video and the item has a picture to encode.
ItemLoad LoadOf(const ConversionItem& item, const Preset& preset);

// The processors this process may run on (at least 1).
int ProcessorCount();

// The number of items to convert at once: `chosen` (held to 1 .. kMaxJobs) or, for kAutoJobs,
// AutoJobCount over the items with `preset` on ProcessorCount() processors.
int ResolveJobCount(int chosen, const std::vector<ConversionItem*>& items, const Preset* preset);

}  // namespace pellumar
