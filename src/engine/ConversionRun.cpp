/*
 * Converts a batch on worker threads: each worker takes the next index, converts that item and
 * marks it done, until the list ends or the stop flag is set. An item first waits for earlier
 * items with the same output, then passes the check against its own inputs and the overwrite rule,
 * and only then reaches the engine. The observer is called from the workers, so with several jobs
 * its calls can overlap. Prepare has to come before Start, because it sets the output paths and
 * resets the counters.
 */
#include "engine/ConversionRun.h"

#include <sys/stat.h>

#include <system_error>

#include "catalog/OutputFormat.h"
#include "engine/ArgumentBuilder.h"
#include "engine/ConversionEngine.h"
#include "engine/EngineOptions.h"
#include "engine/ItemOptions.h"
#include "engine/ProgressSink.h"

namespace pellumar {

namespace {

// True for anything stat can reach, folders included; a dangling link counts as absent.
bool Exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Compares device and inode when the texts differ, so a link to the input, or another spelling of
// its path, counts as the same file. An output that does not exist yet can match by text alone,
// since stat fails for it.
bool SameFile(const std::string& a, const std::string& b)
{
    if (a.empty() || b.empty())
        return false;
    if (a == b)
        return true;
    struct stat x {};
    struct stat y {};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
}

std::string FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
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
    void Total(std::int64_t ms) override { m_observer.ItemTotal(m_index, ms); }
    void Position(std::int64_t ms) override { m_observer.ItemPosition(m_index, ms); }
    void Text(TextKind kind, const std::string& text) override
    {
        if (kind == TextKind::Message)
            m_observer.ItemMessage(m_index, text);
        else
            m_observer.ItemStatus(m_index, text);
    }
    // Reads the run's own flag, so Stop reaches a conversion in progress when the engine next
    // asks.
    bool CancelRequested() override { return m_stop.load(); }

private:
    int m_index;
    RunObserver& m_observer;
    const std::atomic<bool>& m_stop;
};

// Overwriting wins when both settings are on.
OverwritePolicy InitialPolicy(const RunSettings& settings)
{
    if (settings.overwrite)
        return OverwritePolicy::OverwriteAll;
    return settings.skipExisting ? OverwritePolicy::SkipAll : OverwritePolicy::Ask;
}

}  // namespace

// m_done and m_policy are built from the members m_items and m_settings, which are declared before
// them and so are ready; the parameters have been moved from by then.
ConversionRun::ConversionRun(ConversionEngine& engine, std::vector<ConversionItem*> items,
                             RunSettings settings, RunObserver& observer)
    : m_engine(engine),
      m_items(std::move(items)),
      m_settings(std::move(settings)),
      m_observer(observer),
      m_done(m_items.size(), false),
      m_policy(InitialPolicy(m_settings))
{
}

// Joining here keeps the workers from using the run's members after they are gone.
ConversionRun::~ConversionRun()
{
    Stop();
    Wait();
}

std::string ConversionRun::OutputPathFor(const std::string& inputPath, const std::string& folder,
                                         bool sameAsInput, const std::string& extension)
{
    const std::size_t slash = inputPath.rfind('/');
    std::string directory =
        sameAsInput ? (slash == std::string::npos ? std::string(".") : inputPath.substr(0, slash))
                    : folder;
    // An input directly under the root, such as /a.avi, leaves an empty directory after the cut at
    // the slash.
    if (directory.empty())
        directory = "/";
    std::string name = FileName(inputPath);
    const std::size_t dot = name.rfind('.');
    // Only the last extension goes: /m/a.b.avi with .mp4 gives /m/a.b.mp4. A leading point is part
    // of the name, so .clip becomes .clip.mp4.
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    if (directory.back() != '/')
        directory += '/';
    return directory + name + extension;
}

void ConversionRun::Prepare()
{
    const std::string extension =
        m_settings.preset != nullptr ? std::string(m_settings.preset->format().Extension()) : "";
    for (ConversionItem* item : m_items) {
        item->outputPath = OutputPathFor(item->inputPath, m_settings.outputFolder,
                                         m_settings.sameAsInput, extension);
        item->preset = m_settings.preset;
        item->state = ItemState::Waiting;
    }
    m_current.store(-1);
    m_stop.store(false);
    // Reset without the lock, so Prepare must not be called while workers run.
    m_next = 0;
    m_done.assign(m_items.size(), false);
    m_policy = InitialPolicy(m_settings);
}

bool ConversionRun::Start()
{
    int jobs = std::max(1, m_settings.jobs);
    if (jobs > 1 && !m_engine.IsReentrant())
        jobs = 1;  // an engine that must be reloaded for each call converts one item at a time
    // An empty list still gets one worker, which finds nothing to take and reports RunEnded.
    // Otherwise there are no more workers than items: 8 jobs for 3 items give 3.
    jobs = std::min<int>(jobs, std::max<std::size_t>(1, m_items.size()));
    // Set before the first thread exists, since a fast worker may count itself out while others
    // are still being created.
    m_running = jobs;
    for (int i = 0; i < jobs; ++i) {
        try {
            m_workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            std::lock_guard lock(m_mutex);
            m_running -= jobs - i;
            return i > 0;
        }
    }
    return true;
}

