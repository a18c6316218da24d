#include "widgets/wizard/CConvertStep4.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>
#include <QSignalBlocker>
#include <QToolBar>
#include <QTreeWidget>
#include <algorithm>
#include <functional>
#include <utility>

#include "core/app/ConverterApp.h"
#include "core/base/PathText.h"
#include "core/base/ValueText.h"
#include "core/engine/MediaQueries.h"
#include "core/input/Playlist.h"
#include "core/shell/FileOperations.h"
#include "widgets/player/CPlayerWnd.h"
#include "widgets/sheets/COutputPage1.h"
#include "widgets/sheets/COutputSheet.h"
#include "widgets/shell/CFileDialogEx.h"
#include "widgets/shell/CFileOperationPrompts.h"
#include "widgets/shell/CFolderPicker.h"
#include "widgets/ui/StatePictureDelegate.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {

namespace {

bool FileExists(const std::string& path)
{
    return !path.empty() && QFileInfo(ToQString(path)).isFile();
}

// Only a converted item has an output of this run; a failed or skipped one has none to show,
// play or handle, whatever file its output path may name.
bool HasOutput(const ConversionItem* item)
{
    return item != nullptr && item->state == ItemState::Converted;
}

// How many leading characters of the file name `name` are its name without the extension: up
// to the last ".", except that a name whose only "." leads it (a hidden file) or that has none
// is all name.
int NameLength(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return static_cast<int>(dot > 0 ? dot : name.size());
}

// A row of the results list; it borrows its item from the input list.
class ResultRow : public QTreeWidgetItem {
public:
    explicit ResultRow(ConversionItem* item) : m_item(item) {}
    ConversionItem* Item() const { return m_item; }
    bool Converted() const { return HasOutput(m_item); }

private:
    ConversionItem* m_item;
};

ResultRow* AsRow(QTreeWidgetItem* item)
{
    return static_cast<ResultRow*>(item);
}

// Draws the state picture left of the file column and hands the typed name of an edited row
// to the page (the rename itself runs after the editor has closed, so its questions never
// meet a half-closed editor).
class ResultsDelegate : public StatePictureDelegate {
public:
    using Commit = std::function<void(const QPersistentModelIndex&, const QString&)>;

    ResultsDelegate(PictureOf pictureOf, Commit commit, QObject* parent)
        : StatePictureDelegate(CConvertStep4::kFileColumn, std::move(pictureOf), parent),
          m_commit(std::move(commit))
    {
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            m_commit(QPersistentModelIndex(index), edit->text());
    }

    // The view selects the editor's whole text after loading it; when the editor first gets the
    // focus, which the view gives it right after, only the name without its extension is
    // selected, so that typing keeps the extension, as in a file manager.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto* edit = qobject_cast<QLineEdit*>(object);
            if (edit != nullptr && !edit->property(kNameSelected).toBool()) {
                edit->setProperty(kNameSelected, true);
                edit->setSelection(0, NameLength(edit->text()));
            }
        }
        return StatePictureDelegate::eventFilter(object, event);
    }

private:
    static constexpr const char* kNameSelected = "pellumarNameSelected";
    Commit m_commit;
};

// True when the file name `name` has an extension: a "." in it.
bool HasExtension(const QString& path)
{
    return QFileInfo(path).fileName().contains(QLatin1Char('.'));
}

}  // namespace

