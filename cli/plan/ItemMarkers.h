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
//   N.claim    the lock a task holds while it runs item N (ItemClaim); empty, never removed
//   N.started  a task began converting item N (kept until the item is done, failed or stopped)
//   N.failed   the last attempt failed; holds the error
//   N.done     item N's output is converted; holds the output's identity
//
// An item is done only when its done marker names the output and the output still has the
// identity it recorded: an output that merely exists (made before the plan, or by someone
// else) is not done, nor is one that changed since it was converted.
//
// A started marker says that the output may be this plan's: the engine puts the output in
// place at the very end of a conversion, and the done marker follows it, so a task that dies
// in between (a crash, SIGKILL) leaves a converted output with only the started marker beside
// it. An attempt that ends knowing that nothing of it is at the output removes the marker: a
// failure (the engine wrote nothing) and a stop (the engine removed what it wrote). It stays
// only when the task dies, or when the output is converted but its done marker cannot be
// written; a rerun may then replace what is at the output.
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

    // The claim file of item N, for ItemClaim.
    std::string ClaimPath(std::int64_t index) const { return MarkerPath(index, "claim"); }

    // Each writes its marker atomically (making the folder when needed); false when it cannot,
    // with `*why` naming the marker and the reason ("cannot write the marker
    // '<folder>/0.done': No space left on device").
    bool MarkStarted(std::int64_t index, std::string* why = nullptr) const;
    // Records the output's identity as it is now; removes the failed and started markers.
    bool MarkDone(std::int64_t index, const std::string& output, std::string* why = nullptr) const;

    // What a failed attempt left at the item's output.
    enum class Left {
        Nothing,    // the engine put nothing in place
        Converted,  // the output is converted and in place, but could not be marked done
    };
    // Records the error. Removes the started marker when the attempt left nothing, and keeps it
    // when it left its output, so that a rerun may replace that output.
    bool MarkFailed(std::int64_t index, const std::string& error, Left left = Left::Nothing,
                    std::string* why = nullptr) const;
    // An attempt stopped before its end, whose partial output the engine removed: removes the
    // started marker, so that a file found at the output later counts as someone else's.
    bool MarkStopped(std::int64_t index, std::string* why = nullptr) const;

private:
    std::string MarkerPath(std::int64_t index, const char* kind) const;
    bool Write(std::int64_t index, const char* kind, const std::string& json,
               std::string* why) const;

    std::string m_folder;
    std::string m_planId;
};

}  // namespace pellumar::cli