void ConversionRun::Wait()
{
    for (std::thread& worker : m_workers) {
        if (worker.joinable())
            worker.join();
    }
    // Leaves nothing to join, so a second Wait, such as the destructor's, returns at once.
    m_workers.clear();
}

void ConversionRun::Work()
{
    while (true) {
        int index = -1;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop.load() || m_next >= static_cast<int>(m_items.size()))
                break;
            // Taken under the lock, so no index goes to two workers and indexes are handed out in
            // rising order.
            index = m_next++;
        }
        Convert(index);
        {
            std::lock_guard lock(m_mutex);
            // Set whatever became of the item, also when Convert left early because of a stop;
            // otherwise a worker waiting for the same output would never wake.
            m_done[static_cast<std::size_t>(index)] = true;
        }
        m_itemDone.notify_all();
    }
    bool last = false;
    {
        std::lock_guard lock(m_mutex);
        // Counted under the lock, so exactly one worker sees zero.
        last = --m_running == 0;
    }
    // Called on a worker thread and outside the lock. The observer must not wait for or destroy
    // the run from here, because the worker would then join itself.
    if (last)
        m_observer.RunEnded();
}

// Keeps two workers from writing one file at once and lets the later item meet the earlier one's
// output in CheckOutput. It cannot deadlock: items wait only for lower indexes, which were handed
// out before, so the lowest unfinished one never waits.
void ConversionRun::WaitForEarlierSameOutput(int index)
{
    const std::string& output = m_items[static_cast<std::size_t>(index)]->outputPath;
    std::unique_lock lock(m_mutex);
    m_itemDone.wait(lock, [&] {
        for (int j = 0; j < index; ++j) {
            if (!m_done[static_cast<std::size_t>(j)] &&
                m_items[static_cast<std::size_t>(j)]->outputPath == output)
                return false;
        }
        return true;
    });
}

bool ConversionRun::CheckOutput(int index)
{
    ConversionItem& item = *m_items[static_cast<std::size_t>(index)];
    if (!Exists(item.outputPath))
        return true;
    // One question at a time; the policy is read and changed only here.
    std::lock_guard question(m_questionMutex);
    // Read after the lock is taken, so a worker that waited behind another's question follows a
    // "to all" answer without asking again.
    switch (m_policy) {
        case OverwritePolicy::OverwriteAll:
            return true;
        case OverwritePolicy::SkipAll:
            return false;
        case OverwritePolicy::Ask:
            break;
    }
    switch (m_observer.AskOverwrite(index, FileName(item.outputPath))) {
        case OverwriteAnswer::Yes:
            return true;
        case OverwriteAnswer::YesToAll:
            m_policy = OverwritePolicy::OverwriteAll;
            return true;
        case OverwriteAnswer::No:
            return false;
        case OverwriteAnswer::NoToAll:
        // Cancel acts as NoToAll: later items whose output exists are skipped, while the rest are
        // still converted. It does not stop the run.
        case OverwriteAnswer::Cancel:
            m_policy = OverwritePolicy::SkipAll;
            return false;
    }
    return false;
}

void ConversionRun::Convert(int index)
{
    ConversionItem& item = *m_items[static_cast<std::size_t>(index)];
    WaitForEarlierSameOutput(index);
    if (m_stop.load())
        return;  // stays Waiting

    // Comes before the overwrite rule, so even OverwriteAll cannot make the engine write over a
    // file it is reading.
    if (SameFile(item.outputPath, item.inputPath) ||
        ((item.flags & kItemReplacementAudio) != 0 && SameFile(item.outputPath, item.audioPath))) {
        item.state = ItemState::Error;
        m_observer.ItemStatus(index, "The output \"" + FileName(item.outputPath) +
                                         "\" would replace a file this item reads; it is not "
                                         "written.");
        m_observer.ItemFinished(index, item.state);
        return;
    }
    if (!CheckOutput(index)) {
        item.state = ItemState::Skipped;
        m_observer.ItemFinished(index, item.state);
        return;
    }

    int expected = -1;
    // Succeeds only when no other item is shown as current, so with several jobs the one already
    // shown stays.
    m_current.compare_exchange_strong(expected, index);
    m_observer.ItemStarted(index);
    EngineOptions options;
    FillOptions(item, options);  // the engine decides, also when filling stopped early
    ItemSink sink(index, m_observer, m_stop);
    const int result = m_engine.Convert(BuildArgumentLine(options), &sink);
    item.state = result == 0 ? ItemState::Converted : ItemState::Error;
    // Set again because a failed exchange stores the value it found in expected. Only the item
    // that is shown clears the index.
    expected = index;
    m_current.compare_exchange_strong(expected, -1);
    m_observer.ItemFinished(index, item.state);
}

}  // namespace pellumar
