/*
 * Turns a constant catalogue row into a working output format. Construction copies the row's
 * codecs into the format's own lists; presets then resolve their keys through the format and point
 * into those lists. The preset list starts empty and is filled separately, by LoadFactoryPresets
 * for the built-in ones. FillSettings joins a preset, its resolved codecs and the source streams
 * into one record of final values.
 */
#include "core/catalog/OutputFormat.h"

#include <algorithm>

#include "core/catalog/CodecTables.h"

namespace pellumar {

namespace {

template <typename Codec>
const Codec* FindByKey(std::span<const Codec> codecs, std::string_view key)
{
    const auto it = std::find_if(codecs.begin(), codecs.end(),
                                 [key](const Codec& codec) { return codec.key == key; });
    return it == codecs.end() ? nullptr : &*it;
}

}  // namespace

// Keeps a pointer to `row`, which must outlive the format. The codec lists are filled before the
// Custom preset is set up, because it resolves its keys through this object; growing the lists
// later could move the codecs that presets point to.
OutputFormat::OutputFormat(const FormatRow& row) : m_row(&row), m_defaultPreset(row.defaultPreset)
{
    // A key without a known variant is skipped, so positions in this list need not agree with
    // those in the row.
    for (std::string_view key : row.audioCodecs) {
        if (const AudioCodec* codec = FindAudioCodecVariant(key))
            m_audioCodecs.push_back(*codec);
    }
    for (std::string_view key : row.videoCodecs) {
        if (const VideoCodec* codec = FindVideoCodecVariant(key))
            m_videoCodecs.push_back(*codec);
    }
    // The Custom preset starts as a copy of the built-in default, favourite bit included.
    m_custom = std::make_unique<Preset>(*this);
    // A default outside the row's list, such as -1 or 5 in a list of 5, takes the other branch:
    // Custom then starts from a default-constructed record.
    if (row.defaultPreset >= 0 &&
        static_cast<std::size_t>(row.defaultPreset) < row.presets.size()) {
        PresetSettings settings = row.presets[static_cast<std::size_t>(row.defaultPreset)];
        settings.name = "Custom";
        m_custom->InitFromSettings(settings);
    } else {
        PresetSettings settings;
        settings.name = "Custom";
        m_custom->InitFromSettings(settings);
    }
}

const VideoCodec* OutputFormat::FindVideoCodec(std::string_view key) const
{
    if (!HasVideo())
        return nullptr;
    return FindByKey(std::span<const VideoCodec>(m_videoCodecs), key);
}

const AudioCodec* OutputFormat::FindAudioCodec(std::string_view key, const VideoCodec* video) const
{
    if (!HasAudio())
        return nullptr;
    // The video codec's own list replaces the format's and does not add to it: a key found only in
    // the format's list gives null here.
    if (video != nullptr && !video->ownAudioCodecs.empty())
        return FindByKey(video->ownAudioCodecs, key);
    return FindByKey(std::span<const AudioCodec>(m_audioCodecs), key);
}

// If "Fast" was chosen at position 2 and has since moved to 0, the name search gives 0. If it was
// renamed instead, the stored 2 comes back, with no check against the list's present size.
int OutputFormat::CurrentPreset() const
{
    if (m_currentCustom)
        return static_cast<int>(m_presets.size());
    if (!m_currentName.empty()) {
        const int named = FindPresetNamed(m_currentName, m_currentPreset);
        if (named >= 0)
            return named;
    }
    return m_currentPreset;
}

void OutputFormat::SetCurrentPreset(int position)
{
    // Name and Custom mark are cleared first, so that -1 leaves neither set and CurrentPreset
    // returns -1 unchanged.
    m_currentPreset = position;
    m_currentName.clear();
    m_currentCustom = false;
    if (position >= 0 && static_cast<std::size_t>(position) < m_presets.size())
        m_currentName = m_presets[static_cast<std::size_t>(position)]->settings().name.str();
    else if (position >= 0 && static_cast<std::size_t>(position) == m_presets.size())
        m_currentCustom = true;  // the lists put "Custom" after the presets
}

int OutputFormat::FindPresetNamed(std::string_view name, int preferred) const
{
    const auto named = [this, name](std::size_t i) {
        return m_presets[i]->settings().name.view() == name;
    };
    // Names may repeat: in a list A, B, A, looking for "A" with `preferred` 2 gives 2, but with
    // `preferred` 1 gives 0.
    if (preferred >= 0 && static_cast<std::size_t>(preferred) < m_presets.size() &&
        named(static_cast<std::size_t>(preferred)))
        return preferred;
    for (std::size_t i = 0; i < m_presets.size(); ++i) {
        if (named(i))
            return static_cast<int>(i);
    }
    return -1;
}

int OutputFormat::FindMatchingPreset(const Preset& preset) const
{
    for (std::size_t i = 0; i < m_presets.size(); ++i) {
        if (SettingsEqual(*m_presets[i], preset))
            return static_cast<int>(i);
    }
    return -1;
}

std::vector<std::unique_ptr<Preset>> OutputFormat::MakeFactoryPresets() const
{
    std::vector<std::unique_ptr<Preset>> presets;
    for (const PresetSettings& settings : m_row->presets) {
        auto preset = std::make_unique<Preset>(*this);
        preset->InitFromSettings(settings);  // kept even when a key does not resolve
        presets.push_back(std::move(preset));
    }
    return presets;
}

// Destroys the presets held so far, so plain pointers to them must be dropped first. The Custom
// preset and the selection memory stay as they are.
void OutputFormat::LoadFactoryPresets()
{
    m_defaultPreset = m_row->defaultPreset;
    m_presets = MakeFactoryPresets();
}

ResolvedSettings OutputFormat::FillSettings(const Preset& preset, const VideoStreamValues* video,
                                            const AudioStreamValues* audio) const
{
    const PresetSettings& in = preset.settings();
    ResolvedSettings out;
    // The row's carry bits stay set even when a source stream is missing; the sizes and rates of
    // that side are then 0.
    out.flags = in.flags | m_row->flags;
    out.muxer = std::string(m_row->muxer);
    if (const VideoCodec* codec = preset.videoCodec(); codec != nullptr && video != nullptr) {
        out.videoEncoder = std::string(codec->encoderName);
        const FrameRate rate =
            codec->ResolveFrameRate({in.frameRateNum, in.frameRateDen}, video->frameRate);
        out.frameRateNum = rate.num;
        out.frameRateDen = rate.den;
        out.videoBitRate = codec->ResolveVideoBitRate(in.videoBitRate, video->bitRate);
        const FrameSize size = codec->ResolveSize({in.width, in.height}, video->size);
        out.width = size.width;
        out.height = size.height;
        // Constant quality replaces the bit rate; 10 bits only where the codec codes them.
        out.quality = codec->ResolveQuality(in.quality);
        out.speed = codec->ResolveSpeed(in.speed);
        // Must follow both resolutions above: a resolved quality of 23 clears a bit rate already
        // set to, say, 2000000.
        if (out.quality > 0)
            out.videoBitRate = 0;
        if (!codec->OffersTenBit())
            out.flags &= ~static_cast<std::uint32_t>(kTenBit);
    } else {
        out.flags &= ~static_cast<std::uint32_t>(kTenBit);
    }
    if (const AudioCodec* codec = preset.audioCodec(); codec != nullptr && audio != nullptr) {
        out.audioEncoder = std::string(codec->encoderName);
        out.sampleRate = codec->ResolveSampleRate(in.sampleRate, audio->sampleRate);
        out.audioBitRate = codec->ResolveAudioBitRate(in.audioBitRate, audio->bitRate);
        out.channels = codec->ResolveChannels(in.channels, audio->channels);
    }
    return out;
}

std::int32_t OutputFormat::PixelFormat() const
{
    return m_row->pixelFormat;
}

}  // namespace pellumar
