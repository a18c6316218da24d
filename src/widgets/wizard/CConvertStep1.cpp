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
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "core/app/ConverterApp.h"
#include "core/base/PathText.h"
#include "core/base/ValueText.h"
#include "core/input/InputAdder.h"
#include "widgets/player/CPlayerWnd.h"
#include "widgets/shell/CFileDialogEx.h"
#include "widgets/shell/CFolderDialog.h"
#include "widgets/ui/StatePictureDelegate.h"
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
        const QString path = ToQString(m_item->inputPath);
        setText(CConvertStep1::kFileColumn, ToQString(FileNameOf(m_item->inputPath)));
        setIcon(CConvertStep1::kFileColumn, UiResources::Instance().FileIcon(path));
        setText(CConvertStep1::kLengthColumn,
                ToQString(FormatTime(m_item->inputInfo.DurationMs())));
        setTextAlignment(CConvertStep1::kLengthColumn, Qt::AlignRight | Qt::AlignVCenter);
        setText(CConvertStep1::kFolderColumn, ToQString(FolderPart(m_item->inputPath)));
    }

    ConversionItem* Item() const { return m_item.get(); }

private:
    std::unique_ptr<ConversionItem> m_item;
};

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

CConvertStep1::CConvertStep1(ConverterApp& app, QWidget* parent)
    : CSplitPropertyPageEx(tr("Input Settings"),
                           tr("Add files you want to convert and set conversion options"), parent),
      m_app(app),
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
    for (QAction* action : {m_addFiles, m_addFolder, m_delete, m_clear})
        AddToolButton(action, true);
    m_preview = MakeCommand(ui.Icon(Picture::Preview), tr("Preview\tCtrl+P"), tr("Preview"),
                            QKeySequence(Qt::CTRL | Qt::Key_P));
    m_playInput = MakeCommand(ui.Icon(Picture::PlayInput), tr("&Play Input"), tr("Play Input"));

    m_menu = new QMenu(QStringLiteral("_Step1_"), this);
    m_menu->setObjectName(QStringLiteral("_Step1_"));
    m_menu->addActions({m_preview, m_playInput});
    m_menu->setDefaultAction(m_preview);
    m_menu->addSeparator();
    m_menu->addActions({m_addFiles, m_addFolder, m_delete, m_clear});
    connect(m_menu, &QMenu::aboutToShow, this, &CConvertStep1::UpdateCommands);

    BuildList();
    SetListMenu(m_list, m_menu);
    BuildProgressRow();
    auto* left = new QWidget(this);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(2);
    leftLayout->addWidget(m_list, 1);
    leftLayout->addWidget(m_progressRow);

    m_player = new CPlayerWnd(app, CPlayerWnd::kInputMode, this);
    m_playerObserver = std::make_unique<ListPlayerObserver>(m_list);
    m_player->SetObserver(m_playerObserver.get());
    // The page's Preview and Play Input are the player's, for the row it follows.
    connect(m_preview, &QAction::triggered, m_player, &CPlayerWnd::PreviewCommand);
    connect(m_playInput, &QAction::triggered, m_player, &CPlayerWnd::PlayInputCommand);
    for (QAction* action : {m_player->PreviewAction(), m_player->PlayInputAction()})
        connect(action, &QAction::changed, this, &CConvertStep1::UpdateCommands);
    SetPanes(left, m_player);

    setAcceptDrops(true);

    connect(m_adder.get(), &InputAdder::ItemReady, this, &CConvertStep1::OnItemReady);
    connect(m_adder.get(), &InputAdder::Progress, this, &CConvertStep1::OnProgress);
    connect(m_adder.get(), &InputAdder::Finished, this, &CConvertStep1::OnAddsEnded);

    RefreshHeading();
    UpdateCommands();
}

CConvertStep1::~CConvertStep1()
{
    // The workers end, and the player lets its item go, before the list and its rows go.
    m_adder.reset();
    m_player->SetObserver(nullptr);
    m_player->SetItem(nullptr);
}

void CConvertStep1::BuildList()
{
    m_list = CreateFileList(this);
    m_list->setItemDelegate(new StatePictureDelegate(
        kFileColumn, [this](const QModelIndex& index) { return RowPicture(index.row()); }, m_list));
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &CConvertStep1::SortBy);
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CConvertStep1::OnSelectionChanged);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (ConversionItem* item = FirstSelectedItem()) {
            m_player->SetItem(item);
            m_player->PreviewCommand();
        }
    });
}

