#include "core/engine/OutputRefusals.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include "core/base/PathText.h"
#include "core/engine/ConversionItem.h"

namespace pellumar {

namespace {

// A file by device and inode.
using FileId = std::pair<dev_t, ino_t>;

// The files the items of a run read: each input and each replacement audio that is on, by
// file (when it exists) and by path, with the first item that reads it.
class ReadFiles {
public:
    explicit ReadFiles(const std::vector<ConversionItem*>& items)
    {
        for (std::size_t i = 0; i < items.size(); ++i) {
            Add(items[i]->inputPath, static_cast<int>(i));
            if ((items[i]->flags & kItemReplacementAudio) != 0)
                Add(items[i]->audioPath, static_cast<int>(i));
        }
    }

    // The item that reads the file at `path` and that file's path as the item names it; -1
    // when no item reads it.
    std::pair<int, std::string> Reader(const std::string& path) const
    {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            const auto found = m_byFile.find({info.st_dev, info.st_ino});
            if (found != m_byFile.end())
                return found->second;
        }
        const auto found = m_byPath.find(path);
        if (found != m_byPath.end())
            return {found->second, path};
        return {-1, {}};
    }

private:
    void Add(const std::string& path, int index)
    {
        if (path.empty())
            return;
        m_byPath.emplace(path, index);
        struct stat info {};
        if (stat(path.c_str(), &info) == 0)
            m_byFile.emplace(FileId{info.st_dev, info.st_ino}, std::make_pair(index, path));
    }

    std::map<FileId, std::pair<int, std::string>> m_byFile;
    std::map<std::string, int> m_byPath;
};

bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    if (a == b)
        return true;
    struct stat x {};
    struct stat y {};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

// Why `item` may not be written, or empty.
std::string Refusal(const ConversionItem& item, const ReadFiles& reads)
{
    if (item.outputPath.empty())
        return "No output folder is chosen; \"" + FileNameOf(item.inputPath) +
               "\" is not converted.";
    if (SameFile(item.outputPath, item.inputPath) ||
        ((item.flags & kItemReplacementAudio) != 0 && SameFile(item.outputPath, item.audioPath)))
        return "The output \"" + FileNameOf(item.outputPath) +
               "\" would replace a file this item reads; it is not written.";
    const auto [reader, readPath] = reads.Reader(item.outputPath);
    if (reader < 0)
        return {};
    return "The output \"" + FileNameOf(item.outputPath) + "\" would replace \"" + readPath +
           "\", which item " + std::to_string(reader + 1) +
           " of this run reads; it is not written.";
}

}  // namespace

std::vector<std::string> OutputRefusals(const std::vector<ConversionItem*>& items)
{
    const ReadFiles reads(items);
    std::vector<std::string> refusals;
    refusals.reserve(items.size());
    for (const ConversionItem* item : items)
        refusals.push_back(Refusal(*item, reads));
    return refusals;
}

}  // namespace pellumar
