#pragma once

#include <cstdint>
#include <string>

namespace pellumar::cli {

// What identifies an output file for a done marker: its size, its modification time and a
// SHA-256 digest of a bounded part of it (the first and the last kIdentityBytes, or the whole
// file when it is no longer than twice that), so that taking it costs the same for a file of
// any length. A file replaced, rewritten, truncated or appended to since shows another identity.
struct OutputIdentity {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;  // since the epoch
    std::string sha256;           // lower-case hex

    bool operator==(const OutputIdentity&) const = default;
};

inline constexpr std::int64_t kIdentityBytes = 64 * 1024;

// The identity of the regular file at `path`; false when it is missing, not a regular file or
// cannot be read.
bool ReadOutputIdentity(const std::string& path, OutputIdentity& identity);

// The state of a plan's items, kept beside the plan in the folder "<plan>.items": one small
// file per item and kind, each written atomically (a temporary file renamed over it), so that
// tasks converting different items at once, on this machine or others sharing the folder,
// never write the same file. Every marker holds the plan's id; a marker of another plan (one
// made earlier under the same name) counts as none.
//
//   N.started  a task began converting item N (kept until the item is done or failed)
//   N.failed   the last attempt failed; holds the error
//   N.done     item N's output is converted; holds the output's identity
//
// An item is done only when its done marker names the output and the output still has the
// identity it recorded: an output that merely exists (made before the plan, or by someone
// else) is not done, nor is one that changed since it was converted.
class ItemMarkers {
public:
    enum class State {
        Missing,     // no marker: never tried
        Unfinished,  // started and never finished: the task was killed, or is still running
        Failed,      // the last attempt failed (see Error)
        Changed,     // converted once, but the output is gone or changed since
        Done,
    };

    struct Status {
        State state = State::Missing;
        std::string error;  // the failure's text when Failed
    };

    ItemMarkers(const std::string& planPath, std::string planId);

    // The folder of the markers: the plan's path with ".items" appended.
    const std::string& Folder() const { return m_folder; }

    Status Read(std::int64_t index, const std::string& output) const;
    // Whether an earlier attempt of this plan converted or began converting item N, so that an
    // output found at its place may be one it wrote.
    bool Attempted(std::int64_t index) const;

    // Each writes its marker atomically (making the folder when needed); false when it cannot.
    bool MarkStarted(std::int64_t index) const;
    // Records the output's identity as it is now; removes the failed and started markers.
    bool MarkDone(std::int64_t index, const std::string& output) const;
    // Records the error; removes the started marker (the attempt wrote no output).
    bool MarkFailed(std::int64_t index, const std::string& error) const;

private:
    std::string MarkerPath(std::int64_t index, const char* kind) const;
    bool Write(std::int64_t index, const char* kind, const std::string& json) const;

    std::string m_folder;
    std::string m_planId;
};

}  // namespace pellumar::cli
