#include "core/engine/ConversionRun.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/base/PathText.h"
#include "core/base/ValueText.h"
#include "core/catalog/OutputFormat.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ConversionEngine.h"
#include "core/engine/EngineOptions.h"
#include "core/engine/ItemOptions.h"
#include "core/engine/LoudnessGains.h"
#include "core/engine/MediaQueries.h"
#include "core/engine/OutputRefusals.h"
#include "core/engine/ProgressSink.h"

namespace pellumar {

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Forwards the engine's reports about one item to the run's observer; the run's stop flag
// answers the cancel query.
class ItemSink : public ProgressSink {
public:
    ItemSink(int index, RunObserver& observer, const std::atomic<bool>& stop)
        : m_index(index), m_observer(observer), m_stop(stop)
    {
    }

    void Started() override {}
    void Ended() override {}
    void Total(std::int64_t ms) override
    {
        m_total = ms;
        m_observer.ItemTotal(m_index, ms);
    }
    // Positions are placed in the share `part` of the item's bar that begins at `from` (0 to
    // 1): the measuring of the loudness and the conversion share one bar.
    void Position(std::int64_t ms) override
    {
        m_observer.ItemPosition(m_index,
                                static_cast<std::int64_t>(m_from * static_cast<double>(m_total) +
                                                          m_part * static_cast<double>(ms)));
    }
    void Share(double from, double part)
    {
        m_from = from;
        m_part = part;
    }
    void Text(TextKind kind, const std::string& text) override
    {
        if (kind == TextKind::Message)
            m_observer.ItemMessage(m_index, text);
        else
            m_observer.ItemStatus(m_index, text);
    }
    bool CancelRequested() override { return m_stop.load(); }
    void SizeLimitReached() override { m_limitReached = true; }

    bool LimitReached() const { return m_limitReached; }

private:
    int m_index;
    RunObserver& m_observer;
    const std::atomic<bool>& m_stop;
    bool m_limitReached = false;
    std::int64_t m_total = 0;
    double m_from = 0;
    double m_part = 1;
};

// The share of an item's progress its loudness measuring takes: decoding alone is quick.
constexpr double kMeasureShare = 0.2;

OverwritePolicy InitialPolicy(const RunSettings& settings)
{
    // Overwriting wins when both settings are on.
    if (settings.overwrite)
        return OverwritePolicy::OverwriteAll;
    return settings.skipExisting ? OverwritePolicy::SkipAll : OverwritePolicy::Ask;
}

}  // namespace

// The sizes and the policy are read from the members because the parameters have been moved from
// by then. This relies on m_items and m_settings being declared before m_done, m_outputChecked and
// m_policy.
ConversionRun::ConversionRun(ConversionEngine& engine, std::vector<ConversionItem*> items,
                             RunSettings settings, RunObserver& observer)
    : m_engine(engine),
      m_items(std::move(items)),
      m_settings(std::move(settings)),
      m_observer(observer),
      m_threadFactory([](std::function<void()> body) { return std::thread(std::move(body)); }),
      m_done(m_items.size(), false),
      m_outputChecked(m_items.size(), false),
      m_policy(InitialPolicy(m_settings))
{
}

ConversionRun::~ConversionRun()
{
    // Stop comes first so that the join does not last for the rest of the list. The join itself is
    // needed because destroying a joinable std::thread terminates the program.
    Stop();
    Wait();
}

std::string ConversionRun::OutputPathFor(const std::string& inputPath, const std::string& folder,
                                         bool sameAsInput, const std::string& extension)
{
    std::string directory;
    if (sameAsInput) {
        directory = FolderPrefix(inputPath);
        if (directory.empty())
            directory = ".";
    } else if (!folder.empty()) {
        directory = folder;
    } else {
        return {};
    }
    // back() needs a non-empty string, which both branches above ensure. Folder "/out", input
    // "/in/a.avi" and extension ".mp3" give "/out/a.mp3".
    if (directory.back() != '/')
        directory += '/';
    return directory + StemOf(inputPath) + extension;
}

std::string ConversionRun::OutputPathFor(const ConversionItem& item, const RunSettings& settings,
                                         const std::string& extension)
{
    std::string folder = settings.outputFolder;
    if (settings.keepFolderStructure && !settings.sameAsInput && !folder.empty()) {
        const std::string below = SubfolderBelow(item.scanRoot, item.inputPath);
        if (!below.empty())
            folder += (folder.back() == '/' ? "" : "/") + below;
    }
    return OutputPathFor(item.inputPath, folder, settings.sameAsInput, extension);
}

std::string ConversionRun::ShortOutputText(const ConversionItem& item)
{
    if (!item.ShortOutput())
        return {};
    return "The output \"" + FileNameOf(item.outputPath) + "\" lasts " +
           FormatTime(item.shortOutputMs) + ", less than the expected " +
           FormatTime(item.expectedOutputMs) + "; the input may end early.";
}

