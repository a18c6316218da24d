#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plan/ItemRange.h"

namespace pellumar::cli {

// A batch plan: what `pellumar-cli --plan` decided for every item of a batch, so that tasks on
// other processes or machines convert items of it independently (docs/plan-format.md).
//
// The file is JSON Lines in UTF-8: a header line, then one line per item in item order. Text
// that is not valid UTF-8 (a file name in another encoding) is kept byte for byte as base64 in
// a field of the same name with "_base64" appended.

// The version this program writes; it reads this one and every older one it knows.
inline constexpr int kPlanVersion = 1;
// The header's "kind", which tells a plan from any other JSON Lines file.
inline constexpr std::string_view kPlanKind = "pellumar-cli plan";
// The longest line a plan is read with: an item's line holds a few paths and tags, far less
// than this; a longer line is no plan's, and is refused once this much of it is read.
inline constexpr std::size_t kPlanLineLimit = 16 * 1024 * 1024;

// What the plan decided for an item.
enum class PlanDecision {
    Convert,    // the output did not exist when the plan was made
    Overwrite,  // the output existed and --overwrite replaces it
    Skip,       // nothing to do: see the reason
    Refuse,     // the item cannot be converted: see the reason
};

std::string_view DecisionName(PlanDecision decision);
std::optional<PlanDecision> DecisionNamed(std::string_view name);

struct PlanHeader {
    int version = kPlanVersion;
    std::string id;  // unique to this plan; the item markers carry it
    std::int64_t items = 0;
    std::string format;
    std::string preset;
    std::string created;  // ISO 8601, UTC
};

struct PlanItem {
    std::int64_t index = 0;
    std::string input;
    std::string output;  // may be empty for a refused item
    PlanDecision decision = PlanDecision::Convert;
    std::string engine;               // the engine's argument line; only for Convert and Overwrite
    std::string audio;                // the replacement audio the line reads too; else empty
    std::string reason;               // why an item is skipped or refused; else empty
    std::int64_t durationMs = 0;      // the media time converted, 0 when unknown
    std::int64_t sizeLimitBytes = 0;  // the output's size limit, 0 for none
    std::int64_t fitSizeBytes = 0;    // the size the whole range is fitted into, 0 for none

    // Whether a task has anything to convert for the item.
    bool Converts() const
    {
        return decision == PlanDecision::Convert || decision == PlanDecision::Overwrite;
    }
};

struct Plan {
    PlanHeader header;
    std::vector<PlanItem> items;  // all of them, or those of the range read
};

// The lines of a plan, each without its newline.
std::string PlanHeaderLine(const PlanHeader& header);
std::string PlanItemLine(const PlanItem& item);

// True when `firstLine` is a plan's header line (of any version).
bool IsPlanHeaderLine(std::string_view firstLine);

// Reads the plan at `path` line by line: its header and its items, or with `only` just the
// items of that range (the others are counted, not read). Only a regular file is read (never a
// FIFO or device), and no line beyond kPlanLineLimit. A plan whose number of item lines differs
// from the header's count, or a line that is not what its place asks for, is refused: every
// path must be absolute, and an item's engine line, read as the engine reads it, must convert
// its input (and its audio) into its output and name no other file.
// @retval false `error` names the file, the line (from 1) and what is wrong with it, control
//               characters escaped (EscapeField)
bool ReadPlan(const std::string& path, const std::optional<ItemRange>& only, Plan& plan,
              std::string& error);

}  // namespace pellumar::cli
