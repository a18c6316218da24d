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
#include "support/ExecSteps.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/RealWindowSuite.h"
#include "support/TestApp.h"
#include "widgets/shell/CFolderDialog.h"
#include "widgets/wizard/CConvertStep1.h"
#include "widgets/wizard/CConvertWizard.h"

namespace pellumar {
namespace {

class NoActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return true; }
};

using test::ExecWithSteps;
using Step = test::ExecStep;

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
