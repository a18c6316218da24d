// The audio encoder variants of the catalogue. Lists are in display order; a 0 entry is "Auto".
#include <algorithm>

#include "core/catalog/CodecTables.h"

namespace pellumar {

namespace {

// Channel counts.
constexpr std::int32_t kMonoStereo[] = {1, 2};
constexpr std::int32_t kMonoOnly[] = {1};
constexpr std::int32_t kUpTo51[] = {1, 2, 6};
constexpr std::int32_t kAutoMonoStereo[] = {0, 1, 2};

constexpr std::int32_t kAutoUpTo51[] = {0, 1, 2, 6};

// Sample rates (Hz).
constexpr std::int32_t kRatesLossless[] = {0,     8000,  11025, 16000, 22050,
                                           32000, 44100, 48000, 88200, 96000};
constexpr std::int32_t kRate48000[] = {48000};
constexpr std::int32_t kRates8To48[] = {8000,  11025, 12000, 16000, 22050,
                                        24000, 32000, 44100, 48000};
constexpr std::int32_t kRates11To48[] = {11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr std::int32_t kRatesAuto8To48[] = {0,     8000,  11025, 12000, 16000,
                                            22050, 24000, 32000, 44100, 48000};
constexpr std::int32_t kRates22To48[] = {22050, 24000, 44100, 48000};
constexpr std::int32_t kRatesAdpcm[] = {8000, 11025, 22050, 44100};
constexpr std::int32_t kRatesAdpcmSwf[] = {11025, 22050, 44100};
constexpr std::int32_t kRatesFlvMp3[] = {0, 11025, 22050, 44100};
constexpr std::int32_t kRatesMp2[] = {16000, 22050, 24000, 32000, 44100, 48000};
constexpr std::int32_t kRatesVobAc3[] = {32000, 44100, 48000};
constexpr std::int32_t kRatesWma[] = {22050, 32000, 44100, 48000};
constexpr std::int32_t kRate8000[] = {8000};
constexpr std::int32_t kRate16000[] = {16000};
constexpr std::int32_t kRate24000[] = {24000};
constexpr std::int32_t kRatesPspH264[] = {24000, 48000};

// Bit rates (bit/s).
constexpr std::int32_t kBitsMobileAac[] = {24000, 32000, 48000,  56000,
                                           64000, 96000, 112000, 128000};
constexpr std::int32_t kBitsAac[] = {8000,   16000,  20000,  24000,  28000, 32000,  40000,
                                     48000,  56000,  64000,  80000,  96000, 112000, 128000,
                                     160000, 192000, 224000, 256000, 320000};
constexpr std::int32_t kBitsIpodAac[] = {24000,  32000,  48000,  56000,  64000,  96000,
                                         112000, 128000, 160000, 192000, 224000, 256000};
constexpr std::int32_t kBitsIpod55GAac[] = {56000, 64000, 96000, 112000, 128000, 160000};
constexpr std::int32_t kBitsAc3[] = {48000,  56000,  64000,  96000,  112000, 128000, 160000,
                                     192000, 224000, 256000, 320000, 384000, 448000};
constexpr std::int32_t kBitsVobAc3[] = {32000,  48000,  56000,  64000,  80000,
                                        96000,  112000, 128000, 160000, 192000,
                                        224000, 256000, 320000, 384000, 448000};
constexpr std::int32_t kBitsAdpcmSwf[] = {8000,   16000,  32000,  48000,  56000,  64000, 96000,
                                          112000, 128000, 160000, 192000, 224000, 256000};
constexpr std::int32_t kBitsAmrNb[] = {4750, 5150, 5900, 6700, 7400, 7950, 10200, 12200};
constexpr std::int32_t kBitsAmrWb[] = {6600, 8850, 12650, 14250, 15850, 18250, 19850, 23050, 23850};
constexpr std::int32_t kBitsFlvMp3[] = {16000,  32000,  40000,  48000,  56000,
                                        64000,  80000,  96000,  112000, 128000,
                                        160000, 192000, 224000, 256000, 320000};
constexpr std::int32_t kBitsMp3[] = {16000, 24000,  32000,  40000,  48000,  56000,  64000,  80000,
                                     96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000};
constexpr std::int32_t kBitsMp2[] = {32000,  48000,  56000,  64000,  80000,  96000,  112000,
                                     128000, 160000, 192000, 224000, 256000, 320000, 384000};
constexpr std::int32_t kBitsVorbis[] = {32000, 48000, 56000, 64000, 96000, 112000, 128000, 160000};
constexpr std::int32_t kBitsWma[] = {32000, 48000, 64000, 80000, 96000, 128000, 160000, 192000};
constexpr std::int32_t kBitsOpus[] = {16000, 24000,  32000,  48000,  64000,
                                      96000, 128000, 160000, 192000, 256000};
constexpr std::int32_t kBitsLossless[] = {0};  // a lossless coder takes what it needs
constexpr std::int32_t kBits22000[] = {22000};
constexpr std::int32_t kBits44000[] = {44000};
constexpr std::int32_t kBits352000[] = {352000};
constexpr std::int32_t kBits705000[] = {705000};
constexpr std::int32_t kBits1411000[] = {1411000};

// key, display name, encoder, flags, channels, default, sample rates, default, bit rates, default
constexpr AudioCodec kAudioCodecs[] = {
    {"3g2.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRates8To48, 22050, kBitsMobileAac, 48000},
    {"3gp.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRates8To48, 22050, kBitsMobileAac, 48000},
    {"aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRates8To48, 44100, kBitsAac, 128000},
    {"ac3", "AC3", "ac3", 0, kUpTo51, 2, kRates22To48, 48000, kBitsAc3, 384000},
    {"adpcm_ima_wav", "ADPCM IMA", "adpcm_ima_wav", 0, kMonoStereo, 2, kRatesAdpcm, 44100,
     kBits44000, 44000},
    {"adpcm_ms", "ADPCM Microsoft", "adpcm_ms", 0, kMonoStereo, 2, kRatesAdpcm, 44100, kBits44000,
     44000},
    {"adpcm_swf", "ADPCM", "adpcm_swf", 0, kMonoStereo, 1, kRatesAdpcmSwf, 11025, kBitsAdpcmSwf,
     48000},
    {"amr_nb", "AMR Narrow-Band", "libamr_nb", 0, kMonoOnly, 1, kRate8000, 8000, kBitsAmrNb, 12200},
    {"amr_wb", "AMR Wide-Band", "libamr_wb", 0, kMonoOnly, 1, kRate16000, 16000, kBitsAmrWb, 15850},
    {"AppleTV.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRates8To48, 44100, kBitsAac, 128000},
    {"avi.adpcm_ima_wav", "ADPCM IMA", "adpcm_ima_wav", 0, kMonoStereo, 2, kRatesAdpcm, 44100,
     kBits22000, 22000},
    {"avi.adpcm_ms", "ADPCM Microsoft", "adpcm_ms", 0, kMonoStereo, 2, kRatesAdpcm, 44100,
     kBits22000, 22000},
    {"avi.pcm_s16le", "PCM S16LE", "pcm_s16le", 0, kMonoStereo, 2, kRates8To48, 44100, kBits705000,
     705000},
    {"BlackBerry.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRates11To48, 22050, kBitsMobileAac,
     48000},
    {"flv.mp3", "MP3", "libmp3lame", 0, kMonoStereo, 1, kRatesFlvMp3, 22050, kBitsFlvMp3, 96000},
    {"iPhone.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRates8To48, 44100, kBitsAac, 128000},
    {"iPod55G.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRates22To48, 48000, kBitsIpod55GAac,
     128000},
    {"iPod.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRates11To48, 44100, kBitsIpodAac, 128000},
    {"mov.pcm_s16be", "PCM S16BE", "pcm_s16be", 0, kMonoStereo, 2, kRates8To48, 44100, kBits705000,
     705000},
    {"mov.pcm_s16le", "PCM S16LE", "pcm_s16le", 0, kMonoStereo, 2, kRates8To48, 44100, kBits705000,
     705000},
    {"mp2", "MP2", "mp2", 0, kMonoStereo, 2, kRatesMp2, 44100, kBitsMp2, 224000},
    {"mp3", "MP3", "libmp3lame", 0, kAutoMonoStereo, 2, kRatesAuto8To48, 44100, kBitsMp3, 128000},
    {"pcm_alaw", "ALaw", "pcm_alaw", 0, kAutoMonoStereo, 2, kRatesAuto8To48, 44100, kBits352000,
     352000},
    {"pcm_s16le", "PCM S16LE", "pcm_s16le", 0, kMonoStereo, 2, kRates8To48, 44100, kBits1411000,
     1411000},
    {"pcm_u8", "PCM U8", "pcm_u8", 0, kMonoStereo, 2, kRates8To48, 44100, kBits705000, 705000},
    {"PS3.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRates22To48, 44100, kBitsIpodAac, 128000},
    {"PSP.h264.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRatesPspH264, 24000, kBitsMobileAac,
     96000},
    {"PSP.mpeg4.aac", "AAC", "libfaac", 0, kMonoStereo, 2, kRate24000, 24000, kBitsMobileAac,
     96000},
    {"vob.ac3", "AC3", "ac3", 0, kUpTo51, 2, kRatesVobAc3, 48000, kBitsVobAc3, 224000},
    {"vorbis", "VORBIS", "vorbis", 0, kMonoStereo, 2, kRates22To48, 22050, kBitsVorbis, 56000},
    {"wmav1", "WMA V1", "wmav1", 0, kMonoStereo, 2, kRatesWma, 44100, kBitsWma, 64000},
    {"wmav2", "WMA V2", "wmav2", 0, kMonoStereo, 2, kRatesWma, 44100, kBitsWma, 64000},
    // The codecs of the "Modern" formats. Opus is always coded at 48 kHz.
    {"opus", "Opus", "libopus", 0, kMonoStereo, 2, kRate48000, 48000, kBitsOpus, 128000},
    {"flac", "FLAC", "flac", 0, kAutoUpTo51, 0, kRatesLossless, 0, kBitsLossless, 0},
    {"alac", "ALAC", "alac", 0, kAutoUpTo51, 0, kRatesLossless, 0, kBitsLossless, 0},
};

}  // namespace

std::span<const AudioCodec> AudioCodecTable()
{
    return kAudioCodecs;
}

const AudioCodec* FindAudioCodecVariant(std::string_view key)
{
    const auto it = std::find_if(std::begin(kAudioCodecs), std::end(kAudioCodecs),
                                 [key](const AudioCodec& codec) { return codec.key == key; });
    return it == std::end(kAudioCodecs) ? nullptr : &*it;
}

}  // namespace pellumar
