// The size box: two number fields over an editable combo box, what typing, choosing an entry
// and the program write into it, and how the focus moves through it.
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "support/GuiTest.h"
#include "widgets/sheets/CSizeCombo.h"

namespace pellumar {
namespace {

// A window with a field before the size box and one after it.
class SizeComboTest : public test::GuiTest {
protected:
    void SetUp() override
    {
        before = new QLineEdit(&window);
        before->setObjectName(QStringLiteral("before"));
        combo = new CSizeCombo(&window);
        combo->addItems(
            {QStringLiteral("Auto"), QStringLiteral("320 x 240"), QStringLiteral("640 x 480")});
        after = new QLineEdit(&window);
        after->setObjectName(QStringLiteral("after"));
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(combo);
        layout->addWidget(after);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The names of the focused widgets after each of `keys`, pressed on the focused widget.
    QStringList FocusWalk(QWidget* start, const std::vector<Qt::Key>& keys)
    {
        start->setFocus();
        QStringList names;
        for (const Qt::Key key : keys) {
            QTest::keyClick(QApplication::focusWidget(), key);
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    }

    // Chooses entry `index` in the open list with the mouse, as the user does.
    void ChooseWithMouse(int index)
    {
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        QTRY_VERIFY(!view->window()->isVisible());
    }

    QWidget window;
    QLineEdit* before = nullptr;
    CSizeCombo* combo = nullptr;
    QLineEdit* after = nullptr;
};

TEST_F(SizeComboTest, TypingComposesTheTextAndTellsOfIt)
{
    QSignalSpy edited(combo, &CSizeCombo::SizeEdited);
    QTest::keyClicks(combo->WidthEdit(), QStringLiteral("640"));
    QTest::keyClicks(combo->HeightEdit(), QStringLiteral("3x6;0"));  // only digits are typed
    EXPECT_EQ(combo->HeightEdit()->text(), QStringLiteral("360"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("640 x 360"));
    EXPECT_EQ(combo->Size(), (FrameSize{640, 360}));
    EXPECT_GE(edited.count(), 6);  // at least one for each digit taken
    edited.clear();

    // An emptied field shows "Auto" and counts 0.
    combo->WidthEdit()->selectAll();
    QTest::keyClick(combo->WidthEdit(), Qt::Key_Backspace);
    EXPECT_EQ(combo->WidthEdit()->text(), QString());
    EXPECT_EQ(combo->WidthEdit()->placeholderText(), QStringLiteral("Auto"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("0 x 360"));
    EXPECT_EQ(combo->Size(), (FrameSize{0, 360}));
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(SizeComboTest, ProgramWritesShowAutoAndTellNothing)
{
    QSignalSpy edited(combo, &CSizeCombo::SizeEdited);
    combo->SetSize({720, 0});
    EXPECT_EQ(combo->currentText(), QStringLiteral("720 x 0"));
    EXPECT_EQ(combo->WidthEdit()->text(), QStringLiteral("720"));
    EXPECT_EQ(combo->HeightEdit()->text(), QStringLiteral("Auto"));
    combo->SetSize({0, 0});
    EXPECT_EQ(combo->currentText(), QStringLiteral("0 x 0"));
    EXPECT_EQ(combo->Size(), (FrameSize{0, 0}));
    EXPECT_EQ(combo->WidthEdit()->text(), QStringLiteral("Auto"));
    combo->setCurrentIndex(2);
    EXPECT_EQ(combo->WidthEdit()->text(), QStringLiteral("640"));
    EXPECT_EQ(combo->HeightEdit()->text(), QStringLiteral("480"));
    EXPECT_EQ(edited.count(), 0);

    // A digit typed at the end of "Auto" replaces it.
    combo->SetSize({0, 0});
    combo->HeightEdit()->end(false);
    QTest::keyClicks(combo->HeightEdit(), QStringLiteral("9"));
    EXPECT_EQ(combo->HeightEdit()->text(), QStringLiteral("9"));
    EXPECT_EQ(combo->Size(), (FrameSize{0, 9}));
    EXPECT_EQ(edited.count(), 1);

    // Writing the size the text already holds still writes the fields: an emptied field
    // shows "Auto" again.
    combo->WidthEdit()->selectAll();
    QTest::keyClick(combo->WidthEdit(), Qt::Key_Delete);
    ASSERT_EQ(combo->currentText(), QStringLiteral("0 x 9"));
    combo->SetSize({0, 9});
    EXPECT_EQ(combo->WidthEdit()->text(), QStringLiteral("Auto"));
}

TEST_F(SizeComboTest, ChoosingAnEntryFillsBothFieldsAndTakesTheFocus)
{
    before->setFocus();
    ChooseWithMouse(1);
    EXPECT_EQ(combo->WidthEdit()->text(), QStringLiteral("320"));
    EXPECT_EQ(combo->HeightEdit()->text(), QStringLiteral("240"));
    EXPECT_EQ(combo->Size(), (FrameSize{320, 240}));
    EXPECT_EQ(QApplication::focusWidget(), combo->WidthEdit());

    // From the height field the focus stays where it is; "Auto" fills both fields.
    combo->HeightEdit()->setFocus();
    ChooseWithMouse(0);
    EXPECT_EQ(combo->WidthEdit()->text(), QStringLiteral("Auto"));
    EXPECT_EQ(combo->HeightEdit()->text(), QStringLiteral("Auto"));
    EXPECT_EQ(combo->Size(), (FrameSize{0, 0}));
    EXPECT_EQ(QApplication::focusWidget(), combo->HeightEdit());
}

TEST_F(SizeComboTest, FocusGoesThroughBothFieldsInOrder)
{
    combo->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), combo->WidthEdit());
    EXPECT_TRUE(combo->hasFocus());

    EXPECT_EQ(FocusWalk(before, {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab}),
              (QStringList{"width", "height", "after"}));
    EXPECT_EQ(FocusWalk(after, {Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Backtab}),
              (QStringList{"height", "width", "before"}));

    // A window that sets its own tab order after the box still goes from one field to the
    // other.
    QWidget::setTabOrder(combo, after);
    EXPECT_EQ(FocusWalk(combo->WidthEdit(), {Qt::Key_Tab}), (QStringList{"height"}));
    EXPECT_EQ(FocusWalk(combo->HeightEdit(), {Qt::Key_Backtab}), (QStringList{"width"}));
}

TEST_F(SizeComboTest, FieldsFollowTheComboAndItsSize)
{
    combo->setEnabled(false);
    EXPECT_FALSE(combo->WidthEdit()->isEnabled());
    EXPECT_FALSE(combo->HeightEdit()->isEnabled());
    EXPECT_FALSE(combo->Cross()->isEnabled());
    combo->setEnabled(true);
    EXPECT_TRUE(combo->WidthEdit()->isEnabled());
    EXPECT_TRUE(combo->Cross()->isEnabled());
    EXPECT_FALSE(combo->lineEdit()->isVisible());
    EXPECT_EQ(combo->WidthEdit()->alignment(), Qt::AlignCenter);
    EXPECT_EQ(combo->HeightEdit()->alignment(), Qt::AlignCenter);

    for (const int width : {160, 300}) {
        combo->setFixedWidth(width);
        QApplication::processEvents();
        const QRect w = combo->WidthEdit()->geometry();
        const QRect x = combo->Cross()->geometry();
        const QRect h = combo->HeightEdit()->geometry();
        const int area = w.width() + x.width() + h.width();
        SCOPED_TRACE(width);
        EXPECT_EQ(x.width(), 12);
        EXPECT_EQ(w.width(), area / 2 - 6);
        EXPECT_EQ(x.left(), w.right() + 1);
        EXPECT_EQ(h.left(), x.right() + 1);
        EXPECT_EQ(x.top(), w.top() - 1);
        EXPECT_EQ(x.height(), w.height() + 2);
        EXPECT_EQ(h.height(), w.height());
        EXPECT_GT(area, width / 2);  // the edit area, less the frame and the arrow
        EXPECT_LT(h.right(), width);
    }
}

}  // namespace
}  // namespace pellumar
