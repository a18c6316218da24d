#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ConversionItem.h"
#include "engine/RunObserver.h"

namespace pellumar {

class ConversionEngine;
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
    bool overwrite = false;     // replace existing outputs without asking
    bool skipExisting = false;  // skip items whose output exists without asking
    const Preset* preset = nullptr;
    int jobs = 1;  // items converted at once (the engine must be reentrant for more than one)
};

// One batch conversion: the items of the input list, one after the other (or `jobs` at once)
// on worker threads, with the overwrite rule, the engine's progress and Stop.
//
// The run borrows the items, the engine and the observer; all must outlive it (the destructor
// stops and joins). Start, Stop and Wait are called from the front end's thread; Stop may be
// called from a signal-handling thread too (it only sets an atomic flag).
class ConversionRun {
public:
    ConversionRun(ConversionEngine& engine, std::vector<ConversionItem*> items,
                  RunSettings settings, RunObserver& observer);
    ~ConversionRun();
    ConversionRun(const ConversionRun&) = delete;
    ConversionRun& operator=(const ConversionRun&) = delete;

    // Gives every item its output path (the output folder, or the input's folder, then the
    // input's name with the format's extension), the chosen preset and the state Waiting.
    // Items whose outputs collide are not changed: the later one meets the overwrite rule.
    void Prepare();

    // Starts the workers. False when no thread could be created.
    bool Start();
    // Asks the run to stop: the engine abandons the items being converted (they end in error)
    // and no further item starts (those stay Waiting).
    void Stop() { m_stop.store(true); }
    bool StopRequested() const { return m_stop.load(); }
    // Waits for every worker to end.
    void Wait();

    // The index of an item being converted, or -1 (the first of several with more jobs).
    int CurrentIndex() const { return m_current.load(); }

    // The path of an item's output: `folder` (or the input's folder), the input's name without
    // its extension, and `extension` (with its point).
    static std::string OutputPathFor(const std::string& inputPath, const std::string& folder,
                                     bool sameAsInput, const std::string& extension);

private:
    void Work();
    void Convert(int index);
    // False when the item is skipped (its state is then set).
    bool CheckOutput(int index);
    void WaitForEarlierSameOutput(int index);

    ConversionEngine& m_engine;
    std::vector<ConversionItem*> m_items;
    RunSettings m_settings;
    RunObserver& m_observer;

    std::atomic<bool> m_stop{false};
    std::atomic<int> m_current{-1};
    std::vector<std::thread> m_workers;

    // Shared between workers: the next item to take, which items are done, the policy and the
    // one question at a time.
    std::mutex m_mutex;
    std::condition_variable m_itemDone;
    int m_next = 0;
    std::vector<bool> m_done;
    OverwritePolicy m_policy = OverwritePolicy::Ask;
    std::mutex m_questionMutex;
    int m_running = 0;
};

}  // namespace pellumar
