#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <utility>

#include "ErrorText.h"
#include "LeftoverSweep.h"
#include "PartFile.h"

namespace kestrum {

namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The process's file-creation mask, read without changing it (umask() would race with other
// threads).
mode_t CurrentUmask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to, int& error)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) {
        error = errno;
        return false;
    }
    // The file system cannot rename without replacing: a hard link cannot replace either.
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return true;
    }
    error = errno;
    return false;
}

bool IsApproved(const struct stat& entry, const TargetState& approved)
{
    return entry.st_dev == approved.device && entry.st_ino == approved.inode;
}

enum class Replacement {
    Done,      // `from` is at `to`; the approved file is gone
    Gone,      // nothing is at `to` any more; nothing was moved
    Other,     // another file is at `to`; nothing was moved
    Stranded,  // `from` is at `to`, the other file that was there is at `from`
    Failed,    // nothing was moved; errno in `error`
};

// Puts `from` in the place of `to` when `to` is still the approved file. Atomic where the file
// system can exchange two names: the entries are swapped, and swapped back when the one that
// comes out is not the approved file. Elsewhere the check and the rename are two steps.
Replacement ReplaceApproved(const std::string& from, const std::string& to,
                            const TargetState& approved, int& error)
{
    struct stat entry {};
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
        if (lstat(from.c_str(), &entry) == 0 && IsApproved(entry, approved)) {
            unlink(from.c_str());
            return Replacement::Done;
        }
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0)
            return Replacement::Other;
        error = errno;
        return Replacement::Stranded;
    }
    const int exchangeError = errno;
    if (lstat(to.c_str(), &entry) != 0) {
        error = errno;
        return errno == ENOENT ? Replacement::Gone : Replacement::Failed;
    }
    if (!IsApproved(entry, approved))
        return Replacement::Other;
    if (exchangeError != EINVAL && exchangeError != ENOSYS && exchangeError != EOPNOTSUPP) {
        error = exchangeError;
        return Replacement::Failed;
    }
    if (rename(from.c_str(), to.c_str()) == 0)
        return Replacement::Done;
    error = errno;
    return Replacement::Failed;
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::Create(const std::string& target, const std::string& muxer,
                                               std::string& error)
{
    std::unique_ptr<OutputFile> output(new OutputFile);
    output->m_target = target;

    const AVOutputFormat* format = muxer.empty() ? av_guess_format(nullptr, target.c_str(), nullptr)
                                                 : av_guess_format(muxer.c_str(), nullptr, nullptr);
    if (format == nullptr) {
        error = muxer.empty() ? "No container format fits \"" + target + "\"."
                              : "The container format \"" + muxer + "\" is not known.";
        return nullptr;
    }

    const std::string folder = FolderOf(target);
    SweepLeftovers(folder);
    const auto cannotWrite = [&] {
        error = errno == ENAMETOOLONG ? NameTooLongText(target)
                                      : "Cannot write into the folder \"" + folder + "\" (" +
                                            std::strerror(errno) + ").";
        return nullptr;
    };
    output->m_folderFd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (output->m_folderFd < 0)
        return cannotWrite();
    if (!output->OpenUnnamed()) {
        // The file system refuses files without a name (some network and FUSE file systems)
        // or /proc is missing: a named part file it is, and what cannot make that is the
        // error the user sees.
        int suffixLength = 0;
        std::string pattern = PartFileTemplate(folder, target, suffixLength);
        const int fd = mkostemps(pattern.data(), suffixLength, O_CLOEXEC);
        if (fd < 0)
            return cannotWrite();
        fchmod(fd, 0666 & ~CurrentUmask());
        // Without locks on this file system the part file is never swept, which is safe.
        TryLockPartFile(fd);
        output->m_lockFd = fd;
        output->m_temporary = pattern;
        output->m_partName = pattern.substr(pattern.rfind('/') + 1);
        output->m_url = pattern;
    }

    const int result =
        avformat_alloc_output_context2(&output->m_context, format, nullptr, output->m_url.c_str());
    if (result < 0 || output->m_context == nullptr) {
        error = "Cannot prepare the output \"" + target + "\" (" + AvErrorText(result) + ").";
        return nullptr;
    }
    return output;
}

