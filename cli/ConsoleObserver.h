#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "base/RunSummary.h"
#include "core/engine/BatchProgress.h"
#include "core/engine/RunObserver.h"

namespace pellumar {
class ConversionRun;
}

namespace pellumar::cli {

// How the console shows a run.
struct ConsoleOptions {
    bool live = false;         // one progress line redrawn in place (the error stream is a tty)
    bool interactive = false;  // the overwrite question is asked (input and errors are ttys)
    int input = 0;             // the file descriptor answers are read from
    int terminal = 2;          // the file descriptor whose width bounds the live line
};

// The command line's view of a run, on the error stream: the live progress line (item number,
// file name, its percentage, the time left for the batch) or one line per finished item, the
// engine's texts naming the file, and the overwrite question (or, without a terminal, a note
// that the item is skipped). Keeps what became of each item for the summary.
//
// The run's workers call the RunObserver members at once; they only record and print under
// one mutex, and never wait for the user except in AskOverwrite, which the run asks one at a
// time. Follow runs on the main thread. Borrows the items and the run.
class ConsoleObserver : public RunObserver {
public:
    // `durationsMs` weigh the items for the time left (see BatchEstimate).
    ConsoleObserver(const std::vector<ConversionItem*>& items,
                    const std::vector<std::int64_t>& durationsMs, std::ostream& err,
                    ConsoleOptions options);

    // Ties the observer to its run before the run starts: its stop flag tells stopped items
    // from failed ones and ends a waiting question. Starts the batch clock.
    void Attach(const ConversionRun& run);

    // Main thread, after the run started: redraws the live line about five times a second,
    // notes a stop once, and returns when every worker has ended (the line cleared).
    void Follow();

    // What became of each item, in input order; items the run never reached are NotStarted.
    std::vector<Outcome> Outcomes() const;

    OverwriteAnswer AskOverwrite(int index, const std::string& fileName) override;
    void ItemStarted(int index) override;
    void ItemFinished(int index, ItemState state) override;
    void ItemTotal(int index, std::int64_t milliseconds) override;
    void ItemPosition(int index, std::int64_t milliseconds) override;
    void ItemStatus(int index, const std::string& text) override;
    void ItemMessage(int index, const std::string& text) override;
    void RunEnded() override;

private:
    double Now() const;
    bool StopRequested() const;
    bool Valid(int index) const;
    // The rest hold m_mutex.
    void Say(int index, const std::string& text);
    void Print(const std::string& line);
    void ClearLine();
    void DrawLine();
    std::string LiveText() const;

    const std::vector<ConversionItem*>& m_items;
    std::ostream& m_err;
    ConsoleOptions m_options;
    const ConversionRun* m_run = nullptr;
    std::chrono::steady_clock::time_point m_epoch = std::chrono::steady_clock::now();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Outcome> m_outcomes;  // per item
    BatchProgress m_batch;
    int m_shown = -1;          // the item the live line shows
    bool m_lineDrawn = false;  // the live line is on the screen
    bool m_asking = false;     // the question owns the terminal; lines wait in m_held
    std::vector<std::string> m_held;
    bool m_stopNoted = false;
    bool m_ended = false;
};

}  // namespace pellumar::cli
