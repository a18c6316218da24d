#pragma once

#include <QApplication>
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

}  // namespace pellumar::test
