/*
 * Turns the text of --item, --items or a Slurm task number into the range of items a task
 * converts, and cuts that range to the size of a plan. ReadItemRange and ResolveItemRange both
 * parse through ReadItem, so the same limits hold for every number. Each function returns the
 * problem as text, and an empty string means success.
 */
#include "plan/ItemRange.h"

#include <limits>

#include "base/OptionValues.h"

namespace pellumar::cli {

namespace {

constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();

}  // namespace

std::string ReadItem(std::string_view text, ItemRange& range)
{
    std::int64_t number = 0;
    std::string error = ReadNumber(text, 0, kHighest, number);
    if (error.empty())
        range = ItemRange{number, number};
    return error;
}

std::string ReadItemRange(std::string_view text, ItemRange& range)
{
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return "a range of items is A-B (from 0, both included)";
    // Both halves are read into locals, so `range` keeps its old value when either half is
    // refused.
    ItemRange first;
    ItemRange last;
    if (std::string error = ReadItem(text.substr(0, dash), first); !error.empty())
        return error;
    if (std::string error = ReadItem(text.substr(dash + 1), last); !error.empty())
        return error;
    if (last.first < first.first)
        return "the last item comes before the first";
    range = ItemRange{first.first, last.first};
    return {};
}

std::string ResolveItemRange(const std::optional<ItemRange>& given, const char* arrayTaskId,
                             ItemRange& range)
{
    if (given) {
        range = *given;
        return {};
    }
    if (arrayTaskId == nullptr)
        return "--run-plan needs --item N or --items A-B (or " + std::string(kArrayTaskVariable) +
               " from a Slurm job array)";
    // A task number of 7 becomes the range 7 to 7.
    if (std::string error = ReadItem(arrayTaskId, range); !error.empty())
        return std::string(kArrayTaskVariable) + " is '" + arrayTaskId + "': " + error;
    return {};
}

std::string FitItemRange(std::int64_t count, ItemRange& range)
{
    if (count <= 0)
        return "the plan has no items";
    if (range.first >= count)
        return "the plan has " + std::to_string(count) + " items (0 to " +
               std::to_string(count - 1) + "); item " + std::to_string(range.first) +
               " is not one of them";
    // With 10 items, 8-15 becomes 8-9, while 10-15 was refused above.
    if (range.last >= count)
        range.last = count - 1;
    return {};
}

}  // namespace pellumar::cli
