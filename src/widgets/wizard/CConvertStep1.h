#pragma once

#include <QList>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/ConversionItem.h"
#include "widgets/sheets/CropChoice.h"
#include "widgets/shell/DialogPlaces.h"
#include "widgets/ui/FileList.h"
#include "widgets/wizard/CListPlayerPage.h"

class QAction;
class QContextMenuEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QIcon;
class QKeySequence;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellumar {

class ConverterApp;
class InputAdder;

// The input list page: one row per input file, each row owning its ConversionItem, with the
// file's name, length and folder. Files come from the Add Files and Add Folder dialogs, from
// drops of local files and folders, and from the wizard (the command line's paths).
//
// Every addition goes through an InputAdder, so the window stays responsive: rows are appended
// as the engine accepts the files, in the order of the paths, while a progress row with a
// Cancel button shows under the list; rows that have arrived stay when the add is cancelled.
// The files that arrive within kRowBatchMs are appended together, with the list laid out, the
// heading, the commands and the progress row brought up to date once for them, so that the
// work per file does not grow with the list (see kRowBatchMs).
// Next is disabled while an add runs, so that the later pages never start on half a list.
//
// A row whose item has settings of its own (a time range, size limit, crop, replacement audio or
// tags) shows a mark at the right end of its name, and its name's tooltip lists them
// (SettingsSummary); the Length column keeps the file's length.
//
// While the page lives, the file dialogs of the wizard and its sheets start where the user was
// last (DialogPlaces with the program's settings); so does Add Folder, in the nearest folder of
// it that still exists.
//
// Commands (one QAction each, with its key anywhere in the wizard while the page is shown, on
// the toolbar and in the list's context menu "_Step1_"): Add Files (Insert), Add Folder
// (Shift+Insert), Delete (Del, needs a selected row), Clear (Ctrl+Del, needs a row), Settings
// (Ctrl+S, also a double click on the player panel; needs a selected row), Crop (in the menu
// and as the player's "Crop Video" button; needs a first selected row with video). A disabled
// command does nothing, however it is given. Clicking a heading sorts the rows by that column
// (see SortBy).
//
// The player panel beside the list (input mode) follows the first selected row: "Preview"
// (Ctrl+P, also a double click on the row) plays the input with the row's crop and replacement
// audio, "&Play Input" plays it as it is; the playing row shows a playing or paused picture and
// no picture otherwise (see CListPlayerPage).
//
// Threads: user-interface thread only.
class CConvertStep1 : public CListPlayerPage {
    Q_OBJECT

public:
    using SortDirection = FileListSort::Direction;

    // How long accepted files wait before their rows are appended, together with those that
    // arrive meanwhile: a list of thousands of rows is laid out again at each insertion.
    static constexpr int kRowBatchMs = 100;

    explicit CConvertStep1(ConverterApp& app, QWidget* parent = nullptr);

    // The settings of its own that `item` has, one a line in the program's value texts, such as
    // "Range: 00:00:01.000 - 00:00:03.000", "Crop: left 8, top 0, right 8, bottom 0",
    // "Replacement audio: tone.wav" and "Tags: Title "Song", Year 2024"; empty when it has none.
    static QString SettingsSummary(const ConversionItem& item);
    // Cancels a running add and waits for its worker threads, lets the player go of its item;
    // the rows free their items.
    ~CConvertStep1() override;

    // Adds `paths` in order: a folder is scanned with the default file filter of the settings
    // (into its subfolders with `includeSubfolders`), a playlist adds its entries, a file is
    // added when the engine accepts it. Returns at once; the rows follow (see AddingFinished).
    void AddPaths(const std::vector<std::string>& paths, bool includeSubfolders);

    // The rows' items in list order; the rows keep owning them.
    std::vector<ConversionItem*> Items() const;
    // True while an add is running or waiting.
    bool Adding() const;
    // Stops the running and waiting adds; the rows that have arrived stay.
    void CancelAdding();

    // Gives the crop dialogs (the Crop command's and the settings sheet's) their "Detect"
    // button; none (no button) at first.
    void SetBorderDetection(BorderDetection detection) { m_detection = std::move(detection); }

    // Back disabled, Next enabled (unless an add runs) and labelled "&Next >".
    void OnSetActive() override;

