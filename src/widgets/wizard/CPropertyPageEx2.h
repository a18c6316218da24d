#pragma once

#include <QString>
#include <QWidget>

class QMenu;

namespace pellumar {

class CPropertySheetEx2;

// A page of a wizard sheet: its header title and subtitle, and what Next and Back do on it.
//
// The sheet calls OnSetActive after showing the page and OnKillActive before leaving it. Pages
// set the wizard buttons in OnSetActive (SetWizardButtons, SetNextText on Sheet()).
class CPropertyPageEx2 : public QWidget {
    Q_OBJECT

public:
    // Returned by OnWizardNext/OnWizardBack: stay on this page.
    static constexpr int kStay = -1;

    CPropertyPageEx2(QString headerTitle, QString headerSubtitle, QWidget* parent = nullptr);

    const QString& HeaderTitle() const { return m_headerTitle; }
    const QString& HeaderSubtitle() const { return m_headerSubtitle; }

    // The sheet the page was added to; null before.
    CPropertySheetEx2* Sheet() const { return m_sheet; }

    virtual void OnSetActive() {}
    virtual void OnKillActive() {}
    // The index of the page to show next, or kStay. By default the following page.
    virtual int OnWizardNext();
    // The index of the page to show on Back, or kStay. By default the preceding page.
    virtual int OnWizardBack();
    // Asked before the window closes while this page is active; false keeps it open.
    virtual bool QueryClose() { return true; }

    // Shows `menu` for a context-menu request at `globalPos`, or, when the request came from the
    // keyboard (`fromKeyboard`), 5 pixels right of and below the page's top left corner.
    void PopupMenu(QMenu* menu, const QPoint& globalPos, bool fromKeyboard);

private:
    friend class CPropertySheetEx2;

    QString m_headerTitle;
    QString m_headerSubtitle;
    CPropertySheetEx2* m_sheet = nullptr;
};

}  // namespace pellumar
