/*
 * Fills a video and an audio group of controls from a preset, and reads the user's choices back as
 * PresetSettings. Load() stores the preset's values and pointers into its format. Applying the
 * chosen video codec then fills the video boxes and offers the audio codecs that go with it, and
 * applying the chosen audio codec fills the audio boxes. Enabling is decided separately, from the
 * format, the two disable boxes and the chosen quality. Settings() trusts that a box's entries
 * stand in the same order as the codec's value list, so boxes and codec pointers must change
 * together.
 */
#include "widgets/sheets/CCodecPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <string_view>
#include <tuple>

#include "core/base/ValueText.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "widgets/sheets/CSizeCombo.h"
#include "widgets/sheets/CodecEnabling.h"

namespace pellumar {

namespace {

const char* const kFrameRateTip = "Set Video Frame Rate (fps)";
const char* const kSizeTip = "Set Video Scale Size (Width x Height)";
const char* const kVideoCodecTip = "Select Video Format or Codec";
const char* const kDisableVideoTip = "When checked, the output file will not contain video";
const char* const kAudioCodecTip = "Select Audio Format or Codec";
const char* const kSampleRateTip = "Set Audio Sample Rate (Hz)";
const char* const kAudioBitRateTip =
    "Set Audio Bit Rate (kbps)\n- Higher bit rate = Higher quality & larger file\n"
    "- Lower bit rate = Lower quality & smaller file";
const char* const kChannelsTip = "Set Audio Channels";
const char* const kQualityTip =
    "Set Constant Quality\n- Lower value = Higher quality & larger file\n"
    "- Off = the bit rate applies";
const char* const kSpeedTip =
    "Set Encoding Speed\n- Slower = smaller file at the same quality\n- Faster = quicker "
    "conversion";
const char* const kTenBitTip = "When checked, the video is coded with 10 bits per sample";
const char* const kDisableAudioTip = "When checked, the output file will not contain audio";

// The texts of the value lists.
std::string FrameRateText(FrameRate rate)
{
    // Used for the list entries and for the text put into the editable field. Settings() reads
    // that field with ParseFrameRateField(), so the text written here has to be one it can parse.
    return FormatFrameRateField(rate.num, rate.den);
}
std::string VideoBitRateText(std::int32_t bitRate)
{
    // Read back from the editable field by ParseBitRateField(), so the two formats must stay
    // matched.
    return FormatBitRateField(bitRate);
}
std::string SizeText(FrameSize size)
{
    return FormatSize(size.width, size.height, "%d x %d", true);
}
std::string SampleRateText(std::int32_t hertz)
{
    return FormatSampleRate(hertz, "%d", false, true);
}
std::string AudioBitRateText(std::int32_t bitRate)
{
    return FormatBitRate(bitRate, 3, false, true);
}
std::string ChannelsText(std::int32_t channels)
{
    return FormatChannels(channels, true);
}
std::string QualityText(std::int32_t quality)
{
    return FormatQuality(quality);
}

// The position of the first equal value, or -1 when there is none, which is also what QComboBox
// takes as "no entry chosen".
template <typename Value>
int IndexOf(std::span<const Value> values, const Value& wanted)
{
    const auto it = std::find(values.begin(), values.end(), wanted);
    return it == values.end() ? -1 : static_cast<int>(it - values.begin());
}

// Fills `box` with `values` in list order and chooses `wanted`, else `fallback`, else the first.
template <typename Value, typename Text>
void FillValues(QComboBox* box, std::span<const Value> values, const Value& wanted,
                const Value& fallback, Text text)
{
    // Old entries must go first: ChosenValue() uses an entry's index as the index into `values`.
    box->clear();
    for (const Value& value : values)
        box->addItem(QString::fromStdString(text(value)));
    // With values 24, 25, 30, wanted 29 and fallback 25, the first search gives -1 and the second
    // gives 1. With a fallback of 50 both fail and entry 0 is chosen.
    int index = IndexOf(values, wanted);
    if (index < 0)
        index = IndexOf(values, fallback);
    if (index < 0 && !values.empty())
        index = 0;
    // With no values the index is still -1 and the box shows no choice. Setting the index from
    // code does not emit activated, so filling a box does not report a change.
    box->setCurrentIndex(index);
}

// The value of the chosen entry of a box filled by FillValues; the "Auto" value without one.
template <typename Value>
Value ChosenValue(const QComboBox* box, std::span<const Value> values)
{
    // The index is -1 in an empty box; the upper bound guards against a span shorter than the
    // box's entries.
    const int index = box->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= values.size())
        return Value{};
    return values[static_cast<std::size_t>(index)];
}

QComboBox* MakeList(QWidget* parent, const char* name, const QString& tip)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setToolTip(tip);
    return box;
}

