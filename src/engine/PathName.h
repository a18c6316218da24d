#pragma once

#include <string>

namespace pellumar {

// The file name part of `path` (after its last "/"), as the run's messages show it.
inline std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace pellumar
