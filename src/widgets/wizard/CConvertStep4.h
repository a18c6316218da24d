#pragma once

#include <QPersistentModelIndex>
#include <optional>
#include <vector>

#include "core/engine/ConversionItem.h"
#include "widgets/ui/FileList.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CListPlayerPage.h"
#include "widgets/wizard/WizardSources.h"

class QAction;
class QContextMenuEvent;
class QMenu;
class QShortcut;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellumar {

class ConverterApp;

// The results page: one row per item of the input list, in its order, with the output's name,
// length and folder for converted items and greyed rows for failed and skipped ones. The rows
// borrow the items; the input list keeps owning them. The list is rebuilt every time the page
// becomes active, each item inspecting its output afresh, so rows removed here come back on
// the next visit with whatever output path the item holds.
//
// Commands (one QAction each, with its key anywhere in the page; the list's context menu
// "_Step4_" holds Rename, Delete and Properties): Copy To (Ctrl+C), Move To (Ctrl+M), Rename
// (F2), Delete (Del; Shift+Del or Shift held deletes for good) and Properties, each needing a
// selected converted row, and Save as Playlist, needing a converted item. Failed and skipped
// rows have no output: these commands pass them over, so with a selection that mixes them with
// converted rows the commands work on the converted ones only (Rename and Properties on the
// first of them), and with only such rows selected the commands are disabled. The file commands
// work on the converted rows whose file exists and ask through the program's own dialogs before
// anything is deleted or replaced. A disabled command does nothing, however it is given.
//
// The player panel beside the list (output mode) follows the first selected row and plays its
// converted file ("&Play", Ctrl+P, also a double click on the row) or its input ("Play Input");
// Play (the page's and the panel's) is disabled while that row has no output. The playing row
// shows a playing or paused picture in place of its state picture (see CListPlayerPage). A
// double click on the panel opens the selected output's properties.
//
// Back goes to the output page (index 1), Next ("&Restart") to the input page (index 0).
//
// Threads: user-interface thread only.
class CConvertStep4 : public CListPlayerPage {
    Q_OBJECT

public:
    using SortDirection = FileListSort::Direction;
    // The data role of column 0 holding the row's state picture (a UiResources::Picture as int),
    // absent for rows without one.
    static constexpr int kStatePictureRole = Qt::UserRole + 1;

    CConvertStep4(ConverterApp& app, ItemSource items, QWidget* parent = nullptr);

    // Back and Next enabled, Next labelled "&Restart"; the list is filled anew.
    void OnSetActive() override;
    int OnWizardNext() override { return 0; }
    int OnWizardBack() override { return 1; }

    // The commands, as their actions run them; each does nothing while its action is disabled.
    void CopyTo();
    void MoveTo();
    // Starts editing the first selected converted row's name when its file exists, with the
    // name selected without its extension (all of a name without one, or of a hidden file's
    // name such as ".hidden"). The typed name (exactly as typed, in the output's folder) is given
    // to the file once the editor closes; a name that differs from the current one only in letter
    // case is left alone. A rename that fails or is declined keeps the old name.
    void Rename();
    // Deletes the selected converted rows' files, to the trash or, with `forGood`, for good,
    // each after a question; each deleted file's row goes (the item stays in the input list).
    void Delete(bool forGood);
    // The properties sheet of the first selected converted row, run modally.
    void Properties();
    void SaveAsPlaylist();
    // A click on heading `column`, as on the input page: the first click sorts ascending,
    // clicking the sort column again flips the direction, another column keeps it. Names and
    // folders of the output paths compare without regard to case, lengths compare equal; the
    // sort is stable.
    void SortBy(int column);
    // Enables every command by its rule, the panel's Play among them.
    void UpdateCommands() override;

    int ConvertedCount() const { return m_converted; }
    int FailedCount() const { return m_failed; }
    int SortColumn() const { return m_sort.Column(); }
    SortDirection Direction() const { return m_sort.CurrentDirection(); }

    // The page's parts, for the wizard and for tests (List and Player: see CListPlayerPage).
    QAction* PlayAction() const { return m_play; }
    QAction* PlayInputAction() const { return m_playInput; }
    QMenu* ContextMenu() const { return m_menu; }
    QAction* CopyToAction() const { return m_copyTo; }
    QAction* MoveToAction() const { return m_moveTo; }
    QAction* RenameAction() const { return m_rename; }
    QAction* DeleteAction() const { return m_delete; }
    QAction* PropertiesAction() const { return m_properties; }
    QAction* SavePlaylistAction() const { return m_savePlaylist; }

protected:
    // A right click outside the list is left to the wizard.
    void contextMenuEvent(QContextMenuEvent* event) override;
    ConversionItem* RowItem(const QTreeWidgetItem* row) const override;
    // Plays the converted file.
    void PlayOnDoubleClick() override;
    // Also hands the typed name of an edited row to FinishRename.
    StatePictureDelegate* MakeDelegate(StatePictureDelegate::PictureOf pictureOf) override;
    // Converted or failed by the item's state (kStatePictureRole), or none.
    std::optional<UiResources::Picture> StatePicture(const QTreeWidgetItem* row) const override;

private:
    void Fill();
    void RefreshHeading();
    void CopyOrMove(bool move);
    // The typed `text` for the row at `index`, after its editor has closed.
    void FinishRename(const QPersistentModelIndex& index, const QString& text);
    // The selected rows of converted items, in list order; the first of them, or null.
    std::vector<QTreeWidgetItem*> SelectedOutputRows() const;
    QTreeWidgetItem* FirstSelectedOutputRow() const;

    ConverterApp& m_app;
    ItemSource m_items;

    QAction* m_play = nullptr;
    QAction* m_playInput = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_copyTo = nullptr;
    QAction* m_moveTo = nullptr;
    QAction* m_rename = nullptr;
    QAction* m_delete = nullptr;
    QShortcut* m_deleteForGood = nullptr;
    QAction* m_properties = nullptr;
    QAction* m_savePlaylist = nullptr;

    int m_converted = 0;
    int m_failed = 0;
    FileListSort m_sort;
};

}  // namespace pellumar