// An editable box for a free value: typed texts are neither completed nor added to the list.
QComboBox* MakeField(QWidget* parent, const char* name, const QString& tip)
{
    QComboBox* box = MakeList(parent, name, tip);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // Must come after setEditable(true), which creates the line edit together with a completer of
    // its own.
    box->setCompleter(nullptr);
    return box;
}

// Shows the field or the list of a pair and returns the one shown; the other is emptied.
QComboBox* ShowOneOf(QComboBox* field, QComboBox* list, bool free)
{
    field->setVisible(free);
    list->setVisible(!free);
    (free ? list : field)->clear();
    // The box returned still has its old entries; callers fill it with FillValues() or clear it.
    return free ? field : list;
}

// One labelled row of a group: a list, and the editable field that shares its place (or none).
struct ControlRow {
    QString label;
    // Object name given to the label.
    const char* labelName;
    QComboBox* list;
    // Null when the row offers list values only.
    QComboBox* field;
};

// Lays the rows out in `group` with `boxes` side by side below them; returns the labels made.
QList<QLabel*> LayOutGroup(QGroupBox* group, std::span<const ControlRow> rows,
                           std::initializer_list<QCheckBox*> boxes)
{
    // Kept in row order, because BuildVideoGroup() picks labels out by index.
    QList<QLabel*> labels;
    auto* grid = new QGridLayout(group);
    int row = 0;
    for (const ControlRow& r : rows) {
        auto* label = new QLabel(r.label, group);
        label->setObjectName(QLatin1String(r.labelName));
        label->setBuddy(r.list);
        labels.append(label);
        grid->addWidget(label, row, 0);
        grid->addWidget(r.list, row, 1);
        // The field goes into the same grid cell as the list. ShowOneOf() keeps one of the two
        // hidden, so they do not cover each other.
        if (r.field != nullptr)
            grid->addWidget(r.field, row, 1);
        ++row;
    }
    auto* boxRow = new QHBoxLayout;
    for (QCheckBox* box : boxes)
        boxRow->addWidget(box);
    boxRow->addStretch(1);
    // The check boxes span the label column and the control column.
    grid->addLayout(boxRow, row, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // The empty row below the boxes takes the spare height, so the controls stay together at the
    // top. With six control rows, the boxes are in row 6 and the stretch is in row 7.
    grid->setRowStretch(row + 1, 1);
    return labels;
}

// A string_view need not end in a null character, so the length is passed along.
QString Text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CCodecPanel::CCodecPanel(const CodecPanelTexts& texts, QWidget* parent) : QWidget(parent)
{
    // Both groups have to exist before anything below runs: connecting, clearing and enabling all
    // use their widgets without checking them for null.
    BuildVideoGroup(texts);
    BuildAudioGroup(texts);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_videoGroup, 1);
    layout->addWidget(m_audioGroup, 1);
    ConnectChanges();
    // Until Load() is called the value boxes are empty, with the lists showing in place of the
    // editable fields.
    ClearVideoValues();
    ApplyEnabling();
}

