/*
 * Lets the user edit the presets of each output format in a working draft. Choosing a format in
 * the tree runs ShowFormat, which opens it in m_draft and fills the list. The buttons change the
 * draft first and then redraw the rows from it, while a click on a heart travels the other way,
 * from the row into the draft through itemChanged. A row's number is also its preset's position in
 * the draft, so the list must be redrawn after every change of order or count. Commit and ResetAll
 * go through the draft and then show the page anew.
 */
#include "widgets/sheets/CPresetsPage.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/base/PathText.h"
#include "core/catalog/FormatGroup.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "core/catalog/PresetText.h"
#include "widgets/sheets/FavoriteCheckStyle.h"
#include "widgets/ui/UiResources.h"

namespace pellumar {

namespace {

constexpr int kNameWidth = 160;  // the Name column's least width
// Wider than the part kept in view, so in a narrow list the rest of the summary is reached by
// scrolling sideways.
constexpr int kSettingsWidth = 820;
// How much of the Settings column the list keeps in view beside the Name column.
constexpr int kSettingsInView = 240;

// The width a view needs around its columns: its frame and a vertical scroll bar.
int ViewChrome(const QTreeWidget* view)
{
    // The scroll bar's width is counted even while the bar is hidden, so the columns still fit
    // when it appears.
    return 2 * view->frameWidth() +
           view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

bool InRange(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

// FillTree sends no signals, so the page starts through ShowFormat(nullptr): no format shown, an
// empty disabled list and the buttons greyed.
CPresetsPage::CPresetsPage(FormatGroup& group, QWidget* parent)
    : QWidget(parent), m_group(group), m_draft(group)
{
    BuildControls();
    FillTree();
    ShowFormat(nullptr);
}

void CPresetsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // m_tree is made before m_list, so this one test covers both views. Their widths were measured
    // with the old font or style and have to be measured again.
    if (m_list != nullptr &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        FitTreeWidth();
        FitNameColumn();
    }
}

void CPresetsPage::FitTreeWidth()
{
    int widest = 0;
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row)
        widest = std::max(widest, m_tree->sizeHintForIndex(m_tree->model()->index(row, 0)).width());
    // The root items stand one indentation in, where their (absent) buttons would be.
    if (m_tree->rootIsDecorated())
        widest += m_tree->indentation();
    // For example, a widest row of 120, an indentation of 20, a frame of 1 and a scroll bar of 16
    // give 120 + 20 + 2 + 16 = 158.
    m_tree->setMinimumWidth(widest + ViewChrome(m_tree));
}

void CPresetsPage::FitNameColumn()
{
    // The width starts at 160, grows to the widest name and is then capped at half the screen: on
    // a screen 1920 wide, a name of 1200 gets 960. The cap itself never falls below 160, so a
    // screen narrower than 320 does not shrink the column under its least width.
    int widest = kNameWidth;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        widest = std::max(
            widest, m_list->sizeHintForIndex(m_list->model()->index(row, kNameColumn)).width());
    }
    // A name of many wide letters must not push the sheet beyond the screen.
    if (const QScreen* screen = this->screen())
        widest = std::min(widest, std::max(kNameWidth, screen->availableGeometry().width() / 2));
    m_list->setColumnWidth(kNameColumn, widest);
    m_list->setMinimumWidth(widest + kSettingsInView + ViewChrome(m_list));
}

CPresetsPage::~CPresetsPage()
{
    // The list's last signals must not reach a page whose rows are gone.
    m_tree->disconnect(this);
    // The views are children, which QWidget's destructor deletes after this class's own members,
    // m_draft among them, have been destroyed.
    m_list->disconnect(this);
}

void CPresetsPage::BuildControls()
{
    auto* formatsLabel = new QLabel(tr("Formats:"), this);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("formatTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    formatsLabel->setBuddy(m_tree);

    auto* presetsLabel = new QLabel(tr("Presets:"), this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("presetList"));
    m_list->setHeaderLabels({tr("Name"), tr("Settings")});
    m_list->setColumnWidth(kNameColumn, kNameWidth);
    m_list->setColumnWidth(kSettingsColumn, kSettingsWidth);
    // The rows must stay in the draft's order, so the header offers no click that could suggest
    // sorting.
    m_list->header()->setSectionsClickable(false);
    m_list->header()->setStretchLastSection(false);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Each row's check box is its favourite mark, drawn as a heart.
    auto* hearts = new FavoriteCheckStyle;
    // setStyle does not take ownership of the style; the parent makes it go with the list.
    hearts->setParent(m_list);
    m_list->setStyle(hearts);
    presetsLabel->setBuddy(m_list);

    // One entry describes one button: the member that keeps it, its texts and the method it runs.
    // The loop below makes the buttons in table order. When a button is enabled is decided apart
    // from this, in UpdateButtons.
    struct ButtonRow {
        QPushButton* CPresetsPage::*button;
        QString text;
        QString tip;
        void (CPresetsPage::*command)();
    };
    const ButtonRow buttons[] = {
        {&CPresetsPage::m_add, tr("Add"), tr("Add New Preset"), &CPresetsPage::Add},
        {&CPresetsPage::m_delete, tr("Delete"), tr("Delete Selected Preset(s)"),
         &CPresetsPage::Delete},
        {&CPresetsPage::m_edit, tr("Edit"), tr("Edit Selected Preset"), &CPresetsPage::Edit},
        {&CPresetsPage::m_default, tr("Default"), tr("Set as Default"), &CPresetsPage::SetDefault},
        {&CPresetsPage::m_favorite, tr("Favorite"), tr("Add to or Remove from Favorites"),
         &CPresetsPage::ToggleFavorite},
        {&CPresetsPage::m_moveUp, tr("Move Up"), QString(), &CPresetsPage::MoveUp},
        {&CPresetsPage::m_moveDown, tr("Move Down"), QString(), &CPresetsPage::MoveDown},
        {&CPresetsPage::m_reset, tr("Reset"), tr("Load Default Presets"), &CPresetsPage::Reset},
    };
    auto* buttonRow = new QHBoxLayout;
    for (const ButtonRow& row : buttons) {
        auto* button = new QPushButton(row.text, this);
        // In a dialog, Enter would otherwise press one of these buttons instead of the dialog's
        // default one.
        button->setAutoDefault(false);
        button->setToolTip(row.tip);
        this->*row.button = button;
        connect(button, &QPushButton::clicked, this, row.command);
        // The stretch pushes Reset to the far end, away from the buttons that work on rows.
        if (row.command == &CPresetsPage::Reset)
            buttonRow->addStretch(1);
        buttonRow->addWidget(button);
    }

    // Presets travel between users through files: Import and Export stand under the formats.
    m_import = new QPushButton(tr("Import..."), this);
    m_import->setToolTip(tr("Import Presets from a File"));
    m_export = new QPushButton(tr("Export..."), this);
    m_export->setToolTip(tr("Export the Selected Presets, or All of the Format's, to a File"));
    auto* fileRow = new QHBoxLayout;
    for (QPushButton* button : {m_import, m_export}) {
        button->setAutoDefault(false);
        fileRow->addWidget(button);
    }
    // The page handles no files itself: it sends the request, and the listener can use
    // WorkingList, AddWorkingNames and AppendImported.
    connect(m_import, &QPushButton::clicked, this, &CPresetsPage::ImportRequested);
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (!WorkingList().presets.empty())
            Q_EMIT ExportRequested();
    });