void ConversionRun::Prepare()
{
    const std::string extension =
        m_settings.preset != nullptr ? std::string(m_settings.preset->format().Extension()) : "";
    for (ConversionItem* item : m_items) {
        NormaliseItem(*item);
        item->outputPath = OutputPathFor(*item, m_settings, extension);
        item->preset = m_settings.preset;
        item->state = ItemState::Waiting;
        item->shortOutputMs = 0;
        item->expectedOutputMs = 0;
        item->outputInfo.Reset();
    }
    m_current.store(-1);
    m_stop.store(false);
    std::lock_guard lock(m_mutex);
    m_next = 0;
    m_done.assign(m_items.size(), false);
    m_outputChecked.assign(m_items.size(), false);
    m_firstUnchecked = 0;
    m_policy = InitialPolicy(m_settings);
    m_checked = false;
    m_refusals.clear();
}

bool ConversionRun::Start()
{
    int jobs = std::max(1, m_settings.jobs);
    if (jobs > 1 && !m_engine.IsReentrant())
        jobs = 1;  // an engine that must be reloaded for each call converts one item at a time
    // Eight jobs for three items become three. An empty list still gets one worker, which finds
    // nothing to take and so brings about RunEnded.
    jobs = std::min<int>(jobs, std::max<std::size_t>(1, m_items.size()));
    // With the room reserved, push_back below cannot fail on allocation after a thread has been
    // made; losing a running std::thread there would terminate the program.
    m_workers.reserve(m_workers.size() + static_cast<std::size_t>(jobs));
    {
        std::lock_guard lock(m_mutex);
        m_running = 1;  // this call's share
    }
    int started = 0;
    for (int i = 0; i < jobs; ++i) {
        {
            // Counted before the thread exists, since a short-lived worker may reach Leave before
            // push_back returns.
            std::lock_guard lock(m_mutex);
            ++m_running;
        }
        try {
            m_workers.push_back(m_threadFactory([this] { Work(); }));
            ++started;
        } catch (const std::exception&) {
            // The workers that did start take every item between them.
            std::lock_guard lock(m_mutex);
            --m_running;
            break;
        }
    }
    Leave(started > 0);
    return started > 0;
}

// With two workers the count reaches at most 3, and whichever Leave brings it to 0 reports. The
// observer is called after the lock is released, so a RunEnded that calls WaitForEnd does not
// deadlock.
void ConversionRun::Leave(bool report)
{
    bool last = false;
    {
        std::lock_guard lock(m_mutex);
        last = --m_running == 0;
    }
    if (!last)
        return;
    m_ended.notify_all();
    if (report)
        m_observer.RunEnded();
}

// Must not be called from RunEnded, which can run on a worker: that thread would then join itself.
void ConversionRun::Wait()
{
    for (std::thread& worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
    m_workers.clear();
}

bool ConversionRun::WaitForEnd(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_ended.wait_for(lock, limit, [this] { return m_running == 0; });
}

// The first worker to get the mutex does the work and the others block on it meanwhile, so no item
// is taken before its refusal is known.
void ConversionRun::CheckOutputsLocked()
{
    if (m_checked)
        return;
    m_checked = true;
    m_refusals = OutputRefusals(m_items);
    // Only the items that are not refused write their outputs; each waits for the latest
    // earlier one with its output, which waited for the one before it in turn.
    m_earlierSameOutput.assign(m_items.size(), -1);
    // The keys are views into the items' outputPath strings, which must not change while the map
    // lives.
    std::unordered_map<std::string_view, int> latest;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (!m_refusals[i].empty())
            continue;
        // If items 0, 2 and 5 write the same path, their entries become -1, 0 and 2.
        const auto [found, added] = latest.try_emplace(m_items[i]->outputPath, static_cast<int>(i));
        if (!added) {
            m_earlierSameOutput[i] = found->second;
            found->second = static_cast<int>(i);
        }
    }
}

void ConversionRun::Work()
{
    while (true) {
        int index = -1;
        {
            std::lock_guard lock(m_mutex);
            CheckOutputsLocked();
            if (m_stop.load() || m_next >= static_cast<int>(m_items.size()))
                break;
            index = m_next++;
        }
        Convert(index);
        {
            // Marked however Convert returned, or an item waiting for the same output would never
            // wake. The lock also matters because vector<bool> packs neighbouring items into
            // shared storage.
            std::lock_guard lock(m_mutex);
            m_done[static_cast<std::size_t>(index)] = true;
        }
        m_itemDone.notify_all();
    }
    Leave(true);
}

