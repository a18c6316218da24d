/*
 * Binds a settings record to a format by turning its codec keys into pointers to that format's
 * descriptors, and compares bound presets. New records go through InitFromSettings, which keeps
 * the keys and the pointers in step.
 */
#include "core/catalog/Preset.h"

#include <cmath>

#include "core/catalog/OutputFormat.h"

namespace pellumar {

Preset::Preset(const OutputFormat& format) : m_format(&format) {}

bool Preset::InitFromSettings(const PresetSettings& settings)
{
    m_settings = settings;
    m_videoCodec = nullptr;
    m_audioCodec = nullptr;
    if (m_format->HasVideo()) {
        m_videoCodec = m_format->FindVideoCodec(m_settings.videoKey.view());
        // The audio codec stays null too, even for a valid audio key, because the list to search
        // depends on the video codec.
        if (m_videoCodec == nullptr)
            return false;
    }
    if (!m_format->HasAudio())
        return true;
    m_audioCodec = m_format->FindAudioCodec(m_settings.audioKey.view(), m_videoCodec);
    return m_audioCodec != nullptr;
}

void Preset::SetFavorite(bool on)
{
    if (on)
        m_settings.flags |= kFavorite;
    else
        m_settings.flags &= ~static_cast<std::uint32_t>(kFavorite);
}

std::unique_ptr<Preset> Preset::Copy() const
{
    auto copy = std::make_unique<Preset>(*m_format);
    copy->InitFromSettings(m_settings);
    return copy;
}

bool SettingsEqual(const Preset& a, const Preset& b)
{
    constexpr std::uint32_t kComparedFlags = (1u << 28) - 1;  // bits 0 to 27
    const PresetSettings& x = a.settings();
    const PresetSettings& y = b.settings();
    if (&a.format() != &b.format())
        return false;
    if ((x.flags & kComparedFlags) != (y.flags & kComparedFlags))
        return false;
    // Comparing addresses is enough, since both presets share a format and point into its lists.
    if (a.audioCodec() != b.audioCodec() || a.videoCodec() != b.videoCodec())
        return false;
    // Pairs are compared as quotients: 30000/1001 and 2997/100 differ by about 0.00003 and match,
    // while 30/1 and 30000/1001 differ by about 0.03 and do not. A zero in any number leads to the
    // exact comparison, which avoids dividing by zero.
    if (x.frameRateNum != 0 && x.frameRateDen != 0 && y.frameRateNum != 0 && y.frameRateDen != 0) {
        const double rateX = static_cast<double>(x.frameRateNum) / x.frameRateDen;
        const double rateY = static_cast<double>(y.frameRateNum) / y.frameRateDen;
        if (std::fabs(rateX - rateY) >= 0.001)
            return false;
    } else if (x.frameRateNum != y.frameRateNum || x.frameRateDen != y.frameRateDen) {
        return false;
    }
    return x.videoBitRate == y.videoBitRate && x.width == y.width && x.height == y.height &&
           x.sampleRate == y.sampleRate && x.audioBitRate == y.audioBitRate &&
           x.channels == y.channels && x.quality == y.quality && x.speed == y.speed;
}

}  // namespace pellumar
