#pragma once

#include <string>

namespace pellumar {

// The lock that lets one program at a time change the preset store: whoever reads the store to
// change it and write it back holds it from the read to the rename of the new file, so that no
// two changes are made on the same old content and one of them lost.
//
// The lock is taken on a file of its own beside the store, "<store>.lock" (beside the file at
// the end of the store's links, so that every path to the store finds the same lock file), never
// on the store itself: the store is replaced by a rename, and a lock on the old file would not
// keep the next writer out. It is an open file description lock (F_OFD_SETLKW, or flock where
// the system has no such locks), so it goes with the process that holds it, however that ends.
// The lock file is created when needed, with its folder, and never removed: a removed lock file
// would let two programs lock two different files.
//
// Not thread-safe; one object per holder. Movable, not copyable.
class PresetStoreLock {
public:
    PresetStoreLock() = default;
    ~PresetStoreLock();
    PresetStoreLock(PresetStoreLock&& other) noexcept;
    PresetStoreLock& operator=(PresetStoreLock&& other) noexcept;
    PresetStoreLock(const PresetStoreLock&) = delete;
    PresetStoreLock& operator=(const PresetStoreLock&) = delete;

    // Waits while another holder has the lock of the store at `storePath`, then takes it. A
    // store path that holds a folder, FIFO, device or socket (a store that is never written)
    // gets no lock. False with the reason in `why` (when given), to follow the store's name:
    // "is a FIFO", "cannot be locked: its lock file '<store>.lock' ... (Permission denied)".
    bool Acquire(const std::string& storePath, std::string* why = nullptr);
    void Release();
    bool Held() const { return m_fd >= 0; }

    // The lock file of the store at `storePath`, as Acquire uses it.
    static std::string LockFileOf(const std::string& storePath);

private:
    int m_fd = -1;
};

}  // namespace pellumar
