#include "widgets/wizard/CConvertStep2.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <system_error>
#include <utility>

#include "core/app/ConverterApp.h"
#include "core/base/PathText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetText.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/LoudnessGains.h"
#include "widgets/sheets/CFormatSheet.h"
#include "widgets/shell/CFolderPicker.h"
#include "widgets/ui/FolderComboBox.h"
#include "widgets/ui/MessageBoxes.h"
#include "widgets/ui/PresetLists.h"
#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {

namespace {

// Where the second column of each list starts.
constexpr int kFavoriteColumn = 184;
constexpr int kFormatColumn = 124;
constexpr int kPresetColumn = 240;

bool InRange(int index, std::size_t size)
{
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

Preset* ItemPreset(const QComboBox* list, int position)
{
    if (position < 0 || position >= list->count())
        return nullptr;
    return static_cast<Preset*>(list->itemData(position).value<void*>());
}

// Makes `position` the list's selection (none when out of range) without reporting it.
void Select(QComboBox* list, int position)
{
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
}

void SetSummaryText(QLineEdit* field, const std::string& text)
{
    field->setText(QString::fromStdString(text));
    field->setCursorPosition(0);
}

// The format an audio-only list starts on.
constexpr std::string_view kAudioFormatKey = "mp3";

// Asks `text` with Yes and No (Yes the default) in a box titled with the program's name.
bool AskYesNo(QWidget* owner, const QString& text)
{
    QMessageBox box(QMessageBox::Question, ProgramTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    owner);
    box.setTextFormat(Qt::PlainText);  // a folder name is never read as markup
    box.setDefaultButton(QMessageBox::Yes);
    FitTitle(box);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace

CConvertStep2::CConvertStep2(ConverterApp& app, ItemSource items, QWidget* parent)
    : CPropertyPageEx2(tr("Output Settings"), tr("Select output folder and set output format"),
                       parent),
      m_app(app),
      m_catalogue(app.Catalogue()),
      m_items(std::move(items))
{
    BuildControls();
    Restore();
}

CConvertStep2::~CConvertStep2()
{
    // The children outlive this destructor; their last signals must not reach the page.
    for (QObject* sender : std::initializer_list<QObject*>{m_tabs, m_favorites, m_formats,
                                                           m_presets, m_sameAsInput}) {
        sender->disconnect(this);
    }
    AppSettings& settings = m_app.Settings();
    settings.group = m_tab;
    // The name of the preset at the stored position ("Custom" has none: it is not kept).
    const Preset* named = nullptr;
    if (m_tab == kFavoritesTab) {
        settings.preset = m_favoritePosition;
        named = ItemPreset(m_favorites, m_favoritePosition);
    } else {
        settings.format = m_formatPosition;
        settings.preset = m_presetPosition;
        if (m_format != nullptr && InRange(m_presetPosition, m_format->Presets().size()))
            named = m_format->Presets()[static_cast<std::size_t>(m_presetPosition)].get();
    }
    settings.presetName = named != nullptr ? named->settings().name.str() : std::string();
}

void CConvertStep2::BuildControls()
{
    const UiResources& ui = UiResources::Instance();

    auto* folderLabel = new QLabel(tr("Output Folder:"), this);
    folderLabel->setFont(ui.BoldFont());
    m_folder = new FolderComboBox(this);
    m_folder->setObjectName(QStringLiteral("outputFolder"));
    folderLabel->setBuddy(m_folder);
    m_browse = new QPushButton(tr("Browse..."), this);
    m_browse->setAutoDefault(false);
    m_sameAsInput = new QCheckBox(tr("Same as input folder"), this);
    m_overwrite = new QCheckBox(tr("Overwrite existing files"), this);
    // Files found by scanning a folder keep their path below it in the output folder.
    m_keepStructure = new QCheckBox(tr("Keep the folder structure"), this);
    m_keepStructure->setObjectName(QStringLiteral("keepFolderStructure"));

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(m_browse);
    auto* flagRow = new QHBoxLayout;
    flagRow->setSpacing(24);
    flagRow->addWidget(m_sameAsInput);
    flagRow->addWidget(m_overwrite);
    flagRow->addStretch(1);
    auto* structureRow = new QHBoxLayout;
    structureRow->addWidget(m_keepStructure);
    structureRow->addStretch(1);

    // Even loudness for the whole run: off or one of the targets, per file or per folder.
    auto* loudnessLabel = new QLabel(tr("Normalize loudness:"), this);
    m_loudness = new QComboBox(this);
    m_loudness->setObjectName(QStringLiteral("loudness"));
    loudnessLabel->setBuddy(m_loudness);
    m_loudness->addItem(tr("Off"), 0);
    m_loudness->addItem(tr("-23 LUFS (broadcast, EBU R128)"), kLoudnessBroadcast);
    m_loudness->addItem(tr("-16 LUFS (podcast)"), kLoudnessPodcast);
    m_loudness->addItem(tr("-14 LUFS (streaming)"), kLoudnessStreaming);
    m_loudnessAlbum = new QCheckBox(tr("as one album"), this);
    m_loudnessAlbum->setObjectName(QStringLiteral("loudnessAlbum"));
    m_loudnessAlbum->setToolTip(
        tr("The files of one folder get one gain and keep their loudness relative to each other."));
    auto* loudnessRow = new QHBoxLayout;
    loudnessRow->addWidget(loudnessLabel);
    loudnessRow->addWidget(m_loudness);
    loudnessRow->addSpacing(12);
    loudnessRow->addWidget(m_loudnessAlbum);
    loudnessRow->addStretch(1);
    connect(m_loudness, &QComboBox::currentIndexChanged, this,
            [this] { m_loudnessAlbum->setEnabled(m_loudness->currentData().toInt() != 0); });

    // One tab per category after "Favorites"; the format pane moves into the current tab.
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("formatTabs"));
    m_tabs->tabBar()->setFont(ui.BoldFont());
    m_tabs->setDocumentMode(false);
    const auto addTab = [this](const QString& name) {
        auto* tab = new QWidget;
        auto* layout = new QVBoxLayout(tab);
        layout->setContentsMargins(10, 10, 10, 10);
        m_tabs->addTab(tab, name);
    };
    addTab(tr("Favorites"));
    for (const auto& group : m_catalogue.Groups())
        addTab(ToQString(group->Name()));
    m_formatPane = BuildFormatPane();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 0);
    layout->setSpacing(6);
    layout->addWidget(folderLabel);
    layout->addLayout(folderRow);
    layout->addLayout(flagRow);
    layout->addLayout(structureRow);
    layout->addLayout(loudnessRow);
    layout->addSpacing(10);
    layout->addWidget(m_tabs, 1);

    connect(m_browse, &QPushButton::clicked, this, &CConvertStep2::Browse);
    connect(m_sameAsInput, &QCheckBox::toggled, this, &CConvertStep2::UpdateFolderControls);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        UserChose();
        ApplyTab(tab);
    });
}