void CCodecPanel::BuildVideoGroup(const CodecPanelTexts& texts)
{
    m_videoGroup = new QGroupBox(QStringLiteral("Video"), this);
    m_videoCodec = MakeList(m_videoGroup, "videoCodec", QLatin1String(kVideoCodecTip));
    m_frameRateList = MakeList(m_videoGroup, "frameRateList", QLatin1String(kFrameRateTip));
    m_frameRateField = MakeField(m_videoGroup, "frameRateField", QLatin1String(kFrameRateTip));
    m_videoBitRateList = MakeList(m_videoGroup, "videoBitRateList", texts.videoBitRateTip);
    m_videoBitRateField = MakeField(m_videoGroup, "videoBitRateField", texts.videoBitRateTip);
    m_sizeList = MakeList(m_videoGroup, "sizeList", QLatin1String(kSizeTip));
    // The size field is a class of its own and does not come from MakeField(), so its name and tip
    // are set here.
    m_sizeField = new CSizeCombo(m_videoGroup);
    m_sizeField->setObjectName(QStringLiteral("sizeField"));
    m_sizeField->setToolTip(QLatin1String(kSizeTip));
    m_disableVideo = new QCheckBox(QStringLiteral("Disable Video"), m_videoGroup);
    m_disableVideo->setToolTip(QLatin1String(kDisableVideoTip));
    m_quality = MakeList(m_videoGroup, "quality", QLatin1String(kQualityTip));
    m_speed = MakeList(m_videoGroup, "speed", QLatin1String(kSpeedTip));
    m_tenBit = new QCheckBox(QStringLiteral("10-bit"), m_videoGroup);
    m_tenBit->setObjectName(QStringLiteral("tenBit"));
    m_tenBit->setToolTip(QLatin1String(kTenBitTip));

    // The order is relied on below, where labels are taken by index: codec 0, frame rate 1, bit
    // rate 2, quality 3, speed 4, size 5. A row inserted before the speed row shifts those
    // indexes.
    const ControlRow rows[] = {
        {texts.videoCodecLabel, "videoCodecLabel", m_videoCodec, nullptr},
        {QStringLiteral("Frame Rate:"), "frameRateLabel", m_frameRateList, m_frameRateField},
        {QStringLiteral("Bit Rate(kbps):"), "videoBitRateLabel", m_videoBitRateList,
         m_videoBitRateField},
        {QStringLiteral("Quality:"), "qualityLabel", m_quality, nullptr},
        {QStringLiteral("Speed:"), "speedLabel", m_speed, nullptr},
        {QStringLiteral("Size(WxH):"), "sizeLabel", m_sizeList, m_sizeField},
    };
    m_videoLabels = LayOutGroup(m_videoGroup, rows, {m_disableVideo, m_tenBit});
    // These labels follow rules of their own (ApplyEnabling).
    m_videoBitRateLabel = m_videoLabels[2];
    m_qualityLabel = m_videoLabels[3];
    m_speedLabel = m_videoLabels[4];
    // Removed only after all three were fetched, since each removal moves the later indexes. The
    // codec, frame rate and size labels remain and are switched together with the video controls.
    for (QLabel* own : {m_videoBitRateLabel, m_qualityLabel, m_speedLabel})
        m_videoLabels.removeAll(own);
}

