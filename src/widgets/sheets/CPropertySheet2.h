#pragma once

#include <QDialog>

class QDialogButtonBox;
class QTabWidget;

namespace pellumar {

// A property sheet: pages as tabs above OK and Cancel, in the program's normal font. Pages are
// QWidgets added with AddPage; their titles are the tab texts.
//
// Threads: GUI thread only.
class CPropertySheet2 : public QDialog {
    Q_OBJECT

public:
    explicit CPropertySheet2(QWidget* parent = nullptr);

    void AddPage(QWidget* page, const QString& title);
    QTabWidget* Tabs() const { return m_tabs; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

private:
    QTabWidget* m_tabs = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

}  // namespace pellumar
