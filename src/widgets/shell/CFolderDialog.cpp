#include "widgets/shell/CFolderDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "desktop/DesktopActions.h"

namespace pellumar {

namespace {

constexpr int kMargin = 9;

// The absolute, cleaned form of `folder` when it names an existing folder, otherwise empty.
QString ExistingFolder(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    const QFileInfo info(folder);
    if (!info.isDir())
        return {};
    return QDir::cleanPath(info.absoluteFilePath());
}

}  // namespace

CFolderDialog::CFolderDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint)
{
    setWindowTitle(tr("Select a Folder"));
    setModal(true);
    setSizeGripEnabled(true);
    setMinimumSize(320, 280);
    resize(420, 460);

    m_prompt = new QLabel(this);
    m_prompt->setWordWrap(true);
    m_prompt->setVisible(false);

    m_model = new QFileSystemModel(this);
    m_model->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    m_model->setReadOnly(true);
    m_model->setRootPath(QStringLiteral("/"));

    m_tree = new QTreeView(this);
    m_tree->setModel(m_model);
    m_tree->setHeaderHidden(true);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->hideColumn(column);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setSortingEnabled(true);
    m_tree->sortByColumn(0, Qt::AscendingOrder);
    m_tree->setUniformRowHeights(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* filterLabel = new QLabel(tr("&Include:"), this);
    m_filterBox = new QComboBox(this);
    m_filterBox->setEditable(true);
    m_filterBox->setInsertPolicy(QComboBox::NoInsert);
    m_filterBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_filterBox->setEditText(QStringLiteral("*"));
    filterLabel->setBuddy(m_filterBox);

    m_subfolders = new QCheckBox(tr("Include &subfolders"), this);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(false);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filterBox, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(m_prompt);
    layout->addWidget(m_tree, 1);
    layout->addLayout(filterRow);
    layout->addWidget(m_subfolders);
    layout->addWidget(m_buttons);

    connect(m_buttons, &QDialogButtonBox::accepted, this, &CFolderDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CFolderDialog::reject);
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CFolderDialog::OnSelectionChanged);
    connect(m_model, &QFileSystemModel::directoryLoaded, this, &CFolderDialog::OnDirectoryLoaded);
    // The model fills and re-sorts a listing in steps after it arrives, removing and inserting
    // rows, which folds them in the view: reveal the initial folder again after each step.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &CFolderDialog::ScheduleReveal);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CFolderDialog::ScheduleReveal);
    // A folder opened below a folder that was still being listed is listed now.
    connect(m_tree, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (m_model->canFetchMore(index))
            m_model->fetchMore(index);
    });
    connect(m_tree, &QTreeView::customContextMenuRequested, this, &CFolderDialog::ShowNodeMenu);

    ShowHome();
}

void CFolderDialog::SetCaption(const QString& caption)
{
    setWindowTitle(caption.isEmpty() ? tr("Select a Folder") : caption);
}

void CFolderDialog::SetPrompt(const QString& prompt)
{
    m_prompt->setText(prompt);
    m_prompt->setVisible(!prompt.isEmpty());
}

void CFolderDialog::SetInitialFolder(const QString& folder)
{
    m_tree->selectionModel()->clearSelection();
    m_pendingFolder.clear();
    const QString path = ExistingFolder(folder);
    if (path.isEmpty()) {
        ShowHome();
        return;
    }
    const QModelIndex index = m_model->index(path);
    if (!index.isValid()) {
        ShowHome();
        return;
    }
    // The node exists at once; its parent's listing (and with it the final row order) arrives
    // later through directoryLoaded, which scrolls to it again.
    m_pendingFolder = path;
    SelectNode(index);
}

void CFolderDialog::SetFilterHistory(const QString& history)
{
    m_filterBox->clear();
    const QStringList pieces = history.split(QLatin1Char('|'));
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            break;
        m_filterBox->addItem(piece);
    }
    if (m_filterBox->count() > 0)
        m_filterBox->setCurrentIndex(0);
    else
        m_filterBox->setEditText(QStringLiteral("*"));
}

void CFolderDialog::SetIncludeSubfolders(bool include)
{
    m_includeSubfolders = include;
    m_subfolders->setChecked(include);
}

QString CFolderDialog::SelectedPath() const
{
    const QModelIndexList rows = m_tree->selectionModel()->selectedRows(0);
    if (rows.isEmpty())
        return {};
    return m_model->filePath(rows.first());
}

