#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "plan/PlanFile.h"

namespace pellumar {
class ConversionEngine;
struct ConversionItem;
struct RunSettings;
}  // namespace pellumar

namespace pellumar::cli {

// What the command line already decided for an item before the run would take it (a range
// beyond its file, no video or no borders for --crop auto): Skip or Refuse with the reason.
struct AsideDecision {
    PlanDecision decision = PlanDecision::Skip;
    std::string reason;
};

// Writes the plan of a batch to `path` (--plan): `items` in order, their outputs given by
// ConversionRun::Prepare with `settings`, and `aside` parallel to them (set for an item the run
// would not take). For the others every decision a run makes as it goes is made now, so that
// tasks can take the items in any order and at once:
// - an item the run refuses (OutputRefusals: no output folder, or its output is an input or
//   replacement audio of the batch) is refused;
// - items that would write the same output: with --overwrite only the last one converts (the
//   output a run would leave), otherwise only the first; the others are skipped;
// - an output that exists is replaced with --overwrite and skipped otherwise (no task can ask).
// Each item to convert gets its engine line (FillOptions, BuildArgumentLine). `path` is
// replaced atomically, when it is a new name, an empty regular file or a plan; anything else
// there (a FIFO, a device, a file that is not a plan) is refused and left as it is.
// Writes the number of items to `out` (for a job array's size) and the counts to `err`. When
// `settings` ask for even loudness, `engine` measures the items now and each line carries the
// gains decided (one per folder for an album), so that no task measures again; an item that
// cannot be measured is refused.
// @retval kExitOk     written, and no item is refused
// @retval kExitFailed written with refused items, or the file could not be written
// @retval kExitUsage  `path` is a folder, a FIFO, a device or a file that is not a plan
int WritePlan(const std::string& path, const std::vector<ConversionItem*>& items,
              const std::vector<std::optional<AsideDecision>>& aside, const RunSettings& settings,
              const PlanHeader& header, std::ostream& out, std::ostream& err,
              ConversionEngine* engine = nullptr);

}  // namespace pellumar::cli
