#include "plan/ItemMarkers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <vector>

#include "core/shell/FileIo.h"

namespace pellumar::cli {

namespace {

constexpr const char* kStarted = "started";
constexpr const char* kFailed = "failed";
constexpr const char* kDone = "done";

// Reads up to `length` bytes at `offset` into the digest; false on a read error.
bool HashPart(int fd, std::int64_t offset, std::int64_t length, QCryptographicHash& hash)
{
    std::vector<char> buffer(static_cast<std::size_t>(length));
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t got =
            pread(fd, buffer.data() + done, static_cast<std::size_t>(length - done), offset + done);
        if (got < 0)
            return false;
        if (got == 0)
            break;  // shorter than it was a moment ago: the identity will not match
        done += got;
    }
    hash.addData(QByteArrayView(buffer.data(), static_cast<qsizetype>(done)));
    return true;
}

// The marker's JSON object when the file exists, parses and belongs to `planId` and `index`.
bool ReadOwn(const std::string& path, const std::string& planId, std::int64_t index,
             QJsonObject& object)
{
    // A marker is a line of a few hundred bytes; anything far larger is none of them, and is
    // not read whole.
    constexpr std::size_t kMarkerLimit = 1024 * 1024;
    std::string bytes;
    if (!ReadRegularFile(path, bytes, nullptr, kMarkerLimit))
        return false;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (!document.isObject())
        return false;
    object = document.object();
    return object.value("plan").toString().toStdString() == planId &&
           object.value("index").toDouble(-1) == static_cast<double>(index);
}

}  // namespace

bool ReadOutputIdentity(const std::string& path, OutputIdentity& identity)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (ok) {
        const std::int64_t size = info.st_size;
        if (size <= 2 * kIdentityBytes) {
            ok = HashPart(fd, 0, size, hash);
        } else {
            ok = HashPart(fd, 0, kIdentityBytes, hash) &&
                 HashPart(fd, size - kIdentityBytes, kIdentityBytes, hash);
        }
    }
    close(fd);
    if (!ok)
        return false;
    identity.size = info.st_size;
    identity.modifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.sha256 = hash.result().toHex().toStdString();
    return true;
}

ItemMarkers::ItemMarkers(const std::string& planPath, std::string planId)
    : m_folder(planPath + ".items"), m_planId(std::move(planId))
{
}

std::string ItemMarkers::MarkerPath(std::int64_t index, const char* kind) const
{
    return m_folder + "/" + std::to_string(index) + "." + kind;
}

ItemMarkers::Status ItemMarkers::Read(std::int64_t index, const std::string& output) const
{
    QJsonObject done;
    const bool converted = ReadOwn(MarkerPath(index, kDone), m_planId, index, done);
    if (converted) {
        OutputIdentity now;
        const OutputIdentity recorded{static_cast<std::int64_t>(done.value("size").toDouble(-1)),
                                      done.value("modifiedNs").toString().toLongLong(),
                                      done.value("sha256").toString().toStdString()};
        // Compared as the marker keeps it: a name in another encoding maps the same both ways.
        if (done.value("output").toString() == QString::fromStdString(output) &&
            ReadOutputIdentity(output, now) && now == recorded)
            return {State::Done, {}};
    }
    QJsonObject failed;
    if (ReadOwn(MarkerPath(index, kFailed), m_planId, index, failed))
        return {State::Failed, failed.value("error").toString().toStdString()};
    if (converted)
        return {State::Changed, {}};
    QJsonObject started;
    if (ReadOwn(MarkerPath(index, kStarted), m_planId, index, started))
        return {State::Unfinished, {}};
    return {State::Missing, {}};
}

bool ItemMarkers::Attempted(std::int64_t index) const
{
    QJsonObject object;
    return ReadOwn(MarkerPath(index, kStarted), m_planId, index, object) ||
           ReadOwn(MarkerPath(index, kDone), m_planId, index, object);
}

bool ItemMarkers::Write(std::int64_t index, const char* kind, const std::string& json,
                        std::string* why) const
{
    const std::string path = MarkerPath(index, kind);
    const WriteResult written = WriteFileAtomically(path, json + "\n");
    if (!written && why != nullptr)
        *why = "cannot write the marker '" + path + "': " + written.error;
    return static_cast<bool>(written);
}

namespace {

QJsonObject MarkerObject(const std::string& planId, std::int64_t index)
{
    QJsonObject object;
    object.insert("plan", QString::fromStdString(planId));
    object.insert("index", static_cast<double>(index));
    object.insert("host", QSysInfo::machineHostName());
    object.insert("pid", static_cast<double>(getpid()));
    object.insert("time", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    return object;
}

std::string Text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

bool ItemMarkers::MarkStarted(std::int64_t index, std::string* why) const
{
    return Write(index, kStarted, Text(MarkerObject(m_planId, index)), why);
}

bool ItemMarkers::MarkDone(std::int64_t index, const std::string& output, std::string* why) const
{
    OutputIdentity identity;
    if (!ReadOutputIdentity(output, identity)) {
        if (why != nullptr)
            *why = "cannot read the output '" + output + "' for its done marker";
        return false;
    }
    QJsonObject object = MarkerObject(m_planId, index);
    object.insert("output", QString::fromStdString(output));
    object.insert("size", static_cast<double>(identity.size));
    // As text: nanoseconds since the epoch need more digits than a JSON number keeps exactly.
    object.insert("modifiedNs", QString::number(identity.modifiedNs));
    object.insert("sha256", QString::fromStdString(identity.sha256));
    object.insert("hashed", "the first and last 64 KiB, or the whole file up to 128 KiB");
    if (!Write(index, kDone, Text(object), why))
        return false;
    // Done first, then the rest goes: a task killed in between leaves a done item.
    for (const char* kind : {kFailed, kStarted}) {
        unlink(MarkerPath(index, kind).c_str());  // one that is not there is no error
    }
    return true;
}

bool ItemMarkers::MarkFailed(std::int64_t index, const std::string& error, Left left,
                             std::string* why) const
{
    QJsonObject object = MarkerObject(m_planId, index);
    object.insert("error", QString::fromStdString(error));
    const bool written = Write(index, kFailed, Text(object), why);
    // The engine put nothing in place: an output found there later is not this plan's. Gone
    // even when the failed marker could not be written, since that is true all the same.
    if (left == Left::Nothing)
        return MarkStopped(index, written ? why : nullptr) && written;
    return written;
}

bool ItemMarkers::MarkStopped(std::int64_t index, std::string* why) const
{
    const std::string path = MarkerPath(index, kStarted);
    if (unlink(path.c_str()) == 0 || errno == ENOENT)
        return true;
    if (why != nullptr)
        *why = "cannot remove the marker '" + path + "': " + std::strerror(errno);
    return false;
}

}  // namespace pellumar::cli
