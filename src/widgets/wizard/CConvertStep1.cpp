#include "widgets/wizard/CConvertStep1.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/app/ConverterApp.h"
#include "core/base/PathText.h"
#include "core/base/ValueText.h"
#include "core/input/InputAdder.h"
#include "widgets/player/CPlayerWnd.h"
#include "widgets/sheets/CInputSheet.h"
#include "widgets/shell/CFileDialogEx.h"
#include "widgets/shell/CFolderDialog.h"
#include "widgets/shell/DialogPlaces.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {

namespace {

// A row of the list; it owns its item, which goes when the row is deleted.
class ItemRow : public QTreeWidgetItem {
public:
    explicit ItemRow(std::unique_ptr<ConversionItem> item)
        : QTreeWidgetItem(UserType), m_item(std::move(item))
    {
        Refresh();
    }

    // Shows the item's name, length and folder, and its own settings as the name's tooltip.
    void Refresh()
    {
        const QString path = ToQString(m_item->inputPath);
        setToolTip(CConvertStep1::kFileColumn, CConvertStep1::SettingsSummary(*m_item));
        setText(CConvertStep1::kFileColumn, ToQString(FileNameOf(m_item->inputPath)));
        setIcon(CConvertStep1::kFileColumn, UiResources::Instance().FileTypeIcon(path));
        setText(CConvertStep1::kLengthColumn,
                ToQString(FormatTime(m_item->inputInfo.DurationMs())));
        setTextAlignment(CConvertStep1::kLengthColumn, Qt::AlignRight | Qt::AlignVCenter);
        setText(CConvertStep1::kFolderColumn, ToQString(FolderPart(m_item->inputPath)));
    }

    ConversionItem* Item() const { return m_item.get(); }

private:
    std::unique_ptr<ConversionItem> m_item;
};

// "Title "x"" for a tag that is set.
void AddTag(QStringList& tags, const QString& name, const std::string& value)
{
    if (!value.empty())
        tags << QStringLiteral("%1 \"%2\"").arg(name, ToQString(value));
}

// Local paths of dropped URLs, in drop order.
std::vector<std::string> LocalPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.push_back(url.toLocalFile().toStdString());
    }
    return paths;
}

}  // namespace