    auto* left = new QVBoxLayout;
    left->addWidget(formatsLabel);
    left->addWidget(m_tree, 1);
    left->addLayout(fileRow);
    auto* right = new QVBoxLayout;
    right->addWidget(presetsLabel);
    right->addWidget(m_list, 1);
    right->addLayout(buttonRow);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right, 3);

    // A tree without a current item gives null here, which FormatOf and ShowFormat both accept as
    // no format.
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ShowFormat(FormatOf(current)); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CPresetsPage::UpdateButtons);
    // Edit ignores the item passed by the signal and takes the first selected row.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CPresetsPage::Edit);
    // A row's preset carries the heart its check box shows, so what is exported or committed
    // is what the user sees.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        // itemChanged comes for any change of a row, its font included, and each time the row's
        // heart is written to the draft. A check box must therefore agree with the draft before
        // anything else on its row is changed with signals on.
        if (m_shown != nullptr)
            m_draft.SetFavorite(*m_shown, m_list->indexOfTopLevelItem(item),
                                item->checkState(kNameColumn) == Qt::Checked);
    });
}

void CPresetsPage::FillTree()
{
    // Signals are held back so that filling the tree cannot choose a format.
    const QSignalBlocker blocker(m_tree);
    // Items are added in the order of Formats(), and FormatOf, ChooseFormat and FormatItem rely on
    // equal positions in both.
    for (const auto& format : m_group.Formats()) {
        auto* item = new QTreeWidgetItem(m_tree);
        // Both texts are put in by one arg call, so a "%2" inside a display name is not taken for
        // a place to fill.
        item->setText(0, QStringLiteral("%1 (%2)").arg(ToQString(format->DisplayName()),
                                                       ToQString(format->Extension())));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    }
    FitTreeWidth();
}

