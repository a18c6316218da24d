#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeView;

namespace pellumar {

// The "Select a Folder" dialog: a folder tree of the whole file system, the path field, a filter
// box with its history and the "Include subfolders" check box.
//
// The tree starts at the file system root "/" with the path to the user's home folder expanded,
// so home is one click away; the initial folder, when given and existing, is selected and
// scrolled to instead, and scrolled to again once the window is shown and whenever a folder on
// its way is listed. The path field shows the selected folder's path; a path typed into it
// (with completion of folder names; "~" is the home folder) selects that folder in the tree as
// soon as it names one, and is what OK returns. Hidden folders are not listed (an initial folder
// inside one is still shown and selected). The folder model reads the disk on its own thread;
// nothing here blocks the window while folders load.
//
// Inputs are set before exec(); outputs change only when the user presses OK, so after Cancel
// Folder() and Filter() keep their previous values and IncludeSubfolders() keeps its input.
//
// Threads: GUI thread only, like every widget.
class CFolderDialog : public QDialog {
    Q_OBJECT

public:
    explicit CFolderDialog(QWidget* parent = nullptr);

    // Replaces the window title "Select a Folder"; an empty caption keeps it.
    void SetCaption(const QString& caption);
    // The text above the tree; an empty prompt hides the label.
    void SetPrompt(const QString& prompt);
    // The folder selected at opening. A path that names no existing folder selects nothing (and
    // OK stays disabled until the user picks one); it never falls back to another folder.
    void SetInitialFolder(const QString& folder);
    // Filter texts separated by "|", most recent first. The list ends at the first empty piece;
    // the first entry is shown. An empty history shows "*".
    void SetFilterHistory(const QString& history);
    void SetIncludeSubfolders(bool include);

    // The folder chosen with OK: the path field's folder (an absolute path without a trailing
    // "/", except "/" itself). OK refuses a path that is not absolute or names no existing
    // folder with a message naming it, and does nothing while the field is empty.
    const QString& Folder() const { return m_folder; }
    // The filter text chosen with OK; "*" when the box was left empty.
    const QString& Filter() const { return m_filter; }
    // The check box when OK was pressed, otherwise the input.
    bool IncludeSubfolders() const { return m_includeSubfolders; }

    // Asks for a name with a QInputDialog and creates that folder inside the tree node `node`,
    // then selects it. A name that is empty, ".", "..", contains "/" or already exists is
    // refused with a message box, as is a folder the system will not create.
    // @retval true the folder was created and selected
    bool NewFolder(const QModelIndex& node);

    // The context menu of the tree node `node`, owned by `parent`: "Open in File Manager" and
    // "New Folder...". The caller shows and deletes it.
    QMenu* CreateNodeMenu(const QModelIndex& node, QWidget* parent);

    // The controls, for the window's own tests and for callers that need to reach them.
    QTreeView* Tree() const { return m_tree; }
    QFileSystemModel* Model() const { return m_model; }
    QLineEdit* PathField() const { return m_pathField; }
    QComboBox* FilterBox() const { return m_filterBox; }
    QCheckBox* SubfoldersBox() const { return m_subfolders; }
    QDialogButtonBox* Buttons() const { return m_buttons; }
    QLabel* PromptLabel() const { return m_prompt; }
    // The path of the selected tree node, or empty when nothing is selected.
    QString SelectedPath() const;

public Q_SLOTS:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectNode(const QModelIndex& index);
    void ExpandTo(const QModelIndex& index);
    void ShowHome();
    void OnDirectoryLoaded(const QString& directory);
    void ScheduleReveal();
    void OnSelectionChanged();
    // Selects the folder a typed path names, once it names an existing one.
    void OnPathEdited(const QString& text);
    void UpdateOk();
    void ShowNodeMenu(const QPoint& position);

    QLabel* m_prompt = nullptr;
    QTreeView* m_tree = nullptr;
    QFileSystemModel* m_model = nullptr;
    QLineEdit* m_pathField = nullptr;
    QComboBox* m_filterBox = nullptr;
    QCheckBox* m_subfolders = nullptr;
    QDialogButtonBox* m_buttons = nullptr;

    // The initial folder, revealed again whenever a folder on its way is listed, until the user
    // selects another node; empty when none.
    QString m_pendingFolder;
    bool m_selectingPending = false;
    // The pending folder was typed into the path field (its reveals leave the field's text be).
    bool m_pendingTyped = false;
    bool m_revealScheduled = false;

    QString m_folder;
    QString m_filter;
    bool m_includeSubfolders = false;
};

}  // namespace pellumar
