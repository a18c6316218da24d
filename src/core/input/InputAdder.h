#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/ConversionItem.h"

namespace pellumar {

class ConversionEngine;

// Turns batches of input paths into conversion items away from the user-interface thread, so
// that adding thousands of files never freezes the window.
//
// A batch is expanded on a worker thread (ExpandInputPaths: folders scanned with the batch's
// filter, playlists opened), then its files are recognised and inspected (MakeItem) on several
// worker threads at once. The items are delivered on the adder's own thread in the order of the
// expanded paths, each as soon as it and all before it are ready; files the engine rejects are
// skipped without a message. Batches added while one runs wait behind it. The receivers of
// ItemReady own what they get: nothing else refers to a delivered item.
//
// Threads: create, call and destroy on one thread that runs an event loop; every signal is
// emitted there. The workers reach that thread only through queued calls and share nothing
// with it but an atomic cancel flag and data handed over whole. A receiver must not delete the
// adder from inside one of its signals (deleteLater is fine).
class InputAdder : public QObject {
    Q_OBJECT

public:
    // Makes the item of one expanded file on a worker thread, true when the file is conversion
    // input; called on several workers at once.
    using ItemMaker = std::function<bool(const std::string& path, ConversionItem& item)>;

    // `workers` inspecting threads per batch; 0 takes the processors this process may use
    // (ProcessorCount). The engine must outlive the adder.
    explicit InputAdder(ConversionEngine& engine, QObject* parent = nullptr, int workers = 0);
    // Cancels and waits for the worker threads; no signal follows.
    ~InputAdder() override;

    // Queues a batch. Folders are scanned with `filter` (a file filter's include list) and,
    // when `includeSubfolders` is set, with their subfolders. An empty batch does nothing.
    void Add(std::vector<std::string> paths, std::string filter, bool includeSubfolders);

    // Drops the queued batches and stops the running one: nothing more is delivered and the
    // workers take no new file. Finished follows when they have stopped, that is after the
    // file each is inspecting, or, while the batch is being expanded, after the scan of the
    // current path. Items delivered earlier are the receivers'. Does nothing when idle.
    void Cancel();

    // How the batches that start from now on make their items: the engine's MakeItem unless
    // replaced; an empty maker restores it. A caller may wrap the engine's inspection, as tests
    // do to hold a worker at a gate of their own.
    void SetItemMaker(ItemMaker maker);

    // True from Add until Finished.
    bool Busy() const { return m_job != nullptr || !m_queue.empty(); }

Q_SIGNALS:
    // The next recognised file, in path order. The receiver takes the item over.
    void ItemReady(std::shared_ptr<pellumar::ConversionItem> item);
    // `done` of the `total` files found so far have been handled (delivered or skipped);
    // counted over every batch since the adder was last idle.
    void Progress(int done, int total);
    // No batch is running or waiting any more (after the last one ended or a cancel).
    void Finished();

private:
    struct Batch {
        std::vector<std::string> paths;
        std::string filter;
        bool includeSubfolders = false;
    };
    struct Job;

    void StartNext();
    // Runs on the job's own thread: expands, inspects, reports. Touches nothing of the adder.
    static void Run(const std::shared_ptr<Job>& job, int workers, InputAdder* receiver);
    // The job's reports, on the adder's thread.
    void OnTotal(const std::shared_ptr<Job>& job, std::size_t total);
    void OnResult(const std::shared_ptr<Job>& job, std::size_t index,
                  std::shared_ptr<ConversionItem> item);
    void OnEnded(const std::shared_ptr<Job>& job);
    void EmitProgress();

    ConversionEngine& m_engine;
    ItemMaker m_makeItem;
    int m_workers;
    std::deque<Batch> m_queue;
    std::shared_ptr<Job> m_job;  // the running batch, if any

    // The running batch's results not yet delivered (null for a rejected file), by index.
    std::map<std::size_t, std::shared_ptr<ConversionItem>> m_waiting;
    std::size_t m_delivered = 0;    // results of the running batch handled, in order
    std::size_t m_total = 0;        // files of the running batch
    std::size_t m_doneBefore = 0;   // files of the batches ended since the adder was idle
    std::size_t m_totalBefore = 0;  // and their total
};

}  // namespace pellumar
