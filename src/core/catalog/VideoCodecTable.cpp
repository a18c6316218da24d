// The video encoder variants of the catalogue. Lists are in display order; 0x0 and 0/0 are "Auto".
#include <algorithm>
#include <array>

#include "core/catalog/CodecTables.h"

namespace pellumar {

namespace {

// The standard bit-rate list: 0 ("Auto"), twenty small rates (432000 stands before 400000), the
// multiples of 48000 from 576000 to 9792000 with five customary rates slipped in, and 29040000.
constexpr std::array<std::int32_t, 220> MakeStandardBitRates()
{
    std::array<std::int32_t, 220> list{};
    std::size_t n = 0;
    constexpr std::int32_t kSmall[] = {0,      40000,  64000,  75000,  85000,  96000,  128000,
                                       144000, 150000, 160000, 192000, 240000, 288000, 300000,
                                       336000, 384000, 432000, 400000, 480000, 528000, 572000};
    for (std::int32_t rate : kSmall)
        list[n++] = rate;
    constexpr std::pair<std::int32_t, std::int32_t> kInsertAfter[] = {
        {672000, 700000},   {1104000, 1150000}, {2400000, 2415000},
        {2496000, 2500000}, {3984000, 4025000},
    };
    for (std::int32_t rate = 576000; rate <= 9792000; rate += 48000) {
        list[n++] = rate;
        for (const auto& [after, extra] : kInsertAfter) {
            if (rate == after)
                list[n++] = extra;
        }
    }
    list[n++] = 29040000;
    return list;
}

constexpr auto kStandardBitRates = MakeStandardBitRates();
constexpr std::span<const std::int32_t> kBits = kStandardBitRates;

// Size list G.
constexpr FrameSize kSizesG[] = {
    {0, 0},     {128, 96},  {176, 144}, {240, 176}, {240, 192}, {320, 176},  {320, 240},
    {352, 240}, {352, 288}, {368, 208}, {384, 288}, {416, 176}, {480, 272},  {480, 320},
    {560, 304}, {608, 336}, {624, 352}, {640, 368}, {640, 480}, {704, 480},  {704, 576},
    {720, 480}, {720, 576}, {768, 576}, {960, 528}, {960, 720}, {1280, 720},
};
// Size list M.
constexpr FrameSize kSizesM[] = {
    {0, 0},      {128, 96},    {160, 128},   {176, 144}, {240, 176}, {240, 192}, {320, 176},
    {320, 240},  {352, 240},   {352, 288},   {368, 208}, {384, 288}, {416, 176}, {480, 272},
    {480, 320},  {560, 304},   {608, 336},   {624, 352}, {640, 368}, {640, 480}, {704, 480},
    {704, 576},  {720, 480},   {720, 576},   {768, 576}, {800, 720}, {960, 528}, {960, 720},
    {1280, 800}, {1440, 1024}, {1920, 1088},
};
// Size list P.
constexpr FrameSize kSizesP[] = {
    {128, 96}, {176, 144}, {220, 176}, {240, 192}, {320, 240}, {352, 288},
};
// Size list S (364x160 stands after 368x208).
constexpr FrameSize kSizesS[] = {
    {176, 120}, {240, 176}, {320, 176}, {320, 240}, {368, 208},
    {364, 160}, {400, 192}, {416, 176}, {480, 160}, {480, 272},
};
constexpr FrameSize kSizes3gpH263[] = {{128, 96}, {176, 144}};
constexpr FrameSize kSizesAppleTv[] = {{720, 432}, {640, 480}};
constexpr FrameSize kSizesGif[] = {
    {0, 0},     {128, 96},  {176, 144}, {220, 176}, {240, 176},
    {240, 192}, {320, 176}, {320, 180}, {320, 240},
};
constexpr FrameSize kSizesH261[] = {{128, 96}, {176, 144}, {352, 288}};
constexpr FrameSize kSizesIphone[] = {{160, 120}, {320, 180}, {320, 240}, {480, 320}, {640, 480}};
constexpr FrameSize kSizesIpod55G[] = {{640, 256}, {640, 272}, {640, 288},
                                       {640, 352}, {640, 368}, {640, 480}};
constexpr FrameSize kSizesIpodH264[] = {{240, 176}, {320, 176}, {320, 240}, {368, 208}, {384, 160},
                                        {400, 192}, {416, 176}, {480, 272}, {480, 320}};
constexpr FrameSize kSizesIpodMpeg4[] = {{160, 120}, {320, 180}, {320, 240}, {480, 320}, {544, 416},
                                         {640, 272}, {640, 360}, {720, 306}, {720, 320}};
constexpr FrameSize kSizesPs3[] = {{640, 480},  {720, 480},  {720, 576},
                                   {1280, 544}, {1280, 720}, {1920, 1072}};
constexpr FrameSize kSizesVob[] = {{352, 240}, {352, 288}, {352, 480}, {352, 576},
                                   {704, 480}, {704, 576}, {720, 480}, {720, 576}};

// Frame-rate list F, and its two customary cuts.
constexpr FrameRate kRatesF[] = {
    {0, 0},        {6000, 1001},  {625, 100},    {75, 10}, {10, 1},
    {12000, 1001}, {125, 10},     {15000, 1001}, {15, 1},  {24000, 1001},
    {25, 1},       {30000, 1001}, {30, 1},       {50, 1},  {60, 1},
};
constexpr std::span<const FrameRate> kRatesFNoAuto = std::span(kRatesF).subspan(1);
constexpr std::span<const FrameRate> kRatesFTo30 = std::span(kRatesF).subspan(1, 12);
constexpr FrameRate kRatesMobileH263[] = {{12000, 1001}, {125, 10}, {15000, 1001}, {15, 1}};
constexpr FrameRate kRatesAppleTv[] = {{15000, 1001}, {15, 1},       {24000, 1001},
                                       {25, 1},       {30000, 1001}, {30, 1}};
constexpr FrameRate kRatesFilmTv[] = {{24000, 1001}, {25, 1}, {30000, 1001}, {30, 1}};
constexpr FrameRate kRatesH261[] = {{12000, 1001}, {125, 10}, {15000, 1001}, {15, 1},
                                    {24000, 1001}, {25, 1},   {30000, 1001}, {30, 1}};
constexpr FrameRate kRatesMpeg[] = {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}};
constexpr FrameRate kRatesNtsc[] = {{30000, 1001}};
constexpr FrameRate kRatesPspMpeg4[] = {{15000, 1001}, {30000, 1001}};
constexpr FrameRate kRatesVob[] = {{25, 1}, {30000, 1001}};

constexpr std::uint32_t kFreeBits = kAnyBitRate;
constexpr std::uint32_t kFreeBitsSize = kAnyBitRate | kAnyFrameSize;
constexpr std::uint32_t kFreeAll = kAnyFrameRate | kAnyBitRate | kAnyFrameSize;

// Every video variant carries the standard bit-rate list; only its default differs.
constexpr VideoCodec Variant(std::string_view key, std::string_view displayName,
                             std::string_view encoder, std::uint32_t flags,
                             std::span<const FrameSize> sizes, FrameSize defaultSize,
                             std::span<const FrameRate> rates, FrameRate defaultRate,
                             std::int32_t defaultBitRate)
{
    return VideoCodec{key,   displayName, encoder, flags,          sizes, defaultSize,
                      rates, defaultRate, kBits,   defaultBitRate, {},    0};
}

// The sizes offered by today's codecs: Auto and the common 16:9 steps up to 4K.
constexpr FrameSize kSizesModern[] = {
    {0, 0},      {426, 240},   {640, 360},   {854, 480},
    {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160},
};

// A quality scale: 0 ("Off": the bit rate applies), then every value from `low` to `high`.
template <std::int32_t kLow, std::int32_t kHigh>
constexpr std::array<std::int32_t, kHigh - kLow + 2> MakeQualities()
{
    std::array<std::int32_t, kHigh - kLow + 2> list{};
    for (std::int32_t q = kLow; q <= kHigh; ++q)
        list[static_cast<std::size_t>(q - kLow + 1)] = q;
    return list;
}

// x265's constant rate factor (lower is better; 28 is its own default), and the constant
// rate factor of SVT-AV1 and the constant quality of VP9 (0 to 63 on both).
constexpr auto kQualitiesX265 = MakeQualities<10, 51>();
constexpr auto kQualities63 = MakeQualities<10, 63>();

// x265's presets, fastest first; the engine hands the names to the encoder.
constexpr SpeedStep kSpeedsX265[] = {
    {1, "ultrafast"}, {2, "superfast"}, {3, "veryfast"}, {4, "faster"},   {5, "fast"},
    {6, "medium"},    {7, "slow"},      {8, "slower"},   {9, "veryslow"},
};
// SVT-AV1's presets (higher is faster); below 4 they take hours for minutes of video.
constexpr SpeedStep kSpeedsSvtAv1[] = {
    {4, "4 (slowest)"},   {5, "5"}, {6, "6"}, {7, "7"}, {8, "8"}, {9, "9"}, {10, "10"}, {11, "11"},
    {12, "12 (fastest)"},
};
// libvpx's cpu-used in its "good" mode (higher is faster).
constexpr SpeedStep kSpeedsVp9[] = {
    {1, "1 (slowest)"}, {2, "2"}, {3, "3"}, {4, "4"}, {5, "5 (fastest)"},
};

// A codec of today: any size, rate and bit rate, Auto by default, with a quality scale and a
// speed scale.
constexpr VideoCodec ModernVariant(std::string_view key, std::string_view displayName,
                                   std::string_view encoder, std::uint32_t extraFlags,
                                   std::int32_t defaultBitRate,
                                   std::span<const std::int32_t> qualities,
                                   std::int32_t defaultQuality, std::span<const SpeedStep> speeds,
                                   std::int32_t defaultSpeed)
{
    return VideoCodec{key,          displayName,    encoder, kFreeAll | extraFlags,
                      kSizesModern, {0, 0},         kRatesF, {0, 0},
                      kBits,        defaultBitRate, {},      0,
                      qualities,    defaultQuality, speeds,  defaultSpeed};
}

// key, display name, encoder, free flags, sizes, default size, rates, default rate, default
// bit rate
constexpr VideoCodec kVideoCodecs[] = {
    Variant("3g2.h263", "H.263", "h263", kFreeBits, kSizesP, {176, 144}, kRatesMobileH263, {15, 1},
            128000),
    Variant("3g2.h264", "H.264", "libx264", kFreeBits, kSizesP, {176, 144}, kRatesF, {25, 1},
            144000),
    Variant("3g2.mpeg4", "MPEG4", "mpeg4", kFreeBits, kSizesP, {176, 144}, kRatesFNoAuto, {25, 1},
            144000),
    Variant("3gp.h263", "H.263", "h263", kFreeBits, kSizes3gpH263, {176, 144}, kRatesMobileH263,
            {15, 1}, 128000),
    Variant("3gp.h264", "H.264", "libx264", kFreeBits, kSizesP, {176, 144}, kRatesF, {25, 1},
            144000),
    Variant("3gp.mpeg4", "MPEG4", "mpeg4", kFreeBits, kSizesP, {176, 144}, kRatesF, {25, 1},
            128000),
    Variant("AppleTV.mpeg4", "MPEG4", "mpeg4", kFreeBits, kSizesAppleTv, {720, 432}, kRatesAppleTv,
            {30, 1}, 2000000),
    Variant("BlackBerry.mpeg4", "MPEG4", "mpeg4", kFreeBits, kSizesP, {176, 144}, kRatesFNoAuto,
            {25, 1}, 144000),
    Variant("flv", "FLV", "flv", kFreeAll, kSizesG, {0, 0}, kRatesF, {15000, 1001}, 400000),
    Variant("gif", "GIF", "", kFreeBitsSize, kSizesGif, {0, 0}, kRatesFilmTv, {25, 1}, 29040000),
    Variant("h261", "H.261", "h261", kFreeBits, kSizesH261, {352, 288}, kRatesH261, {25, 1},
            128000),
    Variant("h263", "H.263", "h263", kFreeBits, kSizesH261, {352, 288}, kRatesH261, {25, 1},
            128000),
    Variant("h264", "H.264", "libx264", kFreeAll, kSizesG, {320, 240}, kRatesF, {25, 1}, 300000),
    Variant("iPhone.mpeg4", "MPEG4", "mpeg4", kFreeBits, kSizesIphone, {480, 320}, kRatesFTo30,
            {25, 1}, 1000000),
    Variant("iPod55G.h264", "H.264", "libx264", kFreeBits, kSizesIpod55G, {640, 480}, kRatesFTo30,
            {25, 1}, 572000),
    Variant("iPod.h264", "H.264", "libx264", kFreeBits, kSizesIpodH264, {320, 240}, kRatesFTo30,
            {25, 1}, 572000),
    Variant("iPod.mpeg4", "MPEG4", "mpeg4", kFreeBits, kSizesIpodMpeg4, {320, 240}, kRatesFTo30,
            {25, 1}, 572000),
    Variant("mjpeg", "M-JPEG", "mjpeg", kFreeAll, kSizesG, {320, 240}, kRatesF, {25, 1}, 1248000),
    Variant("mpeg1", "MPEG1", "mpeg1video", kFreeBitsSize, kSizesM, {352, 288}, kRatesMpeg, {25, 1},
            1150000),
    Variant("mpeg2", "MPEG2", "mpeg2video", kFreeBitsSize, kSizesM, {480, 576}, kRatesMpeg, {25, 1},
            2415000),
    Variant("mpeg4", "MPEG4", "mpeg4", kFreeAll, kSizesG, {320, 240}, kRatesF, {25, 1}, 2500000),
    Variant("msmpeg4v1", "MS MPEG4 V1", "msmpeg4v1", kFreeAll, kSizesG, {320, 240}, kRatesF,
            {25, 1}, 1248000),
    Variant("msmpeg4v2", "MS MPEG4 V2", "msmpeg4v2", kFreeAll, kSizesG, {320, 240}, kRatesF,
            {25, 1}, 1248000),
    Variant("PS3.h264", "H.264/AVC", "libx264", kFreeBits, kSizesPs3, {720, 480}, kRatesNtsc,
            {30000, 1001}, 2016000),
    Variant("PSP.h264", "H.264/AVC", "libx264", kFreeBits, kSizesS, {368, 208}, kRatesNtsc,
            {30000, 1001}, 300000),
    Variant("PSP.mpeg4", "MPEG4", "mpeg4", kFreeBits, kSizesS, {368, 208}, kRatesPspMpeg4,
            {30000, 1001}, 504000),
    Variant("vob.mpeg2", "MPEG2", "mpeg2video", kFreeBits, kSizesVob, {720, 576}, kRatesVob,
            {25, 1}, 40250000),
    Variant("wmv2", "WMV2", "wmv2", kFreeBitsSize, kSizesG, {0, 0}, kRatesFilmTv, {30000, 1001},
            768000),
    Variant("xvid", "XviD", "libxvid", kFreeAll, kSizesG, {0, 0}, kRatesF, {25, 1}, 1248000),
    // The codecs of the "Modern" formats.
    ModernVariant("h265", "H.265", "libx265", kOffersTenBit, 2016000, kQualitiesX265, 28,
                  kSpeedsX265, 6),
    ModernVariant("av1", "AV1", "libsvtav1", kOffersTenBit, 2016000, kQualities63, 35,
                  kSpeedsSvtAv1, 8),
    ModernVariant("vp9", "VP9", "libvpx-vp9", 0, 2016000, kQualities63, 31, kSpeedsVp9, 4),
    // x264 at constant quality; its presets have the names and order of x265's.
    ModernVariant("x264", "H.264", "libx264", 0, 2016000, kQualitiesX265, 23, kSpeedsX265, 6),
};

}  // namespace

std::span<const std::int32_t> StandardVideoBitRates()
{
    return kStandardBitRates;
}

std::span<const VideoCodec> VideoCodecTable()
{
    return kVideoCodecs;
}

const VideoCodec* FindVideoCodecVariant(std::string_view key)
{
    const auto it = std::find_if(std::begin(kVideoCodecs), std::end(kVideoCodecs),
                                 [key](const VideoCodec& codec) { return codec.key == key; });
    return it == std::end(kVideoCodecs) ? nullptr : &*it;
}

}  // namespace pellumar