    // The commands, as their actions run them.
    void AddFiles();
    void AddFolder();
    void DeleteSelected();
    void ClearAll();
    // Opens the crop dialog on the first selected row's input with its item's margins. OK
    // switches the item's crop off, then, when a margin is above 0, stores the four margins
    // and switches it on; otherwise the item keeps its margins. Cancel changes nothing.
    void Crop();
    // Opens the settings sheet on a copy of the first selected row's item. After OK the item
    // takes the copy over when its settings differ, and the row and the player show it again.
    // Cancel changes nothing.
    void Settings();
    // A click on heading `column`: the first click sorts ascending; clicking the sort column
    // again flips the direction, another column keeps it. Names and folders compare without
    // regard to case, lengths compare equal (the rows keep their order but the arrow moves);
    // the sort is stable. Rows added later are appended unsorted.
    void SortBy(int column);
    // Enables every command by its rule.
    void UpdateCommands() override;

    int SortColumn() const { return m_sort.Column(); }
    SortDirection Direction() const { return m_sort.CurrentDirection(); }

    // The page's parts, for the wizard and for tests (List and Player: see CListPlayerPage).
    QMenu* ContextMenu() const { return m_menu; }
    QAction* AddFilesAction() const { return m_addFiles; }
    QAction* AddFolderAction() const { return m_addFolder; }
    QAction* DeleteAction() const { return m_delete; }
    QAction* ClearAction() const { return m_clear; }
    QAction* CropAction() const { return m_crop; }
    QAction* SettingsAction() const { return m_settings; }
    QAction* PreviewAction() const { return m_preview; }
    QAction* PlayInputAction() const { return m_playInput; }
    QWidget* ProgressRow() const { return m_progressRow; }
    QLabel* ProgressLabel() const { return m_progressLabel; }
    QProgressBar* ProgressBar() const { return m_progressBar; }
    QPushButton* CancelButton() const { return m_cancel; }
    InputAdder* Adder() const { return m_adder.get(); }

Q_SIGNALS:
    // No add is running or waiting any more.
    void AddingFinished();

protected:
    // A right click outside the list is left to the wizard.
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    ConversionItem* RowItem(const QTreeWidgetItem* row) const override;
    // The list's delegate, with the mark of the rows that have settings of their own.
    StatePictureDelegate* MakeDelegate(StatePictureDelegate::PictureOf pictureOf) override;
    // Previews the item, with its crop and replacement audio.
    void PlayOnDoubleClick() override;

private:
    void BuildProgressRow();
    void StartAdding(std::vector<std::string> paths, std::string filter, bool includeSubfolders);
    void OnItemReady(const std::shared_ptr<ConversionItem>& item);
    void OnProgress(int done, int total);
    // Appends the waiting rows and shows the last progress.
    void AppendWaitingRows();
    void OnAddsEnded();
    void RefreshHeading();
    void UpdateWizardButtons();
    // Takes `rows` out of the list and frees them with their items, the player's first.
    void RemoveRows(const QList<QTreeWidgetItem*>& rows);
    // Shows `item`'s row again (its name, icon, folder and mark).
    void RefreshRowOf(const ConversionItem* item);
    // Whether a row still owns `item`: adds and removals may run while a dialog is open.
    bool HasItem(const ConversionItem* item) const;

    ConverterApp& m_app;
    DialogPlaces m_dialogPlaces;
    std::unique_ptr<InputAdder> m_adder;

    QMenu* m_menu = nullptr;
    QAction* m_addFiles = nullptr;
    QAction* m_addFolder = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_clear = nullptr;
    QAction* m_crop = nullptr;
    QAction* m_settings = nullptr;
    QAction* m_preview = nullptr;
    QAction* m_playInput = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_progressLabel = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QPushButton* m_cancel = nullptr;

    FileListSort m_sort;
    BorderDetection m_detection;

    // Rows of accepted files not yet in the list (owned here until then), the last progress
    // reported, and the timer that appends them.
    QList<QTreeWidgetItem*> m_waitingRows;
    int m_progressDone = 0;
    int m_progressTotal = 0;
    QTimer m_appendTimer;
};

}  // namespace pellumar