QWidget* CConvertStep2::BuildFormatPane()
{
    const UiResources& ui = UiResources::Instance();
    auto* pane = new QWidget;

    auto* formatLabel = new QLabel(tr("Output Format:"), pane);
    formatLabel->setFont(ui.BoldFont());

    using Colour = TwoColumnDelegate::SecondColour;
    m_favorites = new TwoColumnComboBox(kFavoriteColumn, Colour::Text, pane);
    m_favorites->setObjectName(QStringLiteral("favoriteList"));
    m_formats = new TwoColumnComboBox(kFormatColumn, Colour::DarkShadow, pane);
    m_formats->setObjectName(QStringLiteral("formatList"));
    m_formats->setToolTip(tr("Select Output File Format"));
    m_presets = new TwoColumnComboBox(kPresetColumn, Colour::DarkShadow, pane);
    m_presets->setObjectName(QStringLiteral("presetList"));
    m_presets->setToolTip(tr("Select Preset for Format Settings"));
    formatLabel->setBuddy(m_formats);

    // "+ Favorite" and "- Favorite" share one place; the place stays when both are hidden.
    m_addFavorite = new QPushButton(tr("+ Favorite"), pane);
    m_addFavorite->setToolTip(tr("Add to Favorites"));
    m_removeFavorite = new QPushButton(tr("- Favorite"), pane);
    m_removeFavorite->setToolTip(tr("Remove from Favorites"));
    auto* favoritePlace = new QGridLayout;
    favoritePlace->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* button : {m_addFavorite, m_removeFavorite}) {
        button->setAutoDefault(false);
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
        favoritePlace->addWidget(button, 0, 0);
    }

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_favorites, 1);
    listRow->addWidget(m_formats, 2);
    listRow->addWidget(m_presets, 3);
    listRow->addLayout(favoritePlace);

    auto* settings = new QGroupBox(tr("Settings"), pane);
    settings->setObjectName(QStringLiteral("settingsGroup"));
    m_formatText = new QLineEdit(settings);
    m_videoText = new QLineEdit(settings);
    m_audioText = new QLineEdit(settings);
    for (QLineEdit* field : {m_formatText, m_videoText, m_audioText}) {
        field->setReadOnly(true);
        field->setFocusPolicy(Qt::ClickFocus);
    }
    m_videoLabel = new QLabel(tr("Video:"), settings);
    m_audioLabel = new QLabel(tr("Audio:"), settings);
    auto* summary = new QFormLayout(settings);
    summary->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    summary->setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    summary->addRow(tr("Format:"), m_formatText);
    summary->addRow(m_videoLabel, m_videoText);
    summary->addRow(m_audioLabel, m_audioText);
    m_advanced = new QPushButton(tr("Advanced..."), settings);
    m_advanced->setAutoDefault(false);
    auto* advancedRow = new QHBoxLayout;
    advancedRow->addStretch(1);
    advancedRow->addWidget(m_advanced);
    summary->addRow(advancedRow);
    // Labels pass their double clicks on to the group; the group's filter takes them.
    m_settingsGroup = settings;
    settings->installEventFilter(this);

    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(formatLabel);
    layout->addLayout(listRow);
    layout->addSpacing(8);
    layout->addWidget(settings);
    layout->addStretch(1);

    // The page's own selections are made with the lists' signals blocked: what arrives here
    // is the user's choice.
    connect(m_favorites, &QComboBox::currentIndexChanged, this, [this](int position) {
        UserChose();
        FavoriteChosen(position);
    });
    connect(m_formats, &QComboBox::currentIndexChanged, this, [this](int position) {
        UserChose();
        FormatChosen(position);
    });
    connect(m_presets, &QComboBox::currentIndexChanged, this, [this](int position) {
        UserChose();
        PresetChosen(position);
    });
    connect(m_addFavorite, &QPushButton::clicked, this, [this] {
        UserChose();
        SetFavorite(true);
    });
    connect(m_removeFavorite, &QPushButton::clicked, this, [this] {
        UserChose();
        SetFavorite(false);
    });
    connect(m_advanced, &QPushButton::clicked, this, &CConvertStep2::RunFormatSheet);
    return pane;
}

