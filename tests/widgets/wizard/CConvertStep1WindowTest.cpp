// The input page's keys in the wizard as the program runs it: under exec(), in a real window on
// a private X server, with the keys sent to whichever widget has the focus after the user went
// to the next page and back with the wizard's buttons. On the next page they do nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileDialog>
#include <QKeySequence>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "core/app/AfterRun.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/RealWindowSuite.h"
#include "support/TestApp.h"
#include "widgets/shell/CFolderDialog.h"
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CConvertWizard.h"

namespace pellumar {
namespace {

constexpr int kGuardMs = 60000;  // only a guard against a hang

class NoActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return true; }
};

// One step of a script run inside the wizard's exec(): true once it is done.
using Step = std::function<bool()>;

// Runs `dialog` with exec() and, from inside its modal loop, the steps one after the other
// (each is polled until it is done); the last step should end the dialog.
// @return how many steps were done when exec() returned
std::size_t ExecWithSteps(QDialog& dialog, const std::vector<Step>& steps)
{
    std::size_t done = 0;
    const QDeadlineTimer deadline(kGuardMs);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (deadline.hasExpired()) {
            ADD_FAILURE() << "step " << done << " never finished";
            timer.stop();
            dialog.reject();
            return;
        }
        while (done < steps.size() && steps[done]())
            ++done;
    });
    timer.start(20);
    dialog.exec();
    return done;
}

class Step1Window : public test::RealWindowSuite<1024, 768, true> {};

TEST_F(Step1Window, CommandKeysWorkAfterBackWhereverTheFocusIs)
{
    test::TestApp app;
    NoActions actions;
    CConvertWizard wizard(app.App(), actions);
    CConvertStep1* page = wizard.InputPage();

    // Each dialog a key opens is noted and cancelled; the wizard itself is left alone.
    QStringList opened;
    test::ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            opened << QStringLiteral("files");
            files->reject();
            return true;
        }
        if (auto* folder = qobject_cast<CFolderDialog*>(modal)) {
            opened << QStringLiteral("folder");
            folder->reject();
            return true;
        }
        return false;
    });

    // The key goes to the widget that has the focus, as the keyboard's would.
    QString focusAfterBack;
    const auto press = [&](const QKeySequence& key) {
        return [&, key] {
            QWidget* focus = QApplication::focusWidget();
            if (focus == nullptr || QApplication::activeModalWidget() != &wizard)
                return false;
            focusAfterBack = focus->metaObject()->className();
            QTest::keyClick(focus, key[0].key(), key[0].keyboardModifiers());
            return true;
        };
    };
    const auto click = [](QPushButton* button) {
        return [button] {
            if (!button->isEnabled() || !button->isVisible())
                return false;
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        };
    };
    const std::vector<Step> steps = {
        [&] {
            return wizard.windowHandle() != nullptr && wizard.windowHandle()->isExposed() &&
                   QApplication::activeWindow() == &wizard;
        },
        click(wizard.NextButton()),
        [&] { return wizard.ActiveIndex() == 1; },
        // The hidden page's keys do nothing: a dialog would open (and be noted) inside the
        // key's handling.
        press(QKeySequence(Qt::Key_Insert)),
        click(wizard.BackButton()),
        [&] { return wizard.ActivePage() == page && page->isVisible(); },
        press(QKeySequence(Qt::Key_Insert)),
        [&] { return opened.size() == 1 && QApplication::activeModalWidget() == &wizard; },
        press(QKeySequence(Qt::SHIFT | Qt::Key_Insert)),
        [&] { return opened.size() == 2 && QApplication::activeModalWidget() == &wizard; },
        [&] {
            wizard.reject();
            return true;
        },
    };
    EXPECT_EQ(ExecWithSteps(wizard, steps), steps.size());
    EXPECT_EQ(opened.join(","), "files,folder") << "focus on " << focusAfterBack.toStdString();
}

}  // namespace
}  // namespace pellumar
