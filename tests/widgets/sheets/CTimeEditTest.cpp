// The masked time field: key sequences typed into it, the texts and times they leave, and the
// clipboard around them.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "support/GuiTest.h"
#include "widgets/sheets/CTimeEdit.h"

namespace pellumar {
namespace {

// Types `keys` into `edit`: each character is typed as it is, and "{NAME}" presses a key.
void Type(CTimeEdit& edit, const std::string& keys)
{
    struct Named {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    static const Named kNamed[] = {
        {"BS", Qt::Key_Backspace, Qt::NoModifier},
        {"^BS", Qt::Key_Backspace, Qt::ControlModifier},
        {"DEL", Qt::Key_Delete, Qt::NoModifier},
        {"INS", Qt::Key_Insert, Qt::NoModifier},
        {"^X", Qt::Key_X, Qt::ControlModifier},
        {"^C", Qt::Key_C, Qt::ControlModifier},
        {"^V", Qt::Key_V, Qt::ControlModifier},
        {"^Z", Qt::Key_Z, Qt::ControlModifier},
        {"HOME", Qt::Key_Home, Qt::NoModifier},
        {"LEFT", Qt::Key_Left, Qt::NoModifier},
        {"S-LEFT", Qt::Key_Left, Qt::ShiftModifier},
    };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] != '{') {
            QTest::keyClick(&edit, keys[i]);
            continue;
        }
        const std::size_t end = keys.find('}', i);
        const std::string name = keys.substr(i + 1, end - i - 1);
        bool found = false;
        for (const Named& named : kNamed) {
            if (name == named.name) {
                QTest::keyClick(&edit, named.key, named.modifiers);
                found = true;
            }
        }
        ASSERT_TRUE(found) << name;
        i = end;
    }
}

struct Case {
    const char* name;
    const char* text;       // before
    int start;              // caret, or the selection's start
    int length;             // selection length, 0 for a caret
    const char* clipboard;  // before (nullptr: empty)
    const char* keys;
    const char* expected;  // text after
    int caret;             // caret after
    const char* selected;  // selected text after
    std::int32_t ms;       // what the field reads after
    const char* copied;    // clipboard after (nullptr: as before)
};

// A failing row is named by its name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

constexpr std::int32_t kFull = 45296789;  // 12:34:56.789