// Indices are handed out in rising order, so the earlier item is already with a worker and the
// wait ends. After a Stop it ends as well, once that item is abandoned.
void ConversionRun::WaitForEarlierSameOutput(int index)
{
    std::unique_lock lock(m_mutex);
    const int earlier = m_earlierSameOutput[static_cast<std::size_t>(index)];
    if (earlier >= 0)
        m_itemDone.wait(lock, [&] { return m_done[static_cast<std::size_t>(earlier)]; });
}

void ConversionRun::WaitForEarlierChecks(int index)
{
    // Every earlier item has been taken by a worker that marks it on every path, and it waits
    // only for items before it, so this wait ends.
    std::unique_lock lock(m_mutex);
    m_itemDone.wait(lock, [&] { return m_firstUnchecked >= index; });
}

void ConversionRun::MarkChecked(int index)
{
    {
        std::lock_guard lock(m_mutex);
        m_outputChecked[static_cast<std::size_t>(index)] = true;
        // With items 0, 1 and 3 checked the mark stands at 2; checking item 2 then carries it to 4
        // in one go.
        while (m_firstUnchecked < static_cast<int>(m_outputChecked.size()) &&
               m_outputChecked[static_cast<std::size_t>(m_firstUnchecked)])
            ++m_firstUnchecked;
    }
    m_itemDone.notify_all();
}

bool ConversionRun::CheckOutput(int index)
{
    ConversionItem& item = *m_items[static_cast<std::size_t>(index)];
    // Looked up only after the wait for the same output, so a file just written by an earlier item
    // of this run counts as existing. A free path needs neither a question nor a wait.
    if (!Exists(item.outputPath))
        return true;
    WaitForEarlierChecks(index);
    // One question at a time; the policy is read and changed only here.
    std::lock_guard question(m_questionMutex);
    switch (m_policy) {
        case OverwritePolicy::OverwriteAll:
            return true;
        case OverwritePolicy::SkipAll:
            return false;
        case OverwritePolicy::Ask:
            break;
    }
    switch (m_observer.AskOverwrite(index, FileNameOf(item.outputPath))) {
        case OverwriteAnswer::Yes:
            return true;
        case OverwriteAnswer::YesToAll:
            m_policy = OverwritePolicy::OverwriteAll;
            return true;
        case OverwriteAnswer::No:
            return false;
        case OverwriteAnswer::NoToAll:
        // Cancel acts as "No to All": later items whose output exists are skipped unasked, while
        // those with a free path are still converted.
        case OverwriteAnswer::Cancel:
            m_policy = OverwritePolicy::SkipAll;
            return false;
    }
    return false;
}

void ConversionRun::Convert(int index)
{
    ConversionItem& item = *m_items[static_cast<std::size_t>(index)];
    // Later items may wait for this one to be past the overwrite rule, whichever way it ends.
    struct CheckedOnExit {
        ConversionRun& run;
        int index;
        ~CheckedOnExit() { run.MarkChecked(index); }
    } checkedOnExit{*this, index};
    std::string refusal;
    {
        std::lock_guard lock(m_mutex);
        refusal = m_refusals[static_cast<std::size_t>(index)];
    }
    if (refusal.empty())
        WaitForEarlierSameOutput(index);
    if (m_stop.load())
        return;  // stays Waiting

    if (!refusal.empty()) {
        item.state = ItemState::Error;
        m_observer.ItemStatus(index, refusal);
        m_observer.ItemFinished(index, item.state);
        return;
    }
    const bool convert = CheckOutput(index);
    MarkChecked(index);
    if (!convert) {
        // The output that stays is the one the results show.
        if (m_settings.keepOutputInfo)
            Inspect(m_engine, item.outputPath, item.outputInfo);
        item.state = ItemState::Skipped;
        m_observer.ItemFinished(index, item.state);
        return;
    }

    // The engine writes into an existing folder: the subfolders of a kept folder structure
    // are made now, and removed again below if the item fails and leaves them empty.
    const bool ownFolder = !m_settings.sameAsInput && !m_settings.outputFolder.empty();
    if (std::string why;
        ownFolder && !m_folders.Make(m_settings.outputFolder, item.outputPath, why)) {
        item.state = ItemState::Error;
        m_observer.ItemStatus(index, why);
        m_observer.ItemFinished(index, item.state);
        return;
    }
    int expected = -1;
    m_current.compare_exchange_strong(expected, index);
    m_observer.ItemStarted(index);
    EngineOptions options;
    // An incomplete fill is said; the engine, given what there is, refuses the item by name.
    if (const std::string problem = FillOptions(item, options); !problem.empty())
        m_observer.ItemStatus(index, problem);
    options.keepSourceTags = m_settings.keepTags;
    ItemSink sink(index, m_observer, m_stop);
    // An item without sound is converted as it is.
    if (m_settings.loudnessTarget != 0 && TakesSound(item, options)) {
        m_observer.ItemMeasuring(index, true);
        sink.Share(0, kMeasureShare);
        std::string why;
        const bool measured = GainsFor(index, options, sink, options.trackGains, why);
        m_observer.ItemMeasuring(index, false);
        if (!measured) {
            if (ownFolder)
                m_folders.Release(m_settings.outputFolder, item.outputPath, true);
            item.state = ItemState::Error;
            m_observer.ItemMessage(index, why);  // as the engine's own failures are told
            expected = index;
            m_current.compare_exchange_strong(expected, -1);
            m_observer.ItemFinished(index, item.state);
            return;
        }
        sink.Share(kMeasureShare, 1 - kMeasureShare);
    }
    const int result = m_engine.Convert(BuildArgumentLine(options), &sink);
    item.state = result == 0 ? ItemState::Converted : ItemState::Error;
    if (ownFolder)
        m_folders.Release(m_settings.outputFolder, item.outputPath,
                          item.state != ItemState::Converted);
    if (item.state == ItemState::Converted)
        MeasureOutput(item, sink.LimitReached());
    expected = index;
    m_current.compare_exchange_strong(expected, -1);
    m_observer.ItemFinished(index, item.state);
}

