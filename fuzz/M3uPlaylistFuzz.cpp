// The M3U reader on any file: it never fails on a regular file, its entries are trimmed lines
// that are no comments, and saving them and reading the saved file gives them back (but for
// empty entries, from lines of blanks, which the input list rejects anyway). Nothing but the
// input and the saved copy is left in the target's folder.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "FuzzFolder.h"
#include "core/input/M3uPlaylist.h"

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static pellumar::fuzz::FuzzFolder folder;
    folder.Clear();
    const std::string path = folder.Write("list.m3u", pellumar::fuzz::InputText(data, size));

    pellumar::CM3uPlaylist playlist;
    FUZZ_CHECK(playlist.Load(path));
    std::vector<std::string> named;
    for (const std::string& entry : playlist.Entries()) {
        FUZZ_CHECK(entry.find('\n') == std::string::npos);
        if (entry.empty())
            continue;
        FUZZ_CHECK(entry.front() != '#');
        FUZZ_CHECK(!IsBlank(entry.front()) && !IsBlank(entry.back()));
        named.push_back(entry);
    }

    const std::string copy = folder.Path() + "/copy.m3u";
    FUZZ_CHECK(playlist.Save(copy));
    pellumar::CM3uPlaylist back;
    FUZZ_CHECK(back.Load(copy));
    FUZZ_CHECK(back.Entries() == named);

    FUZZ_CHECK((folder.Names() == std::set<std::string>{"list.m3u", "copy.m3u"}));
    FUZZ_CHECK(folder.NamesBeside() == std::set<std::string>{"work"});
    return 0;
}