CConvertStep4::CConvertStep4(ConverterApp& app, ItemSource items, QWidget* parent)
    : CListPlayerPage(QStringLiteral("Converted"), QStringLiteral("You may rename output files"),
                      parent),
      m_app(app),
      m_items(std::move(items)),
      m_sort([](const QTreeWidgetItem* row, int column) {
          const std::string& path = static_cast<const ResultRow*>(row)->Item()->outputPath;
          return column == kFileColumn ? ToQString(FileNameOf(path)) : ToQString(FolderPart(path));
      })
{
    const UiResources& pictures = UiResources::Instance();
    m_copyTo = MakeCommand(pictures.Icon(UiResources::Picture::CopyTo), tr("Copy To"),
                           tr("Copy To"), QKeySequence(Qt::CTRL | Qt::Key_C));
    m_moveTo = MakeCommand(pictures.Icon(UiResources::Picture::MoveTo), tr("Move To"),
                           tr("Move To"), QKeySequence(Qt::CTRL | Qt::Key_M));
    m_rename = MakeCommand(pictures.Icon(UiResources::Picture::Rename), tr("&Rename\tF2"),
                           tr("Rename"), QKeySequence(Qt::Key_F2));
    m_delete = MakeCommand(pictures.Icon(UiResources::Picture::Delete), tr("&Delete\tDel"),
                           tr("Delete"), QKeySequence(Qt::Key_Delete));
    m_properties = MakeCommand(pictures.Icon(UiResources::Picture::Properties), tr("Properties..."),
                               tr("Properties"), QKeySequence());
    m_savePlaylist = MakeCommand(pictures.Icon(UiResources::Picture::SavePlaylist),
                                 tr("Save as Playlist"), tr("Save as Playlist"), QKeySequence());
    m_play = MakeCommand(pictures.Icon(UiResources::Picture::Play), tr("&Play\tCtrl+P"), tr("Play"),
                         QKeySequence(Qt::CTRL | Qt::Key_P));
    m_playInput = MakeCommand(pictures.Icon(UiResources::Picture::PlayInput), tr("Play Input"),
                              tr("Play Input"), QKeySequence());
    // Shift+Del is Delete for good; it follows the Delete command's state.
    m_deleteForGood = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete), this);
    m_deleteForGood->setContext(Qt::WidgetWithChildrenShortcut);

    connect(m_copyTo, &QAction::triggered, this, &CConvertStep4::CopyTo);
    connect(m_moveTo, &QAction::triggered, this, &CConvertStep4::MoveTo);
    connect(m_rename, &QAction::triggered, this, &CConvertStep4::Rename);
    connect(m_delete, &QAction::triggered, this, [this] {
        // A button or menu item clicked with Shift held deletes for good.
        Delete(QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier));
    });
    connect(m_deleteForGood, &QShortcut::activated, this, [this] { Delete(true); });
    connect(m_properties, &QAction::triggered, this, &CConvertStep4::Properties);
    connect(m_savePlaylist, &QAction::triggered, this, &CConvertStep4::SaveAsPlaylist);

    AddToolButton(m_copyTo, true);
    AddToolButton(m_moveTo, true);
    AddToolButton(m_rename, true);
    AddToolButton(m_delete, true);
    AddToolButton(m_properties, false);
    MainToolBar()->addSeparator();
    AddToolButton(m_savePlaylist, false);

    m_menu = new QMenu(QStringLiteral("_Step4_"), this);
    m_menu->addAction(m_play);
    m_menu->addAction(m_playInput);
    m_menu->setDefaultAction(m_play);
    m_menu->addSeparator();
    m_menu->addAction(m_rename);
    m_menu->addAction(m_delete);
    m_menu->addSeparator();
    m_menu->addAction(m_properties);
    connect(m_menu, &QMenu::aboutToShow, this, &CConvertStep4::UpdateCommands);

    BuildFileList();
    // A click on the name of a selected row edits it, as F2 does; only converted rows are
    // editable.
    List()->setEditTriggers(QAbstractItemView::SelectedClicked);
    connect(List()->header(), &QHeaderView::sectionClicked, this, &CConvertStep4::SortBy);
    SetListMenu(List(), m_menu);
    BuildPlayer(app, CPlayerWnd::kOutputMode);
    connect(Player(), &CPlayerWnd::DoubleClicked, this, &CConvertStep4::Properties);
    // The page's Play commands are the player's, for the row it follows.
    ShareCommand(m_play, Player()->PlayAction(), &CPlayerWnd::PlayCommand);
    ShareCommand(m_playInput, Player()->PlayInputAction(), &CPlayerWnd::PlayInputCommand);
    SetPanes(List(), Player());

    RefreshHeading();
    UpdateCommands();
}

StatePictureDelegate* CConvertStep4::MakeDelegate(StatePictureDelegate::PictureOf pictureOf)
{
    return new ResultsDelegate(
        std::move(pictureOf),
        [this](const QPersistentModelIndex& index, const QString& text) {
            QMetaObject::invokeMethod(
                this, [this, index, text] { FinishRename(index, text); }, Qt::QueuedConnection);
        },
        List());
}

ConversionItem* CConvertStep4::RowItem(const QTreeWidgetItem* row) const
{
    return static_cast<const ResultRow*>(row)->Item();
}

void CConvertStep4::PlayOnDoubleClick()
{
    if (HasOutput(Player()->Item()))
        Player()->PlayCommand();
}

void CConvertStep4::OnSetActive()
{
    if (Sheet() != nullptr) {
        Sheet()->SetWizardButtons(true, true);
        Sheet()->SetNextText(tr("&Restart"));
    }
    Fill();
}

