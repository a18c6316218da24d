#include "core/player/CPlaybackControl.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace pellumar {
namespace {

void* PropertyId(int id)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(id));
}

}  // namespace

CPlaybackControl::CPlaybackControl(PlaybackEngine* engine) : m_engine(engine) {}

int CPlaybackControl::Call(int code, void* data, intptr_t arg)
{
    return m_engine != nullptr ? m_engine->Call(code, data, arg) : -1;
}

void CPlaybackControl::ClearMediaValues()
{
    m_duration.store(0.0);
    m_videoWidth.store(0);
    m_videoHeight.store(0);
    m_aspect.store(0.0f);
}

void CPlaybackControl::ReadVideoSize()
{
    m_videoWidth.store(0);
    m_videoHeight.store(0);
    m_aspect.store(0.0f);
    int32_t size[2] = {0, 0};
    if (GetProperty(VANTREL_PROPERTY_VIDEO_SIZE, size) == 0 && size[0] > 0 && size[1] > 0) {
        m_videoWidth.store(size[0]);
        m_videoHeight.store(size[1]);
    }
    float aspect = 0.0f;
    if (GetProperty(VANTREL_PROPERTY_ASPECT, &aspect) == 0)
        m_aspect.store(aspect);
}

int CPlaybackControl::OnStarted()
{
    ClearMediaValues();
    double duration = 0.0;
    if (GetProperty(VANTREL_PROPERTY_DURATION, &duration) == 0 && duration > 0.0)
        m_duration.store(duration);
    ReadVideoSize();
    SetVolume(GetVolume());
    SetMute(GetMute());
    SetState(kPlaying);
    return 0;
}

int CPlaybackControl::OnStopped()
{
    SetState(kStopped);
    return 0;
}

int CPlaybackControl::OnPauseChanged(int paused)
{
    SetState(paused != 0 ? kPaused : kPlaying);
    return 0;
}

int CPlaybackControl::OnPosition(double)
{
    return 0;
}

int CPlaybackControl::OnVideoSizeChanged()
{
    ReadVideoSize();
    return 0;
}

int CPlaybackControl::Play()
{
    std::error_code error;
    if (m_engine == nullptr || m_options.file.empty() ||
        !std::filesystem::exists(std::filesystem::u8path(m_options.file), error))
        return -1;
    ClearMediaValues();
    return m_engine->Run(m_options, this);
}

int CPlaybackControl::Pause(int paused)
{
    return Call(VANTREL_PAUSE, reinterpret_cast<void*>(static_cast<intptr_t>(paused)), 0);
}

int CPlaybackControl::Stop()
{
    return Call(VANTREL_STOP, nullptr, 0);
}

int CPlaybackControl::Seek(double seconds, int type)
{
    if (IsStopped())
        return 0;
    return Call(VANTREL_SEEK, &seconds, type);
}

void CPlaybackControl::SetVolume(int volume)
{
    volume = std::clamp(volume, 0, 100);
    m_volume.store(volume);
    if (GetMute() == 0)
        SetProperty(VANTREL_PROPERTY_VOLUME, volume);
}

void CPlaybackControl::SetMute(int mute)
{
    m_mute.store(mute);
    if (mute != 0)
        SetProperty(VANTREL_PROPERTY_MUTE, 1);
    else
        SetProperty(VANTREL_PROPERTY_VOLUME, GetVolume());
}

int CPlaybackControl::GetProperty(int id, void* result)
{
    return Call(VANTREL_GET_PROPERTY, PropertyId(id), reinterpret_cast<intptr_t>(result));
}

int CPlaybackControl::SetProperty(int id, int value)
{
    return Call(VANTREL_SET_PROPERTY, PropertyId(id), value);
}

VideoGeometry CPlaybackControl::Geometry() const
{
    return VideoGeometry{VideoWidth(), VideoHeight(), Aspect(), Zoom()};
}

}  // namespace pellumar
