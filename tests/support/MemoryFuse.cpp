/*
 * Serves a file system held in memory to the kernel over the FUSE protocol. The constructor opens
 * a FUSE device, makes the root folder, mounts and starts one thread; there Run reads a request,
 * Handle acts on it and Reply writes the answer to the same device. Files and folders sit in one
 * map keyed by the node id the kernel uses, and a folder maps names to ids, so a hard link is a
 * second name for an id. Once started, the thread alone touches the map, so no lock is needed. The
 * destructor unmounts, stops the thread, then closes the descriptors.
 */
#include "support/MemoryFuse.h"

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <string_view>
#include <thread>
#include <vector>

namespace pellumar::test {

namespace {

// One file or folder. Nodes are never freed: the kernel may still name one that has no name
// left (an open file that was removed), and a test's file system is small.
struct Node {
    std::uint32_t mode = 0;  // type and permission bits
    std::uint32_t nlink = 1;
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
    timespec atime{};
    timespec mtime{};
    timespec ctime{};
    std::string bytes;                              // a file's
    std::map<std::string, std::uint64_t> children;  // a folder's, by name
};

timespec Now()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

}  // namespace

// The file system and the thread that answers the kernel's requests for it, one at a time.
struct MemoryFuse::Server {
    int device = -1;
    int stop = -1;  // an eventfd: readable once the thread is to end
    std::thread thread;
    // An ordered map keeps references to its nodes valid while others are added, which Handle
    // relies on when it makes a child and then updates the parent through a pointer found earlier.
    std::map<std::uint64_t, Node> nodes;
    // Ids start at 2, after the root's 1, and are not reused, so an id the kernel still holds
    // cannot come to mean another node.
    std::uint64_t nextId = FUSE_ROOT_ID + 1;