void CConvertStep2::Restore()
{
    const AppSettings& settings = m_app.Settings();

    // The most recent output folder is shown; an empty list leaves the box empty.
    m_folder->SetRecentList(&settings.recentFolders);
    if (m_folder->count() > 0)
        m_folder->setCurrentIndex(0);
    m_sameAsInput->setChecked(settings.sameAsInput);
    m_overwrite->setChecked(settings.overwrite);
    m_keepStructure->setChecked(settings.keepFolderStructure);
    // A stored target the list does not offer (set elsewhere) is shown as its own entry.
    int loudness = m_loudness->findData(settings.loudness);
    if (loudness < 0) {
        m_loudness->addItem(tr("%1 LUFS").arg(settings.loudness), settings.loudness);
        loudness = m_loudness->count() - 1;
    }
    m_loudness->setCurrentIndex(loudness);
    m_loudnessAlbum->setChecked(settings.loudnessAlbum);
    m_loudnessAlbum->setEnabled(settings.loudness != 0);
    UpdateFolderControls();

    FillFavorites(nullptr);

    int tab = settings.group;
    if (!InRange(tab, static_cast<std::size_t>(m_tabs->count())))
        tab = m_catalogue.DefaultGroup() + 1;  // the default category's tab
    if (!InRange(tab, static_cast<std::size_t>(m_tabs->count())))
        tab = kFavoritesTab;
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(tab);
    }
    ApplyTab(tab);
    // Leaving a category tab stores its format, leaving the Favorites tab stores none: a
    // format of -1 on another tab means nothing was ever stored.
    m_firstDefault = settings.format == -1 && settings.group != kFavoritesTab;
    m_firstTab = tab;

    if (m_tab == kFavoritesTab) {
        const int stored = StoredPosition(m_favorites);
        const int position =
            InRange(stored, static_cast<std::size_t>(m_favorites->count())) ? stored : 0;
        Select(m_favorites, position);
        FavoriteChosen(m_favorites->currentIndex());
        return;
    }

    const std::size_t formatCount = m_group->Formats().size();
    int format = settings.format;
    if (!InRange(format, formatCount))
        format = InRange(m_group->DefaultFormat(), formatCount) ? m_group->DefaultFormat() : 0;
    Select(m_formats, format);
    FormatChosen(m_formats->currentIndex());

    // A stored "Custom" position gives the default preset: the Custom settings are not kept
    // from one run of the program to the next, so the position no longer means what it did.
    int preset = StoredPosition(m_presets);
    if (!InRange(preset, static_cast<std::size_t>(m_presets->count())) ||
        preset == m_format->CustomPosition()) {
        preset = DefaultPresetPosition();
    }
    Select(m_presets, preset);
    PresetChosen(m_presets->currentIndex());
}

