// The wizard as the program runs it: under exec(), in a real window on a private X server with
// a window manager when one is installed. "Keep this dialog on top" changes the window's state
// without ending the modal loop, and the next start comes up on top.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "core/app/AfterRun.h"
#include "support/ExecSteps.h"
#include "support/GuiTest.h"
#include "support/PrivateXServer.h"
#include "support/RealWindowSuite.h"
#include "support/TestApp.h"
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

class WizardWindow : public test::RealWindowSuite<1024, 768, true> {
protected:
    static std::string WindowState(QWidget& window)
    {
        return s_server->Property(window.winId(), "_NET_WM_STATE");
    }

    // Whether the window is kept above others, as `wanted` says: Qt's flag on the widget and on
    // its window, and, where a window manager runs, the state it gave the mapped window.
    static bool Above(QWidget& window, bool wanted = true)
    {
        if (window.windowHandle() == nullptr)
            return false;
        const bool flags =
            window.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == wanted &&
            window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint) == wanted;
        if (!s_windowManager)
            return flags;
        return flags &&
               (WindowState(window).find("_NET_WM_STATE_ABOVE") != std::string::npos) == wanted;
    }
    static bool NotAbove(QWidget& window) { return Above(window, false); }

    static bool Shown(QWidget& window)
    {
        return window.isVisible() && window.windowHandle() != nullptr &&
               window.windowHandle()->isExposed();
    }
};

TEST_F(WizardWindow, KeepOnTopChangesTheWindowUnderExecAndTheNextStartHonoursIt)
{
    test::TestApp app;
    NoActions actions;
    {
        CConvertWizard wizard(app.App(), actions);
        QCheckBox* box = wizard.KeepOnTopBox();
        const auto click = [box] {
            box->click();
            return true;
        };
        const auto stillShown = [&] {
            EXPECT_TRUE(wizard.isVisible());
            EXPECT_TRUE(wizard.isModal());
            return true;
        };
        const std::vector<Step> steps = {
            [&] { return Shown(wizard) && NotAbove(wizard); },
            click,
            [&] { return Above(wizard); },
            stillShown,
            click,
            [&] { return NotAbove(wizard); },
            stillShown,
            click,
            [&] { return Above(wizard); },
            [&] {
                wizard.CloseButton()->click();
                return true;
            },
        };
        EXPECT_EQ(ExecWithSteps(wizard, steps), steps.size())
            << "the modal loop ended before the script did";
        EXPECT_TRUE(box->isChecked());
    }
    EXPECT_TRUE(app.App().Settings().keepOnTop);

    // The next start: the window is mapped in the above state from the first.
    CConvertWizard again(app.App(), actions);
    std::string state;
    const std::vector<Step> steps = {
        [&] { return Shown(again); },
        [&] {
            state = WindowState(again);
            return true;
        },
        [&] { return Above(again); },
        [&] {
            again.CloseButton()->click();
            return true;
        },
    };
    EXPECT_EQ(ExecWithSteps(again, steps), steps.size());
    EXPECT_TRUE(again.KeepOnTopBox()->isChecked());
    if (!state.empty()) {  // xprop is installed
        EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
    }
}

}  // namespace
}  // namespace pellumar
