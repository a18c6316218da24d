#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/AudioCodec.h"
#include "core/catalog/CodecValues.h"
#include "core/catalog/FormatTable.h"
#include "core/catalog/Preset.h"
#include "core/catalog/ResolvedSettings.h"
#include "core/catalog/VideoCodec.h"

namespace pellumar {

// One output format of the catalogue: its constant row, its own copies of the codec
// descriptors it offers, its preset list, its Custom preset and the output page's selection
// memory. Formats are created by MediaCatalogue and never move (presets point to them).
// Not thread-safe: the catalogue is changed on one thread and not while a run lasts.
class OutputFormat {
public:
    explicit OutputFormat(const FormatRow& row);
    OutputFormat(const OutputFormat&) = delete;
    OutputFormat& operator=(const OutputFormat&) = delete;

    std::string_view Key() const { return m_row->key; }
    std::string_view DisplayName() const { return m_row->displayName; }
    std::string_view Extension() const { return m_row->extension; }
    std::string_view Description() const { return m_row->description; }
    std::string_view Muxer() const { return m_row->muxer; }
    std::uint32_t Flags() const { return m_row->flags; }
    bool HasAudio() const { return (m_row->flags & kCarriesAudio) != 0; }
    bool HasVideo() const { return (m_row->flags & kCarriesVideo) != 0; }

    const std::vector<AudioCodec>& AudioCodecs() const { return m_audioCodecs; }
    const std::vector<VideoCodec>& VideoCodecs() const { return m_videoCodecs; }
    int DefaultAudioCodec() const { return 0; }
    int DefaultVideoCodec() const { return 0; }

    // Null when the format carries no video, else the first video codec whose key equals `key`.
    const VideoCodec* FindVideoCodec(std::string_view key) const;
    // Null when the format carries no audio, else the first match in `video`'s own audio list
    // when it has one, or in the format's list.
    const AudioCodec* FindAudioCodec(std::string_view key, const VideoCodec* video) const;
    // Index of the first preset of the list that SettingsEqual `preset`, or -1.
    int FindMatchingPreset(const Preset& preset) const;

    std::vector<std::unique_ptr<Preset>>& Presets() { return m_presets; }
    const std::vector<std::unique_ptr<Preset>>& Presets() const { return m_presets; }
    int DefaultPreset() const { return m_defaultPreset; }
    void SetDefaultPreset(int index) { m_defaultPreset = index; }
    int FactoryDefaultPreset() const { return m_row->defaultPreset; }
    // The format's category came after the first stores were written (GroupAddedLater).
    bool AddedLater() const { return GroupAddedLater(m_row->group); }

    Preset& CustomPreset() { return *m_custom; }
    const Preset& CustomPreset() const { return *m_custom; }

    // Selection memory of the output settings page.
    int CustomPosition() const { return m_customPosition; }
    void SetCustomPosition(int position) { m_customPosition = position; }
    // The position last chosen in a list of the format's presets followed by its "Custom"
    // entry; -1: use the default. The chosen preset's name is kept beside the position, so
    // that a list reordered or edited since still gives that preset: the first preset of
    // that name wins (the remembered position itself when its preset still has the name); a
    // name no preset has any more leaves the position. A remembered "Custom" gives the Custom
    // entry's position in the list as it now is.
    int CurrentPreset() const;
    void SetCurrentPreset(int position);
    // The name of the remembered preset; empty for the default, "Custom" or no preset.
    const std::string& CurrentPresetName() const { return m_currentName; }
    // The position of the first preset named `name`, or `preferred` when the preset there has
    // that name; -1 when no preset has it.
    int FindPresetNamed(std::string_view name, int preferred = -1) const;

    // The built-in presets, newly made (codecs resolved where the keys allow).
    std::vector<std::unique_ptr<Preset>> MakeFactoryPresets() const;
    // Replaces the preset list with the built-in presets and resets the default preset.
    void LoadFactoryPresets();

    // The settings of `preset` resolved against the source streams: the muxer, the encoders,
    // values resolved by the codecs (the source's values stand in for "Auto"), flags = the
    // preset's flags with the format's carry bits (the 10-bit bit only when the video codec
    // offers it). A quality replaces the video bit rate (0). A side without a resolved codec
    // or without a source stream stays zero.
    ResolvedSettings FillSettings(const Preset& preset, const VideoStreamValues* video,
                                  const AudioStreamValues* audio) const;
    // The pixel format the format always asks of the engine (an index into
    // PixelFormatNames), -1 for none.
    std::int32_t PixelFormat() const;

private:
    const FormatRow* m_row;
    std::vector<AudioCodec> m_audioCodecs;
    std::vector<VideoCodec> m_videoCodecs;
    std::vector<std::unique_ptr<Preset>> m_presets;
    int m_defaultPreset = 0;
    std::unique_ptr<Preset> m_custom;
    int m_customPosition = -1;
    int m_currentPreset = 0;
    std::string m_currentName;     // of the preset at m_currentPreset when it was chosen
    bool m_currentCustom = false;  // m_currentPreset was the "Custom" entry
};

}  // namespace pellumar
