/*
 * Ties a page's file list to its player panel, with the player's current item as the state both
 * sides share. A selection change or a double click hands the first selected row's item to the
 * player. Painting goes the other way: the list's delegate calls RowPicture, which asks the player
 * first and the page second. RowItem, PlayOnDoubleClick and StatePicture let each page decide what
 * its rows hold, play and show.
 */
#include "widgets/wizard/CListPlayerPage.h"

#include <QAction>
#include <QTreeWidget>
#include <utility>

#include "widgets/player/ListPlayerObserver.h"
#include "widgets/ui/FileList.h"

namespace pellumar {

CListPlayerPage::CListPlayerPage(QString headerTitle, QString headerSubtitle, QWidget* parent)
    : CSplitPropertyPageEx(std::move(headerTitle), std::move(headerSubtitle), parent)
{
}

CListPlayerPage::~CListPlayerPage()
{
    // The list and its rows (and the items the input page's rows own) go after this, with the
    // page's children. The player's action changes this causes reach only this class's
    // UpdateCommands (see ShareCommand), as the page's own part is gone by now.
    if (m_player != nullptr) {
        // The observer is a member and dies right after this body, while the player lives on until
        // the base class deletes its children. Unhooked first, the player cannot report the
        // release of its item to a list that is going away.
        m_player->SetObserver(nullptr);
        m_player->SetItem(nullptr);
    }
}

void CListPlayerPage::BuildFileList()
{
    m_list = CreateFileList(this);
    // The picture function runs only when a row is painted, so it may use m_player although
    // BuildPlayer has not made it yet. The list has to stay empty until then.
    m_list->setItemDelegate(
        MakeDelegate([this](const QModelIndex& index) { return RowPicture(index.row()); }));
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CListPlayerPage::OnSelectionChanged);
    // The signal's row is ignored: what plays is the first selected row, and a double click with
    // nothing selected does nothing.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (ConversionItem* item = FirstSelectedItem()) {
            m_player->SetItem(item);
            PlayOnDoubleClick();
        }
    });
}

void CListPlayerPage::BuildPlayer(ConverterApp& app, CPlayerWnd::PlayerMode mode)
{
    m_player = new CPlayerWnd(app, mode, this);
    m_playerObserver = std::make_unique<ListPlayerObserver>(m_list);
    m_player->SetObserver(m_playerObserver.get());
}

void CListPlayerPage::ShareCommand(QAction* command, QAction* playerAction,
                                   void (CPlayerWnd::*run)())
{
    connect(command, &QAction::triggered, m_player, run);
    // A virtual call, not a pointer to the page's override: during this class's destructor it
    // reaches this class's UpdateCommands.
    connect(playerAction, &QAction::changed, this, [this] { UpdateCommands(); });
}

void CListPlayerPage::OnSelectionChanged()
{
    // The player gets its item before the commands are set, so UpdateCommands already meets the
    // new one.
    m_player->SetItem(FirstSelectedItem());
    UpdateCommands();
}

void CListPlayerPage::ReleaseItem(const ConversionItem* item)
{
    if (item == m_player->Item())
        m_player->SetItem(nullptr);
}

void CListPlayerPage::OnKillActive()
{
    m_player->Stop();
}

void CListPlayerPage::OnPanelHidden()
{
    m_player->Stop();
}

ConversionItem* CListPlayerPage::ItemAt(int row) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    return item != nullptr ? RowItem(item) : nullptr;
}

std::optional<UiResources::Picture> CListPlayerPage::RowPicture(int row) const
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    if (item == nullptr)
        return std::nullopt;
    // Playback wins over the page's picture, so a row's own state picture returns once this yields
    // none.
    if (const auto playing = m_player->PlayStatePicture(RowItem(item)))
        return playing;
    return StatePicture(item);
}

QTreeWidgetItem* CListPlayerPage::FirstSelectedRow() const
{
    // Going from the top makes the result independent of the order of clicks: with row 4 selected
    // first and row 1 added, row 1 is returned.
    const int count = m_list->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            return m_list->topLevelItem(i);
    }
    return nullptr;
}

ConversionItem* CListPlayerPage::FirstSelectedItem() const
{
    QTreeWidgetItem* row = FirstSelectedRow();
    return row != nullptr ? RowItem(row) : nullptr;
}

StatePictureDelegate* CListPlayerPage::MakeDelegate(StatePictureDelegate::PictureOf pictureOf)
{
    return new StatePictureDelegate(kFileColumn, std::move(pictureOf), m_list);
}

std::optional<UiResources::Picture> CListPlayerPage::StatePicture(const QTreeWidgetItem*) const
{
    return std::nullopt;
}

}  // namespace pellumar
