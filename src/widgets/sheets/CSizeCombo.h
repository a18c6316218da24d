#pragma once

#include <QComboBox>

#include "core/catalog/CodecValues.h"

class QLabel;
class QLineEdit;

namespace pellumar {

// An editable combo box for a frame size: its own edit field is hidden and covered by two
// centred number fields (width, then height) with a centred "x" between them, all in the
// combo's font. The width field takes the left half of the edit area less 6 pixels, the "x"
// the next 12 pixels (one pixel taller at top and bottom), the height field the rest; they
// follow the combo's size.
//
// Each field shows its number, or "Auto" for 0 (typed over, "Auto" goes away); only digits can
// be typed, and an emptied field shows "Auto" greyed. Typing in either field writes
// "%d x %d" of the two numbers (0 for a field without one) into the combo's text and emits
// SizeEdited; nothing the program writes does. Choosing an entry of the list writes the
// entry's two numbers into the fields and moves the focus to the width field unless one of the
// two has it. Focus given to the combo goes to the width field; Tab in the width field moves
// to the height field and Shift+Tab in the height field back. Disabling the combo disables the
// fields and the "x" with it.
//
// The value is the combo's text read with "%d x %d" (so "Auto" reads as 0 x 0).
//
// Threads: GUI thread only.
class CSizeCombo : public QComboBox {
    Q_OBJECT

public:
    explicit CSizeCombo(QWidget* parent = nullptr);

    // Writes "%d x %d" of `size` (0 x 0 too) into the combo's text and the fields from it.
    void SetSize(FrameSize size);
    // The combo's text read with "%d x %d".
    FrameSize Size() const;

    QLineEdit* WidthEdit() const { return m_width; }
    QLineEdit* HeightEdit() const { return m_height; }
    QLabel* Cross() const { return m_cross; }

    // Wide enough for five digits in each field.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The user typed in one of the two fields; the combo's text holds the new size.
    void SizeEdited();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The fields from a "%d x %d" text ("Auto" for each 0).
    void WriteFields(const QString& text);
    void OnFieldEdited();
    void OnActivated();
    void Relayout();

    QLineEdit* m_width = nullptr;
    QLineEdit* m_height = nullptr;
    QLabel* m_cross = nullptr;
    bool m_composing = false;
};

}  // namespace pellumar