OutputFormat* CPresetsPage::FormatOf(const QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return nullptr;
    // The const_cast is needed because Qt's lookup takes a non-const pointer. An item that is not
    // in the tree gives -1, which InRange turns into null.
    const int index = m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    return InRange(index, m_group.Formats().size())
               ? m_group.Formats()[static_cast<std::size_t>(index)].get()
               : nullptr;
}

void CPresetsPage::SetPresetEditor(PresetEditor editor)
{
    m_editor = std::move(editor);
}

void CPresetsPage::ShowFormat(OutputFormat* format)
{
    // A non-null m_shown means the draft has opened that format; the other methods rely on this
    // when they use *m_shown. A format that cannot be opened is treated like none. It is set
    // before FillRows, which reads it through RowCount.
    m_shown = format != nullptr && m_draft.Open(*format) ? format : nullptr;
    m_list->setEnabled(m_shown != nullptr);
    FillRows();
    UpdateButtons();
}

int CPresetsPage::RowCount() const
{
    return m_shown != nullptr ? m_draft.Count(*m_shown) : 0;
}

// Clearing the list drops the selection without a signal, as the list is blocked, so each caller
// runs UpdateButtons afterwards.
void CPresetsPage::FillRows()
{
    {
        const QSignalBlocker blocker(m_list);
        m_list->clear();
        for (int row = 0; row < RowCount(); ++row) {
            auto* item = new QTreeWidgetItem;
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable |
                           Qt::ItemNeverHasChildren);
            // The item has to be in the list before ShowRow, which finds it by its row number.
            m_list->addTopLevelItem(item);
            ShowRow(row);
        }
    }
    // Called once every row shows its own heart, because the font changes go out with signals on.
    ShowDefaultRow();
}

void CPresetsPage::ShowRow(int row)
{
    // A format must be shown and `row` must exist, as neither is tested here.
    const Preset& preset = *m_draft.At(*m_shown, row);
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    // Without the blocker each setter would send itemChanged and write the row's heart back into
    // the draft. The view still repaints, since it listens to the model and not to the list's
    // signals.
    const QSignalBlocker blocker(m_list);
    item->setCheckState(kNameColumn, preset.IsFavorite() ? Qt::Checked : Qt::Unchecked);
    item->setText(kNameColumn, ToQString(preset.settings().name.view()));
    item->setText(kSettingsColumn, QString::fromStdString(SettingsSummary(preset)));
}

