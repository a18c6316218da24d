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
constexpr int kSettingsWidth = 820;
// How much of the Settings column the list keeps in view beside the Name column.
constexpr int kSettingsInView = 240;

// The width a view needs around its columns: its frame and a vertical scroll bar.
int ViewChrome(const QTreeWidget* view)
{
    return 2 * view->frameWidth() +
           view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

bool InRange(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

}  // namespace

CPresetsPage::CPresetsPage(FormatGroup& group, QWidget* parent) : QWidget(parent), m_group(group)
{
    BuildControls();
    FillTree();
    ShowRecord(nullptr);
}

void CPresetsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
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
    m_tree->setMinimumWidth(widest + ViewChrome(m_tree));
}

void CPresetsPage::FitNameColumn()
{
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
    hearts->setParent(m_list);
    m_list->setStyle(hearts);
    presetsLabel->setBuddy(m_list);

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
        button->setAutoDefault(false);
        button->setToolTip(row.tip);
        this->*row.button = button;
        connect(button, &QPushButton::clicked, this, row.command);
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

    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { ShowRecord(RecordOf(current)); });
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CPresetsPage::UpdateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &CPresetsPage::Edit);
    // A row's preset carries the heart its check box shows, so what is exported or committed
    // is what the user sees.
    connect(m_list, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        const int row = m_list->indexOfTopLevelItem(item);
        if (InRange(row, m_rows.size())) {
            m_rows[static_cast<std::size_t>(row)]->SetFavorite(item->checkState(kNameColumn) ==
                                                               Qt::Checked);
        }
    });
}

void CPresetsPage::FillTree()
{
    const QSignalBlocker blocker(m_tree);
    for (const auto& format : m_group.Formats()) {
        auto record = std::make_unique<WorkingRecord>();
        record->format = format.get();
        m_records.push_back(std::move(record));
        auto* item = new QTreeWidgetItem(m_tree);
        item->setText(0, QStringLiteral("%1 (%2)").arg(ToQString(format->DisplayName()),
                                                       ToQString(format->Extension())));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    }
    FitTreeWidth();
}

CPresetsPage::WorkingRecord* CPresetsPage::RecordOf(const QTreeWidgetItem* item) const
{
    if (item == nullptr)
        return nullptr;
    const int index = m_tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
    return InRange(index, m_records.size()) ? m_records[static_cast<std::size_t>(index)].get()
                                            : nullptr;
}

CPresetsPage::WorkingRecord* CPresetsPage::RecordOf(const OutputFormat* format) const
{
    for (const auto& record : m_records) {
        if (record->format == format)
            return record.get();
    }
    return nullptr;
}

void CPresetsPage::EnsureCopy(WorkingRecord& record)
{
    if (record.hasCopy)
        return;
    record.copy.clear();
    for (const auto& preset : record.format->Presets())
        record.copy.push_back(preset->Copy());
    record.workingDefault = record.format->DefaultPreset();
    record.hasCopy = true;
}

void CPresetsPage::SetPresetEditor(PresetEditor editor)
{
    m_editor = std::move(editor);
}

void CPresetsPage::ShowRecord(WorkingRecord* record)
{
    if (m_shown != nullptr && m_shown != record)
        StoreList(*m_shown);
    ClearRows();
    m_shown = record;
    m_list->setEnabled(record != nullptr);
    if (record != nullptr) {
        if (record->hasCopy) {
            // The rows take the presets over; the working copy is refilled when the format is
            // left.
            for (auto& preset : record->copy)
                InsertRow(static_cast<int>(m_rows.size()), std::move(preset));
            record->copy.clear();
        } else {
            for (const auto& preset : record->format->Presets())
                InsertRow(static_cast<int>(m_rows.size()), preset->Copy());
            record->workingDefault = record->format->DefaultPreset();
        }
        const int fallback = m_rows.empty() ? -1 : 0;
        const int row =
            InRange(record->workingDefault, m_rows.size()) ? record->workingDefault : fallback;
        m_defaultRow = row >= 0 ? m_rows[static_cast<std::size_t>(row)].get() : nullptr;
    }
    ShowDefaultRow();
    UpdateButtons();
}

void CPresetsPage::StoreList(WorkingRecord& record)
{
    record.hasCopy = true;
    record.copy.clear();
    record.workingDefault = 0;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(row));
        m_rows[row]->SetFavorite(item->checkState(kNameColumn) == Qt::Checked);
        if (m_rows[row].get() == m_defaultRow)
            record.workingDefault = static_cast<int>(row);
        record.copy.push_back(std::move(m_rows[row]));
    }
    ClearRows();
}

