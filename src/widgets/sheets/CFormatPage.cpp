/*
 * Keeps a format list, a preset list, the codec panel and the catalogue's remembered positions in
 * step. Choices run downwards: FormatChosen fills the presets, PresetChosen loads the panel. Edits
 * run the other way: the panel's Changed signal reaches MatchSettings, which moves the preset list
 * without loading anything. Hence m_preset, the preset the panel was loaded from, can differ from
 * ListedChoice, the preset the list shows. Code that selects an entry itself blocks the list's
 * signals and then updates the state or calls the handler directly.
 */
#include "widgets/sheets/CFormatPage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "core/base/PathText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetText.h"
#include "widgets/sheets/CCodecPanel.h"
#include "widgets/sheets/CFavoritePage.h"
#include "widgets/ui/PresetLists.h"
#include "widgets/ui/TwoColumnComboBox.h"

namespace pellumar {

namespace {

// Where the second column of each list starts.
constexpr int kFormatColumn = 124;
constexpr int kPresetColumn = 240;

CodecPanelTexts PageTexts()
{
    return {QStringLiteral("Format/Codec:"), QStringLiteral("Format/Codec:"),
            QStringLiteral("Set Video Bit Rate (kbps)\n"
                           "- Higher bitrate = Higher quality & larger file\n"
                           "- Lower bit rate = Lower quality & smaller file")};
}

// `position` when it is a position of a list of `count` entries, else `fallback` when that is
// one, else 0.
int Position(int position, int fallback, std::size_t count)
{
    // With 5 entries, position 7 and fallback 2 give 2, while -1 and -1 give 0. An empty list also
    // gives 0, so callers must make sure that an entry 0 exists.
    const auto inRange = [count](int p) { return p >= 0 && static_cast<std::size_t>(p) < count; };
    if (inRange(position))
        return position;
    return inRange(fallback) ? fallback : 0;
}

void Select(QComboBox* list, int position)
{
    // The handlers do not run for this selection; the caller must bring the stored position and
    // the controls up to date itself.
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(position);
}

}  // namespace

CFormatPage::CFormatPage(MediaCatalogue& catalogue, FormatGroup& group, int tab,
                         CFavoritePage* favorites, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue), m_group(group), m_tab(tab), m_favorites(favorites)
{
    // The controls must exist first: FillFormats goes all the way down to loading the panel.
    BuildControls();
    FillFormats();
}

void CFormatPage::BuildControls()
{
    using Colour = TwoColumnDelegate::SecondColour;
    m_formats = new TwoColumnComboBox(kFormatColumn, Colour::DarkShadow, this);
    m_formats->setObjectName(QStringLiteral("formatList"));
    m_formats->setToolTip(QStringLiteral("Select File Format"));
    m_presets = new TwoColumnComboBox(kPresetColumn, Colour::DarkShadow, this);
    m_presets->setObjectName(QStringLiteral("presetList"));
    m_presets->setToolTip(QStringLiteral("Select Preset for Format Settings"));
    m_addFavorite = new QPushButton(QStringLiteral("Add to Favorites"), this);
    m_addFavorite->setObjectName(QStringLiteral("addFavorite"));
    m_addFavorite->setToolTip(QStringLiteral("Add this preset to Favorites"));
    m_removeFavorite = new QPushButton(QStringLiteral("Remove from Favorites"), this);
    m_removeFavorite->setObjectName(QStringLiteral("removeFavorite"));
    m_removeFavorite->setToolTip(QStringLiteral("Remove this preset from Favorites"));
    m_panel = new CCodecPanel(PageTexts(), this);
    m_panel->SetBoxClick(CCodecPanel::BoxClick::ClickedSide);

    auto* formatLabel = new QLabel(QStringLiteral("Format:"), this);
    formatLabel->setBuddy(m_formats);
    auto* presetLabel = new QLabel(QStringLiteral("Preset:"), this);
    presetLabel->setBuddy(m_presets);
    auto* grid = new QGridLayout;
    grid->addWidget(formatLabel, 0, 0);
    grid->addWidget(m_formats, 0, 1);
    grid->addWidget(presetLabel, 1, 0);
    grid->setColumnStretch(1, 1);
    if (m_favorites != nullptr) {
        // The two buttons share one place beside the preset list.
        grid->addWidget(m_presets, 1, 1);
        for (QPushButton* button : {m_addFavorite, m_removeFavorite}) {
            button->setAutoDefault(false);
            QSizePolicy policy = button->sizePolicy();
            // A hidden button still claims its space, so swapping the two in their shared cell
            // does not change the width of the preset list.
            policy.setRetainSizeWhenHidden(true);
            button->setSizePolicy(policy);
            grid->addWidget(button, 1, 2);
        }
    } else {
        // Without favourites the preset list takes the buttons' place too.
        grid->addWidget(m_presets, 1, 1, 1, 2);
        // They stay hidden, since UpdateFavoriteButtons returns at once without a Favorites page.
        m_addFavorite->hide();
        m_removeFavorite->hide();
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(m_panel, 1);

    connect(m_formats, &QComboBox::currentIndexChanged, this, &CFormatPage::FormatChosen);
    connect(m_presets, &QComboBox::currentIndexChanged, this, &CFormatPage::PresetChosen);
    connect(m_panel, &CCodecPanel::Changed, this, &CFormatPage::MatchSettings);
    connect(m_addFavorite, &QPushButton::clicked, this, [this] { SetFavorite(true); });
    connect(m_removeFavorite, &QPushButton::clicked, this, [this] { SetFavorite(false); });
}

void CFormatPage::FillFormats()
{
    {
        // Clearing the list and adding the first item both change the current index and would
        // otherwise call FormatChosen in mid-fill.
        const QSignalBlocker blocker(m_formats);
        m_formats->clear();
        for (const auto& format : m_group.Formats()) {
            m_formats->addItem(ToQString(format->DisplayName()) + QLatin1Char('\t') +
                               ToQString(format->Extension()));
        }
    }
    // m_format and m_preset then stay null, which MatchSettings and OnOK check for.
    if (m_group.Formats().empty())
        return;
    const int position =
        Position(m_group.CurrentFormat(), m_group.DefaultFormat(), m_group.Formats().size());
    m_group.SetCurrentFormat(position);
    Select(m_formats, position);
    // Makes FormatChosen take the position as new, whatever was shown before.
    m_formatPosition = -1;
    FormatChosen(position);
}

void CFormatPage::FormatChosen(int position)
{
    // Qt reports -1 when a list has no current entry. The second test avoids reloading the format
    // already shown, which would discard edits in the panel.
    if (position < 0 || position == m_formatPosition)
        return;
    m_formatPosition = position;
    m_group.SetCurrentFormat(position);
    m_format = m_group.Formats()[static_cast<std::size_t>(position)].get();
    FillPresets();
}

void CFormatPage::FillPresets()
{
    {
        const QSignalBlocker blocker(m_presets);
        m_presets->clear();
        for (const auto& preset : m_format->Presets()) {
            m_presets->addItem(QString::fromStdString(PresetDisplayText(*preset, true)),
                               PresetItemData(preset.get()));
        }
        // "Custom" comes right after the stored presets, so its position is their number: with 12
        // presets at 0 to 11 it is 12. The count must be read before the item is added.
        m_format->SetCustomPosition(m_presets->count());
        m_presets->addItem(QStringLiteral("Custom"), PresetItemData(&m_format->CustomPreset()));
    }
    // The remembered position may be that of "Custom"; the default is a stored preset's.
    int position = m_format->CurrentPreset();
    // The count includes "Custom": with 12 stored presets a remembered 12 is kept and 13 falls
    // back to the default. Without stored presets, Position gives 0, which is then "Custom"
    // itself.
    if (position < 0 || position >= m_presets->count())
        position = Position(m_format->DefaultPreset(), 0, m_format->Presets().size());
    m_format->SetCurrentPreset(position);
    Select(m_presets, position);
    // Two formats can share a position number. Without the reset PresetChosen would return early
    // and the panel would keep the previous format's values.
    m_presetPosition = -1;
    PresetChosen(position);
}

void CFormatPage::PresetChosen(int position)
{
    if (position < 0 || position == m_presetPosition)
        return;
    m_presetPosition = position;
    m_format->SetCurrentPreset(position);
    m_preset = ListedPreset(*m_presets, position);
    LoadControls();
}

void CFormatPage::LoadControls()
{
    if (m_preset != nullptr)
        m_panel->Load(*m_preset);
    UpdateFavoriteButtons();
}

void CFormatPage::MatchSettings()
{
    if (m_format == nullptr || m_preset == nullptr)
        return;
    // A side that is disabled keeps the loaded preset's codec and values, so the preset just
    // loaded matches itself while nothing else is changed.
    Preset edited(*m_format);
    // The base is m_preset, not the listed choice, because the panel was loaded from it; after an
    // earlier edit the list may show another preset.
    edited.InitFromSettings(m_panel->Settings(m_preset->settings()));
    int position = m_format->FindMatchingPreset(edited);
    if (position < 0)
        position = m_format->CustomPosition();
    // Were the signal let through, PresetChosen would load the matched preset over the user's
    // edits and change m_preset.
    Select(m_presets, position);
    // Recorded so that the loaded preset can be chosen again: loaded from 3 and edited to "Custom"
    // at 12, a choice of 3 differs from 12 and reloads the panel.
    m_presetPosition = position;
    m_format->SetCurrentPreset(position);
    UpdateFavoriteButtons();
}

Preset* CFormatPage::ListedChoice() const
{
    return ListedPreset(*m_presets, m_presets->currentIndex());
}

void CFormatPage::UpdateFavoriteButtons()
{
    if (m_favorites == nullptr)
        return;
    // Goes by the list, since after an edit m_preset may no longer be the preset the user sees.
    const Preset* preset = ListedChoice();
    m_addFavorite->setVisible(preset != nullptr && !preset->IsFavorite());
    m_removeFavorite->setVisible(preset != nullptr && preset->IsFavorite());
    // "Custom" still shows one of the buttons, but greyed. A listed preset implies that m_format
    // is set, as FillPresets adds the items from it.
    const bool stored = preset != nullptr && preset != &m_format->CustomPreset();
    m_addFavorite->setEnabled(stored);
    m_removeFavorite->setEnabled(stored);
}

void CFormatPage::SetFavorite(bool on)
{
    Preset* preset = ListedChoice();
    if (m_favorites == nullptr || preset == nullptr || preset == &m_format->CustomPreset())
        return;
    // Goes through the Favorites page so that its list and its changed flag follow. The buttons
    // are refreshed afterwards because they read the new mark from the preset.
    m_favorites->SetFavorite(*preset, on);
    UpdateFavoriteButtons();
}

void CFormatPage::OnSetActive()
{
    m_catalogue.SetCurrentTab(m_tab);
}

void CFormatPage::OnOK()
{
    if (m_format != nullptr && m_preset != nullptr) {
        Preset& custom = m_format->CustomPreset();
        // A separate copy, so this also works when m_preset is the Custom preset itself. The edits
        // are stored even when they equal a stored preset, and that preset is left alone.
        PresetSettings settings = m_panel->Settings(m_preset->settings());
        // Put back before the write, because InitFromSettings receives the name along with the
        // other settings.
        settings.name = custom.settings().name;
        custom.InitFromSettings(settings);
    }
    // Done even when the category has no formats and nothing was stored.
    m_catalogue.SetCurrentTab(m_tab);
}

}  // namespace pellumar
