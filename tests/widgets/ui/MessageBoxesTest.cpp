// The program's message boxes in real windows on a private X server (with a window manager when
// one is installed): a box with a short text is still wide enough for its whole title in a
// window frame, whether the box is shown by ShowMessage or built by a page and fitted, and
// whatever parts are set on it after it was fitted.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/RealWindowSuite.h"
#include "widgets/ui/MessageBoxes.h"

namespace pellumar {
namespace {

// What a window frame needs at the least for `title`: its text in a bold title font and room
// for a frame's icon and buttons (three of 16 pixels each, at the smallest).
int FrameNeeds(const QString& title)
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(title) + 4 * 16;
}

struct Seen {
    QString title;
    QString text;
    int width = 0;
};

// Records each message box as it is on screen, then closes it with OK.
std::function<bool(QWidget*)> Recorder(std::vector<Seen>& seen)
{
    return [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr)
            return false;
        seen.push_back({box->windowTitle(), box->text(), box->width()});
        QMetaObject::invokeMethod(box->button(QMessageBox::Ok), &QAbstractButton::click,
                                  Qt::QueuedConnection);
        return true;
    };
}

class MessageBoxes : public test::RealWindowSuite<1024, 768, true> {};

TEST_F(MessageBoxes, AShortTextKeepsTheWholeTitle)
{
    std::vector<Seen> seen;
    test::ModalAnswerer answerer(Recorder(seen));
    ShowMessage(nullptr, QMessageBox::Warning, "Stopped.");
    ShowMessage(nullptr, QMessageBox::Warning, "Gone.", "A title much longer than its text");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].title, ProgramTitle());
    EXPECT_EQ(seen[0].text, "Stopped.");
    EXPECT_GE(seen[0].width, FrameNeeds(ProgramTitle()));
    EXPECT_EQ(seen[1].title, "A title much longer than its text");
    EXPECT_GE(seen[1].width, FrameNeeds(seen[1].title));
}

TEST_F(MessageBoxes, AFittedBoxHoldsItsWidthThroughLaterChanges)
{
    // Parts set after FitTitle make the box build its layout anew; the width must hold.
    QMessageBox box(QMessageBox::Question, ProgramTitle(), "Stop?",
                    QMessageBox::Yes | QMessageBox::No);
    FitTitle(box);
    FitTitle(box);  // a second call changes nothing
    box.setInformativeText("Now.");
    box.setDefaultButton(QMessageBox::No);
    box.addButton(QMessageBox::Ok);
    std::vector<Seen> seen;
    {
        test::ModalAnswerer answerer(Recorder(seen));
        box.exec();
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_GE(seen[0].width, FrameNeeds(ProgramTitle()));

    // A longer title given later widens the box when it is shown again.
    box.setWindowTitle("A much longer title than the program's own name");
    {
        test::ModalAnswerer answerer(Recorder(seen));  // a new one: the box is shown again
        box.exec();
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_GE(seen[1].width, FrameNeeds(box.windowTitle()));
}

}  // namespace
}  // namespace pellumar
