#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrum {

// A folder of the run's own under the temporary folder, for what fitting a range into a size
// needs beside the output: the first pass's statistics and the scratch outputs that measure
// the sound and run the first pass. Its name is made by mkdtemp, never taken from the line;
// it goes with everything in it when the folder object does, however the run ends.
//
// A run that is killed cannot remove its folder: each folder holds a lock file, locked for the
// folder's life as part files are (PartFile.h), and Create first removes the folders of this
// user that a gone run left behind: those whose lock can be taken (or that have none) and that
// have not changed for kLeftoverAge, so that a folder another run is just making is never
// taken for one.
class PrivateFolder {
public:
    static constexpr int kLeftoverAge = 600;  // seconds

    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    bool Create(std::string& error);
    // `name` inside the folder.
    std::string File(std::string_view name) const { return m_path + "/" + std::string(name); }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_lockFd = -1;
};

// Sizes as the Clip page's field counts them: "%lld KB" of 1024 bytes, rounded up.
std::string KilobyteText(std::int64_t bytes);

// Whether `encoder` codes to a size of its own (lossless sound, GIF pictures), with no bit
// rate to choose.
bool HasNoBitRate(std::string_view encoder);

// The bit rates an audio encoder takes, for an audio-only output fitted into a size.
struct AudioRates {
    const int* list = nullptr;  // the rates it takes, rising; null: any from least to most
    int count = 0;
    int least = 0;
    int most = 0;
};
AudioRates AudioRatesOf(std::string_view encoder, int sampleRate, int channels);

// The highest rate of `rates` not above `wanted` (bit/s); 0 when even the least is above it.
int HighestRateUpTo(const AudioRates& rates, double wanted);

// One attempt at the output: the rate it was given (bit/s) and the bytes it came to.
struct RatePoint {
    double rate = 0;
    double bytes = 0;
};

// The rate to try next for an output of `aim` bytes, after the attempts `tried` (at least
// one), of which `fixedBytes` are the part the rate does not change (the sound and the
// container beside the video). Between two attempts on either side of the aim it is read off
// the line through them; after attempts on one side, off the line through the latest two,
// within half and twice the latest rate; after one, the rate is scaled by what that attempt's
// rate-bound bytes missed.
double NextRate(const std::vector<RatePoint>& tried, double aim, double fixedBytes);

}  // namespace kestrum
