#include "core/base/PathText.h"

#include <QByteArray>
#include <QFile>

namespace pellumar {

std::string FolderPart(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::string FolderPrefix(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? std::string_view()
                                                       : path.substr(0, slash + 1));
}

namespace {

std::string_view NameView(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string FileNameOf(std::string_view path)
{
    return std::string(NameView(path));
}

std::string ExtensionOf(std::string_view path)
{
    const std::string_view name = NameView(path);
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
}

std::string StemOf(std::string_view path)
{
    const std::string_view name = NameView(path);
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

QString ToQString(std::string_view utf8)
{
    return QFile::decodeName(QByteArray(utf8.data(), static_cast<qsizetype>(utf8.size())));
}

std::string ToStdString(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

}  // namespace pellumar