int CConvertStep2::StoredPosition(const QComboBox* list) const
{
    const AppSettings& settings = m_app.Settings();
    if (settings.presetName.empty())
        return settings.preset;
    const auto named = [&](int position) {
        const Preset* preset = ItemPreset(list, position);
        return preset != nullptr && preset != &preset->format().CustomPreset() &&
               preset->settings().name.view() == settings.presetName;
    };
    if (named(settings.preset))
        return settings.preset;
    for (int position = 0; position < list->count(); ++position) {
        if (named(position))
            return position;
    }
    return settings.preset;
}

bool CConvertStep2::ItemsAreAudioOnly() const
{
    if (!m_items)
        return false;
    const std::vector<ConversionItem*> items = m_items();
    return !items.empty() &&
           std::all_of(items.begin(), items.end(), [](const ConversionItem* item) {
               return !item->inputInfo.AudioStreams().empty() &&
                      item->inputInfo.VideoStreams().empty();
           });
}

void CConvertStep2::ShowFirstDefault()
{
    int tab = m_firstTab;
    int format = -1;
    if (ItemsAreAudioOnly()) {
        const auto& groups = m_catalogue.Groups();
        for (std::size_t g = 0; g < groups.size() && format < 0; ++g) {
            const auto& formats = groups[g]->Formats();
            for (std::size_t f = 0; f < formats.size(); ++f) {
                if (formats[f]->Key() == kAudioFormatKey) {
                    tab = static_cast<int>(g) + 1;
                    format = static_cast<int>(f);
                    break;
                }
            }
        }
    }
    if (tab == m_tab && (format < 0 || format == m_formatPosition))
        return;
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(tab);
    }
    // The tab shows the format its category remembers.
    if (format >= 0)
        m_catalogue.Groups()[static_cast<std::size_t>(tab - 1)]->SetCurrentFormat(format);
    ApplyTab(tab);
}

void CConvertStep2::ApplyTab(int tab)
{
    if (!InRange(tab, static_cast<std::size_t>(m_tabs->count())))
        return;
    m_tab = tab;
    m_catalogue.SetCurrentTab(tab);
    m_tabs->widget(tab)->layout()->addWidget(m_formatPane);
    m_formatPane->show();

    if (tab == kFavoritesTab) {
        m_group = nullptr;
        m_favorites->show();
        m_formats->hide();
        m_presets->hide();
        m_favoritePosition = -1;
        const int remembered = m_catalogue.CurrentFavorite();
        Select(m_favorites, InRange(remembered, static_cast<std::size_t>(m_favorites->count()))
                                ? remembered
                                : 0);
        FavoriteChosen(m_favorites->currentIndex());
    } else {
        m_group = m_catalogue.Groups()[static_cast<std::size_t>(tab - 1)].get();
        m_favorites->hide();
        m_formats->show();
        m_presets->show();
        FillFormats();
        m_formatPosition = -1;
        m_presetPosition = -1;
        const std::size_t count = m_group->Formats().size();
        int format = m_group->CurrentFormat();
        if (!InRange(format, count))
            format = InRange(m_group->DefaultFormat(), count) ? m_group->DefaultFormat() : 0;
        Select(m_formats, format);
        FormatChosen(m_formats->currentIndex());
    }
    // The current preset may have stayed (an empty favourites list selects nothing).
    UpdateSummary();
}

void CConvertStep2::FillFormats()
{
    const QSignalBlocker blocker(m_formats);
    m_formats->clear();
    for (const auto& format : m_group->Formats()) {
        m_formats->addItem(ToQString(format->DisplayName()) + QLatin1Char('\t') +
                           ToQString(format->Extension()));
    }
}

