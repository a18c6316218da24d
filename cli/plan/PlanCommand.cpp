/*
 * Decides what happens to each item of a batch before anything is converted, and writes the
 * decisions as one plan. WritePlan checks the target path, separates the items set aside from
 * those taken, collects refusals, measures loudness when asked, and settles which item may write
 * each output. Only items left to convert pass through FillEngine, which gives them an engine
 * line. Two numberings run side by side: `entries`, `items` and `aside` go by item index, while
 * `taken`, `takenIndex`, `refusals` and `gains` go by place among the taken items.
 */
#include "plan/PlanCommand.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QUuid>
#include <map>

#include "base/EngineLine.h"
#include "base/ExitStatus.h"
#include "base/LineFile.h"
#include "base/RunSummary.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/ItemOptions.h"
#include "core/engine/LoudnessGains.h"
#include "core/engine/OutputRefusals.h"
#include "core/shell/FileIo.h"

namespace pellumar::cli {

namespace {

// Why `path` may not take the plan: anything but a new name, an empty regular file or a plan
// (a link is followed). Nothing else there is opened but a regular file, and of that no more
// than its first line is read, however long.
std::string RefusedTarget(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    const std::string left = "; it is left as it is";
    if (S_ISDIR(info.st_mode))
        return "'" + path + "' is a folder";
    LineFile file(kPlanLineLimit);
    std::string why;
    if (!file.Open(path, why))
        return "will not write the plan over '" + path + "': it " + why + left;
    std::string first;
    // False with no error means the file ended before a first line; a read error falls through to
    // the refusal below.
    if (!file.Next(first) && file.Error().empty())
        return {};  // empty
    if (file.Error().empty() && IsPlanHeaderLine(first))
        return {};
    return "will not write the plan over '" + path + "': it is not a plan" + left;
}

// The item's engine line and the media time it converts.
void FillEngine(const ConversionItem& item, bool keepTags,
                const std::vector<kestrum::TrackGain>& gains, PlanItem& entry, std::ostream& err)
{
    // FillEngineLine is not given the gains, so its options are kept: the gains are added to them
    // below and the line is built again.
    EngineOptions options = FillEngineLine(item, keepTags, entry.engine, err);
    if (!gains.empty()) {
        options.trackGains = gains;
        entry.engine = BuildArgumentLine(options);
        entry.engine.erase(0, entry.engine.find_first_not_of(' '));
    }
    // EngineLineProblem accepts a second input only when it equals this field, so a line with
    // replacement audio needs it recorded.
    entry.audio = options.audioInputPath;
    if ((item.flags & kItemSizeLimit) != 0 && item.sizeLimit > 0) {
        if ((item.flags & kItemFitSize) != 0)
            entry.fitSizeBytes = item.sizeLimit;
        else
            entry.sizeLimitBytes = item.sizeLimit;
    }
    entry.durationMs = ConvertedMs(item);
}

}  // namespace

int WritePlan(const std::string& path, const std::vector<ConversionItem*>& items,
              const std::vector<std::optional<AsideDecision>>& aside, const RunSettings& settings,
              const PlanHeader& header, std::ostream& out, std::ostream& err,
              ConversionEngine* engine)
{
    // Checked first, so that a wrong path costs no loudness measuring.
    if (const std::string problem = RefusedTarget(path); !problem.empty())
        return UsageError(err, EscapeField(problem));

    std::vector<PlanItem> entries(items.size());
    // `taken[k]` is `items[takenIndex[k]]`: with items 0 to 2 and item 1 set aside, `takenIndex`
    // is {0, 2}.
    std::vector<ConversionItem*> taken;
    std::vector<std::size_t> takenIndex;
    for (std::size_t i = 0; i < items.size(); ++i) {
        PlanItem& entry = entries[i];
        entry.index = static_cast<std::int64_t>(i);
        entry.input = items[i]->inputPath;
        entry.output = items[i]->outputPath;
        // An item set aside keeps this decision to the end: it never joins `taken`, so it claims
        // no output and is not measured.
        if (aside[i]) {
            entry.decision = aside[i]->decision;
            entry.reason = aside[i]->reason;
        } else {
            taken.push_back(items[i]);
            takenIndex.push_back(i);
        }
    }

    // The run's own refusals, then one writer per output.
    std::vector<std::string> refusals = OutputRefusals(taken);
    // Even loudness: every item measured now, an album's gain from all its items.
    std::vector<std::vector<kestrum::TrackGain>> gains(taken.size());
    // Without a target or an engine the entries of `gains` stay empty, and FillEngine keeps the
    // line it first got.
    if (settings.loudnessTarget != 0 && engine != nullptr) {
        std::vector<const ConversionItem*> measured(taken.begin(), taken.end());
        std::vector<std::string> failures;
        DecideGains(*engine, measured, settings.keepTags, settings.loudnessTarget,
                    settings.loudnessAlbum, gains, failures);
        for (std::size_t k = 0; k < taken.size(); ++k) {
            if (refusals[k].empty() && !failures[k].empty())
                refusals[k] = failures[k];
        }
    }
    // The way back from an item's index to its place in `taken`, needed to find its gains. The 0
    // of an item set aside means nothing and is not read, since a chosen item comes from `taken`.
    std::vector<std::size_t> takenAt(items.size(), 0);
    for (std::size_t k = 0; k < taken.size(); ++k)
        takenAt[takenIndex[k]] = k;
    std::map<std::string, std::vector<std::size_t>> writers;
    for (std::size_t k = 0; k < taken.size(); ++k) {
        PlanItem& entry = entries[takenIndex[k]];
        if (!refusals[k].empty()) {
            entry.decision = PlanDecision::Refuse;
            entry.reason = refusals[k];
            continue;
        }
        // Refused items do not get here, so they cannot win an output from an item that can
        // convert. Indexes are added in rising order, which makes front() the first item and
        // back() the last.
        writers[entry.output].push_back(takenIndex[k]);
    }
    for (const auto& [output, group] : writers) {
        // If items 2, 5 and 7 share an output, --overwrite picks 7; without it 2 is picked.
        const std::size_t chosen = settings.overwrite ? group.back() : group.front();
        for (const std::size_t i : group) {
            if (i == chosen)
                continue;
            entries[i].decision = PlanDecision::Skip;
            entries[i].reason = "item " + std::to_string(chosen) + " writes the same output";
        }
        PlanItem& entry = entries[chosen];
        if (!PathExists(output)) {
            entry.decision = PlanDecision::Convert;
        } else if (settings.overwrite) {
            entry.decision = PlanDecision::Overwrite;
        } else {
            entry.decision = PlanDecision::Skip;
            entry.reason = "the output exists";
            if (!settings.skipExisting)
                err << "pellumar-cli: '" << EscapeField(output)
                    << "' exists; its item is skipped (--overwrite replaces it)\n";
        }
        if (entry.Converts())
            FillEngine(*items[chosen], settings.keepTags, gains[takenAt[chosen]], entry, err);
    }

    PlanHeader head = header;
    head.version = kPlanVersion;
    head.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    head.items = static_cast<std::int64_t>(entries.size());
    head.created = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    std::string text = PlanHeaderLine(head) + "\n";
    std::map<PlanDecision, int> counts;
    for (const PlanItem& entry : entries) {
        text += PlanItemLine(entry) + "\n";
        ++counts[entry.decision];
        if (entry.decision == PlanDecision::Refuse)
            err << "pellumar-cli: " << EscapeField(entry.input)
                << ": refused: " << EscapeField(entry.reason) << "\n";
    }
    // On failure nothing has gone to `out`, so a script that sizes a job array from it gets no
    // number.
    if (const WriteResult written = WriteFileAtomically(path, text); !written) {
        err << "pellumar-cli: cannot write the plan to '" << EscapeField(path)
            << "': " << written.error << "\n";
        return kExitFailed;
    }
    out << entries.size() << "\n";
    err << "Plan of " << entries.size() << " items written to " << EscapeField(path) << ": "
        << counts[PlanDecision::Convert] << " to convert, " << counts[PlanDecision::Overwrite]
        << " to overwrite, " << counts[PlanDecision::Skip] << " skipped, "
        << counts[PlanDecision::Refuse] << " refused.\n";
    // Items set aside as Refuse count too; the plan is written either way.
    return counts[PlanDecision::Refuse] == 0 ? kExitOk : kExitFailed;
}

}  // namespace pellumar::cli
