#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace pellumar {

// The folder of `inputPath` below `scanRoot`, the folder a scan found it under ("Artist/Album"
// for "Music/Artist/Album/01.flac" under "Music"); empty when the file lies directly in the
// root, when there is no root, or when the path does not lie below it.
std::string SubfolderBelow(const std::string& scanRoot, const std::string& inputPath);

// The subfolders a run makes for its outputs below the output folder, and removes again when
// an item fails and leaves them empty. Folders in use by an item being converted are never
// removed, so that several items converted at once may share them. Thread-safe.
class OutputFolders {
public:
    // Makes every missing folder between `base` (which must exist) and the folder of
    // `outputPath`, which lies below `base`, and counts the item as using them.
    // @retval true  the output's folder exists
    // @retval false `why` tells which folder could not be made and why (say, a file of that
    //               name is in the way); nothing is left made for this call
    bool Make(const std::string& base, const std::string& outputPath, std::string& why);

    // The item of `outputPath` (given to Make before, with success) has ended. When it
    // `failed`, the folders this object made for it are removed again where they are empty
    // and no other item uses them, deepest first.
    void Release(const std::string& base, const std::string& outputPath, bool failed);

    // The nearest folder that exists among those holding `outputPath` ("." for a relative
    // path none of whose folders exists): the base to make the missing ones below.
    static std::string NearestExistingFolder(const std::string& outputPath);

private:
    // The folders between `base` and the output's folder, outermost first.
    static std::vector<std::string> Chain(const std::string& base, const std::string& outputPath);
    void RemoveUnused(const std::vector<std::string>& chain);

    std::mutex m_mutex;
    std::map<std::string, int> m_users;  // folder: items being converted into it or below
    std::set<std::string> m_made;        // folders made here
};

}  // namespace pellumar
