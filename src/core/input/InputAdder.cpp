#include "core/input/InputAdder.h"

#include <atomic>
#include <iterator>
#include <system_error>
#include <thread>

#include "core/base/SharedIndexes.h"
#include "core/base/ThreadPriority.h"
#include "core/engine/JobCount.h"
#include "core/input/InputPaths.h"

namespace pellumar {

// One batch on its way. `batch` and `makeItem` are fixed before the thread starts; `cancelled`
// is the only field both sides touch afterwards; `thread` is started and joined on the adder's
// thread.
struct InputAdder::Job {
    Job(Batch work, ItemMaker maker) : batch(std::move(work)), makeItem(std::move(maker)) {}

    const Batch batch;
    const ItemMaker makeItem;
    std::atomic<bool> cancelled{false};
    std::thread thread;
};

InputAdder::InputAdder(ConversionEngine& engine, QObject* parent, int workers)
    : QObject(parent), m_engine(engine), m_workers(workers > 0 ? workers : ProcessorCount())
{
    SetItemMaker({});
}

InputAdder::~InputAdder()
{
    m_queue.clear();
    if (m_job != nullptr) {
        m_job->cancelled = true;
        if (m_job->thread.joinable())
            m_job->thread.join();
    }
    // Reports still posted to this object are dropped with it.
}

void InputAdder::Add(std::vector<std::string> paths, std::string filter, bool includeSubfolders)
{
    if (paths.empty())
        return;
    m_queue.push_back({std::move(paths), std::move(filter), includeSubfolders});
    if (m_job == nullptr)
        StartNext();
}

void InputAdder::SetItemMaker(ItemMaker maker)
{
    if (maker) {
        m_makeItem = std::move(maker);
        return;
    }
    m_makeItem = [&engine = m_engine](const std::string& path, ConversionItem& item) {
        return MakeItem(engine, path, item);
    };
}

void InputAdder::Cancel()
{
    m_queue.clear();
    if (m_job != nullptr)
        m_job->cancelled = true;
}

void InputAdder::StartNext()
{
    if (m_queue.empty()) {
        m_doneBefore = 0;
        m_totalBefore = 0;
        Q_EMIT Finished();
        return;
    }
    auto job = std::make_shared<Job>(std::move(m_queue.front()), m_makeItem);
    m_queue.pop_front();
    m_job = job;
    m_waiting.clear();
    m_delivered = 0;
    m_total = 0;
    try {
        job->thread = std::thread([job, workers = m_workers, this] {
            // The probing threads it starts inherit the lower priority.
            LowerThisThreadPriority();
            Run(job, workers, this);
        });
    } catch (const std::system_error&) {
        // No thread to be had: do the work here. Its reports still arrive queued.
        Run(job, m_workers, this);
    }
}

void InputAdder::Run(const std::shared_ptr<Job>& job, int workers, InputAdder* receiver)
{
    // The receiver outlives this function (its destructor joins the thread); it is only used
    // as the target of queued calls, which run on its own thread.
    const auto post = [receiver](auto call) {
        QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    };

    // Path by path, so that a cancel need not wait for the scans of the paths after it.
    std::vector<std::string> files;
    std::vector<std::string> roots;  // parallel: the folder whose scan found each file
    for (const std::string& path : job->batch.paths) {
        if (job->cancelled)
            break;
        std::vector<std::string> foundRoots;
        std::vector<std::string> found = ExpandInputPaths(
            {path}, job->batch.filter, job->batch.includeSubfolders, &job->cancelled, &foundRoots);
        files.insert(files.end(), std::make_move_iterator(found.begin()),
                     std::make_move_iterator(found.end()));
        roots.insert(roots.end(), std::make_move_iterator(foundRoots.begin()),
                     std::make_move_iterator(foundRoots.end()));
    }

    if (!job->cancelled) {
        post([receiver, job, total = files.size()] { receiver->OnTotal(job, total); });
        ForEachIndexShared(
            files.size(), static_cast<unsigned>(workers),
            [&](std::size_t index) {
                auto item = std::make_shared<ConversionItem>();
                if (!job->makeItem(files[index], *item))
                    item.reset();
                else
                    item->scanRoot = roots[index];
                post([receiver, job, index, item] { receiver->OnResult(job, index, item); });
            },
            &job->cancelled);
    }
    post([receiver, job] { receiver->OnEnded(job); });
}

void InputAdder::OnTotal(const std::shared_ptr<Job>& job, std::size_t total)
{
    if (job != m_job || job->cancelled)
        return;
    m_total = total;
    EmitProgress();
}

void InputAdder::OnResult(const std::shared_ptr<Job>& job, std::size_t index,
                          std::shared_ptr<ConversionItem> item)
{
    if (job != m_job || job->cancelled)
        return;
    m_waiting.emplace(index, std::move(item));
    bool moved = false;
    // A receiver may cancel (or, through a nested event loop, get here again) while it handles
    // an item: the loop re-reads the state after every signal.
    while (!job->cancelled && !m_waiting.empty() && m_waiting.begin()->first == m_delivered) {
        std::shared_ptr<ConversionItem> next = std::move(m_waiting.begin()->second);
        m_waiting.erase(m_waiting.begin());
        ++m_delivered;
        moved = true;
        if (next != nullptr)
            Q_EMIT ItemReady(std::move(next));
    }
    if (moved && !job->cancelled && job == m_job)
        EmitProgress();
}

void InputAdder::OnEnded(const std::shared_ptr<Job>& job)
{
    if (job != m_job)
        return;
    if (job->thread.joinable())
        job->thread.join();  // it has posted this report last and is ending
    m_doneBefore += m_delivered;
    m_totalBefore += m_total;
    m_job.reset();
    m_waiting.clear();
    m_delivered = 0;
    m_total = 0;
    StartNext();
}

void InputAdder::EmitProgress()
{
    Q_EMIT Progress(static_cast<int>(m_doneBefore + m_delivered),
                    static_cast<int>(m_totalBefore + m_total));
}

}  // namespace pellumar
