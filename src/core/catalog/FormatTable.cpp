// The output formats of the catalogue and their built-in presets.
#include "core/catalog/FormatTable.h"

#include "core/catalog/PixelFormats.h"

namespace pellumar {

namespace {

// A preset row in the column order of the preset tables: favourite, audio codec, channels,
// sample rate, audio bit rate, video codec, size, frame rate, video bit rate.
constexpr PresetSettings AudioVideo(const char* name, std::uint32_t flags, const char* audio,
                                    std::int32_t channels, std::int32_t sampleRate,
                                    std::int32_t audioBitRate, const char* video,
                                    std::int32_t width, std::int32_t height, std::int32_t rateNum,
                                    std::int32_t rateDen, std::int32_t videoBitRate)
{
    return PresetSettings{name,  flags,   audio,   sampleRate,   audioBitRate, channels,
                          video, rateNum, rateDen, videoBitRate, width,        height};
}

constexpr PresetSettings AudioOnly(const char* name, std::uint32_t flags, const char* audio,
                                   std::int32_t channels, std::int32_t sampleRate,
                                   std::int32_t audioBitRate)
{
    return AudioVideo(name, flags, audio, channels, sampleRate, audioBitRate, "", 0, 0, 0, 0, 0);
}

constexpr PresetSettings VideoOnly(const char* name, std::uint32_t flags, const char* video,
                                   std::int32_t width, std::int32_t height, std::int32_t rateNum,
                                   std::int32_t rateDen, std::int32_t videoBitRate)
{
    return AudioVideo(name, flags, "", 0, 0, 0, video, width, height, rateNum, rateDen,
                      videoBitRate);
}

// A preset of a "Modern" video format: Auto size unless given, Auto frame rate, audio at
// 48 kHz (a value of every audio codec's list, so the editors show it), constant quality at a
// speed step, and a bit rate kept for when the quality is switched off.
constexpr PresetSettings ModernVideo(const char* name, std::uint32_t flags, const char* audio,
                                     std::int32_t channels, std::int32_t audioBitRate,
                                     const char* video, std::int32_t width, std::int32_t height,
                                     std::int32_t quality, std::int32_t speed)
{
    PresetSettings settings = AudioVideo(name, flags, audio, channels, 48000, audioBitRate, video,
                                         width, height, 0, 0, 2016000);
    settings.quality = quality;
    settings.speed = speed;
    return settings;
}

constexpr std::uint32_t kFav = kFavorite;
constexpr std::uint32_t kTen = kTenBit;
constexpr std::uint32_t kNoAudio = kAudioDisabled;

constexpr std::string_view kGroups[] = {"Videos", "Audios", "Devices", "Flash", "Modern"};
enum Group : std::size_t { kVideos, kAudios, kDevices, kFlash, kModern };

constexpr std::uint32_t kAudio = kCarriesAudio;
constexpr std::uint32_t kVideo = kCarriesVideo;
constexpr std::uint32_t kBoth = kCarriesAudio | kCarriesVideo;

constexpr std::string_view kNone[] = {""};
constexpr std::span<const std::string_view> kNoCodecs = std::span(kNone).first(0);

// Codec lists.
constexpr std::string_view kMp4Audio[] = {"aac", "amr_nb", "amr_wb"};
constexpr std::string_view kMp4Video[] = {"mpeg4", "h264", "h263", "xvid"};
constexpr std::string_view kAviAudio[] = {"mp3", "avi.adpcm_ima_wav", "avi.adpcm_ms",
                                          "avi.pcm_s16le"};
constexpr std::string_view kAviVideo[] = {"mpeg4", "msmpeg4v1", "msmpeg4v2", "xvid", "mjpeg"};
constexpr std::string_view kMp2Audio[] = {"mp2"};
constexpr std::string_view kMpeg1Video[] = {"mpeg1"};
constexpr std::string_view kMpeg2Video[] = {"mpeg2"};
constexpr std::string_view kVobAudio[] = {"vob.ac3"};
constexpr std::string_view kVobVideo[] = {"vob.mpeg2"};
constexpr std::string_view kWmvAudio[] = {"wmav2"};
constexpr std::string_view kWmvVideo[] = {"wmv2"};
constexpr std::string_view kMovAudio[] = {"aac", "pcm_alaw", "mov.pcm_s16le", "mov.pcm_s16be"};
constexpr std::string_view kMovVideo[] = {"mpeg4", "h264", "h263", "h261", "xvid"};
constexpr std::string_view kGifVideo[] = {"gif"};
constexpr std::string_view kMp3Audio[] = {"mp3"};
constexpr std::string_view kWavAudio[] = {"pcm_s16le", "adpcm_ima_wav", "adpcm_ms", "pcm_u8"};
constexpr std::string_view kWmaAudio[] = {"wmav1", "wmav2"};
constexpr std::string_view kAacAudio[] = {"aac"};
constexpr std::string_view kAc3Audio[] = {"ac3"};
constexpr std::string_view kAmrAudio[] = {"amr_nb", "amr_wb"};
constexpr std::string_view kOggAudio[] = {"vorbis"};
constexpr std::string_view kIpodAudio[] = {"iPod.aac"};
constexpr std::string_view kIpodMpeg4Video[] = {"iPod.mpeg4"};
constexpr std::string_view kIpodH264Video[] = {"iPod.h264"};
constexpr std::string_view kIpod55GAudio[] = {"iPod55G.aac"};
constexpr std::string_view kIpod55GVideo[] = {"iPod55G.h264"};
constexpr std::string_view kIphoneAudio[] = {"iPhone.aac"};
constexpr std::string_view kIphoneVideo[] = {"iPhone.mpeg4"};
constexpr std::string_view kPspMpeg4Audio[] = {"PSP.mpeg4.aac"};
constexpr std::string_view kPspMpeg4Video[] = {"PSP.mpeg4"};
constexpr std::string_view kPspH264Audio[] = {"PSP.h264.aac"};
constexpr std::string_view kPspH264Video[] = {"PSP.h264"};
constexpr std::string_view kPs3Audio[] = {"PS3.aac"};
constexpr std::string_view kPs3Video[] = {"PS3.h264"};
constexpr std::string_view k3gpAudio[] = {"amr_nb", "amr_wb", "3gp.aac"};
constexpr std::string_view k3gpVideo[] = {"3gp.h263", "3gp.h264", "3gp.mpeg4"};
constexpr std::string_view k3g2Audio[] = {"amr_nb", "amr_wb", "3g2.aac"};
constexpr std::string_view k3g2Video[] = {"3g2.h263", "3g2.h264", "3g2.mpeg4"};
constexpr std::string_view kBlackBerryAudio[] = {"BlackBerry.aac"};
constexpr std::string_view kBlackBerryVideo[] = {"BlackBerry.mpeg4"};
constexpr std::string_view kAppleTvAudio[] = {"AppleTV.aac"};
constexpr std::string_view kAppleTvVideo[] = {"AppleTV.mpeg4"};
constexpr std::string_view kFlvAudio[] = {"flv.mp3", "adpcm_swf"};
constexpr std::string_view kSwfAudio[] = {"flv.mp3"};
constexpr std::string_view kFlvVideo[] = {"flv"};
constexpr std::string_view kMkvAudio[] = {"aac", "opus"};
constexpr std::string_view kAacOnly[] = {"aac"};
constexpr std::string_view kOpusAudio[] = {"opus"};
constexpr std::string_view kH265Video[] = {"h265"};
constexpr std::string_view kX264Video[] = {"x264"};
constexpr std::string_view kAv1Video[] = {"av1"};
constexpr std::string_view kVp9Video[] = {"vp9"};
constexpr std::string_view kFlacAudio[] = {"flac"};
constexpr std::string_view kM4aAudio[] = {"aac", "alac"};

// Built-in presets, per format, in display order.
constexpr PresetSettings kMp4Presets[] = {
    AudioVideo("MPEG-4 Format", kFav, "aac", 2, 44100, 128000, "mpeg4", 0, 0, 25, 1, 2500000),
    AudioVideo("H.264 Format", 0, "aac", 2, 44100, 128000, "h264", 0, 0, 25, 1, 1248000),
    AudioVideo("H.263 Format", 0, "aac", 2, 44100, 64000, "h263", 352, 288, 25, 1, 1248000),
    AudioVideo("XviD Format", 0, "aac", 2, 44100, 64000, "xvid", 0, 0, 25, 1, 1248000),
};
constexpr PresetSettings kAviPresets[] = {
    AudioVideo("Auto", kFav, "mp3", 2, 22050, 96000, "mpeg4", 0, 0, 25, 1, 1008000),
    AudioVideo("For Pocket PC", 0, "mp3", 2, 22050, 48000, "mpeg4", 320, 240, 25, 1, 128000),
};
constexpr PresetSettings kMpeg1Presets[] = {
    AudioVideo("Auto", kFav, "mp2", 2, 44100, 224000, "mpeg1", 0, 0, 25, 1, 1152000),
    AudioVideo("VCD PAL Compatible", 0, "mp2", 2, 44100, 224000, "mpeg1", 352, 288, 25, 1, 1150000),
    AudioVideo("VCD NTSC Compatible", 0, "mp2", 2, 44100, 224000, "mpeg1", 352, 240, 30000, 1001,
               1150000),
};
constexpr PresetSettings kMpeg2Presets[] = {
    AudioVideo("Auto", 0, "mp2", 2, 44100, 224000, "mpeg2", 0, 0, 25, 1, 2496000),
    AudioVideo("SVCD PAL Compatible", 0, "mp2", 2, 44100, 224000, "mpeg2", 480, 576, 25, 1,
               2415000),
    AudioVideo("SVCD NTSC Compatible", 0, "mp2", 2, 44100, 224000, "mpeg2", 480, 480, 30000, 1001,
               2415000),
};
constexpr PresetSettings kVobPresets[] = {
    AudioVideo("DVD PAL Compatible", 0, "vob.ac3", 2, 48000, 224000, "vob.mpeg2", 720, 576, 25, 1,
               4025000),
    AudioVideo("DVD NTSC Compatible", 0, "vob.ac3", 2, 48000, 224000, "vob.mpeg2", 720, 480, 30000,
               1001, 4025000),
};
constexpr PresetSettings kWmvPresets[] = {
    AudioVideo("Auto", 0, "wmav2", 2, 44100, 64000, "wmv2", 0, 0, 30000, 1001, 327000),
};
constexpr PresetSettings kMovPresets[] = {
    AudioVideo("Auto", 0, "aac", 2, 44100, 64000, "mpeg4", 0, 0, 25, 1, 1248000),
};
constexpr PresetSettings kGifPresets[] = {
    VideoOnly("Auto", 0, "gif", 0, 0, 25, 1, 29040000),
};
constexpr PresetSettings kMp3Presets[] = {
    AudioOnly("Good Quality", kFav, "mp3", 0, 0, 128000),
    AudioOnly("High Quality", 0, "mp3", 0, 0, 160000),
    AudioOnly("Higher Quality", 0, "mp3", 0, 0, 192000),
    AudioOnly("For Apple TV", 0, "mp3", 2, 44100, 192000),
};
constexpr PresetSettings kWavPresets[] = {
    AudioOnly("CD Quality", 0, "pcm_s16le", 2, 44100, 1411000),
};
constexpr PresetSettings kWmaPresets[] = {
    AudioOnly("Auto", 0, "wmav2", 2, 44100, 96000),
};
constexpr PresetSettings kAacPresets[] = {
    AudioOnly("Auto", 0, "aac", 2, 44100, 128000),
};
constexpr PresetSettings kAc3Presets[] = {
    AudioOnly("Auto", 0, "ac3", 2, 48000, 384000),
};
constexpr PresetSettings kAmrPresets[] = {
    AudioOnly("Narrow-Band", 0, "amr_nb", 1, 8000, 12200),
    AudioOnly("Wide-Band", 0, "amr_wb", 1, 16000, 15850),
};
constexpr PresetSettings kMp2Presets[] = {
    AudioOnly("Auto", 0, "mp2", 2, 44100, 160000),
};
constexpr PresetSettings kOggPresets[] = {
    AudioOnly("Auto", 0, "vorbis", 2, 22050, 56000),
};
constexpr PresetSettings kIpodMpeg4Presets[] = {
    AudioVideo("Auto", kFav, "iPod.aac", 2, 44100, 128000, "iPod.mpeg4", 320, 240, 25, 1, 572000),
};
constexpr PresetSettings kIpodH264Presets[] = {
    AudioVideo("Auto", kFav, "iPod.aac", 2, 44100, 128000, "iPod.h264", 320, 240, 25, 1, 572000),
};
constexpr PresetSettings kIpod55GPresets[] = {
    AudioVideo("Auto", kFav, "iPod55G.aac", 2, 48000, 128000, "iPod55G.h264", 640, 480, 25, 1,
               572000),
};
constexpr PresetSettings kIphonePresets[] = {
    AudioVideo("Auto", kFav, "iPhone.aac", 2, 44100, 64000, "iPhone.mpeg4", 480, 320, 25, 1,
               1000000),
};
constexpr PresetSettings kPspMpeg4Presets[] = {
    AudioVideo("Auto", kFav, "PSP.mpeg4.aac", 2, 24000, 96000, "PSP.mpeg4", 368, 208, 30000, 1001,
               504000),
};
constexpr PresetSettings kPspH264Presets[] = {
    AudioVideo("Auto", kFav, "PSP.h264.aac", 2, 24000, 96000, "PSP.h264", 368, 208, 30000, 1001,
               504000),
};
constexpr PresetSettings kPs3Presets[] = {
    AudioVideo("Auto", kFav, "PS3.aac", 2, 44100, 128000, "PS3.h264", 720, 480, 30000, 1001,
               2016000),
};
constexpr PresetSettings k3gpPresets[] = {
    AudioVideo("Optimal Quality", kFav, "amr_nb", 1, 8000, 12200, "3gp.h263", 176, 144, 15, 1,
               128000),
    AudioVideo("Highest Available Quality", 0, "3gp.aac", 2, 44100, 96000, "3gp.mpeg4", 176, 144,
               15, 1, 192000),
    AudioVideo("Standard Quality", 0, "amr_nb", 1, 8000, 12200, "3gp.mpeg4", 176, 144, 12, 1,
               72000),
    AudioVideo("Balanced Quality", 0, "amr_nb", 1, 8000, 10200, "3gp.h263", 128, 96, 10, 1, 64000),
    AudioVideo("Smallest Size with Audio", 0, "amr_nb", 1, 8000, 6700, "3gp.mpeg4", 128, 96, 10, 1,
               32000),
    AudioVideo("Smallest Size without Audio", kNoAudio, "amr_nb", 1, 8000, 6700, "3gp.mpeg4", 128,
               96, 10, 1, 32000),
    AudioVideo("For Nokia/Siemens/NEC", 0, "amr_nb", 1, 8000, 12200, "3gp.h263", 176, 144, 15, 1,
               128000),
    AudioVideo("For Sony Ericsson", 0, "3gp.aac", 2, 22050, 48000, "3gp.mpeg4", 176, 144, 15, 1,
               192000),
};
constexpr PresetSettings k3g2Presets[] = {
    AudioVideo("Optimal Quality", 0, "amr_nb", 1, 8000, 12200, "3g2.h263", 176, 144, 15, 1, 128000),
    AudioVideo("Highest Available Quality", 0, "3g2.aac", 2, 44100, 96000, "3g2.mpeg4", 176, 144,
               15, 1, 192000),
    AudioVideo("Standard Quality", 0, "amr_nb", 1, 8000, 12200, "3g2.mpeg4", 176, 144, 12, 1,
               72000),
    AudioVideo("Balanced Quality", 0, "amr_nb", 1, 8000, 10200, "3g2.h263", 128, 96, 10, 1, 64000),
    AudioVideo("Smallest Size with Audio", 0, "amr_nb", 1, 8000, 6700, "3g2.mpeg4", 128, 96, 10, 1,
               32000),
    AudioVideo("Smallest Size without Audio", kNoAudio, "amr_nb", 1, 8000, 6700, "3g2.mpeg4", 128,
               96, 10, 1, 32000),
    AudioVideo("3G2 for Cell Phone", 0, "amr_nb", 1, 8000, 12200, "3g2.h263", 176, 144, 15, 1,
               128000),
    AudioVideo("3G2 for Sony Ericsson", 0, "amr_nb", 2, 22050, 48000, "3g2.h263", 176, 144, 15, 1,
               128000),
};
constexpr PresetSettings kBlackBerryPresets[] = {
    AudioVideo("Auto", kFav, "BlackBerry.aac", 1, 22050, 48000, "BlackBerry.mpeg4", 176, 144, 25, 1,
               144000),
};
constexpr PresetSettings kAppleTvPresets[] = {
    AudioVideo("Auto", kFav, "AppleTV.aac", 2, 44100, 128000, "AppleTV.mpeg4", 720, 432, 30, 1,
               2000000),
};
constexpr PresetSettings kFlvPresets[] = {
    AudioVideo("Modem Quality", 0, "flv.mp3", 1, 0, 16000, "flv", 0, 0, 0, 0, 40000),
    AudioVideo("Low Quality", 0, "flv.mp3", 1, 0, 32000, "flv", 0, 0, 0, 0, 150000),
    AudioVideo("Medium Quality", kFav, "flv.mp3", 2, 0, 96000, "flv", 0, 0, 0, 0, 400000),
    AudioVideo("High Quality", 0, "flv.mp3", 2, 0, 128000, "flv", 0, 0, 0, 0, 700000),
    AudioVideo("DV Small", 0, "flv.mp3", 2, 0, 96000, "flv", 320, 240, 0, 0, 400000),
    AudioVideo("DV Large", 0, "flv.mp3", 2, 0, 128000, "flv", 640, 480, 0, 0, 700000),
};
constexpr PresetSettings kSwfPresets[] = {
    AudioVideo("Modem Quality", 0, "flv.mp3", 1, 0, 16000, "flv", 0, 0, 0, 0, 40000),
    AudioVideo("Low Quality", 0, "flv.mp3", 1, 0, 32000, "flv", 0, 0, 0, 0, 150000),
    AudioVideo("Medium Quality", 0, "flv.mp3", 2, 0, 96000, "flv", 0, 0, 0, 0, 400000),
    AudioVideo("High Quality", 0, "flv.mp3", 2, 0, 128000, "flv", 0, 0, 0, 0, 700000),
    AudioVideo("DV Small", 0, "flv.mp3", 2, 0, 96000, "flv", 320, 240, 0, 0, 400000),
    AudioVideo("DV Large", 0, "flv.mp3", 2, 0, 128000, "flv", 640, 480, 0, 0, 700000),
};

// The "Modern" formats. None of their presets is a favourite, so that the favourites stay as
// they are; the user marks the ones they like.
constexpr PresetSettings kMkvH265Presets[] = {
    ModernVideo("Standard", 0, "aac", 2, 160000, "h265", 0, 0, 28, 6),
    ModernVideo("High Quality", 0, "aac", 2, 192000, "h265", 0, 0, 22, 7),
    ModernVideo("High Quality 10-bit", kTen, "opus", 2, 160000, "h265", 0, 0, 22, 7),
    ModernVideo("Small Size", 0, "opus", 2, 96000, "h265", 0, 0, 32, 5),
};
constexpr PresetSettings kMp4H265Presets[] = {
    ModernVideo("Standard", 0, "aac", 2, 160000, "h265", 0, 0, 28, 6),
    ModernVideo("High Quality", 0, "aac", 2, 192000, "h265", 0, 0, 22, 7),
    ModernVideo("720p for Phones", 0, "aac", 2, 128000, "h265", 1280, 720, 28, 5),
    ModernVideo("High Quality 10-bit", kTen, "aac", 2, 192000, "h265", 0, 0, 22, 7),
};
// The phones' sizes bound the picture (as every Modern format's fixed size does).
constexpr PresetSettings kMp4H264Presets[] = {
    ModernVideo("Standard", 0, "aac", 2, 160000, "x264", 0, 0, 21, 6),
    ModernVideo("High Quality", 0, "aac", 2, 192000, "x264", 0, 0, 18, 7),
    ModernVideo("1080p for Phones", 0, "aac", 2, 160000, "x264", 1920, 1080, 22, 6),
    ModernVideo("720p for Phones", 0, "aac", 2, 128000, "x264", 1280, 720, 23, 6),
};
constexpr PresetSettings kMp4Av1Presets[] = {
    ModernVideo("Standard", 0, "aac", 2, 160000, "av1", 0, 0, 35, 8),
    ModernVideo("High Quality", 0, "aac", 2, 192000, "av1", 0, 0, 28, 6),
    ModernVideo("Small Size", 0, "aac", 2, 96000, "av1", 0, 0, 45, 10),
};
constexpr PresetSettings kWebmVp9Presets[] = {
    ModernVideo("Standard", 0, "opus", 2, 128000, "vp9", 0, 0, 31, 4),
    ModernVideo("High Quality", 0, "opus", 2, 160000, "vp9", 0, 0, 24, 2),
    ModernVideo("Small Size", 0, "opus", 2, 64000, "vp9", 0, 0, 40, 5),
};
constexpr PresetSettings kWebmAv1Presets[] = {
    ModernVideo("Standard", 0, "opus", 2, 128000, "av1", 0, 0, 35, 8),
    ModernVideo("High Quality", 0, "opus", 2, 160000, "av1", 0, 0, 28, 6),
    ModernVideo("High Quality 10-bit", kTen, "opus", 2, 160000, "av1", 0, 0, 28, 6),
    ModernVideo("Small Size", 0, "opus", 2, 64000, "av1", 0, 0, 45, 10),
};
constexpr PresetSettings kFlacPresets[] = {
    AudioOnly("Lossless", 0, "flac", 0, 0, 0),
    AudioOnly("CD Quality", 0, "flac", 2, 44100, 0),
    AudioOnly("Stereo 48 kHz", 0, "flac", 2, 48000, 0),
};
constexpr PresetSettings kOpusPresets[] = {
    AudioOnly("Music", 0, "opus", 2, 48000, 128000),
    AudioOnly("High Quality Music", 0, "opus", 2, 48000, 192000),
    AudioOnly("Speech", 0, "opus", 1, 48000, 32000),
};
constexpr PresetSettings kM4aPresets[] = {
    AudioOnly("Standard", 0, "aac", 2, 44100, 192000),
    AudioOnly("High Quality", 0, "aac", 2, 44100, 256000),
    AudioOnly("Apple Lossless", 0, "alac", 0, 0, 0),
};

// group, key, display name, extension, description, muxer, carries, audio codecs, video codecs,
// presets, default preset, pixel format
constexpr FormatRow kFormats[] = {
    {kVideos, "mp4", "MP4", ".mp4", "MP4", "mp4", kBoth, kMp4Audio, kMp4Video, kMp4Presets, 0, -1},
    {kVideos, "avi", "AVI", ".avi", "AVI", "avi", kBoth, kAviAudio, kAviVideo, kAviPresets, 0, -1},
    {kVideos, "mpeg1", "MPEG1", ".mpg", "MPEG1", "mpeg", kBoth, kMp2Audio, kMpeg1Video,
     kMpeg1Presets, 0, -1},
    {kVideos, "mpeg2", "MPEG2", ".mpg", "MPEG2", "mpeg", kBoth, kMp2Audio, kMpeg2Video,
     kMpeg2Presets, 0, -1},
    {kVideos, "vob", "VOB", ".vob", "VOB", "vob", kBoth, kVobAudio, kVobVideo, kVobPresets, 0, -1},
    {kVideos, "wmv2", "WMV", ".wmv", "WMV", "asf", kBoth, kWmvAudio, kWmvVideo, kWmvPresets, 0, -1},
    {kVideos, "mov", "MOV", ".mov", "MOV", "mov", kBoth, kMovAudio, kMovVideo, kMovPresets, 0, -1},
    {kVideos, "gif", "GIF", ".gif", "GIF", "gif", kVideo, kNoCodecs, kGifVideo, kGifPresets, 0,
     kPixelFormatRgb24},
    {kAudios, "mp3", "MP3", ".mp3", "MP3", "mp3", kAudio, kMp3Audio, kNoCodecs, kMp3Presets, 0, -1},
    {kAudios, "wav", "WAV", ".wav", "WAV", "wav", kAudio, kWavAudio, kNoCodecs, kWavPresets, 0, -1},
    {kAudios, "wma", "WMA", ".wma", "WMA", "wma", kAudio, kWmaAudio, kNoCodecs, kWmaPresets, 0, -1},
    {kAudios, "aac", "AAC", ".aac", "AAC", "aac", kAudio, kAacAudio, kNoCodecs, kAacPresets, 0, -1},
    {kAudios, "ac3", "AC3", ".ac3", "AC3", "ac3", kAudio, kAc3Audio, kNoCodecs, kAc3Presets, 0, -1},
    {kAudios, "amr", "AMR", ".amr", "AMR", "amr", kAudio, kAmrAudio, kNoCodecs, kAmrPresets, 0, -1},
    {kAudios, "mp2", "MP2", ".mp2", "MP2", "mp2", kAudio, kMp2Audio, kNoCodecs, kMp2Presets, 0, -1},
    {kAudios, "ogg", "OGG", ".ogg", "OGG", "ogg", kAudio, kOggAudio, kNoCodecs, kOggPresets, 0, -1},
    {kDevices, "iPod.mpeg4", "Apple iPod - MPEG-4", ".mp4", "MP4", "mp4", kBoth, kIpodAudio,
     kIpodMpeg4Video, kIpodMpeg4Presets, 0, -1},
    {kDevices, "iPod.h264", "Apple iPod - H.264", ".mp4", "H.264", "mp4", kBoth, kIpodAudio,
     kIpodH264Video, kIpodH264Presets, 0, -1},
    {kDevices, "iPod55G.h264", "Apple iPod 5.5G - H.264", ".mp4", "H.264", "mp4", kBoth,
     kIpod55GAudio, kIpod55GVideo, kIpod55GPresets, 0, -1},
    {kDevices, "iPhone.mpeg4", "Apple iPhone - MPEG-4", ".mp4", "MP4", "mp4", kBoth, kIphoneAudio,
     kIphoneVideo, kIphonePresets, 0, -1},
    {kDevices, "PSP.mpeg4", "Sony PSP - MPEG-4", ".mp4", "MPEG4", "psp", kBoth, kPspMpeg4Audio,
     kPspMpeg4Video, kPspMpeg4Presets, 0, -1},
    {kDevices, "PSP.h264", "Sony PSP - H.264", ".mp4", "H.264/AVC", "psp", kBoth, kPspH264Audio,
     kPspH264Video, kPspH264Presets, 0, -1},
    {kDevices, "PS3.h264", "Sony PS3 - H.264", ".mp4", "H.264/AVC", "mp4", kBoth, kPs3Audio,
     kPs3Video, kPs3Presets, 0, -1},
    {kDevices, "3gp", "Mobile Phone - 3GP", ".3gp", "3GP", "3gp", kBoth, k3gpAudio, k3gpVideo,
     k3gpPresets, 0, -1},
    {kDevices, "3g2", "Mobile Phone - 3G2", ".3g2", "3GPP2", "3g2", kBoth, k3g2Audio, k3g2Video,
     k3g2Presets, 0, -1},
    {kDevices, "BlackBerry.mpeg4", "BlackBerry - MPEG-4", ".mp4", "MPEG4", "mp4", kBoth,
     kBlackBerryAudio, kBlackBerryVideo, kBlackBerryPresets, 0, -1},
    {kDevices, "AppleTV.mpeg4", "Apple TV - MPEG-4", ".mp4", "MP4", "mp4", kBoth, kAppleTvAudio,
     kAppleTvVideo, kAppleTvPresets, 0, -1},
    {kFlash, "flv", "FLV", ".flv", "FLV", "flv", kBoth, kFlvAudio, kFlvVideo, kFlvPresets, 2, -1},
    {kFlash, "swf", "SWF", ".swf", "SWF", "swf", kBoth, kSwfAudio, kFlvVideo, kSwfPresets, 2, -1},
    {kModern, "mkv.h265", "MKV - H.265", ".mkv", "MKV", "matroska", kBoth, kMkvAudio, kH265Video,
     kMkvH265Presets, 0, -1},
    {kModern, "mp4.h265", "MP4 - H.265", ".mp4", "MP4", "mp4", kBoth, kAacOnly, kH265Video,
     kMp4H265Presets, 0, -1},
    {kModern, "mp4.av1", "MP4 - AV1", ".mp4", "MP4", "mp4", kBoth, kAacOnly, kAv1Video,
     kMp4Av1Presets, 0, -1},
    {kModern, "webm.vp9", "WebM - VP9", ".webm", "WebM", "webm", kBoth, kOpusAudio, kVp9Video,
     kWebmVp9Presets, 0, -1},
    {kModern, "webm.av1", "WebM - AV1", ".webm", "WebM", "webm", kBoth, kOpusAudio, kAv1Video,
     kWebmAv1Presets, 0, -1},
    {kModern, "flac", "FLAC", ".flac", "FLAC", "flac", kAudio, kFlacAudio, kNoCodecs, kFlacPresets,
     0, -1},
    {kModern, "opus", "Opus", ".opus", "Opus", "opus", kAudio, kOpusAudio, kNoCodecs, kOpusPresets,
     0, -1},
    {kModern, "m4a", "M4A", ".m4a", "M4A", "ipod", kAudio, kM4aAudio, kNoCodecs, kM4aPresets, 0,
     -1},
    // Last of the Modern tab: the stored format and category numbers keep their meaning.
    {kModern, "mp4.h264", "MP4 - H.264", ".mp4", "MP4", "mp4", kBoth, kAacOnly, kX264Video,
     kMp4H264Presets, 0, -1},
};

}  // namespace

std::span<const std::string_view> FormatGroupNames()
{
    return kGroups;
}

bool GroupAddedLater(std::size_t group)
{
    return group >= kModern;
}

std::span<const FormatRow> FormatTable()
{
    return kFormats;
}

}  // namespace pellumar