void CPresetsPage::ShowDefaultRow()
{
    const UiResources& ui = UiResources::Instance();
    // Without a default the row is -1, which matches no row, so none is bold.
    const int defaultRow = DefaultRow();
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        const QFont& font = row == defaultRow ? ui.BoldFont() : ui.NormalFont();
        QTreeWidgetItem* item = m_list->topLevelItem(row);
        item->setFont(kNameColumn, font);
        item->setFont(kSettingsColumn, font);
    }
    // The bold row is the wider one: the Name column is measured with it.
    FitNameColumn();
}

int CPresetsPage::FirstSelectedRow() const
{
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (m_list->topLevelItem(row)->isSelected())
            return row;
    }
    return -1;
}

std::vector<int> CPresetsPage::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < m_list->topLevelItemCount(); ++row) {
        if (m_list->topLevelItem(row)->isSelected())
            rows.push_back(row);
    }
    return rows;
}

// `row` must exist. The focus goes back to the list from the button just pressed, so the arrow
// keys go on from the selected row.
void CPresetsPage::SelectOnly(int row)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    m_list->clearSelection();
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
    m_list->setFocus();
}

// The first selected row decides for the move buttons. With rows 1 and 3 of four selected, both
// are enabled, and a move takes row 1 alone. Export depends on the number of rows, not on the
// selection.
void CPresetsPage::UpdateButtons()
{
    const bool format = m_shown != nullptr;
    const int first = FirstSelectedRow();
    const bool selected = first >= 0;
    m_add->setEnabled(format);
    m_reset->setEnabled(format);
    m_edit->setEnabled(selected);
    m_delete->setEnabled(selected);
    m_default->setEnabled(selected);
    m_favorite->setEnabled(selected);
    m_moveUp->setEnabled(selected && first > 0);
    m_moveDown->setEnabled(selected && first < m_list->topLevelItemCount() - 1);
    m_export->setEnabled(format && RowCount() > 0);
}

void CPresetsPage::Add()
{
    if (m_shown == nullptr || !m_editor)
        return;
    const int selected = FirstSelectedRow();
    // The new preset starts from the first selected row, else from the default one, else from
    // plain settings.
    const Preset* source = m_draft.At(*m_shown, selected >= 0 ? selected : DefaultRow());
    PresetSettings settings = source != nullptr ? source->settings() : PresetSettings{};
    settings.name = "New Preset";
    settings.flags &= ~static_cast<std::uint32_t>(kFavorite);  // a new row has no heart
    auto preset = std::make_unique<Preset>(*m_shown);
    preset->InitFromSettings(settings);
    // A cancelled editor drops the new preset here, before the draft has seen it.
    if (!m_editor(*preset, this))
        return;
    // With row 2 selected the preset is put at 3; with nothing selected among five rows it goes to
    // 5, the end. The row selected afterwards is the one Insert returns.
    const int row =
        m_draft.Insert(*m_shown, selected >= 0 ? selected + 1 : RowCount(), std::move(preset));
    FillRows();
    SelectOnly(row);
    UpdateButtons();
}

void CPresetsPage::Delete()
{
    if (m_shown == nullptr)
        return;
    m_draft.Remove(*m_shown, SelectedRows());
    // Later rows move up, so the whole list is filled again; it ends up with no selection.
    FillRows();
    UpdateButtons();
}

void CPresetsPage::Edit()
{
    const int row = FirstSelectedRow();
    if (row < 0 || !m_editor || m_shown == nullptr)
        return;
    // The editor works on a copy, so a cancelled edit leaves the row's preset as it was.
    Preset trial = *m_draft.At(*m_shown, row);
    if (!m_editor(trial, this))
        return;
    m_draft.Replace(*m_shown, row, trial);
    // The other rows keep their places, so one row is redrawn and the selection stays. The new
    // name may be wider, hence the new measuring.
    ShowRow(row);
    FitNameColumn();
}

void CPresetsPage::SetDefault()
{
    const int row = FirstSelectedRow();
    if (row < 0 || m_shown == nullptr)
        return;
    m_draft.SetDefault(*m_shown, row);
    ShowDefaultRow();
}

