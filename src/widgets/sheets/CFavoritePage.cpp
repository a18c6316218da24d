/*
 * Lists the favourite presets, shows the chosen one's values in read-only fields and changes
 * favourite marks. A choice in the list runs SelectionChanged, the one place that sets m_preset,
 * the catalogue's position, the fields and the enabled states. A changed mark goes through
 * SetFavorite, which refills the list with Fill, and Fill ends in SelectionChanged again, so the
 * page is brought up to date the same way in both cases.
 */
#include "widgets/sheets/CFavoritePage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <string>

#include "core/base/PathText.h"
#include "core/base/ValueText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "widgets/ui/PresetLists.h"
#include "widgets/ui/TwoColumnComboBox.h"

namespace pellumar {

namespace {

// Where the list's second column starts.
constexpr int kListColumn = 184;
// The output page's tab of the favourites.
constexpr int kFavoritesTab = 0;

// The fields in their order: four in the Video group, four in the Audio group.
constexpr int kAudioCodecField = 4;
// The order must match the texts built in SelectionChanged, where field i shows texts[i / 4][i %
// 4].
const char* const kFieldLabels[CFavoritePage::kFieldCount] = {
    "Video Format:", "Size(WxH):",   "Frame Rate:",     "Bit Rate(kbps):",
    "Audio Format:", "Sample Rate:", "Bit Rate(kbps):", "Channels:",
};

// The read-only texts of a preset's video side, in field order; empty without a video codec.
void VideoTexts(const Preset* preset, std::string (&texts)[4])
{
    if (preset == nullptr || preset->videoCodec() == nullptr)
        return;
    const PresetSettings& s = preset->settings();
    texts[0] = preset->videoCodec()->displayName;
    texts[1] = FormatSize(s.width, s.height, "%d x %d", true);
    texts[2] = FormatFrameRate(s.frameRateNum, s.frameRateDen, 3, false, true);
    texts[3] = FormatBitRate(s.videoBitRate, 3, false, true);
}

// The same for the audio side: codec, sample rate, bit rate, channels.
void AudioTexts(const Preset* preset, std::string (&texts)[4])
{
    if (preset == nullptr || preset->audioCodec() == nullptr)
        return;
    const PresetSettings& s = preset->settings();
    texts[0] = preset->audioCodec()->displayName;
    texts[1] = FormatSampleRate(s.sampleRate, "%d", false, true);
    texts[2] = FormatBitRate(s.audioBitRate, 3, false, true);
    texts[3] = FormatChannels(s.channels, true);
}

}  // namespace

CFavoritePage::CFavoritePage(MediaCatalogue& catalogue, QWidget* parent)
    : QWidget(parent), m_catalogue(catalogue)
{
    m_list = new TwoColumnComboBox(kListColumn, TwoColumnDelegate::SecondColour::Text, this);
    m_list->setObjectName(QStringLiteral("favoriteList"));
    m_remove = new QPushButton(QStringLiteral("Remove from Favorites"), this);
    m_remove->setObjectName(QStringLiteral("removeFavorite"));
    m_remove->setToolTip(QStringLiteral("Remove this preset from Favorites"));
    // Keeps Enter in a surrounding dialog from pressing this button as the automatic default.
    m_remove->setAutoDefault(false);

    m_videoGroup = new QGroupBox(QStringLiteral("Video"), this);
    m_audioGroup = new QGroupBox(QStringLiteral("Audio"), this);
    auto* videoForm = new QFormLayout(m_videoGroup);
    auto* audioForm = new QFormLayout(m_audioGroup);
    for (int i = 0; i < kFieldCount; ++i) {
        QGroupBox* group = i < kAudioCodecField ? m_videoGroup : m_audioGroup;
        m_fields[i] = new QLineEdit(group);
        m_fields[i]->setReadOnly(true);
        m_labels[i] = new QLabel(QLatin1String(kFieldLabels[i]), group);
        m_labels[i]->setBuddy(m_fields[i]);
        (i < kAudioCodecField ? videoForm : audioForm)->addRow(m_labels[i], m_fields[i]);
    }

    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addWidget(m_remove);
    auto* groups = new QHBoxLayout;
    groups->addWidget(m_videoGroup, 1);
    groups->addWidget(m_audioGroup, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(listRow);
    layout->addLayout(groups);
    layout->addStretch(1);

    connect(m_list, &QComboBox::currentIndexChanged, this, &CFavoritePage::SelectionChanged);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // Null while nothing is selected. SetFavorite gets a reference to the preset itself, so it
        // stays bound to that preset when the refill changes m_preset.
        if (m_preset != nullptr)
            SetFavorite(*m_preset, false);
    });
    // Comes last because SelectionChanged touches every field, label and group built above. With
    // no preset to keep, the catalogue's position decides.
    Fill(nullptr);
}

