#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "plan/ItemRange.h"

namespace pellumar::cli {

// --run-plan FILE: converts the items of the plan at `planPath` in `items` (--item, --items;
// without one, the job array task's item) one after the other, each once: an item whose done marker
// still fits its output is passed over as "done"; one another task holds the claim of (ItemClaim)
// is left to it as "claimed", said on `err`; one whose output exists without the plan having
// written it (and the plan did not decide to overwrite it) fails and the file is left as it is.
// Each item gets a line on `out` as the converting command writes them (outcome, input, output;
// "done" for an item converted earlier, "short" for one whose output lasts less than 90% of
// the time the plan expects) and leaves its markers (ItemMarkers); a marker that cannot be
// written fails the item, naming the marker and the reason. The stop signals stop the item
// being converted (the engine removes its partial output, and its started marker goes) and the
// rest.
// @retval kExitOk     every item of the range is converted (short ones too), done, claimed or
//                     skipped
// @retval kExitFailed an item failed or was stopped, or the engine could not start
// @retval kExitUsage  a bad range, or the plan is unreadable or broken
int RunPlanItems(const std::string& planPath, const std::optional<ItemRange>& items,
                 std::ostream& out, std::ostream& err);

// --plan-status FILE (`planPath`): one line per item on `out` (state, index, input, output; the
// state one of done, skipped, failed, unfinished, changed, missing), the reasons of failed items
// and the counts on `err`.
// @retval kExitOk     every item is done or skipped
// @retval kExitFailed some are not
// @retval kExitUsage  a bad range, or the plan is unreadable or broken
int ReportPlanStatus(const std::string& planPath, std::ostream& out, std::ostream& err);

}  // namespace pellumar::cli
