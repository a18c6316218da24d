#pragma once

#include <string>

namespace pellumar::cli {

// A task's claim on one item of a plan, so that two tasks running the same item at once (an
// array submitted again while the first still runs, two runners over one plan) never both
// convert it: a write lock on the item's claim file, an open file description lock
// (F_OFD_SETLK) taken without waiting and held while the object lives.
//
// The lock belongs to the open file, not to the file's existence: the kernel drops it when the
// file is closed, which happens however the task ends (a crash, SIGKILL, a time limit), so a
// dead task never keeps its item from a rerun. For the same reason the claim file is never
// removed nor replaced, by anyone: two tasks must always lock the same file (a task that opened
// a file about to be removed would lock a name nobody else sees any more). It stays empty.
//
// The lock goes through the file system, so tasks on other machines sharing the folder see it
// where the file system carries locks to its server (NFS does). Move-only; not thread-safe.
class ItemClaim {
public:
    enum class State {
        Taken,  // this task holds the item
        Busy,   // another task holds it
        Failed  // the claim file cannot be opened or locked (see Error)
    };

    ItemClaim() = default;
    ~ItemClaim();
    ItemClaim(ItemClaim&& other) noexcept;
    ItemClaim& operator=(ItemClaim&& other) noexcept;
    ItemClaim(const ItemClaim&) = delete;
    ItemClaim& operator=(const ItemClaim&) = delete;

    // Claims the item whose claim file is `path`, creating the file (and its folder, one level)
    // when missing. Only a regular file is taken for one: a link, a FIFO, a device or a folder
    // there is refused without being opened for what it leads to.
    static ItemClaim Take(const std::string& path);

    State GetState() const { return m_state; }
    // Why the claim failed ("'<path>': is a FIFO", "'<path>': Permission denied").
    const std::string& Error() const { return m_error; }

    // Gives the item up (closes the file, which drops the lock); also done when destroyed.
    void Release();

private:
    int m_fd = -1;
    State m_state = State::Failed;
    std::string m_error;
};

}  // namespace pellumar::cli
