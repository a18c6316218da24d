/*
 * Lays out a wizard page with two toolbars above a splitter and keeps the side panel's visibility
 * in step with its toggle action. The constructor builds the frame, and SetPanes fills the
 * splitter afterwards; until then SetPanelShown does nothing. m_panelShown holds the wanted state,
 * while the splitter sizes tell whether a shown panel has been pushed closed. Context-menu
 * requests on the registered list arrive through an event filter, which refreshes the commands
 * before opening the menu.
 */
#include "widgets/wizard/CSplitPropertyPageEx.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/ui/UiResources.h"

namespace pellumar {

namespace {

QToolBar* MakeToolBar(QWidget* parent)
{
    auto* bar = new QToolBar(parent);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setFloatable(false);
    bar->setMovable(false);
    bar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; }"));
    return bar;
}

}  // namespace

CSplitPropertyPageEx::CSplitPropertyPageEx(QString headerTitle, QString headerSubtitle,
                                           QWidget* parent)
    : CPropertyPageEx2(std::move(headerTitle), std::move(headerSubtitle), parent)
{
    m_toolBar = MakeToolBar(this);
    m_playerBar = MakeToolBar(this);
    m_showPlayer = new QAction(UiResources::Instance().Icon(UiResources::Picture::ShowPlayer),
                               tr("Show/Hide Player"), this);
    m_showPlayer->setCheckable(true);
    m_showPlayer->setChecked(true);
    m_showPlayer->setToolTip(tr("Show/Hide Player"));
    m_playerBar->addAction(m_showPlayer);
    // The bar's default style puts text beside the icon; this button overrides it.
    if (auto* button = qobject_cast<QToolButton*>(m_playerBar->widgetForAction(m_showPlayer)))
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The signal triggered comes from user activation and not from setChecked, so SetPanelShown
    // can update the check mark without calling itself again.
    connect(m_showPlayer, &QAction::triggered, this, [this] { SetPanelShown(!m_panelShown); });

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(kBarWidth);
    m_splitter->setChildrenCollapsible(true);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = m_splitter->sizes();
        // A hidden panel also has size 0, so m_panelShown is tested to report only panes closed by
        // dragging the bar. The flag itself stays true here.
        if (sizes.size() == 2 && m_panelShown && (sizes[0] == 0 || sizes[1] == 0))
            Q_EMIT PaneClosed(sizes[0] == 0);
    });

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_toolBar, 1);
    top->addWidget(m_playerBar);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addLayout(top);
    layout->addWidget(m_splitter, 1);
}

void CSplitPropertyPageEx::AddToolButton(QAction* action, bool showText)
{
    m_toolBar->addAction(action);
    // The toolbar creates the button while adding the action, so it can be looked up only
    // afterwards.
    if (auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(action))) {
        button->setToolButtonStyle(showText ? Qt::ToolButtonTextBesideIcon
                                            : Qt::ToolButtonIconOnly);
        button->setToolTip(action->iconText());
    }
}

QAction* CSplitPropertyPageEx::MakeCommand(const QIcon& icon, const QString& text,
                                           const QString& iconText, const QKeySequence& key)
{
    auto* action = new QAction(icon, text, this);
    action->setIconText(iconText);
    action->setToolTip(iconText);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut with widget context works only if the action belongs to that widget; without this
    // line the key would do nothing until the action was added to some other widget.
    addAction(action);
    return action;
}

void CSplitPropertyPageEx::SetListMenu(QAbstractScrollArea* list, QMenu* menu)
{
    m_menuList = list;
    m_listMenu = menu;
    // Key requests go to the list itself and mouse requests to its viewport, so both are watched.
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
}

bool CSplitPropertyPageEx::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu && m_menuList != nullptr &&
        (watched == m_menuList || watched == m_menuList->viewport())) {
        auto* request = static_cast<QContextMenuEvent*>(event);
        // The command states have to be current before the menu opens, because PopupMenu returns
        // only after it has closed.
        UpdateCommands();
        PopupMenu(m_listMenu, request->globalPos(),
                  request->reason() == QContextMenuEvent::Keyboard);
        return true;
    }
    return CPropertyPageEx2::eventFilter(watched, event);
}

void CSplitPropertyPageEx::SetPanes(QWidget* list, QWidget* panel)
{
    m_panel = panel;
    list->setMinimumWidth(kMinListWidth);
    m_splitter->addWidget(list);
    m_splitter->addWidget(panel);
    // The collapse and stretch settings refer to panes by index, so both widgets must be in the
    // splitter already. Stretch 1 and 0 give extra window width to the list.
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, true);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);
    // The splitter fits these sizes to its real width, so 1000 is a weight and not a fixed width.
    m_splitter->setSizes({1000, kPanelWidth});
}

void CSplitPropertyPageEx::SetPanelShown(bool shown)
{
    if (m_panel == nullptr)
        return;
    // Called while the panel is still visible, and only on a change from shown to hidden.
    if (!shown && m_panelShown)
        OnPanelHidden();
    m_panelShown = shown;
    m_showPlayer->setChecked(shown);
    m_panel->setVisible(shown);
    if (shown) {
        // A panel pushed closed comes back with a usable width.
        QList<int> sizes = m_splitter->sizes();
        if (sizes.size() == 2 && sizes[1] == 0) {
            // The closed panel has size 0, so the list's size is all there is to share. From 1000
            // the list gets 1000 - 280 - 5 = 715; from 300 it would get 15 and is raised to 50.
            const int total = sizes[0];
            sizes = {std::max(kMinListWidth, total - kPanelWidth - kBarWidth), kPanelWidth};
            m_splitter->setSizes(sizes);
        }
    }
}

}  // namespace pellumar