void CCodecPanel::BuildAudioGroup(const CodecPanelTexts& texts)
{
    m_audioGroup = new QGroupBox(QStringLiteral("Audio"), this);
    m_audioCodec = MakeList(m_audioGroup, "audioCodec", QLatin1String(kAudioCodecTip));
    m_sampleRate = MakeList(m_audioGroup, "sampleRate", QLatin1String(kSampleRateTip));
    m_audioBitRate = MakeList(m_audioGroup, "audioBitRate", QLatin1String(kAudioBitRateTip));
    m_channels = MakeList(m_audioGroup, "channels", QLatin1String(kChannelsTip));
    m_disableAudio = new QCheckBox(QStringLiteral("Disable Audio"), m_audioGroup);
    m_disableAudio->setToolTip(QLatin1String(kDisableAudioTip));

    const ControlRow rows[] = {
        {texts.audioCodecLabel, "audioCodecLabel", m_audioCodec, nullptr},
        {QStringLiteral("Sample Rate:"), "sampleRateLabel", m_sampleRate, nullptr},
        {QStringLiteral("Bit Rate(kbps):"), "audioBitRateLabel", m_audioBitRate, nullptr},
        {QStringLiteral("Channels:"), "channelsLabel", m_channels, nullptr},
    };
    // No audio label has a rule of its own, so the whole list is enabled and disabled as one.
    m_audioLabels = LayOutGroup(m_audioGroup, rows, {m_disableAudio});
}

void CCodecPanel::ConnectChanges()
{
    // The activated signal comes from the user's choices only, not from setCurrentIndex(), so
    // Load() can fill the boxes without emitting Changed. Choosing the current codec again makes
    // ApplyVideoChoice() return false, and nothing is reported.
    connect(m_videoCodec, &QComboBox::activated, this, [this] {
        if (ApplyVideoChoice()) {
            ApplyEnabling(kVideoSide);  // the new codec may have other scales
            Q_EMIT Changed();
        }
    });
    connect(m_audioCodec, &QComboBox::activated, this, [this] {
        if (ApplyAudioChoice())
            Q_EMIT Changed();
    });
    // The cast gives the braced list a single element type, which the loop needs to deduce it.
    for (QComboBox* box :
         {m_frameRateList, m_frameRateField, m_videoBitRateList, m_videoBitRateField, m_sizeList,
          static_cast<QComboBox*>(m_sizeField), m_speed, m_sampleRate, m_audioBitRate, m_channels})
        connect(box, &QComboBox::activated, this, &CCodecPanel::Changed);
    // A quality replaces the bit rate: the bit rate's enabling follows it.
    connect(m_quality, &QComboBox::activated, this, [this] {
        // Done before the signal, so that a listener finds the bit rate controls already in their
        // new state.
        ApplyEnabling(kVideoSide);
        Q_EMIT Changed();
    });
    connect(m_tenBit, &QCheckBox::clicked, this, &CCodecPanel::Changed);
    // Typing does not emit activated, so the line edits are connected too. textEdited leaves out
    // texts set from code, such as the preset's values.
    for (QComboBox* field : {m_frameRateField, m_videoBitRateField})
        connect(field->lineEdit(), &QLineEdit::textEdited, this, &CCodecPanel::Changed);
    connect(m_sizeField, &CSizeCombo::SizeEdited, this, &CCodecPanel::Changed);
    for (QCheckBox* box : {m_disableVideo, m_disableAudio}) {
        // toggled also fires when Load() changes the check, so enabling follows in both cases,
        // while clicked reports the user's action only. On a click toggled comes first, so
        // enabling is up to date when Changed goes out.
        connect(box, &QCheckBox::toggled, this, [this, box] { ApplyBoxEnabling(box); });
        connect(box, &QCheckBox::clicked, this, &CCodecPanel::Changed);
    }
}

