#include "widgets/shell/CFolderDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "desktop/DesktopActions.h"
#include "widgets/ui/MessageBoxes.h"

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

// `text` with a leading "~" standing for the home folder ("~" alone or "~/..."); else as typed.
QString ExpandHome(const QString& text)
{
    if (text == QLatin1String("~"))
        return QDir::homePath();
    if (text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return text;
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

    auto* pathLabel = new QLabel(tr("&Folder:"), this);
    m_pathField = new QLineEdit(this);
    m_pathField->setObjectName(QStringLiteral("folderPath"));
    pathLabel->setBuddy(m_pathField);
    // The completion lists folders from a model of its own: the tree's model keeps the rows the
    // tree shows.
    auto* completionModel = new QFileSystemModel(this);
    completionModel->setFilter(QDir::Dirs | QDir::NoDotAndDotDot);
    completionModel->setReadOnly(true);
    completionModel->setRootPath(QStringLiteral("/"));
    auto* completer = new QCompleter(completionModel, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    m_pathField->setCompleter(completer);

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

    // The two fields' labels share one column, so the fields line up.
    auto* fields = new QGridLayout;
    fields->addWidget(pathLabel, 0, 0);
    fields->addWidget(m_pathField, 0, 1);
    fields->addWidget(filterLabel, 1, 0);
    fields->addWidget(m_filterBox, 1, 1);
    fields->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(m_prompt);
    layout->addWidget(m_tree, 1);
    layout->addLayout(fields);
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
    connect(m_pathField, &QLineEdit::textEdited, this, &CFolderDialog::OnPathEdited);
    connect(m_pathField, &QLineEdit::textChanged, this, &CFolderDialog::UpdateOk);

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
    m_pendingTyped = false;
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
    const QString typed = m_pathField->text();
    if (typed.trimmed().isEmpty())
        return;
    const QString path = ExpandHome(typed);
    QString refusal;
    if (QDir::isRelativePath(path))
        refusal = tr("\"%1\" is not a full path: a folder's path starts with \"/\".").arg(typed);
    else if (QFileInfo(path).exists() && !QFileInfo(path).isDir())
        refusal = tr("\"%1\" is not a folder.").arg(typed);
    else if (!QFileInfo(path).isDir())
        refusal = tr("The folder \"%1\" does not exist.").arg(typed);
    if (!refusal.isEmpty()) {
        ShowMessage(this, QMessageBox::Warning, refusal, windowTitle());
        m_pathField->setFocus();
        return;
    }
    const QString filter = m_filterBox->currentText().trimmed();
    m_folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    m_filter = filter.isEmpty() ? QStringLiteral("*") : filter;
    m_includeSubfolders = m_subfolders->isChecked();
    QDialog::accept();
}

void CFolderDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Scrolled to before the window had its size, the folder may lie outside the tree's view
    // now that it has: scroll to it again once the window is laid out.
    if (!m_pendingFolder.isEmpty()) {
        ScheduleReveal();
        return;
    }
    const QPersistentModelIndex current(m_tree->currentIndex());
    QTimer::singleShot(0, this, [this, current] {
        if (current.isValid() && m_tree->selectionModel()->isSelected(current))
            m_tree->scrollTo(current, QAbstractItemView::PositionAtCenter);
    });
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
        ShowMessage(this, QMessageBox::Warning, refusal, tr("New Folder"));
        return false;
    }

    m_pendingFolder.clear();
    m_pendingTyped = false;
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
            ShowMessage(this, QMessageBox::Warning,
                        tr("\"%1\" could not be opened in a file manager.").arg(path),
                        windowTitle());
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
    // A reveal of the folder typed into the field leaves the text as typed; any other selection
    // shows its path there.
    const bool typedReveal = m_selectingPending && m_pendingTyped;
    if (!m_selectingPending) {
        m_pendingFolder.clear();
        m_pendingTyped = false;
    }
    if (!typedReveal)
        m_pathField->setText(SelectedPath());
    UpdateOk();
}

void CFolderDialog::OnPathEdited(const QString& text)
{
    const QString path = ExpandHome(text);
    if (QDir::isRelativePath(path))
        return;
    const QString folder = ExistingFolder(path);
    if (folder.isEmpty() || folder == SelectedPath())
        return;
    const QModelIndex index = m_model->index(folder);
    if (!index.isValid())
        return;
    m_pendingFolder = folder;
    m_pendingTyped = true;
    SelectNode(index);
}

void CFolderDialog::UpdateOk()
{
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(!m_pathField->text().trimmed().isEmpty());
}

}  // namespace pellumar