const Case kCases[] = {
    // Typing replaces in place; a digit at a separator position writes the separator first.
    {"DigitOverwrites", "00:00:00.000", 0, 0, nullptr, "1", "10:00:00.000", 1, "", 36000000,
     nullptr},
    {"DigitAcrossTheColon", "12:34:56.789", 2, 0, nullptr, "5", "12:54:56.789", 4, "", 46496789,
     nullptr},
    {"DigitAcrossThePoint", "12:34:56.789", 8, 0, nullptr, "0", "12:34:56.089", 10, "", 45296089,
     nullptr},
    {"EmptyFieldGetsTheSeparators", "", 0, 0, nullptr, "013045250", "01:30:45.250", 12, "", 5445250,
     nullptr},
    {"ShortTextReadsItsMissingPositionsAsZero", "", 0, 0, nullptr, "0130", "01:30", 5, "", 5400000,
     nullptr},
    {"HoursAloneAreHours", "", 0, 0, nullptr, "12", "12", 2, "", 43200000, nullptr},
    {"ShortFractionIsTenths", "00:00:05", 8, 0, nullptr, ".5", "00:00:05.5", 10, "", 5500, nullptr},
    {"SeparatorIsPassed", "12:34:56.789", 2, 0, nullptr, ":", "12:34:56.789", 3, "", kFull,
     nullptr},
    {"OtherCharactersIgnored", "12:34:56.789", 2, 0, nullptr, ".a-", "12:34:56.789", 2, "", kFull,
     nullptr},
    {"NothingPastTheMask", "12:34:56.789", 12, 0, nullptr, "5", "12:34:56.789", 12, "", kFull,
     nullptr},
    {"DigitOverASelectionAtItsStart", "12:34:56.789", 3, 5, nullptr, "9", "12:94:56.789", 4, "",
     48896789, nullptr},
    // Backspace removes at the end, zeroes digits elsewhere.
    {"BackspaceAtTheEndRemoves", "12:34:56.789", 12, 0, nullptr, "{BS}", "12:34:56.78", 11, "",
     45296780, nullptr},
    {"BackspaceInsideZeroes", "12:34:56.789", 4, 0, nullptr, "{BS}", "12:04:56.789", 3, "",
     43496789, nullptr},
    {"BackspaceKeepsASeparator", "12:34:56.789", 3, 0, nullptr, "{BS}", "12:34:56.789", 2, "",
     kFull, nullptr},
    {"BackspaceAtTheStart", "12:34:56.789", 0, 0, nullptr, "{BS}", "12:34:56.789", 0, "", kFull,
     nullptr},
    {"BackspaceRemovesASelectionAtTheEnd", "12:34:56.789", 6, 6, nullptr, "{BS}", "12:34:", 6, "",
     45240000, nullptr},
    {"BackspaceZeroesAnInnerSelection", "12:34:56.789", 1, 6, nullptr, "{BS}", "10:00:06.789", 1,
     "", 36006789, nullptr},
    {"ShiftLeftSelectsForBackspace", "12:34:56.789", 12, 0, nullptr, "{S-LEFT}{S-LEFT}{BS}",
     "12:34:56.7", 10, "", 45296700, nullptr},
    // Delete and Ctrl+X clear a selection; neither copies it.
    {"DeleteWithoutSelection", "12:34:56.789", 4, 0, nullptr, "{DEL}", "12:34:56.789", 4, "", kFull,
     nullptr},
    {"DeleteClearsAnInnerSelection", "12:34:56.789", 2, 3, nullptr, "{DEL}", "12:00:56.789", 2, "",
     43256789, nullptr},
    {"DeleteRemovesASelectionAtTheEnd", "12:34:56.789", 8, 4, nullptr, "{DEL}", "12:34:56", 8, "",
     45296000, nullptr},
    {"CutClearsAndCopiesNothing", "12:34:56.789", 0, 2, "x", "{^X}", "00:34:56.789", 0, "", 2096789,
     "x"},
    {"CutRemovesASelectionAtTheEnd", "12:34:56.789", 9, 3, nullptr, "{^X}", "12:34:56.", 9, "",
     45296000, nullptr},
    {"CutWithoutSelection", "12:34:56.789", 4, 0, "x", "{^X}", "12:34:56.789", 4, "", kFull, "x"},
    {"CopyOnly", "12:34:56.789", 3, 2, "x", "{^C}", "12:34:56.789", 5, "34", kFull, "34"},
    // Ctrl+V writes position by position and selects what it wrote.
    {"PasteOverASelection", "12:34:56.789", 0, 5, "01:30", "{^V}", "01:30:56.789", 5, "01:30",
     5456789, nullptr},
    {"PasteMakesOthersZeroAndSeparatorsTheMasks", "12:34:56.789", 0, 5, "1a.2", "{^V}",
     "10:20:56.789", 5, "10:20", 37256789, nullptr},
    {"PasteAtTheCaretFillsWhatTheTextLacks", "00:00", 5, 0, ":30.5", "{^V}", "00:00:30.5", 10,
     ":30.5", 30500, nullptr},
    {"PasteAtACaretInsideAShortText", "12:34", 0, 0, "0000000000", "{^V}", "00:00:0", 7, "00:00:0",
     0, nullptr},
    {"PasteIntoAFullText", "12:34:56.789", 0, 0, "99", "{^V}", "12:34:56.789", 0, "", kFull,
     nullptr},
    // Keys that would edit past the rules do nothing; moving keys move.
    {"InsertUndoCtrlBackspace", "12:34:56.789", 12, 0, nullptr, "{INS}{^Z}{^BS}", "12:34:56.789",
     12, "", kFull, nullptr},
    {"HomeThenDigit", "12:34:56.789", 12, 0, nullptr, "{HOME}7", "72:34:56.789", 1, "", 261296789,
     nullptr},
};

