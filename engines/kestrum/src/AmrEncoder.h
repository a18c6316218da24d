#pragma once

#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace kestrum {

// AMR-NB (opencore-amrnb) or AMR-WB (vo-amrwbenc) encoding of mono 16-bit PCM into packets in
// the storage format that libavformat's "amr", "3gp", "3g2" and "mov" muxers take (one frame
// per packet, its header byte first). FFmpeg's "mp4" muxer refuses AMR streams ("Could not find
// tag for codec"); an .mp4 file with AMR is written by the "3gp" muxer. Discontinuous
// transmission is off, so every frame is a speech frame of the chosen mode. One object per
// output stream; not shared between threads.
class AmrEncoder {
public:
    enum class Band { Narrow, Wide };

    // An encoder whose mode is the highest bit rate not above `bitRate` (the lowest mode when
    // bitRate is below all of them). Narrow modes: 4750 5150 5900 6700 7400 7950 10200 12200;
    // wide modes: 6600 8850 12650 14250 15850 18250 19850 23050 23850 bit/s.
    // Null with a message in `error` when the codec library cannot start.
    static std::unique_ptr<AmrEncoder> Create(Band band, int bitRate, std::string& error);

    // The bit rate of the mode that Create(band, bitRate, ...) picks; starts no codec.
    static int ModeBitRate(Band band, int bitRate);
    // The sample rate of `band`: 8000 or 16000; starts no codec.
    static int BandSampleRate(Band band);

    ~AmrEncoder();
    AmrEncoder(const AmrEncoder&) = delete;
    AmrEncoder& operator=(const AmrEncoder&) = delete;

    AVCodecID CodecId() const;  // AV_CODEC_ID_AMR_NB or AV_CODEC_ID_AMR_WB
    int SampleRate() const;     // 8000 or 16000
    int FrameSamples() const;   // 160 or 320 samples per frame
    int BitRate() const;        // the bit rate of the chosen mode

    // Describes the stream: type audio, codec id, 16-bit sample format, sample rate, mono
    // channel layout, frame size, bit rate. Other fields of `parameters` are left as they are.
    void FillParameters(AVCodecParameters* parameters) const;

    // Encodes exactly FrameSamples() samples; `pts` counts samples (time base 1/SampleRate()).
    // Whatever `packet` held is released; it then gets the frame, pts = dts = pts,
    // duration = FrameSamples() and the key flag.
    // @retval 0 the packet holds one frame
    // @retval AVERROR(EINVAL) `samples` or `packet` is null
    // @retval AVERROR(ENOMEM) the packet could not be allocated
    // @retval AVERROR_EXTERNAL the codec library produced no frame
    int Encode(const int16_t* samples, int64_t pts, AVPacket* packet);

private:
    AmrEncoder(Band band, int mode, void* state);

    Band m_band;
    int m_mode;     // index into the band's mode table; the codec library's mode number
    void* m_state;  // the codec library's encoder state, owned
};

}  // namespace kestrum