OutputFile::~OutputFile()
{
    if (m_context != nullptr) {
        if (m_context->pb != nullptr && (m_context->oformat->flags & AVFMT_NOFILE) == 0)
            avio_closep(&m_context->pb);
        avformat_free_context(m_context);
    }
    av_dict_free(&m_muxerOptions);
    if (!m_committed && !m_temporary.empty())
        RemovePartFile();
    if (m_lockFd >= 0)
        close(m_lockFd);
    if (m_folderFd >= 0)
        close(m_folderFd);
}

bool OutputFile::OpenUnnamed()
{
    // Mode 0666 as for any new file: the umask (or the folder's default ACL) takes from it what
    // it takes from every file the user makes.
    const int fd = openat(m_folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // FFmpeg opens the file (a muxer that writes its own file, as image2 does, opens it by this
    // name too), a muxer's second pass reopens it (MP4's index moved to the front) and Commit
    // links it, all through this path: it must lead to the very file (no /proc in a bare chroot
    // or container).
    const std::string url = "/proc/self/fd/" + std::to_string(fd);
    struct stat opened {};
    struct stat reached {};
    if (fstat(fd, &opened) != 0 || stat(url.c_str(), &reached) != 0 ||
        opened.st_dev != reached.st_dev || opened.st_ino != reached.st_ino) {
        close(fd);
        errno = EOPNOTSUPP;
        return false;
    }
    // Locked like a part file, for the moment it has a part file's name before a replacement.
    TryLockPartFile(fd);
    m_lockFd = fd;
    m_unnamed = true;
    m_url = url;
    return true;
}

bool OutputFile::NameAsPartFile()
{
    const std::string folder = FolderOf(m_target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = RandomPartFileName(m_target);
        const std::string path = folder + "/" + name;
        if (linkat(AT_FDCWD, m_url.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            m_temporary = path;
            m_partName = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void OutputFile::RemovePartFile() const
{
    struct stat part {};
    if (fstat(m_lockFd, &part) != 0)
        return;
    // Through the folder as it was opened first (its path may lead elsewhere by now, or be
    // read-only), then through the path; only an entry that is still this part file goes.
    const std::pair<int, const char*> places[] = {{m_folderFd, m_partName.c_str()},
                                                  {AT_FDCWD, m_temporary.c_str()}};
    for (const auto& [folder, name] : places) {
        struct stat entry {};
        if (fstatat(folder, name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            entry.st_dev == part.st_dev && entry.st_ino == part.st_ino &&
            unlinkat(folder, name, 0) == 0)
            return;
    }
}

std::string OutputFile::FolderGoneText() const
{
    struct stat opened {};
    struct stat now {};
    if (fstat(m_folderFd, &opened) != 0)
        return {};
    const std::string folder = FolderOf(m_target);
    if (stat(folder.c_str(), &now) == 0 && now.st_dev == opened.st_dev &&
        now.st_ino == opened.st_ino)
        return {};
    return "The folder \"" + folder + "\" was removed or moved while converting; \"" + m_target +
           "\" is not written.";
}

bool OutputFile::Begin(AVDictionary** muxerOptions, std::string& error)
{
    if ((m_context->oformat->flags & AVFMT_NOFILE) == 0) {
        const int result = avio_open(&m_context->pb, m_url.c_str(), AVIO_FLAG_WRITE);
        if (result < 0) {
            error = "Cannot write \"" + m_target + "\" (" + AvErrorText(result) + ").";
            return false;
        }
    }
    // Kept for a copy cut to the size limit, which must be written as this output is.
    av_dict_free(&m_muxerOptions);
    if (muxerOptions != nullptr)
        av_dict_copy(&m_muxerOptions, *muxerOptions, 0);
    const int result = avformat_write_header(m_context, muxerOptions);
    if (result < 0) {
        error = "The container \"" + MuxerName() + "\" cannot hold these streams (" +
                AvErrorText(result) + ").";
        return false;
    }
    m_headerWritten = true;
    m_headerSize = Size();
    return true;
}

int OutputFile::Write(AVPacket* packet)
{
    ++m_packets;
    m_packetBytes += packet->size;
    return av_interleaved_write_frame(m_context, packet);
}

std::int64_t OutputFile::Size() const
{
    return m_context->pb != nullptr ? avio_tell(m_context->pb) : 0;
}

bool OutputFile::End(std::string& error)
{
    if (!m_headerWritten) {
        error = "Nothing was written to \"" + m_target + "\".";
        return false;
    }
    int result = av_write_trailer(m_context);
    if (m_context->pb != nullptr && (m_context->oformat->flags & AVFMT_NOFILE) == 0) {
        avio_flush(m_context->pb);
        const int ioError = m_context->pb->error;
        const int closed = avio_closep(&m_context->pb);
        if (result >= 0)
            result = ioError < 0 ? ioError : closed;
    }
    if (result < 0) {
        error = FolderGoneText();
        if (error.empty())
            error = "Writing \"" + m_target + "\" failed (" + AvErrorText(result) + ").";
        return false;
    }
    return true;
}

bool OutputFile::Commit(const TargetState& approved, std::string& error)
{
    int code = 0;
    Replacement result = Replacement::Gone;
    // The file the user let this output replace goes only once the output is on the disk: a
    // crash just after the exchange must not leave neither of them.
    if (approved.present && fsync(m_lockFd) != 0) {
        error = "\"" + m_target + "\" could not be written to the disk (" + std::strerror(errno) +
                "); the file there is kept.";
        return false;
    }
    // An unnamed output is named in the folder it was made in, and only while that is still
    // at its path: a folder moved or removed meanwhile gets no output.
    if (m_unnamed && m_temporary.empty()) {
        error = FolderGoneText();
        if (!error.empty())
            return false;
    }
    if (approved.present) {
        // A link cannot replace a name: the output takes a part file's name first, and that
        // name is exchanged with the approved file's as a part file's would be. Only a crash
        // in between leaves the part file, for the sweep.
        if (m_unnamed && m_temporary.empty() && !NameAsPartFile()) {
            code = errno;
            result = Replacement::Failed;
        } else {
            result = ReplaceApproved(m_temporary, m_target, approved, code);
        }
    }
    if (result == Replacement::Gone) {
        // Nothing to replace (any more): whatever appears at the target now is kept. An
        // unnamed output still without a name takes the target's atomically, or fails with
        // EEXIST when another file has taken it.
        bool moved = false;
        if (m_temporary.empty()) {
            moved =
                linkat(AT_FDCWD, m_url.c_str(), AT_FDCWD, m_target.c_str(), AT_SYMLINK_FOLLOW) == 0;
            code = moved ? 0 : errno;
        } else {
            moved = MoveWithoutReplacing(m_temporary, m_target, code);
        }
        result = moved            ? Replacement::Done
                 : code == EEXIST ? Replacement::Other
                                  : Replacement::Failed;
    }
    switch (result) {
        case Replacement::Done:
            m_committed = true;
            return true;
        case Replacement::Other:
            error = "\"" + m_target + "\" appeared while converting and is not replaced.";
            return false;
        case Replacement::Stranded:
            // The output is in place; the file that appeared is kept under the part file's name.
            m_committed = true;
            error = "\"" + m_target + "\" appeared while converting; it was moved aside as \"" +
                    m_temporary + "\" (" + std::strerror(code) + ").";
            return false;
        default:
            error = FolderGoneText();
            if (error.empty()) {
                error = "Cannot put the output in place as \"" + m_target + "\" (" +
                        std::strerror(code) + ").";
            }
            return false;
    }
}

}  // namespace kestrum
