#include "widgets/sheets/CTimeEdit.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "core/base/ValueText.h"

namespace pellumar {

namespace {

// The mask: "#" marks a digit position, anything else is the separator of its position.
const QChar kDigitMark = u'#';
constexpr int kMaskLength = 12;
// ParseTime reads at most this many characters of a field.
constexpr int kReadLength = 63;

const QString& MaskText()
{
    static const QString mask = QStringLiteral("##:##:##.###");
    return mask;
}

bool IsDigitPosition(int position)
{
    return position >= 0 && position < kMaskLength && MaskText()[position] == kDigitMark;
}

bool IsAccepted(QChar character)
{
    return character >= u'0' && character <= u'9';
}

// Writes `character` at `position`, which is at most the text's end (then it is appended).
void Put(QString& text, int position, QChar character)
{
    if (position < text.size())
        text[position] = character;
    else
        text.append(character);
}

// True when `text` fits the mask: no longer, digits at digit positions, the mask's separators
// at the others.
bool FitsMask(const QString& text)
{
    if (text.size() > kMaskLength)
        return false;
    for (int i = 0; i < text.size(); ++i) {
        if (IsDigitPosition(i) ? !IsAccepted(text[i]) : text[i] != MaskText()[i])
            return false;
    }
    return true;
}

// The keys that only move the caret or the selection, left to the line edit.
const QKeySequence::StandardKey kMovingKeys[] = {
    QKeySequence::MoveToNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument,
    QKeySequence::SelectNextChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument,
    QKeySequence::SelectEndOfDocument,
    QKeySequence::SelectAll,
};

}  // namespace

CTimeEdit::CTimeEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(kMaskLength);
    setAcceptDrops(false);
    setDragEnabled(false);
    setContextMenuPolicy(Qt::PreventContextMenu);
    SetTime(0);
}

QString CTimeEdit::Mask()
{
    return MaskText();
}

void CTimeEdit::SetTime(std::int32_t ms)
{
    setText(QString::fromStdString(FormatTime(std::clamp(ms, 0, kMaxTime))));
}

std::int32_t CTimeEdit::Time() const
{
    QString clock = text();
    if (FitsMask(clock)) {
        for (int i = static_cast<int>(clock.size()); i < kMaskLength; ++i)
            clock.append(IsDigitPosition(i) ? u'0' : MaskText()[i]);
    }
    return ParseTime(clock.left(kReadLength).toStdString());
}

void CTimeEdit::Show(const QString& text, int caret, int length)
{
    setText(text);
    if (length > 0)
        setSelection(caret, length);
    else
        setCursorPosition(caret);
}

void CTimeEdit::TypeCharacter(QChar character)
{
    if (isReadOnly())
        return;
    QString text = this->text();
    int position = hasSelectedText() ? selectionStart() : cursorPosition();
    if (position >= kMaskLength)
        return;
    if (IsAccepted(character)) {
        if (!IsDigitPosition(position)) {
            Put(text, position, MaskText()[position]);
            ++position;
        }
        if (IsDigitPosition(position)) {
            Put(text, position, character);
            ++position;
        }
    } else if (!IsDigitPosition(position) && character == MaskText()[position]) {
        Put(text, position, character);
        ++position;
    } else {
        return;
    }
    Show(text, position);
}

void CTimeEdit::EraseBackward()
{
    if (isReadOnly())
        return;
    QString text = this->text();
    int start = 0;
    int end = 0;
    if (hasSelectedText()) {
        start = selectionStart();
        end = start + selectionLength();
    } else {
        end = cursorPosition();
        start = end - 1;
        if (start < 0)
            return;
    }
    if (end >= text.size()) {
        text.remove(start, end - start);
    } else {
        for (int i = start; i < end; ++i) {
            if (IsDigitPosition(i))
                text[i] = u'0';
        }
    }
    Show(text, start);
}

void CTimeEdit::EraseSelection()
{
    if (isReadOnly() || !hasSelectedText())
        return;
    QString text = this->text();
    const int start = selectionStart();
    const int end = start + selectionLength();
    if (end >= text.size()) {
        text.remove(start, end - start);
    } else {
        for (int i = start; i < end; ++i)
            text[i] = IsDigitPosition(i) ? u'0' : MaskText()[i];
    }
    Show(text, start);
}

void CTimeEdit::CutSelection()
{
    // Clears like Delete: the clipboard keeps what it held.
    EraseSelection();
}

void CTimeEdit::PasteClipboard()
{
    const QString clipboard = QGuiApplication::clipboard()->text();
    if (isReadOnly() || clipboard.isEmpty())
        return;
    QString text = this->text();
    int start = 0;
    int count = 0;
    if (hasSelectedText()) {
        start = selectionStart();
        count = selectionLength();
    } else {
        start = cursorPosition();
        count = std::min(static_cast<int>(clipboard.size()),
                         kMaskLength - static_cast<int>(text.size()));
    }
    if (count <= 0)
        return;
    for (int k = 0; k < count; ++k) {
        const int position = start + k;
        QChar character = MaskText()[position];
        if (IsDigitPosition(position))
            character = k < clipboard.size() && IsAccepted(clipboard[k]) ? clipboard[k] : u'0';
        Put(text, position, character);
    }
    Show(text, start, count);
}

void CTimeEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        CutSelection();
    } else if (event->matches(QKeySequence::Paste)) {
        PasteClipboard();
    } else if (event->key() == Qt::Key_Backspace &&
               !(event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        EraseBackward();
    } else if (event->matches(QKeySequence::Delete)) {
        EraseSelection();
    } else if (std::any_of(
                   std::begin(kMovingKeys), std::end(kMovingKeys),
                   [event](QKeySequence::StandardKey key) { return event->matches(key); }) ||
               event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Moving keys, and Enter, which ends the typing and then goes on to the dialog's
        // default button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            Q_EMIT TimeEntered();
        QLineEdit::keyPressEvent(event);
        return;
    } else if (!event->text().isEmpty() &&
               !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        for (const QChar character : event->text()) {
            if (character.isPrint())
                TypeCharacter(character);
        }
    } else if (event->key() != Qt::Key_Insert && event->key() != Qt::Key_Backspace &&
               !event->matches(QKeySequence::Undo) && !event->matches(QKeySequence::Redo)) {
        // Not the field's: on to the dialog (Escape, function keys, shortcuts).
        event->ignore();
        return;
    }
    event->accept();
}

void CTimeEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // A popup opened over the field leaves the typing unfinished.
    if (event->reason() != Qt::PopupFocusReason)
        Q_EMIT TimeEntered();
}

void CTimeEdit::inputMethodEvent(QInputMethodEvent* event)
{
    for (const QChar character : event->commitString())
        TypeCharacter(character);
    event->accept();
}

void CTimeEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // The line edit would paste the X selection at a middle click, past the mask's rules.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

}  // namespace pellumar
