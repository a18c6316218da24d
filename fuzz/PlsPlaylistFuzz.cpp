// The PLS reader on any file: entries are never empty, and saving them (into a new file, and
// over the input itself, which keeps its other sections) and reading the saved file gives them
// back. Nothing but the input and the saved copy is left in the target's folder.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "FuzzFolder.h"
#include "core/input/PlsPlaylist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static pellumar::fuzz::FuzzFolder folder;
    folder.Clear();
    const std::string path = folder.Write("list.pls", pellumar::fuzz::InputText(data, size));

    pellumar::CPlsPlaylist playlist;
    if (!playlist.Load(path)) {
        FUZZ_CHECK(playlist.Entries().empty());
        FUZZ_CHECK(folder.Names() == std::set<std::string>{"list.pls"});
        return 0;
    }
    for (const std::string& entry : playlist.Entries())
        FUZZ_CHECK(!entry.empty());

    const std::string copy = folder.Path() + "/copy.pls";
    FUZZ_CHECK(playlist.Save(copy));
    pellumar::CPlsPlaylist back;
    FUZZ_CHECK(back.Load(copy));
    FUZZ_CHECK(back.Entries() == playlist.Entries());

    FUZZ_CHECK(playlist.Save(path));
    pellumar::CPlsPlaylist over;
    FUZZ_CHECK(over.Load(path));
    FUZZ_CHECK(over.Entries() == playlist.Entries());

    FUZZ_CHECK((folder.Names() == std::set<std::string>{"list.pls", "copy.pls"}));
    FUZZ_CHECK(folder.NamesBeside() == std::set<std::string>{"work"});
    return 0;
}
