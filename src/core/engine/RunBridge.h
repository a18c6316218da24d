#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "core/engine/RunObserver.h"

namespace pellumar {

// Carries a conversion run's reports from its worker threads to the thread the bridge lives on
// (the user-interface thread) as queued signals, and asks the overwrite question there.
//
// Every report is posted to the bridge's thread and its signal emitted there, in the order the
// reports came, so receivers run on that thread however they connect and widgets are never
// touched by a worker. AskOverwrite blocks
// the worker until `asker` has answered on the bridge's thread: that thread must keep its event
// loop running while a run lasts (to stop a run, call Stop and wait for RunEnded rather than
// joining the workers from a blocked event loop).
class RunBridge : public QObject, public RunObserver {
    Q_OBJECT

public:
    using OverwriteAsker = std::function<OverwriteAnswer(int index, const QString& fileName)>;

    explicit RunBridge(OverwriteAsker asker, QObject* parent = nullptr);

    OverwriteAnswer AskOverwrite(int index, const std::string& fileName) override;
    void ItemStarted(int index) override;
    void ItemFinished(int index, ItemState state) override;
    void ItemTotal(int index, std::int64_t ms) override;
    void ItemPosition(int index, std::int64_t ms) override;
    void ItemStatus(int index, const std::string& text) override;
    void ItemMessage(int index, const std::string& text) override;
    void RunEnded() override;
    void ItemMeasuring(int index, bool measuring) override;

Q_SIGNALS:
    void Started(int index);
    void Finished(int index, int state);  // an ItemState
    void Total(int index, qint64 milliseconds);
    void Position(int index, qint64 milliseconds);
    void Status(int index, const QString& text);
    void Message(int index, const QString& text);
    void Ended();
    void Measuring(int index, bool measuring);

private:
    // Runs `emit` on the bridge's thread, after the reports posted before it.
    void Post(std::function<void()> emit);

    OverwriteAsker m_asker;
};

}  // namespace pellumar
