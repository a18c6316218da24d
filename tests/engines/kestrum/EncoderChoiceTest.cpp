// What the encoders of a run are to receive, chosen before anything is opened: the refusals
// that end a run before it starts, AMR's fixed shape, and the pixel aspect that keeps the
// picture's shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EncoderChoice.h"
#include "EncoderTuning.h"
#include "JobFixture.h"
#include "JobOptions.h"

namespace kestrum {
namespace {

using test::Job;
using test::Muxer;

// A 320x240 4:2:0 source; turned a quarter when `turned`; of unknown size when `unknown`.
VideoSource Source(bool turned = false, bool unknown = false)
{
    // The remaining fields keep their defaults, so a test that needs a sample aspect, a colour
    // description or another pixel format sets it on the returned copy.
    VideoSource source;
    // A size of 0x0 stands for unknown. The choice is then refused unless the job gives a size of
    // its own, as the two rows with "-s 64x48" and without it show.
    source.width = unknown ? 0 : 320;
    source.height = unknown ? 0 : 240;
    source.pixelFormat = AV_PIX_FMT_YUV420P;
    // Width and height stay as coded, 320x240. The flag tells the chooser that the shown picture
    // is 240x320, and crop margins are measured against that shape.
    if (turned) {
        source.rotation.filters = "transpose=dir=clock";
        source.rotation.swapsSides = true;
    }
    return source;
}

// Runs the video choice on small option lines and checks the verdict together with the exact
// message, since that text is what the user reads. Accepted rows stand beside refused ones to pin
// the boundary from both sides.
TEST(EncoderChoice, VideoRefusals)
{
    // Margins of 200 and 119 leave one column of 320 and are refused, while 200 and 118 leave two
    // and pass. Top and bottom margins of 150 exceed the 240 rows of the upright picture but leave
    // 20 of the 320 rows of the turned one. The name "aac" belongs to a real encoder, but one for
    // sound, so it is refused just like an invented name.
    const struct {
        const char* options;
        const char* muxer;
        VideoSource source;
        const char* error;  // empty: chosen
    } rows[] = {
        {"-cropleft 200 -cropright 119", "avi", Source(),
         "The crop margins leave nothing of the 320x240 picture."},
        {"-cropleft 200 -cropright 118", "avi", Source(), ""},
        // The margins are the shown picture's.
        {"-croptop 150 -cropbottom 150", "avi", Source(true), ""},
        {"-croptop 150 -cropbottom 150", "avi", Source(),
         "The crop margins leave nothing of the 320x240 picture."},
        {"-cropleft 120 -cropright 119", "avi", Source(true),
         "The crop margins leave nothing of the 240x320 picture."},
        {"", "avi", Source(false, true), "The size of the input's picture is not known."},
        {"-s 64x48", "avi", Source(false, true), ""},
        {"-pix_fmt nonsense", "avi", Source(), "The pixel format \"nonsense\" is not known."},
        {"-pix_fmt nonsense", "gif", Source(), ""},  // GIF's own format is taken in any case
        {"-vcodec msmpeg4v1", "avi", Source(),
         "The video codec \"msmpeg4v1\" (MS MPEG4 V1) cannot be written: no encoder for it "
         "exists. Choose another video codec for this format."},
        {"-vcodec aac", "avi", Source(), "There is no video encoder \"aac\"."},
        {"-vcodec nonsense", "avi", Source(), "There is no video encoder \"nonsense\"."},
    };
    // Target, notes and error start fresh for each row, so nothing left from an earlier refusal
    // can satisfy a later check.
    for (const auto& row : rows) {
        VideoTarget target;
        std::vector<std::string> notes;
        std::string error;
        const bool chosen =
            ChooseVideoTarget(Job(row.options), Muxer(row.muxer), row.source, target, notes, error);
        // An empty expected error means the choice must succeed. The text is compared in that case
        // too, so a successful choice must leave the error empty.
        EXPECT_EQ(chosen, *row.error == '\0') << row.options;
        EXPECT_EQ(error, row.error) << row.options;
    }
}

// Pictures at the edges of what the encoders code, with the size the program writes for an
// "Auto" preset (the source's own) or none: a tiny one is enlarged to the encoder's smallest,
// rounding stays within the encoder's largest, and a size above that is refused in the user's
// terms (the picture, the cropped picture, or the size asked for) with the encoder's limit.
TEST(EncoderChoice, PictureSizeLimits)
{
    // RGB24 has no subsampled chroma, so odd sizes such as 1x1 are natural for the source, and the
    // even sizes expected below come from what the target encoder needs.
    const auto sized = [](int width, int height) {
        VideoSource source = Source();
        source.width = width;
        source.height = height;
        source.pixelFormat = AV_PIX_FMT_RGB24;
        return source;
    };
    // This ending belongs to the refusals that name an encoder's limit. The refusal for too many
    // pixels ends differently and does not use it.
    const std::string smaller = ". Choose a smaller frame size or another video codec.";
    // Odd sides normally round up, so 1x3 becomes 2x4 for libx264. For mpeg4, 8191 would round up
    // to 8192, past its limit of 8191, so it goes down to 8190. The limit is held against the size
    // before rounding: 16383 may become 16384 for libx264, but 16385 is refused although 16384
    // would fit. For libx265 the smallest side grows with the other one: 4000x3 gives a height of
    // 16, and 4097x3 gives 32. The picture of 16384x16384 has 268,435,456 pixels and is refused,
    // while 16384x16000 has 262,144,000 and passes.
    const struct {
        const char* options;
        const char* muxer;
        VideoSource source;
        int width;  // chosen; 0 when refused with `error`
        int height;
        std::string error;
    } rows[] = {
        {"", "mp4", sized(1, 1), 2, 2, ""},
        {"-s 1x1", "mp4", sized(1, 1), 2, 2, ""},
        {"-vcodec libx264 -s 1x3", "mp4", sized(1, 3), 2, 4, ""},
        {"-s 1x1", "gif", sized(1, 1), 1, 1, ""},
        {"-cropleft 2 -s 1x1", "mp4", sized(1, 1), 0, 0,
         "The crop margins leave nothing of the 1x1 picture."},
        {"-vcodec libx265 -s 3x3", "mp4", sized(3, 3), 16, 16, ""},
        {"-vcodec libx265 -s 4000x3", "mp4", sized(4000, 3), 4000, 16, ""},
        {"-vcodec libx265 -s 4097x3", "mp4", sized(4097, 3), 4098, 32, ""},
        {"-vcodec libx265 -s 3x4097", "mp4", sized(3, 4097), 32, 4098, ""},
        {"-vcodec libx265 -s 16385x2", "mp4", sized(16385, 2), 16386, 32, ""},
        {"-vcodec libsvtav1 -s 4097x3", "mp4", sized(4097, 3), 4098, 64, ""},
        {"-vcodec mpeg4 -s 8191x8191", "mp4", sized(8191, 8191), 8190, 8190, ""},
        {"-vcodec libx264 -s 16383x2", "mp4", sized(16383, 2), 16384, 2, ""},
        {"-vcodec libx264 -s 16385x2", "mp4", sized(16385, 2), 0, 0,
         "The picture is 16385x2; the libx264 encoder takes pictures of at most 16384x16384" +
             smaller},
        {"-vcodec libsvtav1 -s 64x8705", "mp4", sized(64, 8705), 0, 0,
         "The picture is 64x8705; the libsvtav1 encoder takes pictures of at most 16384x8704" +
             smaller},
        {"-vcodec mpeg4", "mp4", sized(8192, 2), 0, 0,
         "The picture is 8192x2; the mpeg4 encoder takes pictures of at most 8191x8191" + smaller},
        {"-vcodec mpeg4 -cropleft 8 -cropright 100", "mp4", sized(8300, 2), 0, 0,
         "The cropped picture is 8192x2; the mpeg4 encoder takes pictures of at most 8191x8191" +
             smaller},
        {"-s 65536x2", "gif", sized(320, 240), 0, 0,
         "The frame size asked for is 65536x2; the gif encoder takes pictures of at most "
         "65535x65535" +
             smaller},
        {"-s 16384x16384", "image2", sized(320, 240), 0, 0,
         "The frame size asked for is 16384x16384, more than a picture can hold (about 268 "
         "million pixels)."},
        {"-s 16384x16000", "image2", sized(320, 240), 16384, 16000, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        VideoTarget target;
        std::vector<std::string> notes;
        std::string error;
        const bool chosen =
            ChooseVideoTarget(Job(row.options), Muxer(row.muxer), row.source, target, notes, error);
        // Refused rows carry a width of 0, so a positive width doubles as the expected verdict.
        EXPECT_EQ(chosen, row.width > 0);
        EXPECT_EQ(error, row.error);
        // The size is compared after a successful choice; for a refusal the verdict and the
        // message are what counts.
        if (chosen) {
            EXPECT_EQ(target.width, row.width);
            EXPECT_EQ(target.height, row.height);
        }
    }

    // A picture one pixel wide keeps its shape when enlarged: 1x3 at 2x4 takes pixels 2:3.
    VideoTarget target;
    std::vector<std::string> notes;
    std::string error;
    // No size is asked for here, so the enlargement comes from the encoder's needs alone. The
    // shown shape is 1:3 and the coded frame is 2:4, so the pixels must be (1/3) / (2/4) = 2/3 as
    // wide as they are high.
    ASSERT_TRUE(
        ChooseVideoTarget(Job("-vcodec libx264"), Muxer("mp4"), sized(1, 3), target, notes, error));
    // av_cmp_q compares the values of the fractions, so an unreduced 4/6 would pass as well.
    EXPECT_EQ(av_cmp_q(target.sampleAspect, AVRational{2, 3}), 0)
        << target.sampleAspect.num << "/" << target.sampleAspect.den;
}

// Checks that a codec name is looked up among the sound encoders alone: "mpeg4" names a real video
// encoder and must fail with the same message as a name that nothing has.
TEST(EncoderChoice, AudioRefusals)
{
    // An ordinary stereo source, so that the codec's name is the one thing left to refuse.
    const AudioSource source{44100, 2, AV_SAMPLE_FMT_FLTP};
    for (const char* codec : {"mpeg4", "nonsense"}) {
        AudioTarget target;
        std::vector<std::string> notes;
        std::string error;
        EXPECT_FALSE(ChooseAudioTarget(Job(std::string("-acodec ") + codec), Muxer("mp4"), source,
                                       target, notes, error));
        EXPECT_EQ(error, "There is no audio encoder \"" + std::string(codec) + "\".");
    }
}

// The container's own encoder when the job names none; PNG for single pictures.
TEST(EncoderChoice, ContainerEncoders)
{
    // A null audio name marks a container for which no sound encoder is looked up.
    const struct {
        const char* muxer;
        const char* video;
        const char* audio;
    } rows[] = {
        {"avi", "mpeg4", "libmp3lame"}, {"gif", "gif", nullptr}, {"image2", "png", nullptr}};
    for (const auto& row : rows) {
        VideoTarget video;
        std::vector<std::string> notes;
        std::string error;
        // The empty job names no codec, which leaves the choice to the container. The assertion
        // has to end the test on failure because the next check reads through the codec pointer.
        ASSERT_TRUE(ChooseVideoTarget(Job(""), Muxer(row.muxer), Source(), video, notes, error))
            << row.muxer << ": " << error;
        EXPECT_STREQ(video.codec->name, row.video) << row.muxer;
        if (row.audio == nullptr)
            continue;
        // A default source is enough here, since the encoder's name is all that is compared.
        AudioTarget audio;
        ASSERT_TRUE(
            ChooseAudioTarget(Job(""), Muxer(row.muxer), AudioSource{}, audio, notes, error))
            << row.muxer << ": " << error;
        EXPECT_STREQ(audio.codec->name, row.audio) << row.muxer;
    }
}

// AMR is mono 16-bit at its band's rate and its nearest mode at or below the asked bit rate;
// the run is told only when that differs from what was asked or the source has.
TEST(EncoderChoice, AmrShape)
{
    // Asking for 7000 bit/s gives 6700, because the next narrowband mode, 7400, is above the
    // request. Likewise 13000 gives 12650 in the wide band, where the next mode is 14250. Without
    // a request the narrow band takes its highest mode, 12200. The last row has a 44100 Hz stereo
    // source but asks for 16000 Hz mono, so the result matches the request and no note is due:
    // what was asked counts before what the source has.
    const struct {
        const char* options;
        AudioSource source;
        int sampleRate;
        int bitRate;
        const char* note;
    } rows[] = {
        {"-acodec libamr_nb", {8000, 1, AV_SAMPLE_FMT_S16}, 8000, 12200, nullptr},
        {"-acodec libamr_nb -ab 7000",
         {8000, 1, AV_SAMPLE_FMT_S16},
         8000,
         6700,
         "AMR audio is coded as mono at 8000 Hz and 6700 bit/s."},
        {"-acodec libamr_wb -ab 13000",
         {44100, 2, AV_SAMPLE_FMT_FLTP},
         16000,
         12650,
         "AMR audio is coded as mono at 16000 Hz and 12650 bit/s."},
        {"-acodec libamr_wb -ab 23850 -ar 16000 -ac 1",
         {44100, 2, AV_SAMPLE_FMT_FLTP},
         16000,
         23850,
         nullptr},
    };
    for (const auto& row : rows) {
        AudioTarget target;
        std::vector<std::string> notes;
        std::string error;
        ASSERT_TRUE(
            ChooseAudioTarget(Job(row.options), Muxer("3gp"), row.source, target, notes, error))
            << error;
        // AMR is marked by this flag and leaves the codec pointer null, so code that uses the
        // target must look at the flag before it reads through the pointer.
        EXPECT_TRUE(target.amr) << row.options;
        EXPECT_EQ(target.codec, nullptr) << row.options;
        EXPECT_EQ(target.sampleRate, row.sampleRate) << row.options;
        EXPECT_EQ(target.channels, 1) << row.options;
        EXPECT_EQ(target.sampleFormat, AV_SAMPLE_FMT_S16) << row.options;
        EXPECT_EQ(target.bitRate, row.bitRate) << row.options;
        // Comparing whole vectors checks the number of notes as well as their text, so an
        // unexpected extra note fails too.
        EXPECT_EQ(notes, row.note == nullptr ? std::vector<std::string>{}
                                             : std::vector<std::string>{row.note})
            << row.options;
    }
}

// The picture keeps its shown, cropped shape at any size: the pixels take the aspect it needs.
TEST(EncoderChoice, PixelAspectKeepsTheShape)
{
    // Halving the width to 160 doubles the pixel width to 2:1, and halving the height to 120 gives
    // 1:2. Cropping 80 from both sides leaves 160x240, a 2:3 shape; in a 320x240 frame, which is
    // 4:3, the pixels become (2/3) / (4/3) = 1/2. A source aspect of 0/1, FFmpeg's value for
    // unknown, counts as square.
    const struct {
        const char* options;
        VideoSource source;
        AVRational sourceAspect;
        AVRational aspect;
    } rows[] = {
        {"", Source(), {0, 1}, {1, 1}},
        {"-s 160x240", Source(), {1, 1}, {2, 1}},
        {"-s 320x120", Source(), {1, 1}, {1, 2}},
        {"-cropleft 80 -cropright 80 -s 320x240", Source(), {1, 1}, {1, 2}},
        {"", Source(), {4, 3}, {4, 3}},
        // Turned, wide pixels are tall ones.
        {"", Source(true), {4, 3}, {3, 4}},
    };
    for (const auto& row : rows) {
        // The rows are constant, so the aspect is set on a copy of the source.
        VideoSource source = row.source;
        source.sampleAspect = row.sourceAspect;
        VideoTarget target;
        std::vector<std::string> notes;
        std::string error;
        ASSERT_TRUE(ChooseVideoTarget(Job(row.options), Muxer("avi"), source, target, notes, error))
            << error;
        EXPECT_EQ(av_cmp_q(target.sampleAspect, row.aspect), 0)
            << row.options << ": " << target.sampleAspect.num << "/" << target.sampleAspect.den;
    }
}

// The encoders of today: constant quality replaces the bit rate, 8 bits unless 10 are asked,
// SVT-AV1's smallest picture, the source's colour description carried over.
TEST(EncoderChoice, ModernVideoTargets)
{
    // A 10-bit source shared by the rows below. Those that ask for no depth must still come out as
    // 8-bit, which shows that the depth follows the request and not the source.
    VideoSource deep = Source();
    deep.pixelFormat = AV_PIX_FMT_YUV420P10LE;
    deep.colorPrimaries = AVCOL_PRI_BT709;
    deep.colorTransfer = AVCOL_TRC_BT709;
    deep.colorSpace = AVCOL_SPC_BT709;
    // The first row asks for both quality 28 and 2016000 bit/s, and the bit rate must end as 0. In
    // the result a 0 means not set: the VP9 row has a bit rate and no quality, and the last row
    // has neither.
    const struct {
        const char* options;
        const char* muxer;
        const char* encoder;
        AVPixelFormat pixelFormat;
        int quality;
        std::int64_t bitRate;
    } rows[] = {
        {"-vcodec libx265 -quality 28 -speed 6 -b 2016000", "mp4", "libx265", AV_PIX_FMT_YUV420P,
         28, 0},
        {"-vcodec libx265 -quality 22 -bitdepth 10", "matroska", "libx265", AV_PIX_FMT_YUV420P10LE,
         22, 0},
        {"-vcodec libsvtav1 -quality 35 -speed 8 -bitdepth 10", "webm", "libsvtav1",
         AV_PIX_FMT_YUV420P10LE, 35, 0},
        {"-vcodec libvpx-vp9 -b 900000 -speed 4", "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, 0,
         900000},
        {"-vcodec libsvtav1 -bitdepth 8", "mp4", "libsvtav1", AV_PIX_FMT_YUV420P, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        VideoTarget target;
        std::vector<std::string> notes;
        std::string error;
        ASSERT_TRUE(
            ChooseVideoTarget(Job(row.options), Muxer(row.muxer), deep, target, notes, error))
            << error;
        EXPECT_STREQ(target.codec->name, row.encoder);
        EXPECT_EQ(target.pixelFormat, row.pixelFormat);
        EXPECT_EQ(target.quality, row.quality);
        EXPECT_EQ(target.bitRate, row.bitRate);
        EXPECT_EQ(target.colorPrimaries, AVCOL_PRI_BT709);
        EXPECT_EQ(target.colorTransfer, AVCOL_TRC_BT709);
        EXPECT_EQ(target.colorSpace, AVCOL_SPC_BT709);
        // Going from the 10-bit source to 8 bits is the normal case and earns no note. The message
        // calls front() on failure alone, when the vector has an element.
        EXPECT_TRUE(notes.empty()) << notes.front();
    }

    // An RGB picture gets the scaler's matrix, not the source's; SVT-AV1 codes 64x64 at least.
    VideoSource rgb = Source();
    rgb.pixelFormat = AV_PIX_FMT_RGB24;
    // This value says that the samples are RGB without a YUV matrix. Carried over to the YUV
    // picture that is encoded, it would describe the colours wrongly, so the target must leave the
    // matrix unspecified.
    rgb.colorSpace = AVCOL_SPC_RGB;
    VideoTarget target;
    std::vector<std::string> notes;
    std::string error;
    ASSERT_TRUE(ChooseVideoTarget(Job("-vcodec libsvtav1 -s 48x32"), Muxer("webm"), rgb, target,
                                  notes, error));
    EXPECT_EQ(target.colorSpace, AVCOL_SPC_UNSPECIFIED);
    EXPECT_EQ(target.width, 64);
    EXPECT_EQ(target.height, 64);
    // The count is asserted first because reading the first note of an empty vector would be
    // undefined.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("48x32 changed to 64x64"), std::string::npos) << notes[0];

    // A 10-bit wish the encoder cannot code falls back to 8 bits, and the run is told.
    notes.clear();
    // The source is 10-bit as in the table, but here the job asks for 10 bits by name, so the
    // fallback breaks a request and has to be reported.
    ASSERT_TRUE(ChooseVideoTarget(Job("-vcodec mpeg4 -bitdepth 10"), Muxer("mp4"), deep, target,
                                  notes, error));
    EXPECT_EQ(target.pixelFormat, AV_PIX_FMT_YUV420P);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("yuv420p10le changed to yuv420p"), std::string::npos) << notes[0];
}

// Opus at 48 kHz; the lossless coders keep 16 bits, or 24 of a deeper source.
TEST(EncoderChoice, ModernAudioTargets)
{
    // A float source to a lossless coder gives 16 bits, since float does not count as a deeper
    // integer source. A 32-bit source gives 24, even where its raw depth is 0, as in the first
    // ALAC row. The result's bits stay 0 for 16-bit and Opus targets. The layout follows the
    // encoder: planar float becomes interleaved for Opus, and ALAC gets the planar forms.
    const struct {
        const char* options;
        const char* muxer;
        AudioSource source;
        int sampleRate;
        AVSampleFormat sampleFormat;
        int bits;
    } rows[] = {
        {"-acodec libopus -ab 128000",
         "webm",
         {44100, 2, AV_SAMPLE_FMT_FLTP, 0},
         48000,
         AV_SAMPLE_FMT_FLT,
         0},
        {"-acodec libopus -ar 48000",
         "opus",
         {22050, 1, AV_SAMPLE_FMT_S16, 0},
         48000,
         AV_SAMPLE_FMT_S16,
         0},
        {"-acodec flac", "flac", {96000, 6, AV_SAMPLE_FMT_S32, 24}, 96000, AV_SAMPLE_FMT_S32, 24},
        {"-acodec flac", "flac", {44100, 2, AV_SAMPLE_FMT_S16, 16}, 44100, AV_SAMPLE_FMT_S16, 0},
        {"-acodec flac", "flac", {48000, 2, AV_SAMPLE_FMT_FLTP, 0}, 48000, AV_SAMPLE_FMT_S16, 0},
        {"-acodec alac", "ipod", {48000, 2, AV_SAMPLE_FMT_S32, 0}, 48000, AV_SAMPLE_FMT_S32P, 24},
        {"-acodec alac", "ipod", {44100, 2, AV_SAMPLE_FMT_FLTP, 0}, 44100, AV_SAMPLE_FMT_S16P, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.options);
        AudioTarget target;
        std::vector<std::string> notes;
        std::string error;
        ASSERT_TRUE(
            ChooseAudioTarget(Job(row.options), Muxer(row.muxer), row.source, target, notes, error))
            << error;
        EXPECT_EQ(target.sampleRate, row.sampleRate);
        EXPECT_EQ(target.sampleFormat, row.sampleFormat);
        EXPECT_EQ(target.bitsPerRawSample, row.bits);
        // No row asks for a channel count, so the source's must pass through, including the six
        // channels of the first FLAC row.
        EXPECT_EQ(target.channels, row.source.channels);
    }
}

// What each encoder of today is opened with; other encoders get nothing.
TEST(EncoderTuning, OptionsPerEncoder)
{
    using Options = std::vector<std::pair<std::string, std::string>>;
    // Quality 0 and speed 0 mean not asked, which drops "crf", though libx265 still gets "medium"
    // and VP9 its two fixed options. For libx265 the speed counts its preset names from 1, so 1 is
    // "ultrafast" and 6 is "medium". Quality 60 lies above its largest crf of 51 and is left out,
    // speed 12 is past the last preset and falls back to "medium", and the two together give two
    // notes. For mpeg4 both values are ignored without a note.
    const struct {
        const char* encoder;
        int quality;
        int speed;
        Options options;
        std::size_t notes;
    } rows[] = {
        {"libx265",
         28,
         6,
         {{"crf", "28"}, {"preset", "medium"}, {"x265-params", "log-level=error"}},
         0},
        {"libx265", 0, 1, {{"preset", "ultrafast"}, {"x265-params", "log-level=error"}}, 0},
        {"libx265", 0, 0, {{"preset", "medium"}, {"x265-params", "log-level=error"}}, 0},
        {"libx265", 60, 12, {{"preset", "medium"}, {"x265-params", "log-level=error"}}, 2},
        {"libsvtav1", 35, 8, {{"crf", "35"}, {"preset", "8"}}, 0},
        {"libsvtav1", 0, 0, {}, 0},
        {"libvpx-vp9",
         31,
         4,
         {{"crf", "31"}, {"cpu-used", "4"}, {"deadline", "good"}, {"row-mt", "1"}},
         0},
        {"libvpx-vp9", 0, 0, {{"deadline", "good"}, {"row-mt", "1"}}, 0},
        {"mpeg4", 28, 6, {}, 0},
    };
    for (const auto& row : rows) {
        // Encoder names repeat in the table, so quality and speed are needed to tell which row
        // failed.
        SCOPED_TRACE(std::string(row.encoder) + " " + std::to_string(row.quality) + " " +
                     std::to_string(row.speed));
        std::vector<std::string> notes;
        // The options are an ordered list, so a change in the order in which they are added fails
        // this check even if the values agree.
        EXPECT_EQ(EncoderTuning(row.encoder, row.quality, row.speed, notes), row.options);
        EXPECT_EQ(notes.size(), row.notes);
    }
}

}  // namespace
}  // namespace kestrum
