#pragma once

#include <memory>

#include "core/catalog/AudioCodec.h"
#include "core/catalog/PresetSettings.h"
#include "core/catalog/VideoCodec.h"

namespace pellumar {

class OutputFormat;

// A settings record bound to its format and to the codec descriptors its keys name.
// The format is fixed at creation; the codecs are resolved by InitFromSettings and point into
// the format's own codec lists. A preset has exactly one owner: its format's preset list, the
// format's Custom slot, or an editor.
class Preset {
public:
    explicit Preset(const OutputFormat& format);

    // Copies `settings`, then resolves the codec keys through the format. The record is kept
    // even when resolution fails.
    // @retval true  every side the format carries has a codec
    // @retval false a key names no codec of the format (that side stays unresolved)
    bool InitFromSettings(const PresetSettings& settings);

    void SetFavorite(bool on);
    bool IsFavorite() const { return (m_settings.flags & kFavorite) != 0; }

    const PresetSettings& settings() const { return m_settings; }
    const OutputFormat& format() const { return *m_format; }
    const VideoCodec* videoCodec() const { return m_videoCodec; }
    const AudioCodec* audioCodec() const { return m_audioCodec; }

    // A new preset of the same format whose codecs are resolved again from this one's keys.
    std::unique_ptr<Preset> Copy() const;

    // Expires when this preset is destroyed, for holders that may outlive it (PresetRef).
    std::weak_ptr<const void> Lifetime() const { return m_lifetime.token; }

private:
    // One token per preset object: a copy gets a token of its own, an assignment keeps the
    // target's, so the token lives exactly as long as the object.
    struct LifetimeToken {
        std::shared_ptr<const void> token = std::make_shared<const char>('\0');
        LifetimeToken() = default;
        LifetimeToken(const LifetimeToken&) : LifetimeToken() {}
        LifetimeToken& operator=(const LifetimeToken&) { return *this; }
    };

    PresetSettings m_settings;
    const OutputFormat* m_format;
    const VideoCodec* m_videoCodec = nullptr;
    const AudioCodec* m_audioCodec = nullptr;
    LifetimeToken m_lifetime;
};

// True when two presets would produce the same output: same format, same flags below the
// favourite bit, same codec descriptors, frame rates within 0.001 fps (or equal pairs when any
// number is 0), and equal bit rates, size, sample rate, channels, quality and speed (the 10-bit
// choice is a flag). Names are not compared.
bool SettingsEqual(const Preset& a, const Preset& b);

}  // namespace pellumar
