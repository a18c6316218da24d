#include "core/engine/RunBridge.h"

#include <QThread>

namespace pellumar {

RunBridge::RunBridge(OverwriteAsker asker, QObject* parent)
    : QObject(parent), m_asker(std::move(asker))
{
}

void RunBridge::Post(std::function<void()> emit)
{
    QMetaObject::invokeMethod(this, std::move(emit), Qt::QueuedConnection);
}

void RunBridge::ItemStarted(int index)
{
    Post([this, index] { Q_EMIT Started(index); });
}

void RunBridge::ItemFinished(int index, ItemState state)
{
    Post([this, index, state] { Q_EMIT Finished(index, static_cast<int>(state)); });
}

void RunBridge::ItemTotal(int index, std::int64_t ms)
{
    Post([this, index, ms] { Q_EMIT Total(index, ms); });
}

void RunBridge::ItemPosition(int index, std::int64_t ms)
{
    Post([this, index, ms] { Q_EMIT Position(index, ms); });
}

void RunBridge::ItemStatus(int index, const std::string& text)
{
    Post([this, index, text = QString::fromStdString(text)] { Q_EMIT Status(index, text); });
}

void RunBridge::ItemMeasuring(int index, bool measuring)
{
    Post([this, index, measuring] { Q_EMIT Measuring(index, measuring); });
}

void RunBridge::ItemMessage(int index, const std::string& text)
{
    Post([this, index, text = QString::fromStdString(text)] { Q_EMIT Message(index, text); });
}

void RunBridge::RunEnded()
{
    Post([this] { Q_EMIT Ended(); });
}

OverwriteAnswer RunBridge::AskOverwrite(int index, const std::string& fileName)
{
    const QString name = QString::fromStdString(fileName);
    if (!m_asker)
        return OverwriteAnswer::No;
    if (QThread::currentThread() == thread())
        return m_asker(index, name);
    OverwriteAnswer answer = OverwriteAnswer::Cancel;
    QMetaObject::invokeMethod(
        this, [this, index, name, &answer] { answer = m_asker(index, name); },
        Qt::BlockingQueuedConnection);
    return answer;
}

}  // namespace pellumar
