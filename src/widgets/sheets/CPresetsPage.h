#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "core/catalog/PresetExchange.h"
#include "core/catalog/PresetsDraft.h"
#include "widgets/sheets/PresetEditor.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace pellumar {

class FormatGroup;
class OutputFormat;
class Preset;

// One category of the presets manager: the category's formats in a tree ("MP4 (.mp4)") and the
// chosen format's presets in a list (name, settings summary, a heart for a favourite, the
// default preset in bold; the tree and the Name column are as wide as their longest texts), with
// Add, Delete, Edit (also a double click), Default, Favorite, Move Up, Move Down and Reset (the
// format's built-in presets), and under the tree Import... and Export..., which the sheet carries
// out (an imported file may hold presets of every category).
//
// The page is a view of a PresetsDraft of its category: the list shows the chosen format's
// working list, and every command edits the draft, whose rules (the default follows its
// preset; copies reach the catalogue only through Commit) are the page's. A page destroyed
// without Commit leaves the catalogue as it was; ResetAll replaces the category's presets in
// the catalogue at once.
//
// Threads: GUI thread only. The group must outlive the page.
class CPresetsPage : public QWidget {
    Q_OBJECT

public:
    enum Column { kNameColumn, kSettingsColumn };

    explicit CPresetsPage(FormatGroup& group, QWidget* parent = nullptr);
    ~CPresetsPage() override;

    // The editor that Add, Edit and a double click run; without one they do nothing.
    void SetPresetEditor(PresetEditor editor);

    // Stores the list into the chosen format's record, then gives every format that has a
    // working copy that copy as its preset list and the working default as its default preset.
    // Formats whose presets the user never saw keep them untouched. The chosen format is then
    // shown again from the catalogue.
    void Commit();
    // Every format of the category gets its built-in presets and default preset in the
    // catalogue, at once; the working records are dropped and the tree is filled again with no
    // format chosen.
    void ResetAll();

    // The commands of the buttons. Each does nothing when its button would be disabled.
    // Add: a copy of the first selected row's preset, or else of the default row's preset,
    // named "New Preset", goes to the editor; on OK it is inserted after the selected row (at
    // the end when none is selected) and selected.
    void Add();
    // Removes every selected row; nothing is asked.
    void Delete();
    // Runs the editor on a copy of the first selected row's preset; on OK the row takes it.
    void Edit();
    void SetDefault();
    void ToggleFavorite();
    void MoveUp();
    void MoveDown();
    // The chosen format's rows are replaced by its built-in presets, with the built-in default
    // preset; the catalogue is not changed until Commit.
    void Reset();
    // What Export... writes: the selected rows, or every row when none is selected, with the
    // default row's position among them (0 when the default row is not among them); no presets
    // when no format is chosen.
    ExportList WorkingList() const;

    // Adds, for every format of the category, the names its working list holds (the rows for
    // the chosen format, its working copy once it has one, else the catalogue's list).
    void AddWorkingNames(PresetNamesByFormat& names) const;
    // Appends imported presets to their format's working list (the rows, when the format is
    // chosen). False when the format is not one of this category.
    bool AppendImported(ImportedPresets& imported);

    // The page's parts, for tests.
    QTreeWidget* FormatTree() const { return m_tree; }
    QTreeWidget* PresetList() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* DefaultButton() const { return m_default; }
    QPushButton* FavoriteButton() const { return m_favorite; }
    QPushButton* MoveUpButton() const { return m_moveUp; }
    QPushButton* MoveDownButton() const { return m_moveDown; }
    QPushButton* ResetButton() const { return m_reset; }
    QPushButton* ImportButton() const { return m_import; }
    QPushButton* ExportButton() const { return m_export; }
    // The tree item of the format with this display name, or null.
    QTreeWidgetItem* FormatItem(const QString& displayName) const;
    // Chooses `format` in the tree and shows its presets. False, changing nothing, when the
    // format is not one of this category.
    bool ChooseFormat(const OutputFormat* format);
    // The preset a row holds, or null when out of range.
    const Preset* RowPreset(int row) const;
    // The row drawn in bold (the working default), or -1 when the list is empty.
    int DefaultRow() const;

protected:
    // The widths that follow the texts are measured again in a new font or style.
    void changeEvent(QEvent* event) override;

Q_SIGNALS:
    // The user clicked Import...; the sheet asks for the file and hands every page its part.
    void ImportRequested();
    // The user clicked Export... with presets to export; the sheet writes WorkingList().
    void ExportRequested();

private:
    void BuildControls();
    void FillTree();
    // The tree is made wide enough for its longest format text, and the Name column for the
    // longest name it shows (never narrower than its usual width, never beyond half the
    // screen); the list keeps room for the Name column and some of the settings beside it.
    void FitTreeWidth();
    void FitNameColumn();
    OutputFormat* FormatOf(const QTreeWidgetItem* item) const;

    // Shows the working list of `format` (opened in the draft), or none (list disabled) for
    // null.
    void ShowFormat(OutputFormat* format);
    int RowCount() const;
    // The list's rows anew from the draft; ShowRow writes one row's heart and texts.
    void FillRows();
    void ShowRow(int row);
    void ShowDefaultRow();
    int FirstSelectedRow() const;
    std::vector<int> SelectedRows() const;
    void SelectOnly(int row);
    void MoveBy(int step);
    void UpdateButtons();

    FormatGroup& m_group;
    PresetEditor m_editor;
    PresetsDraft m_draft;             // the working lists the rows show
    OutputFormat* m_shown = nullptr;  // the format the list shows

    QTreeWidget* m_tree = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_default = nullptr;
    QPushButton* m_favorite = nullptr;
    QPushButton* m_moveUp = nullptr;
    QPushButton* m_moveDown = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
};

}  // namespace pellumar