void CCodecPanel::Load(const Preset& preset)
{
    // The panel keeps this pointer, and later pointers to the format's codecs, so the format must
    // outlive its use here, until the next Load().
    m_format = &preset.format();
    // Stays as loaded while the user edits. After a change of codec the boxes are filled from
    // these values again, not from what was chosen in between.
    m_values = preset.settings();
    m_presetVideo = preset.videoCodec();
    m_presetAudio = preset.audioCodec();
    // Forgetting the applied codecs makes the Apply functions treat the next choice as new.
    // Otherwise loading a second preset with the same codec would return early and leave the first
    // preset's values showing.
    m_video = nullptr;
    m_audio = nullptr;
    m_audioCodecs = {};
    m_audioCodec->clear();
    for (QComboBox* box : {m_sampleRate, m_audioBitRate, m_channels})
        box->clear();
    m_videoCodec->clear();
    // A format without video never reaches ApplyVideoChoice(), so the old video values are removed
    // here. m_video is already null, which also hides the quality, speed and 10-bit controls.
    ClearVideoValues();

    // Offered before the video codec is applied, so a format without video codecs gets its audio
    // list too. A video codec with its own audio codecs replaces this list below.
    if (m_format->HasAudio())
        OfferAudioCodecs(m_format->AudioCodecs(), m_format->DefaultAudioCodec());
    const std::vector<VideoCodec>& videoCodecs = m_format->VideoCodecs();
    if (m_format->HasVideo() && !videoCodecs.empty()) {
        int index = m_format->DefaultVideoCodec();
        for (const VideoCodec& codec : videoCodecs) {
            // Compared by address: the preset's codec must be an element of this very list, or the
            // format's default stays chosen. count() is read before the entry is added, so for the
            // third codec it is 2, its own index.
            if (&codec == m_presetVideo)
                index = m_videoCodec->count();
            m_videoCodec->addItem(Text(codec.displayName));
        }
        m_videoCodec->setCurrentIndex(index);
        // Called directly because setCurrentIndex() does not emit activated.
        ApplyVideoChoice();
    }
    m_disableVideo->setChecked((m_values.flags & kVideoDisabled) != 0);
    m_disableAudio->setChecked((m_values.flags & kAudioDisabled) != 0);
    // Needed even after the checks above, because a box whose state did not change emits no
    // toggled signal.
    ApplyEnabling();
}

// Brings the video boxes in line with the chosen codec and returns whether it differs from the one
// last applied. Needs m_format, which Load() sets before it adds any entry that could be chosen.
bool CCodecPanel::ApplyVideoChoice()
{
    const std::vector<VideoCodec>& codecs = m_format->VideoCodecs();
    const int index = m_videoCodec->currentIndex();
    const VideoCodec* chosen = index >= 0 && static_cast<std::size_t>(index) < codecs.size()
                                   ? &codecs[static_cast<std::size_t>(index)]
                                   : nullptr;
    if (chosen == m_video)
        return false;
    m_video = chosen;
    if (chosen == nullptr) {
        ClearVideoValues();
        return true;
    }

    const FrameRate rate{m_values.frameRateNum, m_values.frameRateDen};
    const bool anyRate = (chosen->flags & kAnyFrameRate) != 0;
    QComboBox* rates = ShowOneOf(m_frameRateField, m_frameRateList, anyRate);
    FillValues(rates, chosen->frameRates, rate, chosen->defaultFrameRate, FrameRateText);
    // Has to follow FillValues(), whose choice of an entry overwrites the edit text. A preset rate
    // that the list lacks would otherwise be replaced by the codec's default.
    if (anyRate)
        rates->setEditText(QString::fromStdString(FrameRateText(rate)));

    const bool anyBitRate = (chosen->flags & kAnyBitRate) != 0;
    QComboBox* bitRates = ShowOneOf(m_videoBitRateField, m_videoBitRateList, anyBitRate);
    FillValues(bitRates, chosen->bitRates, m_values.videoBitRate, chosen->defaultBitRate,
               VideoBitRateText);
    if (anyBitRate)
        bitRates->setEditText(QString::fromStdString(VideoBitRateText(m_values.videoBitRate)));

    const FrameSize size{m_values.width, m_values.height};
    const bool anySize = (chosen->flags & kAnyFrameSize) != 0;
    QComboBox* sizes = ShowOneOf(m_sizeField, m_sizeList, anySize);
    FillValues(sizes, chosen->sizes, size, chosen->defaultSize, SizeText);
    if (anySize)
        m_sizeField->SetSize(size);

    // Emptied for every codec, so one without a quality scale keeps no entries from the codec
    // before it.
    m_quality->clear();
    if (chosen->OffersQuality())
        FillValues(m_quality, chosen->qualities, m_values.quality, chosen->defaultQuality,
                   QualityText);
    m_speed->clear();
    if (chosen->OffersSpeed()) {
        for (const SpeedStep& step : chosen->speeds)
            m_speed->addItem(Text(step.text));
        // The position of the step with this value, or -1. Steps pair a value with a text, so
        // FillValues() does not fit here.
        const auto at = [chosen](std::int32_t value) {
            const auto it =
                std::find_if(chosen->speeds.begin(), chosen->speeds.end(),
                             [value](const SpeedStep& step) { return step.value == value; });
            return it == chosen->speeds.end() ? -1 : static_cast<int>(it - chosen->speeds.begin());
        };
        const int index = at(m_values.speed);
        // Preset's speed first, then the codec's default, then the first step: if neither is
        // found, max(-1, 0) gives 0.
        m_speed->setCurrentIndex(index >= 0 ? index : std::max(at(chosen->defaultSpeed), 0));
    }
    m_tenBit->setChecked(chosen->OffersTenBit() && (m_values.flags & kTenBit) != 0);
    ShowCodecScales();

    // The audio codecs this video codec goes with: its own list, or else the format's.
    if (m_format->HasAudio()) {
        // Switching between two video codecs that both use the format's list leaves the user's
        // audio choice alone, because OfferAudioCodecs() returns early for a list already on
        // offer.
        if (!chosen->ownAudioCodecs.empty())
            OfferAudioCodecs(chosen->ownAudioCodecs, chosen->defaultOwnAudioCodec);
        else
            OfferAudioCodecs(m_format->AudioCodecs(), m_format->DefaultAudioCodec());
    }
    return true;
}

