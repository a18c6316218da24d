#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pellumar::cli {

// The items of a plan one task converts: `first` to `last`, both included, numbered from 0.
struct ItemRange {
    std::int64_t first = 0;
    std::int64_t last = 0;

    bool operator==(const ItemRange&) const = default;
};

// The environment variable a Slurm job array sets in each of its tasks.
inline constexpr const char* kArrayTaskVariable = "SLURM_ARRAY_TASK_ID";

// Readers of --item and --items; each stores the range and returns an empty string when `text`
// is accepted, otherwise why not. "N": a whole number from 0. "A-B": two of them, A <= B.
std::string ReadItem(std::string_view text, ItemRange& range);
std::string ReadItemRange(std::string_view text, ItemRange& range);

// The range a task converts: `given` when --item or --items was given, else the one item of
// the job array's task (`arrayTaskId`, the value of kArrayTaskVariable or null when it is not
// set). Fills `range`, or returns why there is none.
std::string ResolveItemRange(const std::optional<ItemRange>& given, const char* arrayTaskId,
                             ItemRange& range);

// `range` fitted to a plan of `count` items: an end past the last item is cut to it, so that a
// job array can give every task the same width. Returns why the range does not fit (it starts
// past the last item), else an empty string.
std::string FitItemRange(std::int64_t count, ItemRange& range);

}  // namespace pellumar::cli