    void Run();
    void Handle(const fuse_in_header& in, const char* body, std::size_t bodySize);
    void Reply(std::uint64_t unique, int error, const void* data = nullptr, std::size_t size = 0);
    Node* Find(std::uint64_t id);
    fuse_attr AttrOf(std::uint64_t id);
    fuse_entry_out EntryOf(std::uint64_t id);
    std::uint64_t Make(std::uint32_t mode, const fuse_in_header& in);
    int Remove(std::uint64_t parent, const std::string& name, bool folder);
    int Rename(std::uint64_t from, const std::string& oldName, std::uint64_t to,
               const std::string& newName);
};

void MemoryFuse::Server::Run()
{
    // A request has to fit in one read, so there is room for the 128 KiB writes that the FUSE_INIT
    // reply allows, with plenty over.
    std::vector<char> buffer(FUSE_MIN_READ_BUFFER + (1 << 20));
    for (;;) {
        pollfd waits[2] = {{device, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Stop is looked at before the device, so the thread ends even while requests keep coming.
        if ((waits[1].revents & POLLIN) != 0)
            return;
        const ssize_t got = read(device, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                continue;  // ENOENT: the request was interrupted and withdrawn
            return;        // ENODEV: unmounted
        }
        if (static_cast<std::size_t>(got) < sizeof(fuse_in_header))
            continue;
        fuse_in_header in{};
        std::memcpy(&in, buffer.data(), sizeof in);
        Handle(in, buffer.data() + sizeof in, static_cast<std::size_t>(got) - sizeof in);
    }
}

// Sends the header and, on success, the data in a single write, as the device takes one whole
// reply per write. The protocol wants the error negated: ENOENT (2) goes out as -2 with no data,
// 16 bytes in all.
void MemoryFuse::Server::Reply(std::uint64_t unique, int error, const void* data, std::size_t size)
{
    fuse_out_header out{};
    out.len = static_cast<std::uint32_t>(sizeof out + (error == 0 ? size : 0));
    out.error = -error;
    out.unique = unique;
    std::vector<char> message(out.len);
    std::memcpy(message.data(), &out, sizeof out);
    if (error == 0 && size > 0)
        std::memcpy(message.data() + sizeof out, data, size);
    // A write fails only when the request was withdrawn meanwhile: nothing to do then.
    [[maybe_unused]] const ssize_t written = write(device, message.data(), message.size());
}

Node* MemoryFuse::Server::Find(std::uint64_t id)
{
    const auto found = nodes.find(id);
    return found == nodes.end() ? nullptr : &found->second;
}

// The id must exist, as at() throws otherwise. Callers pass one that Find has just found, one just
// made, or one taken from a folder's children, whose nodes stay in the map.
fuse_attr MemoryFuse::Server::AttrOf(std::uint64_t id)
{
    const Node& node = nodes.at(id);
    fuse_attr attr{};
    attr.ino = id;
    attr.size = S_ISDIR(node.mode) ? 4096 : node.bytes.size();
    attr.blocks = (attr.size + 511) / 512;
    attr.atime = static_cast<std::uint64_t>(node.atime.tv_sec);
    attr.atimensec = static_cast<std::uint32_t>(node.atime.tv_nsec);
    attr.mtime = static_cast<std::uint64_t>(node.mtime.tv_sec);
    attr.mtimensec = static_cast<std::uint32_t>(node.mtime.tv_nsec);
    attr.ctime = static_cast<std::uint64_t>(node.ctime.tv_sec);
    attr.ctimensec = static_cast<std::uint32_t>(node.ctime.tv_nsec);
    attr.mode = node.mode;
    attr.nlink = node.nlink;
    attr.uid = node.uid;
    attr.gid = node.gid;
    attr.blksize = 4096;
    return attr;
}

fuse_entry_out MemoryFuse::Server::EntryOf(std::uint64_t id)
{
    // Nothing is cached by the kernel: every look goes to the nodes as they are now.
    fuse_entry_out entry{};
    // The validity times stay zero, which tells the kernel to ask again on each use. The
    // generation can stay zero too because ids are not reused.
    entry.nodeid = id;
    entry.attr = AttrOf(id);
    return entry;
}

// Adds a node owned by the user who sent the request. It has no name yet: the id still has to be
// entered in a folder. A new folder starts with two links, its name and its own dot entry.
std::uint64_t MemoryFuse::Server::Make(std::uint32_t mode, const fuse_in_header& in)
{
    const std::uint64_t id = nextId++;
    Node& node = nodes[id];
    node.mode = mode;
    node.nlink = S_ISDIR(mode) ? 2 : 1;
    node.uid = in.uid;
    node.gid = in.gid;
    node.atime = node.mtime = node.ctime = Now();
    return id;
}

// Takes a name out of a folder for unlink (`folder` false) or rmdir (true), returning 0 or an
// errno value that Handle passes to Reply. The node itself stays in the map, so a file that is
// still open can be read and written by its id.
int MemoryFuse::Server::Remove(std::uint64_t parent, const std::string& name, bool folder)
{
    Node* dir = Find(parent);
    if (dir == nullptr)
        return ENOENT;
    const auto found = dir->children.find(name);
    if (found == dir->children.end())
        return ENOENT;
    Node& node = nodes.at(found->second);
    if (folder != S_ISDIR(node.mode))
        return folder ? ENOTDIR : EISDIR;
    if (folder && !node.children.empty())
        return ENOTEMPTY;
    node.nlink = folder ? 0 : node.nlink - 1;
    node.ctime = dir->mtime = dir->ctime = Now();
    dir->children.erase(found);
    return 0;
}

int MemoryFuse::Server::Rename(std::uint64_t from, const std::string& oldName, std::uint64_t to,
                               const std::string& newName)
{
    Node* source = Find(from);
    Node* target = Find(to);
    if (source == nullptr || target == nullptr)
        return ENOENT;
    const auto found = source->children.find(oldName);
    if (found == source->children.end())
        return ENOENT;
    const std::uint64_t moving = found->second;
    const auto existing = target->children.find(newName);
    if (existing != target->children.end()) {
        // Both names already lead to the same node, being the same name or two hard links: POSIX
        // has rename succeed and leave them in place.
        if (existing->second == moving)
            return 0;
        // An existing target is replaced only by its own kind, and a folder only when empty. These
        // checks come before the first change, so a refused rename leaves both folders as they
        // were.
        Node& replaced = nodes.at(existing->second);
        const bool movingFolder = S_ISDIR(nodes.at(moving).mode);
        if (S_ISDIR(replaced.mode) != movingFolder)
            return movingFolder ? ENOTDIR : EISDIR;
        if (S_ISDIR(replaced.mode) && !replaced.children.empty())
            return ENOTEMPTY;
        replaced.nlink = S_ISDIR(replaced.mode) ? 0 : replaced.nlink - 1;
    }
    // `moving` was copied out beforehand because the erase invalidates `found`. Erasing first
    // works for a move within a single folder as well, since the two names are known to differ by
    // now.
    source->children.erase(oldName);
    target->children[newName] = moving;
    source->mtime = target->mtime = nodes.at(moving).ctime = Now();
    return 0;
}

// Decodes one request and, where one is due, sends its reply before returning, so the next request
// sees its full effect. `body` is what follows the header: for many opcodes a fixed struct, then
// any names. The struct is copied out with memcpy because a char buffer is no object of that type.
void MemoryFuse::Server::Handle(const fuse_in_header& in, const char* body, std::size_t bodySize)
{
    // The names a request carries after its fixed part, each ended by a NUL.
    const auto nameAt = [&](std::size_t offset) {
        if (offset >= bodySize)
            return std::string();
        return std::string(body + offset, strnlen(body + offset, bodySize - offset));
    };
    const auto entryReply = [&](std::uint64_t id) {
        const fuse_entry_out entry = EntryOf(id);
        Reply(in.unique, 0, &entry, sizeof entry);
    };
    Node* node = Find(in.nodeid);
    switch (in.opcode) {
        // The first request on a new connection; the kernel holds back the others until it is
        // answered. It settles the protocol version and the limits used later. FUSE_BIG_WRITES
        // allows writes above one page, and time_gran 1 means timestamps in whole nanoseconds.
        case FUSE_INIT: {
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            out.minor = FUSE_KERNEL_MINOR_VERSION;
            out.max_readahead = 128 * 1024;
            out.flags = FUSE_BIG_WRITES;  // no FUSE_POSIX_LOCKS: the kernel keeps locks itself
            out.max_background = 16;
            out.congestion_threshold = 12;
            out.max_write = 128 * 1024;
            out.time_gran = 1;
            Reply(in.unique, 0, &out, sizeof out);
            return;
        }
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            return;  // never answered
        case FUSE_LOOKUP: {
            if (node == nullptr)
                return Reply(in.unique, ENOENT);
            const auto found = node->children.find(nameAt(0));
            if (found == node->children.end())
                return Reply(in.unique, ENOENT);
            return entryReply(found->second);
        }
        case FUSE_GETATTR: {
            if (node == nullptr)
                return Reply(in.unique, ENOENT);
            fuse_attr_out out{};
            out.attr = AttrOf(in.nodeid);
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_SETATTR: {
            if (node == nullptr || bodySize < sizeof(fuse_setattr_in))
                return Reply(in.unique, ENOENT);
            fuse_setattr_in set{};
            std::memcpy(&set, body, sizeof set);
            const timespec now = Now();
            // The type bits are kept, so a chmod cannot turn a file into a folder.
            if ((set.valid & FATTR_MODE) != 0)
                node->mode = (node->mode & S_IFMT) | (set.mode & 07777);
            if ((set.valid & FATTR_UID) != 0)
                node->uid = set.uid;
            if ((set.valid & FATTR_GID) != 0)
                node->gid = set.gid;
            if ((set.valid & FATTR_SIZE) != 0) {
                node->bytes.resize(set.size);
                node->mtime = now;
            }
            if ((set.valid & FATTR_ATIME) != 0)
                node->atime = {static_cast<time_t>(set.atime), static_cast<long>(set.atimensec)};
            // Applied after the explicit time, so that the current time wins when a request
            // carries both flags.
            if ((set.valid & FATTR_ATIME_NOW) != 0)
                node->atime = now;
            if ((set.valid & FATTR_MTIME) != 0)
                node->mtime = {static_cast<time_t>(set.mtime), static_cast<long>(set.mtimensec)};
            if ((set.valid & FATTR_MTIME_NOW) != 0)
                node->mtime = now;
            node->ctime = now;
            fuse_attr_out out{};
            out.attr = AttrOf(in.nodeid);
            return Reply(in.unique, 0, &out, sizeof out);
        }
        // CREATE and MKNOD carry a mode with the type bits in it; MKDIR sends permissions, so
        // S_IFDIR is added. `fixed` is where the name starts. The three then share the checks and
        // the insertion below.
        case FUSE_CREATE:
        case FUSE_MKNOD:
        case FUSE_MKDIR: {
            std::uint32_t mode = 0;
            std::size_t fixed = 0;
            if (in.opcode == FUSE_CREATE && bodySize >= sizeof(fuse_create_in)) {
                fuse_create_in create{};
                std::memcpy(&create, body, sizeof create);
                mode = create.mode;
                fixed = sizeof create;
            } else if (in.opcode == FUSE_MKNOD && bodySize >= sizeof(fuse_mknod_in)) {
                fuse_mknod_in make{};
                std::memcpy(&make, body, sizeof make);
                mode = make.mode;
                fixed = sizeof make;
            } else if (in.opcode == FUSE_MKDIR && bodySize >= sizeof(fuse_mkdir_in)) {
                fuse_mkdir_in make{};
                std::memcpy(&make, body, sizeof make);
                mode = S_IFDIR | (make.mode & 07777);
                fixed = sizeof make;
            } else {
                return Reply(in.unique, EINVAL);
            }
            if (!S_ISREG(mode) && !S_ISDIR(mode) && !S_ISFIFO(mode))
                return Reply(in.unique, EPERM);
            if (node == nullptr || !S_ISDIR(node->mode))
                return Reply(in.unique, ENOENT);
            const std::string name = nameAt(fixed);
            if (name.empty() || name.size() > 255)
                return Reply(in.unique, name.empty() ? EINVAL : ENAMETOOLONG);
            if (node->children.count(name) != 0)
                return Reply(in.unique, EEXIST);
            const std::uint64_t id = Make(mode, in);
            node->children[name] = id;
            node->mtime = node->ctime = Now();
            if (S_ISDIR(mode))
                ++node->nlink;
            if (in.opcode != FUSE_CREATE)
                return entryReply(id);
            // FUSE_CREATE makes and opens in one request, so its reply is the entry followed
            // directly by the open result.
            struct {
                fuse_entry_out entry;
                fuse_open_out open;
            } out{};
            out.entry = EntryOf(id);
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_LINK: {
            if (node == nullptr || bodySize < sizeof(fuse_link_in))
                return Reply(in.unique, ENOENT);
            fuse_link_in link{};
            std::memcpy(&link, body, sizeof link);
            Node* linked = Find(link.oldnodeid);
            if (linked == nullptr)
                return Reply(in.unique, ENOENT);
            if (S_ISDIR(linked->mode))
                return Reply(in.unique, EPERM);
            const std::string name = nameAt(sizeof link);
            if (node->children.count(name) != 0)
                return Reply(in.unique, EEXIST);
            node->children[name] = link.oldnodeid;
            ++linked->nlink;
            linked->ctime = node->mtime = Now();
            return entryReply(link.oldnodeid);
        }
        case FUSE_UNLINK:
        case FUSE_RMDIR:
            return Reply(in.unique, Remove(in.nodeid, nameAt(0), in.opcode == FUSE_RMDIR));
        case FUSE_RENAME: {
            if (bodySize < sizeof(fuse_rename_in))
                return Reply(in.unique, EINVAL);
            fuse_rename_in rename{};
            std::memcpy(&rename, body, sizeof rename);
            const std::string oldName = nameAt(sizeof rename);
            // The second name begins after the first and its NUL: the fixed part is 8 bytes, so
            // with an old name of "abc" it starts at 8 + 3 + 1 = 12.
            const std::string newName = nameAt(sizeof rename + oldName.size() + 1);
            return Reply(in.unique, Rename(in.nodeid, oldName, rename.newdir, newName));
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
            if (node == nullptr)
                return Reply(in.unique, ENOENT);
            // The zero handle is enough: reads and writes find their node by id, so an open leaves
            // no state behind for a release to free.
            const fuse_open_out out{};
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_READ: {
            if (node == nullptr || bodySize < sizeof(fuse_read_in))
                return Reply(in.unique, ENOENT);
            fuse_read_in read{};
            std::memcpy(&read, body, sizeof read);
            // At or past the end, the empty reply means end of file, and the test keeps the
            // subtraction below from wrapping. Of a 10-byte file, a read of 4096 at offset 6 gets
            // 4 bytes.
            if (read.offset >= node->bytes.size())
                return Reply(in.unique, 0);
            const std::size_t size =
                std::min<std::size_t>(read.size, node->bytes.size() - read.offset);
            node->atime = Now();
            return Reply(in.unique, 0, node->bytes.data() + read.offset, size);
        }
        case FUSE_WRITE: {
            if (node == nullptr || bodySize < sizeof(fuse_write_in))
                return Reply(in.unique, ENOENT);
            fuse_write_in write{};
            std::memcpy(&write, body, sizeof write);
            if (bodySize < sizeof write + write.size)
                return Reply(in.unique, EINVAL);
            // A write past the end leaves a gap of zeros: with 3 bytes held, 2 written at offset 5
            // grow the file to 7, and bytes 3 and 4 are zero.
            const std::size_t end = write.offset + write.size;
            if (node->bytes.size() < end)
                node->bytes.resize(end);
            std::memcpy(node->bytes.data() + write.offset, body + sizeof write, write.size);
            node->mtime = node->ctime = Now();
            fuse_write_out out{};
            out.size = write.size;
            return Reply(in.unique, 0, &out, sizeof out);
        }
        case FUSE_READDIR: {
            if (node == nullptr || !S_ISDIR(node->mode) || bodySize < sizeof(fuse_read_in))
                return Reply(in.unique, ENOTDIR);
            fuse_read_in read{};
            std::memcpy(&read, body, sizeof read);
            // Each entry's offset is the place of the next one, counted from the first.
            std::vector<char> out;
            std::uint64_t place = 0;
            for (const auto& [name, id] : node->children) {
                ++place;
                // Offset 0 starts the listing, and a later call brings the `off` of the last entry
                // taken: with 2, the first two names in map order are skipped. Once nothing is
                // left the reply is empty, which ends the listing.
                if (place <= read.offset)
                    continue;
                // Records are padded to 8 bytes: a 5-character name after the 24-byte header takes
                // 29, rounded up to 32. A record that does not fit is left whole for the next
                // call.
                const std::size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
                if (out.size() + size > read.size)
                    break;
                std::vector<char> record(size, '\0');
                fuse_dirent entry{};
                entry.ino = id;
                entry.off = place;
                entry.namelen = static_cast<std::uint32_t>(name.size());
                // Shifting the mode's type bits gives the DT_ values: S_IFDIR 0040000 becomes 4
                // (DT_DIR), S_IFREG 0100000 becomes 8 (DT_REG).
                entry.type = (nodes.at(id).mode & S_IFMT) >> 12;
                std::memcpy(record.data(), &entry, FUSE_NAME_OFFSET);
                std::memcpy(record.data() + FUSE_NAME_OFFSET, name.data(), name.size());
                out.insert(out.end(), record.begin(), record.end());
            }
            return Reply(in.unique, 0, out.data(), out.size());
        }
        case FUSE_STATFS: {
            fuse_statfs_out out{};
            out.st.blocks = out.st.bfree = out.st.bavail = 1 << 20;
            out.st.files = out.st.ffree = 1 << 20;
            out.st.bsize = out.st.frsize = 4096;
            out.st.namelen = 255;
            return Reply(in.unique, 0, &out, sizeof out);
        }
        // Writes are in the nodes by the time they are answered, so there is nothing left to flush
        // or sync.
        case FUSE_FLUSH:
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FSYNC:
        case FUSE_FSYNCDIR:
            return Reply(in.unique, 0);
        default:
            // FUSE_TMPFILE, FUSE_RENAME2, links, extended attributes, locks, ...: not had here,
            // as on many file systems reached over a network.
            return Reply(in.unique, ENOSYS);
    }
}

// A failed step leaves its reason in m_error and returns normally, so the object still exists and
// its destructor closes whatever had been opened.
MemoryFuse::MemoryFuse(const std::string& mountPoint, const std::string& deviceFolder)
    : m_mountPoint(mountPoint), m_server(std::make_unique<Server>())
{
    const auto fail = [this](const std::string& what) {
        m_error = what + " failed (" + std::strerror(errno) + ")";
    };
    const std::string node = deviceFolder + "/fuse-device";
    if (mknod(node.c_str(), S_IFCHR | 0600, makedev(10, 229)) != 0 && errno != EEXIST) {
        fail("making the FUSE device node \"" + node + "\"");
        return;
    }
    m_server->device = open(node.c_str(), O_RDWR | O_CLOEXEC);
    if (m_server->device < 0) {
        fail("opening \"" + node + "\"");
        return;
    }
    m_server->stop = eventfd(0, EFD_CLOEXEC);
    if (m_server->stop < 0) {
        fail("eventfd");
        return;
    }
    Node& root = m_server->nodes[FUSE_ROOT_ID];
    root.mode = S_IFDIR | 0755;
    root.nlink = 2;
    root.uid = getuid();
    root.gid = getgid();
    root.atime = root.mtime = root.ctime = Now();
    // rootmode is octal and has to agree with the root node's type. default_permissions has the
    // kernel check access by mode and owner, which is why Handle makes no such checks; allow_other
    // opens the mount to users other than the one who mounted it.
    const std::string options = "fd=" + std::to_string(m_server->device) +
                                ",rootmode=40755,user_id=" + std::to_string(getuid()) +
                                ",group_id=" + std::to_string(getgid()) +
                                ",default_permissions,allow_other";
    if (mount("pellumar-memory", mountPoint.c_str(), "fuse.pellumar-memory", MS_NOSUID | MS_NODEV,
              options.c_str()) != 0) {
        fail("mounting a FUSE file system on \"" + mountPoint + "\"");
        return;
    }
    m_mounted = true;
    // Requests sent between the mount and this line wait in the device's queue. The thread holds a
    // plain pointer to the server, so the destructor has to join it before the server goes.
    m_server->thread = std::thread([server = m_server.get()] { server->Run(); });
}

MemoryFuse::~MemoryFuse()
{
    // MNT_DETACH takes the mount away even when files on it are still open.
    if (m_mounted)
        umount2(m_mountPoint.c_str(), MNT_DETACH);
    if (m_server->thread.joinable()) {
        const std::uint64_t one = 1;
        // An eventfd takes a count of eight bytes, and a nonzero one wakes the poll in Run. The
        // join must come before the closes, as the thread uses both descriptors until it ends.
        [[maybe_unused]] const ssize_t written = write(m_server->stop, &one, sizeof one);
        m_server->thread.join();
    }
    // Closing the device ends the connection: whatever still waits on it fails.
    if (m_server->device >= 0)
        close(m_server->device);
    if (m_server->stop >= 0)
        close(m_server->stop);
}

}  // namespace pellumar::test