void CFavoritePage::Fill(const Preset* keep)
{
    const int kept = FillFavoriteList(*m_list, m_catalogue, keep);
    if (m_list->count() > 0) {
        // The kept preset comes first, then the catalogue's position, then the first entry. A
        // remembered position of 4 in a list of 4 entries (0 to 3) becomes 0.
        int position = kept >= 0 ? kept : m_catalogue.CurrentFavorite();
        if (position < 0 || position >= m_list->count())
            position = 0;
        // Blocked so that this selection does not run SelectionChanged in addition to the call
        // below.
        const QSignalBlocker blocker(m_list);
        m_list->setCurrentIndex(position);
    }
    // Called directly because Qt sends no signal when the index keeps its number, although another
    // preset may now stand there. It also clears the fields when the list is empty.
    SelectionChanged();
}

void CFavoritePage::SelectionChanged()
{
    // An empty list gives -1, which is handed to the catalogue as well.
    const int position = m_list->currentIndex();
    m_preset = ListedPreset(*m_list, position);
    m_catalogue.SetCurrentFavorite(position);

    // Fresh, empty strings on each run, so a preset without a codec on one side blanks the four
    // fields left by the previous one.
    std::string texts[kFieldCount / 2][4];
    VideoTexts(m_preset, texts[0]);
    AudioTexts(m_preset, texts[1]);
    for (int i = 0; i < kFieldCount; ++i) {
        // Field 6, for example, is texts[1][2], the audio bit rate.
        m_fields[i]->setText(ToQString(texts[i / 4][i % 4]));
        // setText leaves the cursor at the end; going back to 0 shows the start of a text too long
        // for its field.
        m_fields[i]->setCursorPosition(0);
    }

    // Each group stands for a format that carries its kind; its fields only while the preset
    // does not disable that kind.
    const std::uint32_t flags = m_preset != nullptr ? m_preset->settings().flags : 0;
    const bool video = m_preset != nullptr && m_preset->format().HasVideo();
    const bool audio = m_preset != nullptr && m_preset->format().HasAudio();
    m_videoGroup->setEnabled(video);
    m_audioGroup->setEnabled(audio);
    for (int i = 0; i < kFieldCount; ++i) {
        // With a format that has video but a preset with kVideoDisabled set, the Video group stays
        // enabled while its four labels and fields are greyed.
        const bool on = i < kAudioCodecField ? video && (flags & kVideoDisabled) == 0
                                             : audio && (flags & kAudioDisabled) == 0;
        m_labels[i]->setEnabled(on);
        m_fields[i]->setEnabled(on);
    }
    m_remove->setEnabled(m_list->currentIndex() >= 0);
}

void CFavoritePage::SetFavorite(Preset& preset, bool on)
{
    // An unchanged mark returns before the flag is set, so FavoritesChanged reports real changes.
    // Nothing here clears the flag again.
    if (preset.IsFavorite() == on)
        return;
    preset.SetFavorite(on);
    m_favoritesChanged = true;
    // Keeps the current selection when another preset's mark changed. If the selected preset
    // itself was unmarked, Fill falls back to the catalogue's position.
    Fill(m_preset);
}

void CFavoritePage::OnSetActive()
{
    m_catalogue.SetCurrentTab(kFavoritesTab);
}

void CFavoritePage::OnOK()
{
    m_catalogue.SetCurrentTab(kFavoritesTab);
}

}  // namespace pellumar