void CConvertStep4::Fill()
{
    // The input list may have changed meanwhile: the player lets its item go first.
    Player()->SetItem(nullptr);
    {
        const QSignalBlocker quiet(List());
        List()->clear();
    }
    m_sort.Reset(List());

    const QColor grey = List()->palette().color(QPalette::Dark);
    UiResources& resources = UiResources::Instance();
    QList<QTreeWidgetItem*> rows;
    for (ConversionItem* item : m_items ? m_items() : std::vector<ConversionItem*>{}) {
        // What the run read back of an output (on its worker) is shown as it is; any other
        // output is read now, and a missing file has no information. The run left it as it
        // is, and reading thousands of files here would freeze the window.
        if (item->outputInfo.Empty())
            Inspect(m_app.Engine(), item->outputPath, item->outputInfo);

        auto* row = new ResultRow(item);
        const QString path = ToQString(item->outputPath);
        row->setText(kFileColumn, ToQString(FileNameOf(item->outputPath)));
        row->setIcon(kFileColumn, resources.FileTypeIcon(path));
        row->setTextAlignment(kLengthColumn, Qt::AlignRight | Qt::AlignVCenter);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        if (item->state == ItemState::Converted) {
            row->setText(kLengthColumn, QString::fromStdString(FormatTimeMicro(
                                            std::as_const(item->outputInfo).Block().duration)));
            row->setText(kFolderColumn, ToQString(FolderPart(item->outputPath)));
            row->setData(kFileColumn, kStatePictureRole,
                         static_cast<int>(UiResources::Picture::Converted));
            flags |= Qt::ItemIsEditable;
        } else if (item->state == ItemState::Error) {
            row->setData(kFileColumn, kStatePictureRole,
                         static_cast<int>(UiResources::Picture::Failed));
        }
        row->setFlags(flags);
        if (static_cast<int>(item->state) < 0) {
            for (int column = kFileColumn; column <= kFolderColumn; ++column)
                row->setForeground(column, grey);
        }
        rows.push_back(row);
    }
    List()->addTopLevelItems(rows);
    RefreshHeading();
    UpdateCommands();
}

void CConvertStep4::RefreshHeading()
{
    // Counted from the rows, so that the heading stays true after rows are deleted or moved.
    m_converted = 0;
    m_failed = 0;
    const int count = List()->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        const ItemState state = ItemAt(i)->state;
        if (state == ItemState::Converted)
            ++m_converted;
        else if (state == ItemState::Error)
            ++m_failed;
    }
    List()->headerItem()->setText(kFileColumn, tr("File (%1/%2)").arg(m_converted).arg(count));
}

std::optional<UiResources::Picture> CConvertStep4::StatePicture(const QTreeWidgetItem* row) const
{
    const QVariant picture = row->data(kFileColumn, kStatePictureRole);
    if (!picture.isValid())
        return std::nullopt;
    return static_cast<UiResources::Picture>(picture.toInt());
}

std::vector<QTreeWidgetItem*> CConvertStep4::SelectedOutputRows() const
{
    std::vector<QTreeWidgetItem*> rows;
    const int count = List()->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* row = List()->topLevelItem(i);
        if (row->isSelected() && AsRow(row)->Converted())
            rows.push_back(row);
    }
    return rows;
}

QTreeWidgetItem* CConvertStep4::FirstSelectedOutputRow() const
{
    const std::vector<QTreeWidgetItem*> rows = SelectedOutputRows();
    return rows.empty() ? nullptr : rows.front();
}

void CConvertStep4::UpdateCommands()
{
    const bool outputSelected = FirstSelectedOutputRow() != nullptr;
    for (QAction* action : {m_copyTo, m_moveTo, m_rename, m_delete, m_properties})
        action->setEnabled(outputSelected);
    m_deleteForGood->setEnabled(outputSelected);
    m_savePlaylist->setEnabled(m_converted > 0);
    // The panel offers Play for any row it follows; a row without output has nothing to play,
    // only its input. Disabling the panel's action here changes it, which comes back here once
    // (see ShareCommand) and then changes nothing more.
    QAction* playerPlay = Player()->PlayAction();
    if (!HasOutput(Player()->Item()) && playerPlay->isEnabled())
        playerPlay->setEnabled(false);
    m_play->setEnabled(playerPlay->isEnabled());
    m_playInput->setEnabled(Player()->PlayInputAction()->isEnabled());
}

void CConvertStep4::CopyTo()
{
    CopyOrMove(false);
}

void CConvertStep4::MoveTo()
{
    CopyOrMove(true);
}

