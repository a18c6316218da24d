#include "AmrEncoder.h"

#include <array>
#include <cstring>
#include <span>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
}

#include <opencore-amrnb/interf_enc.h>
#include <vo-amrwbenc/enc_if.h>

namespace kestrum {
namespace {

// Bit rates in the order of the codec libraries' mode numbers (opencore's MR475..MR122 and
// vo-amrwbenc's 0..8).
constexpr std::array<int, 8> kNarrowRates = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
constexpr std::array<int, 9> kWideRates = {6600,  8850,  12650, 14250, 15850,
                                           18250, 19850, 23050, 23850};

// Room for one storage-format frame: 32 bytes at most for AMR-NB, 61 for AMR-WB.
constexpr int kMaxFrameBytes = 64;

std::span<const int> Rates(AmrEncoder::Band band)
{
    if (band == AmrEncoder::Band::Narrow)
        return kNarrowRates;
    return kWideRates;
}

int ChooseMode(AmrEncoder::Band band, int bitRate)
{
    const std::span<const int> rates = Rates(band);
    int mode = 0;
    for (int i = 0; i < static_cast<int>(rates.size()); ++i) {
        if (rates[i] <= bitRate)
            mode = i;
    }
    return mode;
}

}  // namespace

std::unique_ptr<AmrEncoder> AmrEncoder::Create(Band band, int bitRate, std::string& error)
{
    void* state = band == Band::Narrow ? Encoder_Interface_init(0) : E_IF_init();
    if (state == nullptr) {
        error = band == Band::Narrow ? "the AMR-NB encoder (opencore-amrnb) could not start"
                                     : "the AMR-WB encoder (vo-amrwbenc) could not start";
        return nullptr;
    }
    return std::unique_ptr<AmrEncoder>(new AmrEncoder(band, ChooseMode(band, bitRate), state));
}

int AmrEncoder::ModeBitRate(Band band, int bitRate)
{
    return Rates(band)[ChooseMode(band, bitRate)];
}

int AmrEncoder::BandSampleRate(Band band)
{
    return band == Band::Narrow ? 8000 : 16000;
}

AmrEncoder::AmrEncoder(Band band, int mode, void* state)
    : m_band(band), m_mode(mode), m_state(state)
{
}

AmrEncoder::~AmrEncoder()
{
    if (m_band == Band::Narrow)
        Encoder_Interface_exit(m_state);
    else
        E_IF_exit(m_state);
}

AVCodecID AmrEncoder::CodecId() const
{
    return m_band == Band::Narrow ? AV_CODEC_ID_AMR_NB : AV_CODEC_ID_AMR_WB;
}

int AmrEncoder::SampleRate() const
{
    return BandSampleRate(m_band);
}

int AmrEncoder::FrameSamples() const
{
    return m_band == Band::Narrow ? 160 : 320;
}

int AmrEncoder::BitRate() const
{
    return Rates(m_band)[m_mode];
}

void AmrEncoder::FillParameters(AVCodecParameters* parameters) const
{
    if (parameters == nullptr)
        return;
    parameters->codec_type = AVMEDIA_TYPE_AUDIO;
    parameters->codec_id = CodecId();
    parameters->format = AV_SAMPLE_FMT_S16;
    parameters->sample_rate = SampleRate();
    av_channel_layout_uninit(&parameters->ch_layout);
    av_channel_layout_default(&parameters->ch_layout, 1);
    parameters->frame_size = FrameSamples();
    parameters->bit_rate = BitRate();
}

int AmrEncoder::Encode(const int16_t* samples, int64_t pts, AVPacket* packet)
{
    if (samples == nullptr || packet == nullptr)
        return AVERROR(EINVAL);
    av_packet_unref(packet);

    unsigned char frame[kMaxFrameBytes];
    int bytes = 0;
    if (m_band == Band::Narrow) {
        bytes = Encoder_Interface_Encode(m_state, static_cast<Mode>(m_mode), samples, frame, 0);
    } else {
        bytes = E_IF_encode(m_state, m_mode, samples, frame, 0);
    }
    if (bytes <= 0 || bytes > kMaxFrameBytes)
        return AVERROR_EXTERNAL;

    const int status = av_new_packet(packet, bytes);
    if (status < 0)
        return status;
    std::memcpy(packet->data, frame, static_cast<size_t>(bytes));
    packet->pts = pts;
    packet->dts = pts;
    packet->duration = FrameSamples();
    packet->flags |= AV_PKT_FLAG_KEY;
    return 0;
}

}  // namespace kestrum
