#pragma once

#include "widgets/wizard/CPropertyPageEx2.h"

class QAbstractScrollArea;
class QAction;
class QIcon;
class QKeySequence;
class QMenu;
class QSplitter;
class QToolBar;

namespace pellumar {

// A wizard page with a toolbar row above a file list and a side panel, split by a draggable
// bar: the main toolbar at the left, the one-button Show/Hide Player toolbar at the right.
//
// The bar is 5 pixels wide; the list keeps at least 50 pixels, the panel starts 280 pixels wide
// and can be pushed closed. Hiding the panel lets the list take the whole width; showing it
// again restores its width, or 280 pixels when it had been pushed closed.
class CSplitPropertyPageEx : public CPropertyPageEx2 {
    Q_OBJECT

public:
    static constexpr int kBarWidth = 5;
    static constexpr int kMinListWidth = 50;
    static constexpr int kPanelWidth = 280;

    CSplitPropertyPageEx(QString headerTitle, QString headerSubtitle, QWidget* parent = nullptr);

    QToolBar* MainToolBar() const { return m_toolBar; }
    // Adds `action` to the main toolbar; only buttons with `showText` show their text beside the
    // picture, the others offer it as a tooltip.
    void AddToolButton(QAction* action, bool showText);

    // "Show/Hide Player": checked while the panel is shown.
    QAction* ShowPlayerAction() const { return m_showPlayer; }
    QSplitter* Splitter() const { return m_splitter; }
    QWidget* Panel() const { return m_panel; }
    bool PanelShown() const { return m_panelShown; }
    void SetPanelShown(bool shown);

Q_SIGNALS:
    // The bar was pushed against the left edge (`left`) or the right edge.
    void PaneClosed(bool left);

protected:
    // Places `list` left of the bar and `panel` right of it. Call once, from the constructor.
    void SetPanes(QWidget* list, QWidget* panel);
    // A command of the page: `text` for menus (after a tab, the key as shown), `iconText` for the
    // toolbar and its tooltip, `key` working anywhere inside the page.
    QAction* MakeCommand(const QIcon& icon, const QString& text, const QString& iconText,
                         const QKeySequence& key = {});
    // Opens `menu` for a context-menu request on `list` (a right click or the menu key), after
    // UpdateCommands has set its items' states. Requests elsewhere go on to the wizard.
    void SetListMenu(QAbstractScrollArea* list, QMenu* menu);
    // Sets every command's enabled state by the page's rules.
    virtual void UpdateCommands() {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Called when the panel is about to be hidden.
    virtual void OnPanelHidden() {}

private:
    QToolBar* m_toolBar = nullptr;
    QToolBar* m_playerBar = nullptr;
    QAction* m_showPlayer = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_panel = nullptr;
    QAbstractScrollArea* m_menuList = nullptr;
    QMenu* m_listMenu = nullptr;
    bool m_panelShown = true;
};

}  // namespace pellumar
