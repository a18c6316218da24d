#pragma once

#include <QString>
#include <QWidget>
#include <span>

#include "core/catalog/AudioCodec.h"
#include "core/catalog/PresetSettings.h"
#include "core/catalog/VideoCodec.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;

namespace pellumar {

class CSizeCombo;
class OutputFormat;
class Preset;

// The texts in which the editors that show the codec controls differ.
struct CodecPanelTexts {
    QString videoCodecLabel;  // label of the video codec list
    QString audioCodecLabel;  // label of the audio codec list
    QString videoBitRateTip;  // tooltip of the video bit rate list and field
};

// The codec controls of one preset, side by side in a "Video" and an "Audio" group box:
// video codec, frame rate, video bit rate, quality, speed, size, "Disable Video" and "10-bit";
// audio codec, sample rate, audio bit rate, channels and "Disable Audio".
//
// Load fills the controls from a preset of a format: the codec lists with the format's codecs
// (a video codec with an audio codec list of its own offers that list instead of the format's
// while it is chosen), each value list with the chosen codec's values, choosing the preset's
// value, else the codec's default, else the first entry. Of each pair of frame rate, video bit
// rate and size controls one is shown: an editable field where the chosen video codec takes
// any value (its text then holds the preset's own value), a list otherwise. Choosing another
// codec fills its lists again from the same preset's values. The enabling follows the format's
// kinds and the two "Disable" boxes (DecideCodecEnabling) on Load; when either box changes,
// all of it again or, with BoxClick::ClickedSide, only the clicked box's side and the other box.
// Quality, speed and "10-bit" are shown only while the chosen video codec has them (the
// panel's layout changes with the codec), and can be used only while the video controls can;
// the video bit rate cannot while a quality is chosen, since the quality replaces it.
//
// Settings reads the controls back into a record; the preset and the catalogue are changed by
// the caller. Changed is emitted for every choice and every typed value of the user, never for
// what the program writes.
//
// Threads: GUI thread only.
class CCodecPanel : public QWidget {
    Q_OBJECT

public:
    // What a change of "Disable Video" or "Disable Audio" enables or disables afresh.
    enum class BoxClick {
        All,          // every rule (so "Disable Video" also greys the Audio group)
        ClickedSide,  // the box's own side's rule and the other box's rule only
    };

    explicit CCodecPanel(const CodecPanelTexts& texts, QWidget* parent = nullptr);

    void SetBoxClick(BoxClick rule) { m_boxClick = rule; }

    // Shows `preset` of its format. The panel keeps the preset's values (for the value lists
    // of codecs chosen later) and the format, which must outlive the panel; not the preset.
    void Load(const Preset& preset);

    // `base` with the controls' settings: flags 0; then, for a format that carries video, the
    // video-disabled bit when "Disable Video" is checked (the video key and values stay those
    // of `base`), else the chosen video codec's key with the frame rate, bit rate and size
    // (the typed values where the fields are shown, else the chosen entries), the quality, the
    // speed and the 10-bit bit where the codec has them (else 0); the same for
    // audio with "Disable Audio", the audio codec's key, sample rate, bit rate and channels.
    // The name is that of `base`. Nothing is changed before Load.
    PresetSettings Settings(const PresetSettings& base) const;

    // The chosen codecs (null when the format has none of that kind).
    const VideoCodec* ChosenVideoCodec() const { return m_video; }
    const AudioCodec* ChosenAudioCodec() const { return m_audio; }

