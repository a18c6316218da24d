#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pellumar {
struct ConversionItem;
}

namespace pellumar::cli {

// What became of an item, as the summary says it.
enum class Outcome {
    Converted,
    Short,  // converted, but the output ends well before the expected duration
    Skipped,
    Failed,
    Stopped,     // cut short by Stop
    NotStarted,  // left waiting by Stop
};

std::string_view OutcomeName(Outcome outcome);

struct SummaryCounts {
    int converted = 0;  // short outputs included
    int shortOutputs = 0;
    int skipped = 0;
    int failed = 0;
    int stopped = 0;
    int notStarted = 0;

    // Every item converted or skipped.
    bool AllDone() const { return failed == 0 && stopped == 0 && notStarted == 0; }
};

// A path as a field of a result line: a backslash, a newline and a tab are written as "\\",
// "\n" and "\t", so that every item takes one line of three tab-separated fields, and every
// other control character (C0, DEL, and C1 as its two UTF-8 bytes) as "\xHH" per byte, so that
// none reaches a terminal. Also for any text of a file's that a message shows (a plan's
// reasons).
std::string EscapeField(std::string_view text);

// Writes the summary: to `out` one line per item in input order, tab-separated (outcome,
// input path, output path; the paths escaped with EscapeField); to `err` the counts and the
// time taken. `outcomes` runs parallel to `items`.
SummaryCounts WriteSummary(const std::vector<ConversionItem*>& items,
                           const std::vector<Outcome>& outcomes, std::int64_t elapsedMs,
                           std::ostream& out, std::ostream& err);

}  // namespace pellumar::cli
