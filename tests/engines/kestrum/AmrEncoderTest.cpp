/*
 * Checks the AMR encoder at two levels, with a synthetic sine as the only input. The packet tests
 * feed it single frames and compare size, header byte, timestamps and error codes with fixed
 * expectations. The file tests run a whole tone through encoder and muxer, close the file, then
 * let separate ffprobe and ffmpeg processes read it back. The decoded samples are judged by length
 * and by how much of their energy sits at the tone's frequency, because a lossy codec never
 * returns the input exactly. Sample positions serve as timestamps throughout, in units of one over
 * the sample rate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include "AmrEncoder.h"
#include "support/Media.h"
#include "support/TempDir.h"

namespace kestrum {
namespace {

using Band = AmrEncoder::Band;
using pellumar::test::Probe;
using pellumar::test::ProbedFile;
using pellumar::test::RunProgram;
using pellumar::test::TempDir;

constexpr double kToneHz = 440.0;
// A whole number of 20 ms AMR frames: 16000 samples at 8000 Hz make 100 frames of 160. A length
// that ended inside a frame would lose its tail in WriteToneFile and miss the tight length check
// on the decoded audio.
constexpr double kToneSeconds = 2.0;

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// `seconds` of a sine at kToneHz, about -12 dBFS.
std::vector<int16_t> Tone(int sampleRate, double seconds)
{
    std::vector<int16_t> samples(static_cast<size_t>(sampleRate * seconds));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(8000.0 * std::sin(2.0 * std::numbers::pi * kToneHz *
                                                            static_cast<double>(i) / sampleRate));
    return samples;
}

// Encodes the tone with `encoder` and writes it to `path` through libavformat's `muxer`.
// Returns an empty string, or what went wrong.
std::string WriteToneFile(AmrEncoder& encoder, const std::string& path, const char* muxer)
{
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, nullptr, muxer, path.c_str()) < 0)
        return "no muxer";
    // From here every return, early or not, closes the output and frees the context. The file is
    // closed first because its handle is reached through the context and avformat_free_context
    // does not close it.
    const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(
        context, [](AVFormatContext* c) {
            avio_closep(&c->pb);
            avformat_free_context(c);
        });
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (stream == nullptr)
        return "no stream";
    // The muxer reads codec, rate and extradata from these parameters when it writes the header,
    // so they must be filled before that.
    encoder.FillParameters(stream->codecpar);
    const AVRational sampleBase{1, encoder.SampleRate()};
    stream->time_base = sampleBase;
    if (avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return "cannot open the file";
    // The time base set above is only a request: writing the header may replace it with the
    // container's own. That is why packets are rescaled to stream->time_base afterwards and not
    // given sample counts directly.
    if (avformat_write_header(context, nullptr) < 0)
        return "header refused";

    const std::vector<int16_t> tone = Tone(encoder.SampleRate(), kToneSeconds);
    PacketPtr packet(av_packet_alloc());
    // Only full frames are encoded; a shorter remainder would make the encoder read past the end
    // of the tone.
    for (size_t start = 0; start + encoder.FrameSamples() <= tone.size();
         start += encoder.FrameSamples()) {
        const int status = encoder.Encode(&tone[start], static_cast<int64_t>(start), packet.get());
        if (status < 0)
            return "encode failed: " + std::to_string(status);
        packet->stream_index = 0;
        av_packet_rescale_ts(packet.get(), sampleBase, stream->time_base);
        // This call takes over the packet's data and leaves the packet blank, so one packet serves
        // the whole loop.
        if (av_interleaved_write_frame(context, packet.get()) < 0)
            return "packet refused";
    }
    // Flushes packets still queued for interleaving and completes the container, so it must come
    // before the owner closes the file.
    if (av_write_trailer(context) < 0)
        return "trailer refused";
    return {};
}

// Share of the signal's energy that lies at kToneHz (1 for a pure tone, about 0 for noise).
double ToneShare(const std::vector<int16_t>& samples, int sampleRate)
{
    // Correlating with both cosine and sine makes the result independent of phase, so the delay a
    // codec adds does not lower it.
    double re = 0, im = 0, energy = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2.0 * std::numbers::pi * kToneHz * static_cast<double>(i) / sampleRate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
        energy += static_cast<double>(samples[i]) * samples[i];
    }
    // Silence and an empty vector, such as a failed decode, end here instead of dividing by zero.
    if (energy <= 0)
        return 0;
    // Scaled so that a pure tone gives 1: with amplitude A over N samples, re² + im² is (AN/2)²
    // and energy is A²N/2, so 2(A²N²/4) / (N · A²N/2) = 1.
    return 2.0 * (re * re + im * im) / (static_cast<double>(samples.size()) * energy);
}

// The file decoded by the ffmpeg program (FFmpeg's own AMR decoders) to mono PCM.
std::vector<int16_t> DecodeWithFfmpeg(const std::string& path, int sampleRate)
{
    std::string raw;
    if (RunProgram("ffmpeg",
                   {"-v", "error", "-i", path, "-f", "s16le", "-ac", "1", "-ar",
                    std::to_string(sampleRate), "-"},
                   &raw) != 0)
        return {};
    // Integer division drops an odd last byte. The bytes are then copied unconverted, so s16le has
    // to match the host's byte order.
    std::vector<int16_t> samples(raw.size() / sizeof(int16_t));
    std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(int16_t));
    return samples;
}

// Mode choice and the storage frame of each mode: size with header, and the header's frame
// type (mode number << 3, plus the "quality good" bit 0x04).
struct ModeRow {
    Band band;
    int requested;
    int bitRate;
    int frameType;
    int frameBytes;
};

class AmrMode : public testing::TestWithParam<ModeRow> {};

TEST_P(AmrMode, PicksModeAndWritesItsFrames)
{
    const ModeRow& row = GetParam();
    EXPECT_EQ(AmrEncoder::ModeBitRate(row.band, row.requested), row.bitRate);
    std::string error;
    const std::unique_ptr<AmrEncoder> encoder = AmrEncoder::Create(row.band, row.requested, error);
    ASSERT_NE(encoder, nullptr) << error;
    EXPECT_EQ(encoder->BitRate(), row.bitRate);

    const std::vector<int16_t> tone = Tone(encoder->SampleRate(), 0.1);
    PacketPtr packet(av_packet_alloc());
    for (int frame = 0; frame < 3; ++frame) {
        // The timestamp is also the index of the frame's first sample: 0, 160 and 320 for narrow
        // band, well inside the 800 samples of 0.1 s.
        const int64_t pts = static_cast<int64_t>(frame) * encoder->FrameSamples();
        ASSERT_EQ(encoder->Encode(&tone[pts], pts, packet.get()), 0);
        // Fatal on a mismatch, so that the header byte below is not read from an empty packet.
        ASSERT_EQ(packet->size, row.frameBytes);
        EXPECT_EQ(packet->data[0], (row.frameType << 3) | 0x04);
        EXPECT_EQ(packet->pts, pts);
        EXPECT_EQ(packet->dts, pts);
        EXPECT_EQ(packet->duration, encoder->FrameSamples());
        EXPECT_TRUE(packet->flags & AV_PKT_FLAG_KEY);
    }
}

// A request gets the highest mode not above it, or the lowest mode if it is below them all: 12199
// gives 10200, and -5 gives 6600. Frame bytes are the bits of 20 ms rounded up to bytes, plus one
// header byte: 12200 bit/s is 244 bits, 31 bytes, so 32.
constexpr ModeRow kModeRows[] = {
    {Band::Narrow, 1, 4750, 0, 13},      {Band::Narrow, 5149, 4750, 0, 13},
    {Band::Narrow, 5150, 5150, 1, 14},   {Band::Narrow, 6000, 5900, 2, 16},
    {Band::Narrow, 6700, 6700, 3, 18},   {Band::Narrow, 7400, 7400, 4, 20},
    {Band::Narrow, 8000, 7950, 5, 21},   {Band::Narrow, 12199, 10200, 6, 27},
    {Band::Narrow, 12200, 12200, 7, 32}, {Band::Narrow, 99999, 12200, 7, 32},
    {Band::Wide, -5, 6600, 0, 18},       {Band::Wide, 7000, 6600, 0, 18},
    {Band::Wide, 8850, 8850, 1, 24},     {Band::Wide, 12650, 12650, 2, 33},
    {Band::Wide, 14250, 14250, 3, 37},   {Band::Wide, 15850, 15850, 4, 41},
    {Band::Wide, 18250, 18250, 5, 47},   {Band::Wide, 19850, 19850, 6, 51},
    {Band::Wide, 23050, 23050, 7, 59},   {Band::Wide, 99999, 23850, 8, 61},
};

INSTANTIATE_TEST_SUITE_P(Modes, AmrMode, testing::ValuesIn(kModeRows),
                         [](const testing::TestParamInfo<ModeRow>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sign is spelled out: -5 in the wide band becomes "wb_minus5".
                             const int requested = info.param.requested;
                             return std::string(info.param.band == Band::Narrow ? "nb" : "wb") +
                                    (requested < 0 ? "_minus" : "_") +
                                    std::to_string(std::abs(requested));
                         });

TEST(AmrEncoder, RejectsNullArgumentsWithoutTouchingThePacket)
{
    std::string error;
    const std::unique_ptr<AmrEncoder> encoder = AmrEncoder::Create(Band::Narrow, 12200, error);
    ASSERT_NE(encoder, nullptr) << error;
    const std::vector<int16_t> tone = Tone(encoder->SampleRate(), 0.02);
    PacketPtr packet(av_packet_alloc());
    EXPECT_EQ(encoder->Encode(nullptr, 0, packet.get()), AVERROR(EINVAL));
    EXPECT_EQ(packet->size, 0);
    EXPECT_EQ(encoder->Encode(tone.data(), 0, nullptr), AVERROR(EINVAL));
    // The encoder still works afterwards, and reuses a packet that already holds a frame.
    ASSERT_EQ(encoder->Encode(tone.data(), 0, packet.get()), 0);
    // The packet still holds the previous frame here. The new timestamp shows that it was really
    // replaced, since both frames have the same size.
    ASSERT_EQ(encoder->Encode(tone.data(), 160, packet.get()), 0);
    EXPECT_EQ(packet->size, 32);
    EXPECT_EQ(packet->pts, 160);
}

// A whole tone through each muxer that takes AMR, checked by ffprobe and by FFmpeg's decoders.
struct FileRow {
    Band band;
    int bitRate;
    const char* file;
    // Given apart from the file name because the extension does not always name the muxer: the
    // .mp4 rows use "3gp".
    const char* muxer;
    const char* codec;
    int sampleRate;
};

class AmrFile : public testing::TestWithParam<FileRow> {};

TEST_P(AmrFile, MuxesAndDecodesToTheTone)
{
    const FileRow& row = GetParam();
    std::string error;
    const std::unique_ptr<AmrEncoder> encoder = AmrEncoder::Create(row.band, row.bitRate, error);
    ASSERT_NE(encoder, nullptr) << error;
    const TempDir dir;
    const std::string path = dir.File(row.file);
    // Comparing with an empty string makes a failure print the reason. The file is complete and
    // closed once this returns, so other programs can read it.
    ASSERT_EQ(WriteToneFile(*encoder, path, row.muxer), "");

    const ProbedFile probed = Probe(path);
    ASSERT_TRUE(probed.ok);
    ASSERT_EQ(probed.Count("audio"), 1);
    const auto* audio = probed.First("audio");
    EXPECT_EQ(audio->codec, row.codec);
    EXPECT_EQ(audio->sampleRate, row.sampleRate);
    EXPECT_EQ(audio->channels, 1);
    // A raw .amr file has no index: its duration is estimated from the first frame's bit rate,
    // which counts the header bytes too. The decoded length below is exact in every container.
    const double slack = std::string(row.muxer) == "amr" ? 0.1 : 0.01;
    EXPECT_NEAR(probed.duration, kToneSeconds, slack);

    const std::vector<int16_t> decoded = DecodeWithFfmpeg(path, row.sampleRate);
    // The tolerance is 8 samples at 8000 Hz, far less than one 20 ms frame, so a single lost or
    // added frame fails.
    EXPECT_NEAR(static_cast<double>(decoded.size()) / row.sampleRate, kToneSeconds, 0.001);
    EXPECT_GT(ToneShare(decoded, row.sampleRate), 0.8);
}

// FFmpeg's "mp4" muxer has no tag for AMR and refuses the stream; an .mp4 file holding AMR is
// written by the "3gp" muxer (same ISO layout, 3GP brand).
INSTANTIATE_TEST_SUITE_P(
    Containers, AmrFile,
    testing::Values(FileRow{Band::Narrow, 12200, "nb.amr", "amr", "amr_nb", 8000},
                    FileRow{Band::Narrow, 4750, "nb.3gp", "3gp", "amr_nb", 8000},
                    FileRow{Band::Narrow, 7950, "nb.3g2", "3g2", "amr_nb", 8000},
                    FileRow{Band::Narrow, 10200, "nb.mp4", "3gp", "amr_nb", 8000},
                    FileRow{Band::Wide, 23850, "wb.amr", "amr", "amr_wb", 16000},
                    FileRow{Band::Wide, 6600, "wb.3gp", "3gp", "amr_wb", 16000},
                    FileRow{Band::Wide, 12650, "wb.mp4", "3gp", "amr_wb", 16000},
                    FileRow{Band::Wide, 15850, "wb.mov", "mov", "amr_wb", 16000}),
    [](const testing::TestParamInfo<FileRow>& info) {
        std::string name = info.param.file;
        // Replaces the dot, which a test name may not contain: "nb.amr" becomes "nb_amr". This
        // relies on each file name having exactly two characters before the dot.
        name[2] = '_';
        return name;
    });

}  // namespace
}  // namespace kestrum
