#include "core/shell/TempName.h"

#include <unistd.h>

#include <cstdlib>

#include <QDir>

namespace pellumar {

std::string MakeTempFileName(std::string_view extension)
{
    if (extension.find('/') != std::string_view::npos)
        return {};
    std::string pattern = QDir::tempPath().toStdString() + "/~VXXXXXXX";
    pattern += extension;
    const int fd = mkstemps(pattern.data(), static_cast<int>(extension.size()));
    if (fd < 0)
        return {};
    close(fd);
    return pattern;
}

}  // namespace pellumar
