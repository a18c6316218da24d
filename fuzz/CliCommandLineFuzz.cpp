// pellumar-cli's command line, one argument per NUL-separated piece of the input. A line is
// understood or refused with a message; an understood one names its paths in command-line
// order (each an argument of the line), at least one job or "auto", and values within their
// ranges.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CliOptions.h"
#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "core/engine/JobCount.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> arguments =
        pellumar::fuzz::SplitFields(pellumar::fuzz::InputText(data, size));
    const pellumar::cli::CliParseResult result = pellumar::cli::ParseCommandLine(arguments);
    if (!result.error.empty())
        return 0;

    const pellumar::cli::CliRequest& request = result.request;
    std::size_t next = 0;
    for (const std::string& path : request.paths) {
        while (next < arguments.size() && arguments[next] != path)
            ++next;
        FUZZ_CHECK(next < arguments.size());
        ++next;
    }
    FUZZ_CHECK(request.jobs == pellumar::kAutoJobs ||
               (request.jobs >= 1 && request.jobs <= pellumar::kMaxJobs));
    const pellumar::cli::ItemSettings& item = request.item;
    if (item.range)
        FUZZ_CHECK(item.range->startMs >= 0 && item.range->endMs > item.range->startMs);
    if (item.crop) {
        for (std::int32_t margin :
             {item.crop->left, item.crop->top, item.crop->right, item.crop->bottom})
            FUZZ_CHECK(margin >= 0 && margin <= 65535);
    }
    if (item.sizeLimitBytes)
        FUZZ_CHECK(*item.sizeLimitBytes > 0);
    return 0;
}
