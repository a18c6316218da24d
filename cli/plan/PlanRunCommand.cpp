#include "plan/PlanRunCommand.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include "base/ExitStatus.h"
#include "base/Interrupt.h"
#include "base/RunSummary.h"
#include "core/app/ProgramFolder.h"
#include "core/app/StopSignals.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/MediaQueries.h"
#include "core/engine/OutputFolders.h"
#include "core/engine/ProgressSink.h"
#include "core/shell/FileIo.h"
#include "plan/ItemClaim.h"
#include "plan/ItemMarkers.h"
#include "plan/PlanFile.h"

namespace pellumar::cli {

namespace {

// The first stop signal stops the item being converted and the rest; a second one gives the
// engine up to kUnwindTime to remove its partial output, then ends the process.
class StopFlag {
public:
    StopFlag() = default;
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;

    bool Stopped() const { return m_stop.load(); }
    const std::atomic<bool>& Flag() const { return m_stop; }
    void SetConverting(bool converting) { m_converting.store(converting); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_converting{false};
    // Last: the signal thread's handler goes before the flags it reads.
    InterruptStops m_signals{
        [this] { m_stop.store(true); },
        [this](std::chrono::milliseconds limit) {
            const auto end = std::chrono::steady_clock::now() + limit;
            while (m_converting.load() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }};
};

// The engine's reports about one item: its messages go to the error stream naming the input,
// and the first is kept as the item's error; the stop flag answers the cancel query.
class ItemSink : public ProgressSink {
public:
    ItemSink(const std::string& input, const std::atomic<bool>& stop, std::ostream& err)
        : m_input(input), m_stop(stop), m_err(err)
    {
    }

    void Started() override {}
    void Ended() override {}
    void Total(std::int64_t) override {}
    void Position(std::int64_t) override {}
    void Text(TextKind kind, const std::string& text) override
    {
        if (kind != TextKind::Message)
            return;
        m_err << "pellumar-cli: " << EscapeField(m_input) << ": " << EscapeField(text) << "\n";
        if (m_error.empty())
            m_error = text;
    }
    bool CancelRequested() override { return m_stop.load(); }
    void SizeLimitReached() override { m_limitReached = true; }

    const std::string& Error() const { return m_error; }
    bool LimitReached() const { return m_limitReached; }

private:
    const std::string& m_input;
    const std::atomic<bool>& m_stop;
    std::ostream& m_err;
    std::string m_error;
    bool m_limitReached = false;
};

// The outcomes of a plan's run beside the converting command's: an item converted by an
// earlier task, and one another task is running now.
constexpr std::string_view kDone = "done";
constexpr std::string_view kClaimed = "claimed";

void WriteLine(std::string_view outcome, const PlanItem& item, std::ostream& out)
{
    out << outcome << '\t' << EscapeField(item.input) << '\t' << EscapeField(item.output) << '\n';
}

// Whether the converted item's output lasts less than 90% of the media time the plan expects
// (unless its size limit ended it, `limitEnded`), as a run marks it; says so on `err`.
bool ShortOutput(ConversionEngine& engine, const PlanItem& item, bool limitEnded, std::ostream& err)
{
    if (!ConversionRun::LengthCounts(item.durationMs, limitEnded))
        return false;
    MediaInfo info;
    if (Inspect(engine, item.output, info) != 1)
        return false;
    const std::int64_t measured = info.DurationMs();
    if (!ConversionRun::IsShort(measured, item.durationMs))
        return false;
    ConversionItem shown;
    shown.outputPath = item.output;
    shown.shortOutputMs = static_cast<std::int32_t>(measured);
    shown.expectedOutputMs = static_cast<std::int32_t>(item.durationMs);
    err << "pellumar-cli: " << EscapeField(item.input) << ": "
        << EscapeField(ConversionRun::ShortOutputText(shown)) << "\n";
    return true;
}

// The input of an item as a message names it: escaped, so that no control character of a
// file name (or of a plan written by someone else) reaches a terminal.
std::string Named(const PlanItem& item)
{
    return EscapeField(item.input);
}

// Converts one item that the plan decided to convert, that was not done when its claim was
// taken and whose claim this task holds; returns its outcome's name. Every end of the attempt
// settles the item's markers before it returns (ItemMarkers says what each one means):
//   converted  done marker written, the started and failed ones removed;
//   failed     failed marker written, the started one removed (the engine put nothing in
//              place), or kept when the output is converted but its done marker cannot be
//              written: a rerun converts the item again over its own output;
//   stopped    the started marker removed (the engine removed what it had written), so that a
//              file put at the output afterwards is the user's, and a rerun leaves it alone.
// Only a task that dies in the middle leaves its started marker; its claim dies with it.
std::string_view ConvertItem(ConversionEngine& engine, const PlanItem& item,
                             const ItemMarkers& markers, StopFlag& stop, std::ostream& err)
{
    const std::string name = Named(item);
    const auto fail = [&](const std::string& error, bool shown = false,
                          ItemMarkers::Left left = ItemMarkers::Left::Nothing) {
        if (!shown)
            err << "pellumar-cli: " << name << ": " << EscapeField(error) << "\n";
        if (std::string why; !markers.MarkFailed(item.index, error, left, &why))
            err << "pellumar-cli: " << name << ": " << EscapeField(why) << "\n";
        return OutcomeName(Outcome::Failed);
    };
    // An output the plan did not write and was not told to replace stays as it is. A started
    // marker found here is a dead task's (a living one would hold the claim), so the output
    // may be the one it converted.
    if (item.decision == PlanDecision::Convert && PathExists(item.output) &&
        !markers.Attempted(item.index))
        return fail("the output '" + item.output +
                    "' exists, but did not when the plan was made; it is left as it is (make "
                    "the plan again, with --overwrite to replace it)");
    if (stop.Stopped())
        return OutcomeName(Outcome::NotStarted);
    if (std::string why; !markers.MarkStarted(item.index, &why))
        return fail(why);

    // A plan that keeps a folder structure names outputs in subfolders that may not exist
    // yet: they are made now, and removed again if the item does not convert and leaves them
    // empty.
    OutputFolders folders;
    const std::string base = OutputFolders::NearestExistingFolder(item.output);
    if (std::string why; !folders.Make(base, item.output, why))
        return fail(why);
    struct FoldersReleased {
        OutputFolders& folders;
        const std::string& base;
        const std::string& output;
        bool converted = false;
        ~FoldersReleased() { folders.Release(base, output, !converted); }
    } released{folders, base, item.output};

    ItemSink sink(item.input, stop.Flag(), err);
    // Converting until the markers are settled: a second stop signal waits for that (up to
    // kUnwindTime) before it ends the process.
    stop.SetConverting(true);
    struct Settled {
        StopFlag& stop;
        ~Settled() { stop.SetConverting(false); }
    } settled{stop};
    const int result = engine.Convert(item.engine, &sink);
    released.converted = result == 0;
    if (result == 0) {
        if (std::string why; !markers.MarkDone(item.index, item.output, &why))
            return fail("converted, but " + why + "; the item is not done (run it again)", false,
                        ItemMarkers::Left::Converted);
        return ShortOutput(engine, item, sink.LimitReached(), err)
                   ? OutcomeName(Outcome::Short)
                   : OutcomeName(Outcome::Converted);
    }
    if (stop.Stopped()) {
        if (std::string why; !markers.MarkStopped(item.index, &why))
            err << "pellumar-cli: " << name << ": " << EscapeField(why) << "\n";
        return OutcomeName(Outcome::Stopped);
    }
    // The sink has shown the engine's messages already.
    if (sink.Error().empty())
        return fail("the engine failed (code " + std::to_string(result) + ")");
    return fail(sink.Error(), true);
}

// Runs one item the plan decided to convert under its claim; returns its outcome's name, or
// nothing when the engine cannot start. The claim is taken before anything else and the done
// marker read again under it: a task that finished the item a moment ago released the claim
// only after its markers were written. A task that finds the item claimed leaves it to the
// task that holds it ("claimed").
std::optional<std::string_view> RunItem(const PlanItem& item, const ItemMarkers& markers,
                                        const std::function<ConversionEngine*()>& engine,
                                        StopFlag& stop, std::ostream& err)
{
    ItemClaim claim = ItemClaim::Take(markers.ClaimPath(item.index));
    switch (claim.GetState()) {
        case ItemClaim::State::Busy:
            err << "pellumar-cli: item " << item.index << " (" << Named(item)
                << "): claimed by another task, which runs it; not converted here\n";
            return kClaimed;
        case ItemClaim::State::Failed:
            err << "pellumar-cli: " << Named(item) << ": cannot claim the item: its claim file "
                << EscapeField(claim.Error()) << "\n";
            return OutcomeName(Outcome::Failed);
        case ItemClaim::State::Taken:
            break;
    }
    if (markers.Read(item.index, item.output).state == ItemMarkers::State::Done)
        return kDone;
    ConversionEngine* const loaded = engine();
    if (loaded == nullptr)
        return std::nullopt;
    return ConvertItem(*loaded, item, markers, stop, err);
}

}  // namespace

int RunPlanItems(const std::string& planPath, const std::optional<ItemRange>& items,
                 std::ostream& out, std::ostream& err)
{
    ItemRange range;
    if (const std::string problem = ResolveItemRange(items, std::getenv(kArrayTaskVariable), range);
        !problem.empty())
        return UsageError(err, problem);
    Plan plan;
    std::string error;
    if (!ReadPlan(planPath, range, plan, error)) {
        err << "pellumar-cli: " << error << "\n";
        return kExitUsage;
    }
    if (const std::string problem = FitItemRange(plan.header.items, range); !problem.empty())
        return UsageError(err, planPath + ": " + problem);

    const ItemMarkers markers(planPath, plan.header.id);
    // Loaded for the first item that is not done yet: loading the engine and its libraries is
    // most of what a task costs beyond its conversion, and a rerun mostly finds items done.
    ConversionEngine engine;
    const std::function<ConversionEngine*()> engineReady = [&]() -> ConversionEngine* {
        if (engine.IsLoaded() || engine.Load(ProgramFolder(), error))
            return &engine;
        err << "pellumar-cli: cannot start the conversion engine"
            << (error.empty() ? std::string() : ": " + error) << "\n";
        return nullptr;
    };
    StopFlag stop;
    bool allDone = true;
    for (const PlanItem& item : plan.items) {
        std::string_view outcome;
        switch (item.decision) {
            case PlanDecision::Skip:
                outcome = OutcomeName(Outcome::Skipped);
                break;
            case PlanDecision::Refuse:
                err << "pellumar-cli: " << Named(item) << ": refused: " << EscapeField(item.reason)
                    << "\n";
                outcome = OutcomeName(Outcome::Failed);
                break;
            case PlanDecision::Convert:
            case PlanDecision::Overwrite:
                // Read first without the claim: a rerun mostly finds items done.
                if (markers.Read(item.index, item.output).state == ItemMarkers::State::Done) {
                    outcome = kDone;
                } else if (const auto ran = RunItem(item, markers, engineReady, stop, err)) {
                    outcome = *ran;
                } else {
                    return kExitFailed;
                }
                break;
        }
        // An item another task holds is that task's to report.
        allDone = allDone && (outcome == kDone || outcome == kClaimed ||
                              outcome == OutcomeName(Outcome::Converted) ||
                              outcome == OutcomeName(Outcome::Short) ||
                              outcome == OutcomeName(Outcome::Skipped));
        WriteLine(outcome, item, out);
        out.flush();
    }
    return allDone ? kExitOk : kExitFailed;
}

int ReportPlanStatus(const std::string& planPath, std::ostream& out, std::ostream& err)
{
    Plan plan;
    std::string error;
    if (!ReadPlan(planPath, std::nullopt, plan, error)) {
        err << "pellumar-cli: " << error << "\n";
        return kExitUsage;
    }
    const ItemMarkers markers(planPath, plan.header.id);
    std::map<std::string_view, int> counts;
    for (const PlanItem& item : plan.items) {
        std::string_view state;
        std::string why;
        if (item.decision == PlanDecision::Skip) {
            state = "skipped";
        } else if (item.decision == PlanDecision::Refuse) {
            state = "failed";
            why = "refused: " + item.reason;
        } else {
            const ItemMarkers::Status status = markers.Read(item.index, item.output);
            switch (status.state) {
                case ItemMarkers::State::Done:
                    state = "done";
                    break;
                case ItemMarkers::State::Failed:
                    state = "failed";
                    why = status.error;
                    break;
                case ItemMarkers::State::Unfinished:
                    state = "unfinished";
                    break;
                case ItemMarkers::State::Changed:
                    state = "changed";
                    why = "the output is gone or changed since it was converted";
                    break;
                case ItemMarkers::State::Missing:
                    state = "missing";
                    break;
            }
        }
        ++counts[state];
        out << state << '\t' << item.index << '\t' << EscapeField(item.input) << '\t'
            << EscapeField(item.output) << '\n';
        if (!why.empty())
            err << "pellumar-cli: item " << item.index << " (" << EscapeField(item.input)
                << "): " << EscapeField(why) << "\n";
    }
    err << plan.items.size() << " items: " << counts["done"] << " done, " << counts["skipped"]
        << " skipped, " << counts["failed"] << " failed, " << counts["unfinished"]
        << " unfinished, " << counts["changed"] << " changed, " << counts["missing"]
        << " missing.\n";
    const int finished = counts["done"] + counts["skipped"];
    return finished == static_cast<int>(plan.items.size()) ? kExitOk : kExitFailed;
}

}  // namespace pellumar::cli