bool ConversionRun::GainsFor(int index, const EngineOptions& options, ProgressSink& sink,
                             std::vector<kestrum::TrackGain>& gains, std::string& error)
{
    const ConversionItem& item = *m_items[static_cast<std::size_t>(index)];
    std::vector<kestrum::LoudnessFigures> own;
    if (!m_settings.loudnessAlbum) {
        if (!MeasureLoudness(m_engine, options, sink, own, error))
            return false;
        gains = TrackGainsTo(m_settings.loudnessTarget, own);
        return true;
    }
    // The album: every item of the run whose input lies in this folder, measured by the first
    // of them to get here.
    const std::string folder = FolderPrefix(item.inputPath);
    std::lock_guard lock(m_albumMutex);
    if (!m_albumGains.contains(folder)) {
        std::vector<AlbumTrack> album;
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const ConversionItem& member = *m_items[i];
            if (FolderPrefix(member.inputPath) != folder || m_stop.load())
                continue;
            EngineOptions memberOptions;
            if (static_cast<int>(i) == index) {
                memberOptions = options;
            } else {
                FillOptions(member, memberOptions);
                memberOptions.keepSourceTags = m_settings.keepTags;
            }
            if (!TakesSound(member, memberOptions))
                continue;
            std::vector<kestrum::LoudnessFigures> tracks;
            std::string why;
            // A member that cannot be measured is left out of the album (it fails on its own
            // turn); only the item's own failure fails it now.
            if (!MeasureLoudness(m_engine, memberOptions, sink, tracks, why)) {
                if (static_cast<int>(i) == index) {
                    error = why;
                    return false;
                }
                continue;
            }
            album.push_back({tracks.front(), ConvertedMs(member)});
            m_measured[static_cast<int>(i)] = std::move(tracks);
        }
        if (m_stop.load()) {
            error = "Stopped.";
            return false;
        }
        m_albumGains[folder] = m_settings.loudnessTarget - AlbumLoudness(album);
    }
    const auto measured = m_measured.find(index);
    if (measured == m_measured.end()) {
        if (!MeasureLoudness(m_engine, options, sink, own, error))
            return false;
        m_measured[index] = own;
    }
    gains = AlbumGains(m_albumGains[folder], m_measured[index]);
    return true;
}

bool ConversionRun::LengthCounts(std::int64_t expectedMs, bool limitEnded)
{
    // An output the size limit ended is as short as asked.
    return expectedMs > 0 && !limitEnded;
}

bool ConversionRun::IsShort(std::int64_t measuredMs, std::int64_t expectedMs)
{
    // Whole-number form of the 90 % test: for 100000 ms expected, 89999 is short and 90000 is not.
    return measuredMs > 0 && measuredMs * 10 < expectedMs * 9;
}

void ConversionRun::MeasureOutput(ConversionItem& item, bool limitEnded)
{
    // The engine reads the finished file back (302): that measures what was written, whatever
    // the progress reports said along the way.
    const std::int64_t expected = ConvertedMs(item);
    const bool measure = LengthCounts(expected, limitEnded);
    if (!measure && !m_settings.keepOutputInfo)
        return;
    MediaInfo info;
    if (Inspect(m_engine, item.outputPath, info) != 1)
        return;
    const std::int64_t measured = info.DurationMs();
    if (measure && IsShort(measured, expected)) {
        item.shortOutputMs = static_cast<std::int32_t>(measured);
        item.expectedOutputMs = static_cast<std::int32_t>(expected);
    }
    if (m_settings.keepOutputInfo)
        item.outputInfo = std::move(info);
}

}  // namespace pellumar
