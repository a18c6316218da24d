#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

namespace pellumar::test {

// Calls `answer` with each modal dialog that becomes active while it lives; `answer` returns
// true when it has dealt with that dialog, which is then never offered again. Polls every 10 ms
// from the event loop, so it answers dialogs that a test's own call runs with exec().
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<bool(QWidget*)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            for (const QPointer<QWidget>& done : m_done) {
                if (done == modal)
                    return;
            }
            if (m_answer(modal))
                m_done.emplace_back(modal);
        });
        m_timer.start(10);
    }

private:
    std::function<bool(QWidget*)> m_answer;
    std::vector<QPointer<QWidget>> m_done;
    QTimer m_timer;
};

// Runs `dialog` modally; once it is open, `edit` (when given) works on it and then `button` is
// clicked from the event loop, so that a message box it shows can be answered. True when the
// dialog ended accepted.
inline bool ExecAndClick(QDialog& dialog, QAbstractButton* button,
                         const std::function<void()>& edit = {})
{
    ModalAnswerer answerer([&](QWidget* modal) {
        if (modal != &dialog)
            return false;
        if (edit)
            edit();
        QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
        return true;
    });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace pellumar::test