void CPresetsPage::ClearRows()
{
    {
        const QSignalBlocker blocker(m_list);
        m_list->clear();
    }
    m_rows.clear();
    m_defaultRow = nullptr;
}

void CPresetsPage::InsertRow(int row, std::unique_ptr<Preset> preset)
{
    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable |
                   Qt::ItemNeverHasChildren);
    item->setCheckState(kNameColumn, preset->IsFavorite() ? Qt::Checked : Qt::Unchecked);
    m_rows.insert(m_rows.begin() + row, std::move(preset));
    m_list->insertTopLevelItem(row, item);
    ShowRowTexts(row);
}

void CPresetsPage::RemoveRow(int row)
{
    const std::size_t index = static_cast<std::size_t>(row);
    const bool wasDefault = m_rows[index].get() == m_defaultRow;
    delete m_list->takeTopLevelItem(row);
    m_rows.erase(m_rows.begin() + row);
    if (wasDefault) {
        // The row that takes the default's place (the new last row at the end) is the default.
        m_defaultRow = m_rows.empty() ? nullptr : m_rows[std::min(index, m_rows.size() - 1)].get();
    }
}

void CPresetsPage::SwapRows(int row, int other)
{
    std::swap(m_rows[static_cast<std::size_t>(row)], m_rows[static_cast<std::size_t>(other)]);
    QTreeWidgetItem* first = m_list->topLevelItem(row);
    QTreeWidgetItem* second = m_list->topLevelItem(other);
    const Qt::CheckState state = first->checkState(kNameColumn);
    first->setCheckState(kNameColumn, second->checkState(kNameColumn));
    second->setCheckState(kNameColumn, state);
    ShowRowTexts(row);
    ShowRowTexts(other);
}

void CPresetsPage::ShowRowTexts(int row)
{
    const Preset& preset = *m_rows[static_cast<std::size_t>(row)];
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    item->setText(kNameColumn, ToQString(preset.settings().name.view()));
    item->setText(kSettingsColumn, QString::fromStdString(SettingsSummary(preset)));
}

void CPresetsPage::ShowDefaultRow()
{
    const UiResources& ui = UiResources::Instance();
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const QFont& font = m_rows[row].get() == m_defaultRow ? ui.BoldFont() : ui.NormalFont();
        QTreeWidgetItem* item = m_list->topLevelItem(static_cast<int>(row));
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

void CPresetsPage::SelectOnly(int row)
{
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    m_list->clearSelection();
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_list->scrollToItem(item);
    m_list->setFocus();
}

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
    m_export->setEnabled(format && !m_rows.empty());
}

void CPresetsPage::Add()
{
    if (m_shown == nullptr || !m_editor)
        return;
    const int selected = FirstSelectedRow();
    const Preset* source =
        selected >= 0 ? m_rows[static_cast<std::size_t>(selected)].get() : m_defaultRow;
    PresetSettings settings = source != nullptr ? source->settings() : PresetSettings{};
    settings.name = "New Preset";
    settings.flags &= ~static_cast<std::uint32_t>(kFavorite);  // a new row has no heart
    auto preset = std::make_unique<Preset>(*m_shown->format);
    preset->InitFromSettings(settings);
    if (!m_editor(*preset, this))
        return;
    const int row = selected >= 0 ? selected + 1 : static_cast<int>(m_rows.size());
    InsertRow(row, std::move(preset));
    // The first row of an empty list is its default.
    if (m_defaultRow == nullptr)
        m_defaultRow = m_rows[static_cast<std::size_t>(row)].get();
    ShowDefaultRow();
    SelectOnly(row);
    UpdateButtons();
}

void CPresetsPage::Delete()
{
    for (int row = FirstSelectedRow(); row >= 0; row = FirstSelectedRow())
        RemoveRow(row);
    ShowDefaultRow();
    UpdateButtons();
}

void CPresetsPage::Edit()
{
    const int row = FirstSelectedRow();
    if (row < 0 || !m_editor)
        return;
    // The editor works on a copy, so a cancelled edit leaves the row's preset as it was.
    Preset& preset = *m_rows[static_cast<std::size_t>(row)];
    Preset trial = preset;
    if (!m_editor(trial, this))
        return;
    preset = trial;
    ShowRowTexts(row);
    FitNameColumn();
}

void CPresetsPage::SetDefault()
{
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    m_defaultRow = m_rows[static_cast<std::size_t>(row)].get();
    ShowDefaultRow();
}

