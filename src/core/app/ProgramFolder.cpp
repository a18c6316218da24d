#include "core/app/ProgramFolder.h"

#include <unistd.h>

#include <vector>

#include "core/base/PathText.h"

namespace pellumar {

std::string ProgramFolder()
{
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return {};
    return FolderPart(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

}  // namespace pellumar