    QGroupBox* VideoGroup() const { return m_videoGroup; }
    QGroupBox* AudioGroup() const { return m_audioGroup; }
    QComboBox* VideoCodecList() const { return m_videoCodec; }
    QComboBox* FrameRateList() const { return m_frameRateList; }
    QComboBox* FrameRateField() const { return m_frameRateField; }
    QComboBox* VideoBitRateList() const { return m_videoBitRateList; }
    QComboBox* VideoBitRateField() const { return m_videoBitRateField; }
    QComboBox* SizeList() const { return m_sizeList; }
    CSizeCombo* SizeField() const { return m_sizeField; }
    QCheckBox* DisableVideoBox() const { return m_disableVideo; }
    QComboBox* QualityList() const { return m_quality; }
    QComboBox* SpeedList() const { return m_speed; }
    QCheckBox* TenBitBox() const { return m_tenBit; }
    QComboBox* AudioCodecList() const { return m_audioCodec; }
    QComboBox* SampleRateList() const { return m_sampleRate; }
    QComboBox* AudioBitRateList() const { return m_audioBitRate; }
    QComboBox* ChannelsList() const { return m_channels; }
    QCheckBox* DisableAudioBox() const { return m_disableAudio; }

Q_SIGNALS:
    // The user chose a codec or a value, typed into an editable field or clicked a box.
    void Changed();

private:
    void BuildVideoGroup(const CodecPanelTexts& texts);
    void BuildAudioGroup(const CodecPanelTexts& texts);
    void ConnectChanges();

    // The chosen entry of the video codec list becomes the chosen codec: its lists are filled
    // and its audio codecs offered. Nothing happens when it is the chosen codec already.
    // @return whether the choice changed
    bool ApplyVideoChoice();
    // The same for the audio codec list.
    bool ApplyAudioChoice();
    // Fills the audio codec list with `codecs` unless it shows them already, choosing the
    // preset's audio codec, else `defaultIndex`; then applies the choice.
    void OfferAudioCodecs(std::span<const AudioCodec> codecs, int defaultIndex);
    void ClearVideoValues();
    // Shows the quality, speed and "10-bit" controls the chosen video codec has, hides the rest.
    void ShowCodecScales();
    // The chosen quality; 0 ("Off") when the chosen codec has no quality scale.
    std::int32_t ChosenQuality() const;
    // The parts of the enabling ApplyEnabling sets.
    enum EnablingPart : unsigned {
        kVideoSide = 1,
        kAudioSide = 2,
        kDisableVideoPart = 4,
        kDisableAudioPart = 8,
        kAllParts = 15,
    };
    void ApplyEnabling(unsigned parts = kAllParts);
    // The enabling after `box` changed, as the BoxClick rule asks.
    void ApplyBoxEnabling(const QCheckBox* box);

    BoxClick m_boxClick = BoxClick::All;
    const OutputFormat* m_format = nullptr;
    PresetSettings m_values;  // the loaded preset's record
    const VideoCodec* m_presetVideo = nullptr;
    const AudioCodec* m_presetAudio = nullptr;
    const VideoCodec* m_video = nullptr;
    const AudioCodec* m_audio = nullptr;
    std::span<const AudioCodec> m_audioCodecs;  // what the audio codec list shows

    QGroupBox* m_videoGroup = nullptr;
    QComboBox* m_videoCodec = nullptr;
    QComboBox* m_frameRateList = nullptr;
    QComboBox* m_frameRateField = nullptr;
    QComboBox* m_videoBitRateList = nullptr;
    QComboBox* m_videoBitRateField = nullptr;
    QComboBox* m_sizeList = nullptr;
    CSizeCombo* m_sizeField = nullptr;
    QCheckBox* m_disableVideo = nullptr;
    QComboBox* m_quality = nullptr;
    QComboBox* m_speed = nullptr;
    QCheckBox* m_tenBit = nullptr;
    QLabel* m_videoBitRateLabel = nullptr;
    QLabel* m_qualityLabel = nullptr;
    QLabel* m_speedLabel = nullptr;
    QGroupBox* m_audioGroup = nullptr;
    QComboBox* m_audioCodec = nullptr;
    QComboBox* m_sampleRate = nullptr;
    QComboBox* m_audioBitRate = nullptr;
    QComboBox* m_channels = nullptr;
    QCheckBox* m_disableAudio = nullptr;
    QList<QLabel*> m_videoLabels;
    QList<QLabel*> m_audioLabels;
};

}  // namespace pellumar
