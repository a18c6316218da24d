#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace pellumar {

// The parts of a path text, split at its last "/" and at the last "." of its file name. Paths
// are taken as written: nothing is resolved, nothing is read from the disk.

// The folder part without the closing "/": "/" for a file in the root, empty for a bare name.
std::string FolderPart(std::string_view path);

// Everything up to and including the last "/", to put another name after; empty for a bare
// name.
std::string FolderPrefix(std::string_view path);

// The file name part (after the last "/"); the whole text for a bare name.
std::string FileNameOf(std::string_view path);

// The file name's extension from its last "." on, point included; empty when the name has no
// point.
std::string ExtensionOf(std::string_view path);

// The file name without its extension. A name whose only point is its first character (a
// hidden file) is kept whole.
std::string StemOf(std::string_view path);

// Texts and paths between the core (UTF-8 bytes) and Qt's strings. Paths on Linux are bytes;
// Qt decodes and encodes file names as UTF-8, so a path keeps its bytes both ways.
QString ToQString(std::string_view utf8);
std::string ToStdString(const QString& text);

}  // namespace pellumar
