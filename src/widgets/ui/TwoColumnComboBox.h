#pragma once

#include <QComboBox>

#include "widgets/ui/TwoColumnDelegate.h"

namespace pellumar {

// A drop-down list (not editable) whose items are drawn in two columns, split at the first tab
// of their text, both in the list and in the closed box (see TwoColumnDelegate).
//
// The second column starts at the given x, or further right when the widest first column of
// the items would not fit before it with the font in use, so no text is cut.
//
// Threads: GUI thread only.
class TwoColumnComboBox : public QComboBox {
    Q_OBJECT

public:
    TwoColumnComboBox(int column, TwoColumnDelegate::SecondColour colour,
                      QWidget* parent = nullptr);
    ~TwoColumnComboBox() override;

    // The column asked for, and the one the items are drawn with.
    int RequestedColumn() const { return m_requested; }
    int Column() const { return m_delegate->Column(); }
    TwoColumnDelegate* Delegate() const { return m_delegate; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Moves the second column right where a first column would not fit before it.
    void FitColumn();
    // The width the widest item needs.
    int ContentWidth() const;

    int m_requested;
    TwoColumnDelegate* m_delegate;
};

}  // namespace pellumar
