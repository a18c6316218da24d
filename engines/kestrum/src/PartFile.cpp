#include "PartFile.h"

#include <fcntl.h>
#include <sys/random.h>

#include <algorithm>
#include <random>

namespace kestrum {

namespace {

constexpr std::string_view kPrefix = ".kestrum-part-";
constexpr std::size_t kRandomLength = 6;
constexpr std::size_t kMaxExtension = 10;  // characters after the dot

bool IsPlain(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// The target's extension with its dot when it is 1 to kMaxExtension letters or digits, else
// empty.
std::string_view KeptExtension(std::string_view target)
{
    const std::size_t slash = target.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? target : target.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > kMaxExtension || !IsPlain(extension))
        return {};
    return name.substr(dot);
}

}  // namespace

std::string PartFileTemplate(const std::string& folder, const std::string& target,
                             int& suffixLength)
{
    const std::string_view extension = KeptExtension(target);
    suffixLength = static_cast<int>(extension.size());
    std::string name = folder;
    name += '/';
    name += kPrefix;
    name.append(kRandomLength, 'X');
    name += extension;
    return name;
}

std::string RandomPartFileName(const std::string& target)
{
    static constexpr std::string_view kLetters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomLength];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        std::random_device device;
        for (unsigned char& byte : bytes)
            byte = static_cast<unsigned char>(device());
    }
    std::string name(kPrefix);
    for (const unsigned char byte : bytes)
        name += kLetters[byte % kLetters.size()];
    name += KeptExtension(target);
    return name;
}

bool IsPartFileName(std::string_view name)
{
    if (name.substr(0, kPrefix.size()) != kPrefix)
        return false;
    name.remove_prefix(kPrefix.size());
    if (name.size() < kRandomLength || !IsPlain(name.substr(0, kRandomLength)))
        return false;
    name.remove_prefix(kRandomLength);
    if (name.empty())
        return true;
    return name[0] == '.' && name.size() >= 2 && name.size() <= kMaxExtension + 1 &&
           IsPlain(name.substr(1));
}

bool TryLockPartFile(int fd)
{
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // to the end, however far the file grows
    return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace kestrum