void CConvertStep2::FormatChosen(int position)
{
    if (position < 0 || position == m_formatPosition || m_group == nullptr)
        return;
    m_formatPosition = position;
    m_group->SetCurrentFormat(position);
    m_format = m_group->Formats()[static_cast<std::size_t>(position)].get();
    FillPresets();

    int preset = m_format->CurrentPreset();
    if (!InRange(preset, static_cast<std::size_t>(m_presets->count())))
        preset = DefaultPresetPosition();
    m_presetPosition = -1;
    Select(m_presets, preset);
    PresetChosen(m_presets->currentIndex());
}

void CConvertStep2::FillPresets()
{
    const QSignalBlocker blocker(m_presets);
    m_presets->clear();
    for (const auto& preset : m_format->Presets()) {
        m_presets->addItem(QString::fromStdString(PresetDisplayText(*preset, true)),
                           QVariant::fromValue(static_cast<void*>(preset.get())));
    }
    m_format->SetCustomPosition(m_presets->count());
    m_presets->addItem(tr("Custom"),
                       QVariant::fromValue(static_cast<void*>(&m_format->CustomPreset())));
}

int CConvertStep2::DefaultPresetPosition() const
{
    const int preset = m_format->DefaultPreset();
    return InRange(preset, m_format->Presets().size()) ? preset : 0;
}

void CConvertStep2::PresetChosen(int position)
{
    if (position < 0 || position == m_presetPosition || m_format == nullptr)
        return;
    m_presetPosition = position;
    m_format->SetCurrentPreset(position);
    m_preset = ItemPreset(m_presets, position);
    UpdateSummary();
}

void CConvertStep2::FavoriteChosen(int position)
{
    if (position == m_favoritePosition)
        return;
    m_favoritePosition = position;
    m_catalogue.SetCurrentFavorite(position);
    m_preset = ItemPreset(m_favorites, position);
    UpdateSummary();
}

void CConvertStep2::FillFavorites(const Preset* keep)
{
    const Preset* kept =
        keep != nullptr ? keep : ItemPreset(m_favorites, m_favorites->currentIndex());
    const int keptPosition = FillFavoriteList(*m_favorites, m_catalogue, kept);
    if (m_favorites->count() > 0) {
        Select(m_favorites,
               keptPosition >= 0 ? keptPosition : std::max(m_catalogue.CurrentFavorite(), 0));
    }
}

void CConvertStep2::UpdateSummary()
{
    if (m_preset != nullptr) {
        const PresetDescription texts = DescribeSettings(*m_preset);
        SetSummaryText(m_formatText, texts.format);
        SetSummaryText(m_videoText, texts.video);
        SetSummaryText(m_audioText, texts.audio);
    } else {
        m_formatText->clear();
        m_videoText->clear();
        m_audioText->clear();
    }
    const bool video = m_preset != nullptr && m_preset->format().HasVideo();
    const bool audio = m_preset != nullptr && m_preset->format().HasAudio();
    m_videoLabel->setEnabled(video);
    m_videoText->setEnabled(video);
    m_audioLabel->setEnabled(audio);
    m_audioText->setEnabled(audio);

    // A format's Custom settings are never a favourite: neither button for them.
    const bool offered = (m_catalogue.Flags() & MediaCatalogue::kOffersFavorites) != 0 &&
                         m_preset != nullptr && m_preset != &m_preset->format().CustomPreset();
    m_addFavorite->setVisible(offered && !m_preset->IsFavorite());
    m_removeFavorite->setVisible(offered && m_preset->IsFavorite());
}

void CConvertStep2::SetFavorite(bool on)
{
    if (m_preset == nullptr || m_preset->IsFavorite() == on ||
        m_preset == &m_preset->format().CustomPreset()) {
        return;
    }
    m_preset->SetFavorite(on);
    FillFavorites(m_preset);
    // On the Favorites tab the list's selection is applied anew: after a removal the favourite
    // now at the remembered position becomes the current preset (the preset stays when no
    // entry stands there). A category tab keeps the preset it shows.
    if (m_tab == kFavoritesTab) {
        m_favoritePosition = -1;
        FavoriteChosen(m_favorites->currentIndex());
    }
    UpdateSummary();
}

