#pragma once

#include <QLineEdit>
#include <QString>
#include <cstdint>

class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace pellumar {

// A time field typed in place over the mask "##:##:##.###", the clock form "hh:mm:ss.mmm" in
// which every time of the program is written: "#" is a digit position, any other character a
// separator that the field writes itself. The text is never longer than the mask and always
// has the mask's separators at the separator positions (it may be shorter than the mask).
//
// Typing, at the caret (or at the start of the selection):
//  - a digit: at a separator position the separator is written first and the caret moves on;
//    then the digit replaces the character at the caret (or is appended at the text's end);
//  - the mask's separator at its own position is written and passed; anything else is ignored.
// Backspace removes the selection, or the character before the caret, when that reaches the
// end of the text; otherwise it sets those digit positions to "0" and keeps the separators.
// Delete and Ctrl+X clear a selection the same way and copy nothing; Ctrl+C copies. Ctrl+V
// writes the clipboard's text position by position from the selection's start (digits where
// the mask has digit positions, "0" for any other character, the mask's separator at separator
// positions), over the selection, or from the caret over at most as many positions as the text
// is shorter than the mask; the written positions are selected. Insert, undo, drops,
// middle-button pastes and the context menu do nothing.
//
// The field checks nothing while it is typed in: it says when the typing is done (TimeEntered,
// at Enter and when the focus leaves it), and its owner then takes the time it shows or
// writes another.
//
// Reading: a text shorter than the mask reads as if its missing positions held "0", so the
// field always reads in the clock form it shows ("00:00:05.5" is five and a half seconds, "12"
// twelve hours).
//
// Threads: GUI thread only.
class CTimeEdit : public QLineEdit {
    Q_OBJECT

public:
    // The largest time the mask can show: 99:59:59.999.
    static constexpr std::int32_t kMaxTime = ((99 * 60 + 59) * 60 + 59) * 1000 + 999;

    explicit CTimeEdit(QWidget* parent = nullptr);

    static QString Mask();

    // Shows `ms` in the clock form, held to 0..kMaxTime.
    void SetTime(std::int32_t ms);
    // The time the text shows, in milliseconds (see the class comment).
    std::int32_t Time() const;

    // The editing operations, as their keys run them; none changes a read-only field.
    void TypeCharacter(QChar character);
    void EraseBackward();   // Backspace
    void EraseSelection();  // Delete
    void CutSelection();    // Ctrl+X
    void PasteClipboard();  // Ctrl+V

Q_SIGNALS:
    // The user is done with the text: Enter was pressed in the field, or the focus left it.
    void TimeEntered();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Replaces the text and puts the caret at `caret`, or selects `length` characters from it.
    void Show(const QString& text, int caret, int length = 0);
};

}  // namespace pellumar