void CFolderDialog::accept()
{
    const QString path = SelectedPath();
    if (path.isEmpty())
        return;
    const QString filter = m_filterBox->currentText().trimmed();
    m_folder = path;
    m_filter = filter.isEmpty() ? QStringLiteral("*") : filter;
    m_includeSubfolders = m_subfolders->isChecked();
    QDialog::accept();
}

bool CFolderDialog::NewFolder(const QModelIndex& node)
{
    if (!node.isValid())
        return false;
    const QString parentPath = m_model->filePath(node);
    bool ok = false;
    const QString name = QInputDialog::getText(this, tr("New Folder"), tr("Folder name:"),
                                               QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return false;

    QString refusal;
    const QString path = QDir(parentPath).filePath(name);
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        refusal = tr("Please enter a name for the new folder.");
    else if (name.contains(QLatin1Char('/')))
        refusal = tr("A folder name cannot contain \"/\".");
    else if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        refusal = tr("\"%1\" already exists in \"%2\".").arg(name, parentPath);
    else if (!QDir(parentPath).mkdir(name))
        refusal = tr("The folder \"%1\" could not be created in \"%2\".").arg(name, parentPath);
    if (!refusal.isEmpty()) {
        QMessageBox::warning(this, tr("New Folder"), refusal);
        return false;
    }

    m_pendingFolder.clear();
    const QModelIndex created = m_model->index(path);
    if (created.isValid())
        SelectNode(created);
    return true;
}

QMenu* CFolderDialog::CreateNodeMenu(const QModelIndex& node, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const QPersistentModelIndex target(node);
    const QString path = m_model->filePath(node);
    QAction* open = menu->addAction(tr("Open in File Manager"));
    connect(open, &QAction::triggered, this, [this, path] {
        if (!DesktopAfterRunActions::LaunchFileManager(path))
            QMessageBox::warning(this, windowTitle(),
                                 tr("\"%1\" could not be opened in a file manager.").arg(path));
    });
    QAction* create = menu->addAction(tr("New Folder..."));
    connect(create, &QAction::triggered, this, [this, target] {
        if (target.isValid())
            NewFolder(target);
    });
    return menu;
}

void CFolderDialog::ShowNodeMenu(const QPoint& position)
{
    const QModelIndex node = m_tree->indexAt(position);
    if (!node.isValid())
        return;
    QMenu* menu = CreateNodeMenu(node, this);
    menu->exec(m_tree->viewport()->mapToGlobal(position));
    delete menu;
}

void CFolderDialog::SelectNode(const QModelIndex& index)
{
    ExpandTo(index);
    m_selectingPending = true;
    m_tree->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_selectingPending = false;
    m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void CFolderDialog::ExpandTo(const QModelIndex& index)
{
    // Outermost first: a folder opens only below an open parent.
    QList<QModelIndex> parents;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        parents.prepend(parent);
    for (const QModelIndex& parent : parents) {
        if (m_model->canFetchMore(parent))
            m_model->fetchMore(parent);
        m_tree->expand(parent);
    }
}

void CFolderDialog::ShowHome()
{
    const QModelIndex home = m_model->index(QDir::homePath());
    if (!home.isValid())
        return;
    ExpandTo(home);
    m_tree->expand(home);
    m_tree->scrollTo(home, QAbstractItemView::PositionAtTop);
}

void CFolderDialog::ScheduleReveal()
{
    if (m_pendingFolder.isEmpty() || m_revealScheduled)
        return;
    m_revealScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_revealScheduled = false;
        if (m_pendingFolder.isEmpty())
            return;
        const QModelIndex index = m_model->index(m_pendingFolder);
        if (index.isValid())
            SelectNode(index);
    });
}

void CFolderDialog::OnDirectoryLoaded(const QString& directory)
{
    if (m_pendingFolder.isEmpty())
        return;
    // A listing of any folder on the way (the model may list one again when it changes on disk)
    // can reset the rows below it: reveal the folder again until the user picks another one.
    const QString loaded = QDir::cleanPath(directory);
    const QString prefix = loaded.endsWith(QLatin1Char('/')) ? loaded : loaded + QLatin1Char('/');
    if (!m_pendingFolder.startsWith(prefix))
        return;
    const QModelIndex index = m_model->index(m_pendingFolder);
    if (index.isValid())
        SelectNode(index);
}

void CFolderDialog::OnSelectionChanged()
{
    if (!m_selectingPending)
        m_pendingFolder.clear();
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!SelectedPath().isEmpty());
}

}  // namespace pellumar
