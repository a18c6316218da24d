#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/engine/ConversionItem.h"
#include "core/engine/OutputFolders.h"
#include "core/engine/RunObserver.h"
#include "kestrum/LoudnessLine.h"

namespace pellumar {

class ConversionEngine;
class ProgressSink;
struct EngineOptions;
class Preset;

// Run-wide handling of outputs that exist already.
enum class OverwritePolicy {
    Ask = 0,
    OverwriteAll = 1,
    SkipAll = -1,
};

// What the output page chose for a run.
struct RunSettings {
    std::string outputFolder;
    bool sameAsInput = false;
    // Scanned items keep their path below their scan root in the output folder (not with
    // sameAsInput); the missing subfolders are made as each output is written.
    bool keepFolderStructure = true;
    bool overwrite = false;     // replace existing outputs without asking
    bool skipExisting = false;  // skip items whose output exists without asking
    const Preset* preset = nullptr;
    int jobs = 1;  // items converted at once (the engine must be reentrant for more than one)
    // Keep what the engine reads back of each converted or skipped item's output in the item's
    // outputInfo, read on the worker (the window's results list shows it). Off, a converted
    // output is read only to measure it and nothing of it is kept, so that a batch of
    // thousands of files holds no such information per item.
    bool keepOutputInfo = false;
    // The outputs get the tags of their sources (global and of each kept stream); off, only
    // the items' own tags, as "-notags" tells the engine.
    bool keepTags = true;
    // Even loudness: the target in LUFS (0: off), and whether the items whose inputs lie in one
    // folder get one gain (an album keeps its tracks' loudness relative to each other).
    double loudnessTarget = 0;
    bool loudnessAlbum = false;
};

// One batch conversion: the items of the input list, one after the other (or `jobs` at once)
// on worker threads, with the overwrite rule, the engine's progress and Stop.
//
// The run borrows the items, the engine and the observer; all must outlive it (the destructor
// stops and joins). Start, Stop and Wait are called from the front end's thread; Stop and
// WaitForEnd may be called from a signal-handling thread too.
class ConversionRun {
public:
    ConversionRun(ConversionEngine& engine, std::vector<ConversionItem*> items,
                  RunSettings settings, RunObserver& observer);
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Makes a thread that runs `body`, or throws (std::system_error when the system has no
    // thread to give).
    using ThreadFactory = std::function<std::thread(std::function<void()> body)>;

    // Gives every item its range and crop as they are converted (NormaliseItem), its output
    // path (the output folder, or the input's folder, then the input's name with the format's
    // extension), the chosen preset and the state Waiting, and empties its output information.
    // Items whose outputs collide are not changed: the later one meets the overwrite rule.
    // Without "same as input folder" and without an output folder an item gets no output path;
    // the run refuses it.
    void Prepare();

    // How Start makes the workers (std::thread by default). Before Start.
    void SetThreadFactory(ThreadFactory factory) { m_threadFactory = std::move(factory); }

    // Starts the workers. Before any item is converted, the run refuses (state Error, with a
    // status text) every item that has no output path or whose output is the input or the
    // replacement audio of any item of the run: the same file by device and inode, or the same
    // path when no such file exists.
    // @retval true  at least one worker started; RunEnded comes once every started worker has
    //               ended (from the last worker, or from this call when the workers that did
    //               start have all ended before a later one failed to start)
    // @retval false no worker could be started; nothing is reported
    bool Start();
    // Asks the run to stop: the engine abandons the items being converted (they end in error)
    // and no further item starts (those stay Waiting).
    void Stop() { m_stop.store(true); }
    bool StopRequested() const { return m_stop.load(); }
    // Waits for every worker to end.
    void Wait();
    // Waits up to `limit` for every started worker to have finished its items (any thread; the
    // workers may not have returned yet). True when none is running.
    bool WaitForEnd(std::chrono::milliseconds limit);

    // The index of an item being converted, or -1 (the first of several with more jobs).
    int CurrentIndex() const { return m_current.load(); }

    // The path of an item's output: `folder` (or the input's folder), the input's name without
    // its extension, and `extension` (with its point). Empty when `folder` is empty and
    // `sameAsInput` is off: no folder is chosen, and the root folder is never taken for one.
    static std::string OutputPathFor(const std::string& inputPath, const std::string& folder,
                                     bool sameAsInput, const std::string& extension);
    // The output path Prepare gives `item`: OutputPathFor, with the item's folder below its
    // scan root put between the output folder and the name when `settings` keep the folder
    // structure and the item was found by a scan.
    static std::string OutputPathFor(const ConversionItem& item, const RunSettings& settings,
                                     const std::string& extension);

    // What the front ends say of an item whose output is short (see
    // ConversionItem::ShortOutput); empty for any other item.
    static std::string ShortOutputText(const ConversionItem& item);
    // Whether an output is to be measured against `expectedMs`: not when no length is expected
    // (0), nor when the engine said its size limit ended it (`limitEnded`).
    static bool LengthCounts(std::int64_t expectedMs, bool limitEnded);
    // Whether an output measured at `measuredMs` (0: a length the engine cannot tell) is short:
    // under 90 % of `expectedMs`.
    static bool IsShort(std::int64_t measuredMs, std::int64_t expectedMs);

private:
    void Work();
    // Once per run, before the first item: the refusals of Start. Holds m_mutex.
    void CheckOutputsLocked();
    // Leaves the run for a worker or for Start; the last one out reports the end when `report`.
    void Leave(bool report);
    void Convert(int index);
    // After a converted item: measures its output and marks it when it is short, and keeps
    // the output's information when asked to.
    void MeasureOutput(ConversionItem& item, bool limitEnded);
    // False when the item is skipped (its state is then set).
    bool CheckOutput(int index);
    // Until the latest earlier item that writes the same output has ended (which waited for
    // the one before it), so that one output is written by one item at a time, in list order.
    void WaitForEarlierSameOutput(int index);
    // The loudness gains of the item's tracks: measured now (for an album, with every item of
    // its folder, once for the run). False, with `error` set, when they cannot be had.
    bool GainsFor(int index, const EngineOptions& options, ProgressSink& sink,
                  std::vector<kestrum::TrackGain>& gains, std::string& error);
    // The overwrite rule is met in list order: an item whose output exists waits until every
    // earlier item has met it (or left the run), so that questions come in list order and a
    // "Yes to All" or "No to All" holds for exactly the items after it.
    void WaitForEarlierChecks(int index);
    // The item has met the overwrite rule, or will not meet it. Idempotent.
    void MarkChecked(int index);

    ConversionEngine& m_engine;
    std::vector<ConversionItem*> m_items;
    RunSettings m_settings;
    RunObserver& m_observer;

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_current{-1};
    std::vector<std::thread> m_workers;
    ThreadFactory m_threadFactory;

    // Shared between workers: the next item to take, which items are done, the policy and the
    // one question at a time.
    std::mutex m_mutex;
    std::condition_variable m_itemDone;
    int m_next = 0;
    std::vector<bool> m_done;
    std::vector<bool> m_outputChecked;  // per item: past the overwrite rule
    int m_firstUnchecked = 0;           // every earlier item is past it
    OverwritePolicy m_policy = OverwritePolicy::Ask;
    std::mutex m_questionMutex;
    // Workers that have started and not yet finished, and the share Start holds while it makes
    // them, so that no worker reports the end while more may come.
    int m_running = 0;
    std::condition_variable m_ended;
    bool m_checked = false;
    std::vector<std::string> m_refusals;  // per item: why it is not converted, or empty
    // Per item: the latest earlier item that writes the same output path, or -1.
    std::vector<int> m_earlierSameOutput;
    OutputFolders m_folders;  // the subfolders made below the output folder
    // The album gains by folder, computed once; one album is measured at a time.
    std::mutex m_albumMutex;
    std::map<std::string, double> m_albumGains;
    std::map<int, std::vector<kestrum::LoudnessFigures>> m_measured;  // per item, by index
};

}  // namespace pellumar