void CCodecPanel::OfferAudioCodecs(std::span<const AudioCodec> codecs, int defaultIndex)
{
    // The same list means the same memory and length, not equal contents. The entry count is
    // checked as well, so a box that was emptied is filled again.
    if (codecs.data() == m_audioCodecs.data() && codecs.size() == m_audioCodecs.size() &&
        m_audioCodec->count() == static_cast<int>(codecs.size()))
        return;
    m_audioCodecs = codecs;
    m_audioCodec->clear();
    int index = -1;
    for (const AudioCodec& codec : codecs) {
        if (&codec == m_presetAudio)
            index = m_audioCodec->count();
        m_audioCodec->addItem(Text(codec.displayName));
    }
    // The preset's codec is not in this list. A default index outside it, such as 7 with three
    // codecs, falls back to entry 0.
    if (index < 0 && !codecs.empty())
        index = defaultIndex >= 0 && static_cast<std::size_t>(defaultIndex) < codecs.size()
                    ? defaultIndex
                    : 0;
    m_audioCodec->setCurrentIndex(index);
    // A new list: its choice is applied afresh.
    m_audio = nullptr;
    // With an empty codec list ApplyAudioChoice() sees null equal to null and returns at once, so
    // old values have to be cleared here.
    for (QComboBox* box : {m_sampleRate, m_audioBitRate, m_channels})
        box->clear();
    ApplyAudioChoice();
}

// The audio counterpart of ApplyVideoChoice(): returns whether the codec changed, and fills the
// boxes from the loaded values, else the codec's defaults.
bool CCodecPanel::ApplyAudioChoice()
{
    const int index = m_audioCodec->currentIndex();
    const AudioCodec* chosen = index >= 0 && static_cast<std::size_t>(index) < m_audioCodecs.size()
                                   ? &m_audioCodecs[static_cast<std::size_t>(index)]
                                   : nullptr;
    if (chosen == m_audio)
        return false;
    m_audio = chosen;
    if (chosen == nullptr)
        return true;
    FillValues(m_sampleRate, chosen->sampleRates, m_values.sampleRate, chosen->defaultSampleRate,
               SampleRateText);
    FillValues(m_audioBitRate, chosen->bitRates, m_values.audioBitRate, chosen->defaultBitRate,
               AudioBitRateText);
    FillValues(m_channels, chosen->channels, m_values.channels, chosen->defaultChannels,
               ChannelsText);
    return true;
}

