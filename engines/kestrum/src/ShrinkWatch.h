#pragma once

#include <cstdint>
#include <string>

namespace kestrum {

// Notices that an input file was cut short while it was read, so that a conversion does not
// take the early end of its data for the end of the media: the file is held open from before
// the demuxer opens it (the same file however its path changes later), and its size when the
// demuxer ends is compared with its size at the start. Deleting the file is not a shrink: what
// is open stays readable to the end.
class ShrinkWatch {
public:
    ShrinkWatch() = default;
    ~ShrinkWatch();
    ShrinkWatch(ShrinkWatch&& other) noexcept;
    ShrinkWatch& operator=(ShrinkWatch&& other) noexcept;
    ShrinkWatch(const ShrinkWatch&) = delete;
    ShrinkWatch& operator=(const ShrinkWatch&) = delete;

    // Starts watching the file at `path`. A file that cannot be opened is not watched (opening
    // it for the conversion fails then, and says why).
    void Begin(const std::string& path);
    // True when the watched file is shorter now than when the watch began; the two sizes in
    // bytes are given back.
    bool Shrank(std::int64_t& before, std::int64_t& now) const;

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
};

}  // namespace kestrum