void CPresetsPage::ToggleFavorite()
{
    const int row = FirstSelectedRow();
    // Rows exist only while a format is shown, so a selected row makes a test of m_shown needless.
    if (row < 0)
        return;
    // The check box's change reaches the draft through itemChanged.
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    item->setCheckState(kNameColumn,
                        item->checkState(kNameColumn) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CPresetsPage::MoveBy(int step)
{
    const int row = FirstSelectedRow();
    const int other = row + step;
    // Each test is needed: with no selection, row -1 and step 1 give 0, which looks like a good
    // target. In a list of four, row 3 and step 1 give 4 and nothing moves. Without a format
    // RowCount is 0, so *m_shown is not reached.
    if (row < 0 || other < 0 || other >= RowCount())
        return;
    m_draft.Swap(*m_shown, row, other);
    // Both rows are redrawn before ShowDefaultRow. Its font changes write the hearts shown into
    // the draft, and old hearts would end up on the swapped presets.
    ShowRow(row);
    ShowRow(other);
    ShowDefaultRow();
    SelectOnly(other);
    UpdateButtons();
}

void CPresetsPage::MoveUp()
{
    MoveBy(-1);
}

void CPresetsPage::MoveDown()
{
    MoveBy(1);
}

void CPresetsPage::Reset()
{
    if (m_shown == nullptr)
        return;
    m_draft.Reset(*m_shown);
    FillRows();
    UpdateButtons();
}

ExportList CPresetsPage::WorkingList() const
{
    if (m_shown == nullptr)
        return {};
    // The rows are passed in ascending order; with none selected, the row list is empty.
    return m_draft.Export(*m_shown, SelectedRows());
}

void CPresetsPage::AddWorkingNames(PresetNamesByFormat& names) const
{
    m_draft.AddNames(names);
}

bool CPresetsPage::AppendImported(ImportedPresets& imported)
{
    // Compared before Append, which takes `imported` by non-const reference and may change it. The
    // null test keeps an import without a format from matching a page that shows none.
    const bool shown = imported.format != nullptr && imported.format == m_shown;
    if (!m_draft.Append(imported))
        return false;
    if (shown) {
        FillRows();
        UpdateButtons();
    }
    return true;
}

void CPresetsPage::Commit()
{
    OutputFormat* shown = m_shown;
    m_draft.Commit();
    // Showing the format again opens it in the draft anew and redraws the rows; the selection is
    // lost. With no format shown this passes null.
    ShowFormat(shown);
}

void CPresetsPage::ResetAll()
{
    m_draft.ResetAll();
    // Dropped before the tree is rebuilt, so nothing uses the old format pointer after the draft's
    // reset.
    m_shown = nullptr;
    {
        // Clearing the tree with signals on could change the current item and call ShowFormat
        // halfway through.
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
    }
    FillTree();
    ShowFormat(nullptr);
}

bool CPresetsPage::ChooseFormat(const OutputFormat* format)
{
    const auto& formats = m_group.Formats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        if (formats[i].get() == format) {
            // Changing the current item runs ShowFormat through the tree's signal. If the item is
            // current already, no signal comes and the rows stay as they are, but the result is
            // still true.
            m_tree->setCurrentItem(m_tree->topLevelItem(static_cast<int>(i)));
            return true;
        }
    }
    return false;
}

QTreeWidgetItem* CPresetsPage::FormatItem(const QString& displayName) const
{
    const auto& formats = m_group.Formats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // Compares the display name alone, not the tree's text with the extension in brackets; of
        // equal names the first wins.
        if (ToQString(formats[i]->DisplayName()) == displayName)
            return m_tree->topLevelItem(static_cast<int>(i));
    }
    return nullptr;
}

const Preset* CPresetsPage::RowPreset(int row) const
{
    return m_shown != nullptr ? m_draft.At(*m_shown, row) : nullptr;
}

// The -1 given without a format means no default row: ShowDefaultRow then makes no row bold.
int CPresetsPage::DefaultRow() const
{
    return m_shown != nullptr ? m_draft.DefaultRow(*m_shown) : -1;
}

}  // namespace pellumar