void CCodecPanel::ClearVideoValues()
{
    // ShowOneOf() empties the field and returns the list, which is then cleared as well.
    ShowOneOf(m_frameRateField, m_frameRateList, false)->clear();
    ShowOneOf(m_videoBitRateField, m_videoBitRateList, false)->clear();
    ShowOneOf(m_sizeField, m_sizeList, false)->clear();
    m_quality->clear();
    m_speed->clear();
    m_tenBit->setChecked(false);
    ShowCodecScales();
}

void CCodecPanel::ShowCodecScales()
{
    // Only the codecs that have them show these rows; the others lay out without them.
    const bool quality = m_video != nullptr && m_video->OffersQuality();
    const bool speed = m_video != nullptr && m_video->OffersSpeed();
    m_qualityLabel->setVisible(quality);
    m_quality->setVisible(quality);
    m_speedLabel->setVisible(speed);
    m_speed->setVisible(speed);
    m_tenBit->setVisible(m_video != nullptr && m_video->OffersTenBit());
}

// The chosen quality, where 0 means that the bit rate applies. It is also 0 without a codec, for a
// codec without qualities, and when no entry is chosen.
std::int32_t CCodecPanel::ChosenQuality() const
{
    if (m_video == nullptr || !m_video->OffersQuality())
        return 0;
    return ChosenValue(m_quality, m_video->qualities);
}

// Unless a click updates everything, the toggled box refreshes its own side and the other side's
// disable box; its own enabled state is left as it was.
void CCodecPanel::ApplyBoxEnabling(const QCheckBox* box)
{
    if (m_boxClick == BoxClick::All)
        ApplyEnabling();
    else if (box == m_disableVideo)
        ApplyEnabling(kVideoSide | kDisableAudioPart);
    else
        ApplyEnabling(kAudioSide | kDisableVideoPart);
}

// Only the parts named in the mask are touched, though the decision is worked out for both sides
// each time. Before Load() there is no format, and both video and audio count as absent.
void CCodecPanel::ApplyEnabling(unsigned parts)
{
    const bool video = m_format != nullptr && m_format->HasVideo();
    const bool audio = m_format != nullptr && m_format->HasAudio();
    const CodecEnabling enabling =
        DecideCodecEnabling(video, audio, m_disableVideo->isChecked(), m_disableAudio->isChecked());
    if ((parts & kVideoSide) != 0) {
        m_videoGroup->setEnabled(enabling.videoGroup);
        for (QLabel* label : m_videoLabels)
            label->setEnabled(enabling.videoControls);
        for (QWidget* box :
             {static_cast<QWidget*>(m_videoCodec), static_cast<QWidget*>(m_frameRateList),
              static_cast<QWidget*>(m_frameRateField), static_cast<QWidget*>(m_sizeList),
              static_cast<QWidget*>(m_sizeField)})
            box->setEnabled(enabling.videoControls);
        // The codec's own scales, and the bit rate unless a quality replaces it.
        const bool quality =
            enabling.videoControls && m_video != nullptr && m_video->OffersQuality();
        const bool speed = enabling.videoControls && m_video != nullptr && m_video->OffersSpeed();
        m_qualityLabel->setEnabled(quality);
        m_quality->setEnabled(quality);
        m_speedLabel->setEnabled(speed);
        m_speed->setEnabled(speed);
        m_tenBit->setEnabled(enabling.videoControls && m_video != nullptr &&
                             m_video->OffersTenBit());
        // Choosing a quality of 23, for example, disables the bit rate's list, field and label;
        // going back to 0 enables them, provided the video controls are enabled.
        const bool bitRate = enabling.videoControls && ChosenQuality() == 0;
        m_videoBitRateList->setEnabled(bitRate);
        m_videoBitRateField->setEnabled(bitRate);
        m_videoBitRateLabel->setEnabled(bitRate);
    }
    if ((parts & kAudioSide) != 0) {
        m_audioGroup->setEnabled(enabling.audioGroup);
        for (QLabel* label : m_audioLabels)
            label->setEnabled(enabling.audioControls);
        for (QComboBox* box : {m_audioCodec, m_sampleRate, m_audioBitRate, m_channels})
            box->setEnabled(enabling.audioControls);
    }
    if ((parts & kDisableVideoPart) != 0)
        m_disableVideo->setEnabled(enabling.disableVideoBox);
    if ((parts & kDisableAudioPart) != 0)
        m_disableAudio->setEnabled(enabling.disableAudioBox);
}