void CConvertStep4::CopyOrMove(bool move)
{
    if (!(move ? m_moveTo : m_copyTo)->isEnabled())
        return;
    CFolderPicker picker(tr("Select Destination Folder"), this, QString());
    if (!picker.Run())
        return;
    const std::string folder = ToStdString(picker.Path());
    CFileOperationPrompts prompts(this);
    bool folderReady = false;
    for (QTreeWidgetItem* row : SelectedOutputRows()) {
        ConversionItem* item = AsRow(row)->Item();
        if (!FileExists(item->outputPath))
            continue;
        if (!folderReady) {
            // Every file would fail the same way: one message, then nothing is done.
            if (!CreateFolderPath(folder)) {
                prompts.ShowError("Cannot create the folder \"" + folder + "\".");
                return;
            }
            folderReady = true;
        }
        if (move) {
            // The item keeps its output path; the row goes until the list is filled again.
            if (MoveToFolder(item->outputPath, folder, prompts))
                delete row;
        } else {
            CopyToFolder(item->outputPath, folder, prompts);
        }
    }
    RefreshHeading();
    UpdateCommands();
}

void CConvertStep4::Rename()
{
    if (!m_rename->isEnabled())
        return;
    QTreeWidgetItem* row = FirstSelectedOutputRow();
    if (row == nullptr || !FileExists(AsRow(row)->Item()->outputPath))
        return;
    List()->scrollToItem(row);
    List()->setCurrentItem(row, kFileColumn, QItemSelectionModel::NoUpdate);
    List()->editItem(row, kFileColumn);
}

void CConvertStep4::FinishRename(const QPersistentModelIndex& index, const QString& text)
{
    if (!index.isValid())
        return;
    QTreeWidgetItem* row = List()->itemFromIndex(index);
    if (row == nullptr || !AsRow(row)->Converted())
        return;
    ConversionItem* item = AsRow(row)->Item();
    const QString oldName = ToQString(FileNameOf(item->outputPath));
    // The label keeps the old name until the file has the new one.
    row->setText(kFileColumn, oldName);
    if (text.compare(oldName, Qt::CaseInsensitive) == 0)
        return;
    const std::string newPath = FolderPrefix(item->outputPath) + ToStdString(text);
    CFileOperationPrompts prompts(this);
    if (!RenameFile(item->outputPath, newPath, prompts))
        return;
    item->outputPath = newPath;
    row->setText(kFileColumn, text);
    row->setIcon(kFileColumn, UiResources::Instance().FileTypeIcon(ToQString(newPath)));
}

void CConvertStep4::Delete(bool forGood)
{
    if (!m_delete->isEnabled())
        return;
    CFileOperationPrompts prompts(this);
    for (QTreeWidgetItem* row : SelectedOutputRows()) {
        ConversionItem* item = AsRow(row)->Item();
        if (!FileExists(item->outputPath))
            continue;
        // The player lets the file go before it is deleted.
        ReleaseItem(item);
        if (DeleteFile(item->outputPath, !forGood, prompts)) {
            item->outputInfo.Reset();  // the file is gone
            delete row;
        }
    }
    RefreshHeading();
    UpdateCommands();
}

void CConvertStep4::Properties()
{
    if (!m_properties->isEnabled())
        return;
    QTreeWidgetItem* row = FirstSelectedOutputRow();
    if (row == nullptr)
        return;
    COutputSheet sheet(*AsRow(row)->Item(), this);
    sheet.exec();
}

void CConvertStep4::SaveAsPlaylist()
{
    if (!m_savePlaylist->isEnabled())
        return;
    CFileDialogEx dialog(CFileDialogEx::Mode::Save, this);
    dialog.SetNameFilters({tr("M3U Playlist Files (*.m3u)"), tr("PLS Playlist Files (*.pls)")});
    if (!dialog.Run() || dialog.Paths().isEmpty())
        return;
    QString path = dialog.Paths().first();
    CFileOperationPrompts prompts(this);
    if (!HasExtension(path)) {
        path += dialog.SelectedFilterIndex() == 1 ? QStringLiteral(".pls") : QStringLiteral(".m3u");
        // The dialog asked about the name as typed, not about this one.
        if (QFileInfo::exists(path) && !prompts.ConfirmReplace(ToStdString(path)))
            return;
    }
    const std::string target = ToStdString(path);
    std::unique_ptr<CPlaylist> playlist = CreatePlaylistForPath(target);
    if (playlist == nullptr)
        return;
    const int count = List()->topLevelItemCount();
    for (int i = 0; i < count; ++i)
        playlist->Add(ItemAt(i)->outputPath);
    if (const WriteResult written = playlist->Save(target); !written)
        prompts.ShowError("Cannot write the playlist \"" + target + "\": " + written.error + ".");
}

void CConvertStep4::SortBy(int column)
{
    m_sort.Click(List(), column);
}

void CConvertStep4::contextMenuEvent(QContextMenuEvent* event)
{
    event->ignore();  // the wizard's own menu
}

}  // namespace pellumar
