#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "widgets/player/CPlayerWnd.h"
#include "widgets/ui/StatePictureDelegate.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CSplitPropertyPageEx.h"

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellumar {

class ConverterApp;
class ListPlayerObserver;
struct ConversionItem;

// A wizard page whose file list (one conversion item a row) has the player panel beside it.
//
// The panel follows the first selected row; a double click on a row plays that row's item (what
// it plays is the page's, PlayOnDoubleClick). The row holding the item the panel plays shows a
// playing or paused picture in the File column, else the page's own picture (StatePicture), and
// is painted again as the playback starts, pauses and stops. Leaving the page (OnKillActive) or
// hiding the panel stops the playback. A page takes a row's item from the panel (ReleaseItem)
// before the row goes, and the panel lets its item go before the page goes, so before the list
// and its rows.
//
// A page builds its parts in its constructor, in this order: BuildFileList, BuildPlayer (then
// ShareCommand for each of its play commands), SetPanes.
//
// Threads: user-interface thread only.
class CListPlayerPage : public CSplitPropertyPageEx {
    Q_OBJECT

public:
    enum Column { kFileColumn, kLengthColumn, kFolderColumn };

    // Stops the playback.
    void OnKillActive() override;

    QTreeWidget* List() const { return m_list; }
    CPlayerWnd* Player() const { return m_player; }
    // The item of row `row`, or null when there is no such row.
    ConversionItem* ItemAt(int row) const;
    // The state picture of row `row`: playing or paused while the player plays its item, else
    // the page's picture for the row (StatePicture), or none when there is no such row.
    std::optional<UiResources::Picture> RowPicture(int row) const;

protected:
    CListPlayerPage(QString headerTitle, QString headerSubtitle, QWidget* parent);
    // Unhooks the player from the list and lets it go of its item.
    ~CListPlayerPage() override;

    // Makes the file list, its delegate from MakeDelegate drawing RowPicture, and has the player
    // follow the selection and play on a double click. Call once, from the page's constructor
    // (so that the page's MakeDelegate is the one called), before BuildPlayer.
    void BuildFileList();
    // Makes the player panel in `mode`, repainting the list as the playback starts, pauses and
    // stops. Call once, from the page's constructor, after BuildFileList.
    void BuildPlayer(ConverterApp& app, CPlayerWnd::PlayerMode mode);
    // Makes the page's `command` one of the player's: triggering it runs `run` on the player, and
    // the page's commands are set again (UpdateCommands) whenever the player's `playerAction`
    // changes, so that `command` can follow its state.
    void ShareCommand(QAction* command, QAction* playerAction, void (CPlayerWnd::*run)());

    // Points the player at the first selected row's item (or none) and sets the commands again.
    void OnSelectionChanged();
    // Takes `item` from the player (stopping its playback) when it is the player's; call before
    // the row holding it goes or its file is deleted.
    void ReleaseItem(const ConversionItem* item);
    // Stops the playback.
    void OnPanelHidden() override;

    // The first selected row in list order, or null.
    QTreeWidgetItem* FirstSelectedRow() const;
    // The first selected row's item, or null.
    ConversionItem* FirstSelectedItem() const;

    // The item `row` (a row of the list, never null) holds.
    virtual ConversionItem* RowItem(const QTreeWidgetItem* row) const = 0;
    // Plays the player's item, which a double click on its row has just pointed it at.
    virtual void PlayOnDoubleClick() = 0;
    // The list's delegate, drawing `pictureOf` in the File column; parented to the list.
    virtual StatePictureDelegate* MakeDelegate(StatePictureDelegate::PictureOf pictureOf);
    // The picture of `row` while the player does not play its item; none by default.
    virtual std::optional<UiResources::Picture> StatePicture(const QTreeWidgetItem* row) const;

private:
    QTreeWidget* m_list = nullptr;
    CPlayerWnd* m_player = nullptr;
    std::unique_ptr<ListPlayerObserver> m_playerObserver;
};

}  // namespace pellumar