void CPresetsPage::ToggleFavorite()
{
    const int row = FirstSelectedRow();
    if (row < 0)
        return;
    QTreeWidgetItem* item = m_list->topLevelItem(row);
    item->setCheckState(kNameColumn,
                        item->checkState(kNameColumn) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CPresetsPage::MoveUp()
{
    const int row = FirstSelectedRow();
    if (row <= 0)
        return;
    SwapRows(row, row - 1);
    ShowDefaultRow();
    SelectOnly(row - 1);
    UpdateButtons();
}

void CPresetsPage::MoveDown()
{
    const int row = FirstSelectedRow();
    if (row < 0 || row + 1 >= m_list->topLevelItemCount())
        return;
    SwapRows(row, row + 1);
    ShowDefaultRow();
    SelectOnly(row + 1);
    UpdateButtons();
}

void CPresetsPage::Reset()
{
    WorkingRecord* record = m_shown;
    if (record == nullptr)
        return;
    // The rows are dropped, not stored: the built-in presets take their place.
    ClearRows();
    record->copy = record->format->MakeFactoryPresets();
    record->hasCopy = true;
    record->workingDefault = record->format->FactoryDefaultPreset();
    m_shown = nullptr;
    ShowRecord(record);
}

ExportList CPresetsPage::WorkingList() const
{
    ExportList list;
    if (m_shown == nullptr)
        return list;
    list.format = m_shown->format;
    const bool selectedOnly = FirstSelectedRow() >= 0;
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (selectedOnly && !m_list->topLevelItem(static_cast<int>(row))->isSelected())
            continue;
        if (m_rows[row].get() == m_defaultRow)
            list.defaultPreset = static_cast<int>(list.presets.size());
        list.presets.push_back(m_rows[row].get());
    }
    return list;
}

void CPresetsPage::AddWorkingNames(PresetNamesByFormat& names) const
{
    for (const auto& record : m_records) {
        std::vector<std::string>& list = names[record->format];
        list.clear();
        if (record.get() == m_shown) {
            for (const auto& preset : m_rows)
                list.push_back(preset->settings().name.str());
        } else {
            const auto& presets = record->hasCopy ? record->copy : record->format->Presets();
            for (const auto& preset : presets)
                list.push_back(preset->settings().name.str());
        }
    }
}

bool CPresetsPage::AppendImported(ImportedPresets& imported)
{
    WorkingRecord* record = RecordOf(imported.format);
    if (record == nullptr)
        return false;
    if (record == m_shown) {
        for (auto& preset : imported.presets)
            InsertRow(static_cast<int>(m_rows.size()), std::move(preset));
        if (m_defaultRow == nullptr && !m_rows.empty())
            m_defaultRow = m_rows.front().get();
        ShowDefaultRow();
        UpdateButtons();
    } else {
        EnsureCopy(*record);
        for (auto& preset : imported.presets)
            record->copy.push_back(std::move(preset));
    }
    imported.presets.clear();
    return true;
}

void CPresetsPage::Commit()
{
    WorkingRecord* shown = m_shown;
    if (shown != nullptr) {
        StoreList(*shown);
        m_shown = nullptr;
    }
    for (const auto& record : m_records) {
        if (!record->hasCopy)
            continue;
        record->format->Presets() = std::move(record->copy);
        record->format->SetDefaultPreset(record->workingDefault);
        record->copy.clear();
        record->hasCopy = false;
    }
    ShowRecord(shown);
}

void CPresetsPage::ResetAll()
{
    ClearRows();
    m_shown = nullptr;
    {
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
    }
    m_records.clear();
    for (const auto& format : m_group.Formats())
        format->LoadFactoryPresets();
    FillTree();
    ShowRecord(nullptr);
}

bool CPresetsPage::ChooseFormat(const OutputFormat* format)
{
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (m_records[i]->format == format) {
            m_tree->setCurrentItem(m_tree->topLevelItem(static_cast<int>(i)));
            return true;
        }
    }
    return false;
}

QTreeWidgetItem* CPresetsPage::FormatItem(const QString& displayName) const
{
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (ToQString(m_records[i]->format->DisplayName()) == displayName)
            return m_tree->topLevelItem(static_cast<int>(i));
    }
    return nullptr;
}

const Preset* CPresetsPage::RowPreset(int row) const
{
    return InRange(row, m_rows.size()) ? m_rows[static_cast<std::size_t>(row)].get() : nullptr;
}

int CPresetsPage::DefaultRow() const
{
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].get() == m_defaultRow)
            return static_cast<int>(row);
    }
    return -1;
}

}  // namespace pellumar