QString CConvertStep1::SettingsSummary(const ConversionItem& item)
{
    QStringList lines;
    if ((item.flags & kItemRange) != 0)
        lines << tr("Range: %1 - %2")
                     .arg(ToQString(FormatTime(item.rangeStart)),
                          ToQString(FormatTime(item.rangeEnd)));
    if ((item.flags & kItemSizeLimit) != 0)
        lines << ((item.flags & kItemFitSize) != 0 ? tr("Fit into: %1 KB")
                                                   : tr("Size limit: %1 KB"))
                     .arg((std::max<std::int64_t>(item.sizeLimit, 0) + 1023) / 1024);
    if ((item.flags & kItemCrop) != 0)
        lines << tr("Crop: left %1, top %2, right %3, bottom %4")
                     .arg(item.cropLeft)
                     .arg(item.cropTop)
                     .arg(item.cropRight)
                     .arg(item.cropBottom);
    if ((item.flags & kItemReplacementAudio) != 0)
        lines << tr("Replacement audio: %1").arg(ToQString(FileNameOf(item.audioPath)));
    if ((item.flags & kItemWriteTags) != 0) {
        QStringList tags;
        AddTag(tags, tr("Title"), item.title);
        AddTag(tags, tr("Author"), item.author);
        AddTag(tags, tr("Copyright"), item.copyright);
        AddTag(tags, tr("Comment"), item.comment);
        AddTag(tags, tr("Album"), item.album);
        if (item.year > 0)
            tags << tr("Year %1").arg(item.year);
        if (item.track >= 0)
            tags << tr("Track %1").arg(item.track);
        lines << tr("Tags: %1")
                     .arg(tags.isEmpty() ? tr("all empty") : tags.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}

CConvertStep1::CConvertStep1(ConverterApp& app, QWidget* parent)
    : CListPlayerPage(tr("Input Settings"),
                      tr("Add files you want to convert and set conversion options"), parent),
      m_app(app),
      m_dialogPlaces(app.Settings()),
      m_adder(std::make_unique<InputAdder>(app.Engine())),
      m_sort([](const QTreeWidgetItem* row, int column) { return row->text(column); })
{
    const UiResources& ui = UiResources::Instance();
    using Picture = UiResources::Picture;
    m_addFiles = MakeCommand(ui.Icon(Picture::AddFiles), tr("&Add Files...\tInsert"),
                             tr("Add Files"), QKeySequence(Qt::Key_Insert));
    m_addFolder = MakeCommand(ui.Icon(Picture::AddFolder), tr("Add &Folder...\tShift+Insert"),
                              tr("Add Folder"), QKeySequence(Qt::SHIFT | Qt::Key_Insert));
    m_delete = MakeCommand(ui.Icon(Picture::Remove), tr("&Delete\tDel"), tr("Remove"),
                           QKeySequence(Qt::Key_Delete));
    m_clear = MakeCommand(ui.Icon(Picture::Clear), tr("&Clear\tCtrl+Del"), tr("Clear"),
                          QKeySequence(Qt::CTRL | Qt::Key_Delete));
    connect(m_addFiles, &QAction::triggered, this, &CConvertStep1::AddFiles);
    connect(m_addFolder, &QAction::triggered, this, &CConvertStep1::AddFolder);
    connect(m_delete, &QAction::triggered, this, &CConvertStep1::DeleteSelected);
    connect(m_clear, &QAction::triggered, this, &CConvertStep1::ClearAll);
    m_settings = MakeCommand(ui.Icon(Picture::Settings), tr("Settings..."), tr("Settings"),
                             QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(m_settings, &QAction::triggered, this, &CConvertStep1::Settings);
    for (QAction* action : {m_addFiles, m_addFolder, m_delete, m_clear})
        AddToolButton(action, true);
    MainToolBar()->addSeparator();
    AddToolButton(m_settings, true);
    m_preview = MakeCommand(ui.Icon(Picture::Preview), tr("Preview\tCtrl+P"), tr("Preview"),
                            QKeySequence(Qt::CTRL | Qt::Key_P));
    m_playInput = MakeCommand(ui.Icon(Picture::PlayInput), tr("&Play Input"), tr("Play Input"));
    m_crop = MakeCommand(ui.Icon(Picture::Crop), tr("Crop..."), tr("Crop Video"));
    connect(m_crop, &QAction::triggered, this, &CConvertStep1::Crop);
    // The commands' keys work wherever the focus is in the wizard while this page is shown (a
    // hidden page's keys do not), so also on the wizard's buttons after "< Back".
    for (QAction* action :
         {m_addFiles, m_addFolder, m_delete, m_clear, m_settings, m_preview, m_playInput, m_crop})
        action->setShortcutContext(Qt::WindowShortcut);

    m_menu = new QMenu(QStringLiteral("_Step1_"), this);
    m_menu->setObjectName(QStringLiteral("_Step1_"));
    m_menu->addActions({m_preview, m_playInput});
    m_menu->setDefaultAction(m_preview);
    m_menu->addSeparator();
    m_menu->addActions({m_addFiles, m_addFolder, m_delete, m_clear});
    m_menu->addSeparator();
    m_menu->addActions({m_crop, m_settings});
    connect(m_menu, &QMenu::aboutToShow, this, &CConvertStep1::UpdateCommands);

    BuildFileList();
    connect(List()->header(), &QHeaderView::sectionClicked, this, &CConvertStep1::SortBy);
    SetListMenu(List(), m_menu);
    BuildProgressRow();
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(List(), 1);
    leftLayout->addWidget(m_progressRow);

    BuildPlayer(app, CPlayerWnd::kInputMode);
    // The page's Preview and Play Input are the player's, for the row it follows.
    ShareCommand(m_preview, Player()->PreviewAction(), &CPlayerWnd::PreviewCommand);
    ShareCommand(m_playInput, Player()->PlayInputAction(), &CPlayerWnd::PlayInputCommand);
    // The player's "Crop Video" button is the page's Crop, enabled by the page.
    Player()->SetCropAction(m_crop);
    // A double click on the panel is the page's Settings.
    connect(Player(), &CPlayerWnd::DoubleClicked, this, &CConvertStep1::Settings);
    SetPanes(left, Player());

    setAcceptDrops(true);

    connect(m_adder.get(), &InputAdder::ItemReady, this, &CConvertStep1::OnItemReady);
    connect(m_adder.get(), &InputAdder::Progress, this, &CConvertStep1::OnProgress);
    connect(m_adder.get(), &InputAdder::Finished, this, &CConvertStep1::OnAddsEnded);
    m_appendTimer.setSingleShot(true);
    m_appendTimer.setInterval(kRowBatchMs);
    connect(&m_appendTimer, &QTimer::timeout, this, &CConvertStep1::AppendWaitingRows);

    RefreshHeading();
    UpdateCommands();
}

CConvertStep1::~CConvertStep1()
{
    // The workers end before the list and its rows go (the player lets its item go in
    // CListPlayerPage's destructor, before the list goes too).
    m_adder.reset();
    qDeleteAll(m_waitingRows);
}

StatePictureDelegate* CConvertStep1::MakeDelegate(StatePictureDelegate::PictureOf pictureOf)
{
    StatePictureDelegate* delegate = CListPlayerPage::MakeDelegate(std::move(pictureOf));
    // The rows whose name has a tooltip are those with settings of their own (ItemRow).
    delegate->SetMarkOf([](const QModelIndex& index) -> std::optional<UiResources::Picture> {
        if (index.data(Qt::ToolTipRole).toString().isEmpty())
            return std::nullopt;
        return UiResources::Picture::ItemSettings;
    });
    return delegate;
}

void CConvertStep1::RefreshRowOf(const ConversionItem* item)
{
    for (int i = 0; i < List()->topLevelItemCount(); ++i) {
        auto* row = static_cast<ItemRow*>(List()->topLevelItem(i));
        if (row->Item() == item)
            row->Refresh();
    }
}

ConversionItem* CConvertStep1::RowItem(const QTreeWidgetItem* row) const
{
    return static_cast<const ItemRow*>(row)->Item();
}

void CConvertStep1::PlayOnDoubleClick()
{
    Player()->PreviewCommand();
}

void CConvertStep1::RemoveRows(const QList<QTreeWidgetItem*>& rows)
{
    for (QTreeWidgetItem* row : rows)
        ReleaseItem(RowItem(row));
    QTreeWidget* list = List();
    {
        // The rows leave whole, from the bottom up, then go with their items; the selection
        // is looked at after.
        const QSignalBlocker quiet(list);
        if (rows.size() == list->topLevelItemCount()) {
            list->clear();
        } else {
            std::vector<int> indexes;
            indexes.reserve(static_cast<std::size_t>(rows.size()));
            for (QTreeWidgetItem* row : rows)
                indexes.push_back(list->indexOfTopLevelItem(row));
            std::sort(indexes.rbegin(), indexes.rend());
            for (int index : indexes)
                delete list->takeTopLevelItem(index);
        }
    }
    OnSelectionChanged();
    RefreshHeading();
}

void CConvertStep1::BuildProgressRow()
{
    m_progressRow = new QWidget(this);
    m_progressLabel = new QLabel(m_progressRow);
    m_progressBar = new QProgressBar(m_progressRow);
    m_progressBar->setTextVisible(false);
    m_cancel = new QPushButton(tr("Cancel"), m_progressRow);
    m_cancel->setAutoDefault(false);
    auto* layout = new QHBoxLayout(m_progressRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_progressLabel);
    layout->addWidget(m_progressBar, 1);
    layout->addWidget(m_cancel);
    m_progressRow->hide();
    connect(m_cancel, &QPushButton::clicked, this, &CConvertStep1::CancelAdding);
}

void CConvertStep1::AddPaths(const std::vector<std::string>& paths, bool includeSubfolders)
{
    StartAdding(paths, m_app.Settings().defaultFilter, includeSubfolders);
}

std::vector<ConversionItem*> CConvertStep1::Items() const
{
    std::vector<ConversionItem*> items;
    const int count = List()->topLevelItemCount();
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(ItemAt(i));
    return items;
}

bool CConvertStep1::Adding() const
{
    return m_adder->Busy();
}

void CConvertStep1::CancelAdding()
{
    if (!m_adder->Busy())
        return;
    m_adder->Cancel();
    m_cancel->setEnabled(false);  // the row goes when the workers have stopped
}

void CConvertStep1::OnSetActive()
{
    if (Sheet() == nullptr)
        return;
    Sheet()->SetNextText(tr("&Next >"));
    UpdateWizardButtons();
}

void CConvertStep1::UpdateWizardButtons()
{
    if (Sheet() != nullptr && Sheet()->ActivePage() == this)
        Sheet()->SetWizardButtons(false, !Adding());
}

void CConvertStep1::AddFiles()
{
    if (!m_addFiles->isEnabled())
        return;
    AppSettings& settings = m_app.Settings();
    CFileDialogEx dialog(CFileDialogEx::Mode::Open, window());
    dialog.SetNameFilters({tr("All Files (*)")});
    dialog.SetMultipleSelection(true);
    dialog.SetSelectedFilterIndex(settings.filterIndex);
    if (!dialog.Run())
        return;
    std::vector<std::string> paths;
    for (const QString& path : dialog.Paths())
        paths.push_back(path.toStdString());
    StartAdding(std::move(paths), "*", false);
    settings.filterIndex = dialog.SelectedFilterIndex();
}

void CConvertStep1::AddFolder()
{
    if (!m_addFolder->isEnabled())
        return;
    AppSettings& settings = m_app.Settings();
    QStringList history;
    for (const std::string& filter : settings.recentFilters.Entries())
        history << ToQString(filter);

    CFolderDialog dialog(window());
    dialog.SetCaption(tr("Add Folder"));
    dialog.SetPrompt(tr("Select a folder to convert"));
    // Where the user was last, or the nearest folder of it that still exists.
    const QString lastPlace = DialogPlaces::LastPlace();
    dialog.SetInitialFolder(lastPlace.isEmpty() ? QString() : NearestExistingFolder(lastPlace));
    dialog.SetFilterHistory(history.isEmpty() ? QStringLiteral("*")
                                              : history.join(QLatin1Char('|')));
    dialog.SetIncludeSubfolders(settings.includeSubfolders);
    if (dialog.exec() != QDialog::Accepted)
        return;

    const std::string folder = dialog.Folder().toStdString();
    const std::string filter = dialog.Filter().toStdString();
    StartAdding({folder}, filter, dialog.IncludeSubfolders());
    settings.lastFolder = folder;
    settings.includeSubfolders = dialog.IncludeSubfolders();
    if (!filter.empty())
        settings.AddRecentFilter(filter);
}

void CConvertStep1::DeleteSelected()
{
    if (!m_delete->isEnabled())
        return;
    RemoveRows(List()->selectedItems());
}

void CConvertStep1::ClearAll()
{
    if (!m_clear->isEnabled())
        return;
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < List()->topLevelItemCount(); ++i)
        rows.push_back(List()->topLevelItem(i));
    RemoveRows(rows);
}

void CConvertStep1::Crop()
{
    if (!m_crop->isEnabled())
        return;
    ConversionItem* item = FirstSelectedItem();
    if (item == nullptr)
        return;
    const std::optional<QMargins> margins =
        ChooseCrop(m_app.Engine(), item->inputPath,
                   QMargins(item->cropLeft, item->cropTop, item->cropRight, item->cropBottom),
                   m_detection, window());
    // Adds go on while the dialog is open; the row stays, but make sure of it before writing.
    if (!margins || !HasItem(item))
        return;
    item->flags &= ~kItemCrop;
    if (CutsAnything(*margins)) {
        item->cropLeft = margins->left();
        item->cropTop = margins->top();
        item->cropRight = margins->right();
        item->cropBottom = margins->bottom();
        item->flags |= kItemCrop;
    }
    RefreshRowOf(item);
}

void CConvertStep1::Settings()
{
    if (!m_settings->isEnabled())
        return;
    ConversionItem* item = FirstSelectedItem();
    if (item == nullptr)
        return;
    CInputSheet sheet(m_app, *item, window());
    sheet.SetBorderDetection(m_detection);
    if (sheet.exec() != QDialog::Accepted || !HasItem(item) || item->SettingsEqual(sheet.Copy()))
        return;
    *item = sheet.Copy();
    RefreshRowOf(item);
    Player()->Refresh();
}

bool CConvertStep1::HasItem(const ConversionItem* item) const
{
    const std::vector<ConversionItem*> items = Items();
    return std::find(items.begin(), items.end(), item) != items.end();
}

void CConvertStep1::SortBy(int column)
{
    m_sort.Click(List(), column);
}

void CConvertStep1::UpdateCommands()
{
    m_addFiles->setEnabled(true);
    m_addFolder->setEnabled(true);
    m_delete->setEnabled(List()->selectionModel()->hasSelection());
    m_clear->setEnabled(List()->topLevelItemCount() > 0);
    m_preview->setEnabled(Player()->PreviewAction()->isEnabled());
    m_playInput->setEnabled(Player()->PlayInputAction()->isEnabled());
    const ConversionItem* first = FirstSelectedItem();
    m_settings->setEnabled(List()->selectionModel()->hasSelection());
    m_crop->setEnabled(first != nullptr && !first->inputInfo.VideoStreams().empty());
}

void CConvertStep1::StartAdding(std::vector<std::string> paths, std::string filter,
                                bool includeSubfolders)
{
    if (paths.empty())
        return;
    if (!m_adder->Busy()) {
        m_progressLabel->setText(tr("Adding files..."));
        m_progressBar->setRange(0, 0);  // busy until the files are counted
        m_progressDone = 0;
        m_progressTotal = 0;
        m_cancel->setEnabled(true);
        m_progressRow->show();
    }
    m_adder->Add(std::move(paths), std::move(filter), includeSubfolders);
    UpdateWizardButtons();
}

void CConvertStep1::OnItemReady(const std::shared_ptr<ConversionItem>& item)
{
    m_waitingRows.push_back(new ItemRow(std::make_unique<ConversionItem>(std::move(*item))));
    if (!m_appendTimer.isActive())
        m_appendTimer.start();
}

void CConvertStep1::OnProgress(int done, int total)
{
    m_progressDone = done;
    m_progressTotal = total;
    if (!m_appendTimer.isActive())
        m_appendTimer.start();
}

void CConvertStep1::AppendWaitingRows()
{
    m_appendTimer.stop();
    if (m_adder->Busy() && m_progressTotal > 0) {
        m_progressLabel->setText(
            tr("Adding files... %1 of %2").arg(m_progressDone).arg(m_progressTotal));
        m_progressBar->setRange(0, m_progressTotal);
        m_progressBar->setValue(m_progressDone);
    }
    if (m_waitingRows.isEmpty())
        return;
    // One insertion and one layout of the list for all of them.
    const QList<QTreeWidgetItem*> rows = std::exchange(m_waitingRows, {});
    List()->addTopLevelItems(rows);
    List()->scrollToItem(rows.back());
    RefreshHeading();
    UpdateCommands();
}

void CConvertStep1::OnAddsEnded()
{
    AppendWaitingRows();
    m_progressRow->hide();
    UpdateWizardButtons();
    if (isVisible() && List()->topLevelItemCount() > 0)
        List()->setFocus();
    Q_EMIT AddingFinished();
}

void CConvertStep1::RefreshHeading()
{
    List()->headerItem()->setText(kFileColumn, tr("File (%1)").arg(List()->topLevelItemCount()));
}

void CConvertStep1::contextMenuEvent(QContextMenuEvent* event)
{
    event->ignore();  // the wizard's own menu
}

void CConvertStep1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CConvertStep1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LocalPaths(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CConvertStep1::dropEvent(QDropEvent* event)
{
    const bool includeSubfolders = event->modifiers().testFlag(Qt::ControlModifier);
    std::vector<std::string> paths = LocalPaths(event->mimeData());
    if (paths.empty())
        return;
    event->acceptProposedAction();
    window()->raise();
    window()->activateWindow();
    AddPaths(paths, includeSubfolders);
}

}  // namespace pellumar
