#pragma once

#include <QDialog>
#include <QList>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QStackedWidget;

namespace pellumar {

class CPropertyPageEx2;

// A wizard window: a white header band with the active page's title (bold) and subtitle, the
// pages one at a time, and the buttons "< &Back", Next (bold, its label set by each page) and
// "Close".
//
// Next and Back ask the active page where to go (OnWizardNext/OnWizardBack); Close, the close
// box and Escape ask it whether the window may close (QueryClose). A left button press on the
// window's free area moves the window.
//
// Threads: GUI thread only.
class CPropertySheetEx2 : public QDialog {
    Q_OBJECT

public:
    explicit CPropertySheetEx2(QWidget* parent = nullptr);

    // Adds `page` as the last page; the sheet takes it over.
    void AddPage(CPropertyPageEx2* page);
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPageEx2* Page(int index) const { return m_pages.value(index); }
    int PageIndex(const CPropertyPageEx2* page) const;
    int ActiveIndex() const { return m_active; }
    CPropertyPageEx2* ActivePage() const { return Page(m_active); }

    // Leaves the active page (OnKillActive) and shows page `index` (OnSetActive). Out-of-range
    // indexes are ignored.
    void SetActivePage(int index);

    // The pages set these when they become active.
    void SetWizardButtons(bool backEnabled, bool nextEnabled);
    void SetNextText(const QString& text);

    QPushButton* BackButton() const { return m_back; }
    QPushButton* NextButton() const { return m_next; }
    QPushButton* CloseButton() const { return m_close; }
    // The band at the top; owners may place widgets on it (they stay at the right).
    QWidget* HeaderBand() const { return m_header; }
    // The row of the buttons; owners may put widgets at its left.
    QHBoxLayout* ButtonRow() const { return m_buttonRow; }

public Q_SLOTS:
    void Next();
    void Back();
    // Closes when the active page allows it.
    void reject() override;

Q_SIGNALS:
    void ActivePageChanged(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* m_header = nullptr;
    QStackedWidget* m_stack = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_close = nullptr;
    QList<CPropertyPageEx2*> m_pages;
    int m_active = -1;
};

}  // namespace pellumar
