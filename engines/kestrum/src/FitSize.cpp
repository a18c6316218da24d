/*
 * Supplies the groundwork for fitting an output into a byte size: a locked scratch folder, the bit
 * rates an audio encoder is offered, and the search for the rate to try next. Creating a folder
 * first sweeps away what killed runs left, then makes and locks a new one; destruction empties it
 * before the lock is let go. The audio rates come as a rising table or a plain range, and one
 * lookup serves both. The rate search keeps no state and works only from the attempts handed to
 * it.
 */
#include "FitSize.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "PartFile.h"

namespace kestrum {

namespace {

// MPEG audio layer III at 32 kHz and above, and below it (MPEG-2 and 2.5).
constexpr int kMp3Rates[] = {32000,  40000,  48000,  56000,  64000,  80000,  96000,
                             112000, 128000, 160000, 192000, 224000, 256000, 320000};
constexpr int kMp3LowRates[] = {8000,  16000, 24000, 32000,  40000,  48000,  56000,
                                64000, 80000, 96000, 112000, 128000, 144000, 160000};
constexpr int kMp2Rates[] = {32000,  48000,  56000,  64000,  80000,  96000,  112000,
                             128000, 160000, 192000, 224000, 256000, 320000, 384000};
constexpr int kAc3Rates[] = {32000,  40000,  48000,  56000,  64000,  80000,  96000,
                             112000, 128000, 160000, 192000, 224000, 256000, 320000,
                             384000, 448000, 512000, 576000, 640000};

// The first and last entries become `least` and `most`, so a table must be written in rising
// order. Only a pointer to it is kept, so the array has to outlive the result, as the constant
// tables above do.
template <std::size_t N>
AudioRates Listed(const int (&list)[N])
{
    return {list, static_cast<int>(N), list[0], list[N - 1]};
}

// The sweep knows folders by this prefix and the six characters mkdtemp fills in, 12 + 6 = 18 in
// all, so the name made in Create must keep that shape.
constexpr char kFolderPrefix[] = "kestrum-fit-";
constexpr char kLockName[] = ".lock";

// Removes a private folder: only what a run puts there, files and no folders (x264 and x265
// add theirs beside the statistics file).
void RemoveFolder(const std::string& path)
{
    if (DIR* folder = opendir(path.c_str())) {
        // Entries are unlinked relative to the open folder, without AT_REMOVEDIR, so a subfolder
        // would stay and the rmdir below would fail without a word.
        const int fd = dirfd(folder);
        while (const dirent* entry = readdir(folder)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                unlinkat(fd, entry->d_name, 0);
        }
        closedir(folder);
    }
    rmdir(path.c_str());
}

// Removes the private folders in `base` that runs of this user left behind when they were
// killed.
void SweepLeftovers(const std::string& base)
{
    DIR* folder = opendir(base.c_str());
    if (folder == nullptr)
        return;
    const int baseFd = dirfd(folder);
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = readdir(folder)) {
        const std::string_view name = entry->d_name;
        if (name.size() != std::strlen(kFolderPrefix) + 6 || !name.starts_with(kFolderPrefix))
            continue;
        struct stat info {};
        // A symbolic link is judged as the link itself and so never passes for a folder. The age
        // test covers the moment in Create between mkdtemp and the locking, when a live folder has
        // no lock yet.
        if (fstatat(baseFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
            now - info.st_mtime < PrivateFolder::kLeftoverAge)
            continue;
        const std::string path = base + "/" + std::string(name);
        // With O_NOFOLLOW a link in the lock's place fails with an error other than ENOENT, so
        // that folder is kept.
        const int lock =
            open((path + "/" + kLockName).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        // A lock another run holds keeps its folder; no lock file at all is a leftover too.
        const bool gone = lock < 0 ? errno == ENOENT : TryLockPartFile(lock);
        if (gone)
            RemoveFolder(path);
        if (lock >= 0)
            close(lock);
    }
    closedir(folder);
}

}  // namespace

PrivateFolder::~PrivateFolder()
{
    if (m_path.empty())
        return;
    // The folder goes while the lock is still held, so a sweep by another run cannot take the lock
    // halfway through.
    RemoveFolder(m_path);
    if (m_lockFd >= 0)
        close(m_lockFd);
}

// Meant to be called once per object: a second call would overwrite the path and the descriptor,
// and nothing would remove the first folder.
bool PrivateFolder::Create(std::string& error)
{
    // TMPDIR when it is a plain absolute path; the statistics file's path is also handed to
    // x265 inside a parameter text, which a ':' or '=' would split.
    const char* base = std::getenv("TMPDIR");
    std::string folder = base != nullptr ? base : "";
    if (folder.empty() || folder.front() != '/' || folder.find_first_of(":=,") != std::string::npos)
        folder = "/tmp";
    SweepLeftovers(folder);
    std::string path = folder + "/" + kFolderPrefix + "XXXXXX";
    // mkdtemp writes the final name over the X's in `path` itself, which is why the buffer is
    // passed and `path` is used afterwards.
    if (mkdtemp(path.data()) == nullptr) {
        error = "No temporary folder could be made in \"" + folder + "\" (" + std::strerror(errno) +
                ").";
        return false;
    }
    m_path = path;
    // Held until the folder goes: a later run's sweep leaves the folder alone meanwhile.
    m_lockFd = open((path + "/" + kLockName).c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd >= 0)
        TryLockPartFile(m_lockFd);
    return true;
}

std::string KilobyteText(std::int64_t bytes)
{
    // 1 and 1024 bytes both give "1 KB", 1025 gives "2 KB"; a negative count is shown as 0.
    return std::to_string((std::max<std::int64_t>(bytes, 0) + 1023) / 1024) + " KB";
}

bool HasNoBitRate(std::string_view encoder)
{
    return encoder.substr(0, 4) == "pcm_" || encoder.substr(0, 6) == "adpcm_" ||
           encoder == "flac" || encoder == "alac" || encoder == "gif" || encoder == "wavpack" ||
           encoder == "tta" || encoder == "rawvideo";
}

AudioRates AudioRatesOf(std::string_view encoder, int sampleRate, int channels)
{
    const int perChannel = std::max(channels, 1);
    // A sample rate of 0 gets the table for 32 kHz and above.
    if (encoder == "libmp3lame")
        return sampleRate >= 32000 || sampleRate == 0 ? Listed(kMp3Rates) : Listed(kMp3LowRates);
    if (encoder == "mp2" || encoder == "mp2fixed")
        return Listed(kMp2Rates);
    if (encoder == "ac3" || encoder == "ac3_fixed")
        return Listed(kAc3Rates);
    // The cap takes effect from two channels on: 2 x 256000 = 512000 becomes 510000.
    if (encoder == "libopus")
        return {nullptr, 0, 6000 * perChannel, std::min(256000 * perChannel, 510000)};
    if (encoder == "libvorbis")
        return {nullptr, 0, 32000 * perChannel, 240000 * perChannel};
    // AAC, WMA and the rest: what their bit-rate controls take, a modest range.
    return {nullptr, 0, 8000 * perChannel, 256000 * perChannel};
}

int HighestRateUpTo(const AudioRates& rates, double wanted)
{
    // With the MP3 table from 32000 up, 100000 gives 96000 and 30000 gives 0.
    if (wanted < rates.least)
        return 0;
    if (rates.list == nullptr)
        return static_cast<int>(std::min<double>(wanted, rates.most));
    int best = 0;
    for (int i = 0; i < rates.count; ++i) {
        if (rates.list[i] <= wanted)
            best = rates.list[i];
    }
    return best;
}

double NextRate(const std::vector<RatePoint>& tried, double aim, double fixedBytes)
{
    const RatePoint& last = tried.back();
    // With 800,000 bytes at 1,000,000 bit/s and 1,200,000 bytes at 1,500,000, an aim of 1,000,000
    // bytes gives 1,250,000 bit/s.
    const auto through = [aim](const RatePoint& a, const RatePoint& b) {
        return a.rate + (aim - a.bytes) * (b.rate - a.rate) / (b.bytes - a.bytes);
    };
    const RatePoint* below = nullptr;
    const RatePoint* above = nullptr;
    // Keeps the closest attempt on each side of the aim; an exact hit counts as below.
    for (const RatePoint& point : tried) {
        if (point.bytes <= aim && (below == nullptr || point.bytes > below->bytes))
            below = &point;
        if (point.bytes > aim && (above == nullptr || point.bytes < above->bytes))
            above = &point;
    }
    // If the larger output had the lower or an equal rate, the line would not rise, so the pair is
    // passed over.
    if (below != nullptr && above != nullptr && above->rate > below->rate)
        return through(*below, *above);
    if (tried.size() >= 2) {
        const RatePoint& before = tried[tried.size() - 2];
        // Equal bytes or rates would divide by zero, and a falling line would steer the wrong way.
        if (last.bytes != before.bytes && last.rate != before.rate &&
            (last.bytes - before.bytes) / (last.rate - before.rate) > 0)
            return std::clamp(through(before, last), last.rate / 2, last.rate * 2);
    }
    // An attempt of 1,100,000 bytes at 2,000,000 bit/s, 100,000 of them fixed, with an aim of
    // 600,000 gives half the rate, 1,000,000. An aim below the fixed part gives 0.
    const double bound = last.bytes - fixedBytes;
    if (bound <= 0)
        return last.rate;
    return last.rate * std::max(aim - fixedBytes, 0.0) / bound;
}

}  // namespace kestrum
