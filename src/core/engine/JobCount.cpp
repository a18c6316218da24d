#include "core/engine/JobCount.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <thread>

#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "core/engine/ConversionItem.h"

namespace pellumar {

namespace {

// The engine's video encoders that split their work over threads when the engine lets the
// codecs choose their thread count (it does): their own thread pools (x264, x265, VP9 with
// row threads, SVT-AV1), or the codec library's slice and frame threads.
constexpr std::array<std::string_view, 8> kThreadedEncoders = {
    "libx264", "libx265", "libvpx-vp9", "libsvtav1", "mpeg4", "mpeg1video", "mpeg2video", "mjpeg",
};

}  // namespace

int AutoJobCount(int cores, std::span<const ItemLoad> items)
{
    cores = std::clamp(cores, 1, kMaxJobs);
    const bool threaded = std::any_of(
        items.begin(), items.end(), [](ItemLoad load) { return load == ItemLoad::ThreadedVideo; });
    if (!threaded)
        return cores;
    return std::min(cores, 2);
}

bool EncoderUsesThreads(std::string_view encoderName)
{
    return std::find(kThreadedEncoders.begin(), kThreadedEncoders.end(), encoderName) !=
           kThreadedEncoders.end();
}

ItemLoad LoadOf(const ConversionItem& item, const Preset& preset)
{
    const OutputFormat& format = preset.format();
    if (!format.HasVideo() || (preset.settings().flags & kVideoDisabled) != 0 ||
        item.inputInfo.SelectedVideo() == nullptr)
        return ItemLoad::SingleThread;
    const VideoCodec* codec = format.FindVideoCodec(preset.settings().videoKey.view());
    return codec != nullptr && EncoderUsesThreads(codec->encoderName) ? ItemLoad::ThreadedVideo
                                                                      : ItemLoad::SingleThread;
}

int ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return std::max(1u, std::thread::hardware_concurrency());
}

int ResolveJobCount(int chosen, const std::vector<ConversionItem*>& items, const Preset* preset)
{
    if (chosen != kAutoJobs)
        return std::clamp(chosen, 1, kMaxJobs);
    std::vector<ItemLoad> loads;
    loads.reserve(items.size());
    if (preset != nullptr) {
        for (const ConversionItem* item : items)
            loads.push_back(LoadOf(*item, *preset));
    }
    return AutoJobCount(ProcessorCount(), loads);
}

}  // namespace pellumar