void CConvertStep2::ReloadPresets()
{
    // Each format remembers its preset by name (and "Custom" as such), so the choice follows
    // the preset through a reorder of the new list.
    m_preset = nullptr;
    for (TwoColumnComboBox* list : {m_favorites, m_presets}) {
        const QSignalBlocker blocker(list);
        list->clear();
    }
    FillFavorites(nullptr);
    ApplyTab(m_tab);
}

bool CConvertStep2::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_settingsGroup && event->type() == QEvent::MouseButtonDblClick) {
        RunFormatSheet();
        return true;
    }
    return CPropertyPageEx2::eventFilter(watched, event);
}

void CConvertStep2::RunFormatSheet()
{
    CFormatSheet sheet(m_catalogue, this);
    if (sheet.exec() != QDialog::Accepted)
        return;
    UserChose();
    if (sheet.FavoritesChanged())
        FillFavorites(nullptr);
    const int tab = m_catalogue.CurrentTab();
    if (!InRange(tab, static_cast<std::size_t>(m_tabs->count())))
        return;
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(tab);
    }
    ApplyTab(tab);
}

void CConvertStep2::UpdateFolderControls()
{
    const bool own = !m_sameAsInput->isChecked();
    m_folder->setEnabled(own);
    m_browse->setEnabled(own);
    m_keepStructure->setEnabled(own);  // beside the inputs, every output is where its input is
}

void CConvertStep2::Browse()
{
    CFolderPicker picker(tr("Select output folder"), this, m_folder->currentText());
    if (picker.Run())
        m_folder->PutFolder(picker.Path());
}

void CConvertStep2::OnSetActive()
{
    if (CPropertySheetEx2* sheet = Sheet()) {
        sheet->SetWizardButtons(true, true);
        sheet->SetNextText(tr("&Convert"));
    }
    if (m_firstDefault)
        ShowFirstDefault();
}

int CConvertStep2::OnWizardNext()
{
    QString refusal;
    if (m_preset == nullptr)
        refusal = tr("You must select an output format.");
    else if (!SameAsInput() && OutputFolder().trimmed().isEmpty())
        refusal = tr("You must select an output folder.");
    if (!refusal.isEmpty()) {
        ShowMessage(this, QMessageBox::Warning, refusal);
        return kStay;
    }
    if (!SameAsInput() && !OutputFolderReady())
        return kStay;
    return CPropertyPageEx2::OnWizardNext();
}

bool CConvertStep2::OutputFolderReady()
{
    // The run itself never makes the folder: without this question every item would fail
    // on its own.
    const QString folder = OutputFolder();
    const std::filesystem::path path(folder.toStdString());
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        return true;
    if (status.type() != std::filesystem::file_type::not_found) {
        const QString why =
            error ? QString::fromStdString(error.message()) : tr("it is a file, not a folder");
        ShowMessage(this, QMessageBox::Warning,
                    tr("The output folder \"%1\" cannot be used: %2.").arg(folder, why));
        return false;
    }
    if (!AskYesNo(this,
                  tr("The folder \"%1\" does not exist. Do you want to create it?").arg(folder)))
        return false;
    std::filesystem::create_directories(path, error);
    const bool made = !error && std::filesystem::is_directory(path, error);
    if (!made) {
        const QString why =
            error ? QString::fromStdString(error.message()) : tr("it did not appear");
        ShowMessage(this, QMessageBox::Warning,
                    tr("The folder \"%1\" cannot be created: %2.").arg(folder, why));
        return false;
    }
    return true;
}

QString CConvertStep2::OutputFolder() const
{
    return m_folder->currentText();
}

bool CConvertStep2::SameAsInput() const
{
    return m_sameAsInput->isChecked();
}

bool CConvertStep2::Overwrite() const
{
    return m_overwrite->isChecked();
}

RunSettings CConvertStep2::MakeRunSettings() const
{
    RunSettings run;
    run.outputFolder = OutputFolder().toStdString();
    run.sameAsInput = SameAsInput();
    run.overwrite = Overwrite();
    run.keepFolderStructure = m_keepStructure->isChecked();
    run.preset = m_preset;
    run.jobs = m_app.Settings().simultaneousConversions;  // "Auto" is resolved over the items
    run.keepOutputInfo = true;                            // the results page shows it
    run.keepTags = m_app.Settings().keepTags;
    run.loudnessTarget = m_loudness->currentData().toInt();
    run.loudnessAlbum = m_loudnessAlbum->isChecked();  // kept for the next run when off
    return run;
}

}  // namespace pellumar