class TimeEditKeys : public testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { test::StartApplication(); }
    static void TearDownTestSuite() { test::EndApplication(); }
};

TEST_P(TimeEditKeys, LeaveTheTextAndTime)
{
    const Case& c = GetParam();
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(c.clipboard != nullptr ? QString::fromUtf8(c.clipboard) : QString());
    CTimeEdit edit;
    edit.setText(QString::fromUtf8(c.text));
    if (c.length > 0)
        edit.setSelection(c.start, c.length);
    else
        edit.setCursorPosition(c.start);

    Type(edit, c.keys);
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.expected));
    EXPECT_EQ(edit.cursorPosition(), c.caret);
    EXPECT_EQ(edit.selectedText(), QString::fromUtf8(c.selected));
    EXPECT_EQ(edit.Time(), c.ms);
    const char* copied = c.copied != nullptr ? c.copied : c.clipboard;
    EXPECT_EQ(clipboard->text(), QString::fromUtf8(copied != nullptr ? copied : ""));
}

INSTANTIATE_TEST_SUITE_P(Table, TimeEditKeys, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

class TimeEdit : public test::GuiTest {};

TEST_F(TimeEdit, ShowsTimesInTheClockFormWithinTheMask)
{
    CTimeEdit edit;
    EXPECT_EQ(edit.text(), "00:00:00.000");
    EXPECT_EQ(CTimeEdit::Mask(), "##:##:##.###");
    EXPECT_EQ(edit.maxLength(), 12);
    const struct {
        std::int32_t set;
        const char* text;
        std::int32_t read;
    } times[] = {
        {3723004, "01:02:03.004", 3723004},
        {0, "00:00:00.000", 0},
        {-5, "00:00:00.000", 0},
        {CTimeEdit::kMaxTime, "99:59:59.999", CTimeEdit::kMaxTime},
        {std::numeric_limits<std::int32_t>::max(), "99:59:59.999", CTimeEdit::kMaxTime},
    };
    for (const auto& t : times) {
        edit.SetTime(t.set);
        EXPECT_EQ(edit.text(), t.text) << t.set;
        EXPECT_EQ(edit.Time(), t.read) << t.set;
    }
}

TEST_F(TimeEdit, AReadOnlyFieldOnlyCopiesAndKeysItDoesNotUseGoOn)
{
    CTimeEdit edit;
    edit.SetTime(kFull);
    edit.setReadOnly(true);
    QApplication::clipboard()->setText("99");
    edit.setSelection(0, 2);
    Type(edit, "5{BS}{DEL}{^X}{^V}");
    EXPECT_EQ(edit.text(), "12:34:56.789");
    Type(edit, "{^C}");
    EXPECT_EQ(QApplication::clipboard()->text(), "12");

    // Escape and function keys are the dialog's.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_F5}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(&edit, &press);
        EXPECT_FALSE(press.isAccepted()) << key;
    }
}

TEST_F(TimeEdit, SaysWhenTheTypingIsDoneAtEnterAndWhenTheFocusLeaves)
{
    QWidget window;
    auto* field = new CTimeEdit(&window);
    auto* other = new CTimeEdit(&window);
    other->move(0, field->sizeHint().height());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy entered(field, &CTimeEdit::TimeEntered);

    field->setFocus();
    field->setCursorPosition(0);
    QTest::keyClicks(field, "000006500");
    EXPECT_EQ(field->text(), "00:00:06.500");
    EXPECT_TRUE(entered.isEmpty());  // not while typing

    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(entered.size(), 1);
    QTest::keyClick(field, Qt::Key_Tab);
    ASSERT_TRUE(other->hasFocus());
    EXPECT_EQ(entered.size(), 2);
    EXPECT_EQ(field->Time(), 6500);
}

}  // namespace
}  // namespace pellumar
