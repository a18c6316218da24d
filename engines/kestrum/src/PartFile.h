#pragma once

#include <string>
#include <string_view>

namespace kestrum {

// The hidden temporary file ("part file") an output is written to before it takes the
// target's place: ".kestrum-part-" + 6 random letters or digits + the target's extension when
// that is plain and short (".mp4"; muxers may look at it). The name never grows with the
// target's, so every target whose own name fits the folder has a part file that fits too.
//
// Contract with the sweep of leftovers: a part file is held under an open-file-description
// write lock on the whole file for as long as its writer lives, so a part file whose lock can
// be taken is a leftover of a writer that is gone (once it is old enough that creating and
// locking, two steps, are surely both done).
//
// The lock holds across machines sharing the folder over NFS: Linux's NFS client takes an
// open-file-description lock through the same lock call of the file system as a POSIX record
// lock and sends it to the server with the open file description as its owner. A POSIX record
// lock would not do better there and worse here: it belongs to the process, so a sweep in the
// writer's own process could take it, and closing the sweep's descriptor would drop the
// writer's lock. A mount with nolock or local_lock=posix keeps every lock on the client.

// mkostemps template for `target`'s part file in `folder`; `suffixLength` receives the length
// of the kept extension (with its dot).
std::string PartFileTemplate(const std::string& folder, const std::string& target,
                             int& suffixLength);

// A fresh part file name (no folder) for `target`: what PartFileTemplate gives with its X's
// replaced by random letters and digits, for a file that is made under its name by link rather
// than by mkostemps (the caller retries on EEXIST).
std::string RandomPartFileName(const std::string& target);

// True when `name` (no folder) is exactly a part file's name.
bool IsPartFileName(std::string_view name);

// Takes the write lock on the whole of `fd` (opened for writing) without waiting: the lock
// belongs to the open file description, so closing another descriptor of the same file, in
// any thread of the process, leaves it held. False when another description holds a lock or
// the file system has no locks.
bool TryLockPartFile(int fd);

}  // namespace kestrum