std::optional<UiResources::Picture> CConvertStep1::RowPicture(int index) const
{
    auto* row = static_cast<ItemRow*>(m_list->topLevelItem(index));
    return row != nullptr ? m_player->PlayStatePicture(row->Item()) : std::nullopt;
}

ConversionItem* CConvertStep1::FirstSelectedItem() const
{
    const int count = m_list->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        if (m_list->topLevelItem(i)->isSelected())
            return static_cast<ItemRow*>(m_list->topLevelItem(i))->Item();
    }
    return nullptr;
}

void CConvertStep1::OnSelectionChanged()
{
    m_player->SetItem(FirstSelectedItem());
    UpdateCommands();
}

void CConvertStep1::OnKillActive()
{
    m_player->Stop();
}

void CConvertStep1::OnPanelHidden()
{
    m_player->Stop();
}

void CConvertStep1::RemoveRows(const QList<QTreeWidgetItem*>& rows)
{
    for (QTreeWidgetItem* row : rows) {
        if (static_cast<ItemRow*>(row)->Item() == m_player->Item())
            m_player->SetItem(nullptr);
    }
    {
        // The rows leave whole, from the bottom up, then go with their items; the selection
        // is looked at after.
        const QSignalBlocker quiet(m_list);
        if (rows.size() == m_list->topLevelItemCount()) {
            m_list->clear();
        } else {
            std::vector<int> indexes;
            indexes.reserve(static_cast<std::size_t>(rows.size()));
            for (QTreeWidgetItem* row : rows)
                indexes.push_back(m_list->indexOfTopLevelItem(row));
            std::sort(indexes.rbegin(), indexes.rend());
            for (int index : indexes)
                delete m_list->takeTopLevelItem(index);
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
    const int count = m_list->topLevelItemCount();
    items.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        items.push_back(static_cast<ItemRow*>(m_list->topLevelItem(i))->Item());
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
    dialog.SetInitialFolder(ToQString(settings.lastFolder));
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
    RemoveRows(m_list->selectedItems());
}

void CConvertStep1::ClearAll()
{
    if (!m_clear->isEnabled())
        return;
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < m_list->topLevelItemCount(); ++i)
        rows.push_back(m_list->topLevelItem(i));
    RemoveRows(rows);
}

void CConvertStep1::SortBy(int column)
{
    m_sort.Click(m_list, column);
}

void CConvertStep1::UpdateCommands()
{
    m_addFiles->setEnabled(true);
    m_addFolder->setEnabled(true);
    m_delete->setEnabled(m_list->selectionModel()->hasSelection());
    m_clear->setEnabled(m_list->topLevelItemCount() > 0);
    m_preview->setEnabled(m_player->PreviewAction()->isEnabled());
    m_playInput->setEnabled(m_player->PlayInputAction()->isEnabled());
}

void CConvertStep1::StartAdding(std::vector<std::string> paths, std::string filter,
                                bool includeSubfolders)
{
    if (paths.empty())
        return;
    if (!m_adder->Busy()) {
        m_progressLabel->setText(tr("Adding files..."));
        m_progressBar->setRange(0, 0);  // busy until the files are counted
        m_cancel->setEnabled(true);
        m_progressRow->show();
    }
    m_adder->Add(std::move(paths), std::move(filter), includeSubfolders);
    UpdateWizardButtons();
}

void CConvertStep1::OnItemReady(const std::shared_ptr<ConversionItem>& item)
{
    auto* row = new ItemRow(std::make_unique<ConversionItem>(std::move(*item)));
    m_list->addTopLevelItem(row);
    m_list->scrollToItem(row);
    RefreshHeading();
    UpdateCommands();
}

void CConvertStep1::OnProgress(int done, int total)
{
    m_progressLabel->setText(tr("Adding files... %1 of %2").arg(done).arg(total));
    m_progressBar->setRange(0, std::max(total, 1));
    m_progressBar->setValue(done);
}

void CConvertStep1::OnAddsEnded()
{
    m_progressRow->hide();
    UpdateWizardButtons();
    if (isVisible() && m_list->topLevelItemCount() > 0)
        m_list->setFocus();
    Q_EMIT AddingFinished();
}

void CConvertStep1::RefreshHeading()
{
    m_list->headerItem()->setText(kFileColumn, tr("File (%1)").arg(m_list->topLevelItemCount()));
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