// Starts from `base` and overwrites only what the panel currently decides. The fields of a side
// that is disabled, or that the format lacks, keep the values from `base`.
PresetSettings CCodecPanel::Settings(const PresetSettings& base) const
{
    PresetSettings settings = base;
    // Nothing was loaded, so `base` is returned unchanged, flags included.
    if (m_format == nullptr)
        return settings;
    // Flags are built anew, so a disable flag in `base` does not survive once its box is
    // unchecked.
    settings.flags = 0;
    if (m_format->HasVideo()) {
        if (m_disableVideo->isChecked()) {
            // The 10-bit flag comes from `base` here and not from the check box, like the other
            // video values, which are also left as they were.
            settings.flags |= kVideoDisabled | (base.flags & kTenBit);
        } else if (m_video != nullptr) {
            settings.videoKey = m_video->key;
            // Must test the same flag as ApplyVideoChoice(), which decides whether field or list
            // is filled; the other one is empty.
            if ((m_video->flags & kAnyFrameRate) != 0) {
                std::tie(settings.frameRateNum, settings.frameRateDen) =
                    ParseFrameRateField(m_frameRateField->currentText().toStdString());
            } else {
                const FrameRate rate = ChosenValue(m_frameRateList, m_video->frameRates);
                settings.frameRateNum = rate.num;
                settings.frameRateDen = rate.den;
            }
            settings.videoBitRate =
                (m_video->flags & kAnyBitRate) != 0
                    ? ParseBitRateField(m_videoBitRateField->currentText().toStdString())
                    : ChosenValue(m_videoBitRateList, m_video->bitRates);
            const FrameSize size = (m_video->flags & kAnyFrameSize) != 0
                                       ? m_sizeField->Size()
                                       : ChosenValue(m_sizeList, m_video->sizes);
            settings.width = size.width;
            settings.height = size.height;
            settings.quality = ChosenQuality();
            // Reset first, so that a speed in `base` is not carried over to a codec that offers
            // none.
            settings.speed = 0;
            if (m_video->OffersSpeed()) {
                const int index = m_speed->currentIndex();
                if (index >= 0 && static_cast<std::size_t>(index) < m_video->speeds.size())
                    settings.speed = m_video->speeds[static_cast<std::size_t>(index)].value;
            }
            if (m_video->OffersTenBit() && m_tenBit->isChecked())
                settings.flags |= kTenBit;
        }
    }
    if (m_format->HasAudio()) {
        if (m_disableAudio->isChecked()) {
            settings.flags |= kAudioDisabled;
        } else if (m_audio != nullptr) {
            settings.audioKey = m_audio->key;
            // The audio boxes have no free fields, so each value comes from the codec's lists, or
            // is the type's zero value when nothing is chosen.
            settings.sampleRate = ChosenValue(m_sampleRate, m_audio->sampleRates);
            settings.audioBitRate = ChosenValue(m_audioBitRate, m_audio->bitRates);
            settings.channels = ChosenValue(m_channels, m_audio->channels);
        }
    }
    return settings;
}

}  // namespace pellumar
