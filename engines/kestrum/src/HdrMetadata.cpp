/*
 * Carries a picture's HDR description, its mastering display and content light level, from the
 * side data of a stream or frame to an output stream and to the parameter texts of x265 and
 * SVT-AV1. Reading copies each payload and checks it, so that an unusable or empty one comes out
 * as absent and later steps need only test for presence. Both encoders' display texts are built
 * from the same whole-number units, then joined into the single option that the encoder takes its
 * parameters from.
 */
#include "HdrMetadata.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace kestrum {

namespace {

// A copy of a side data payload of type T when it is large enough to hold one.
template <typename T>
std::optional<T> Payload(const std::uint8_t* data, std::size_t size)
{
    // A larger payload is accepted and only its first sizeof(T) bytes are read; a shorter one
    // counts as absent.
    if (data == nullptr || size < sizeof(T))
        return std::nullopt;
    T value;
    // Copied bytewise because a raw byte pointer promises no alignment for T.
    std::memcpy(&value, data, sizeof(T));
    return value;
}

bool IsNumber(AVRational value)
{
    // Zero itself passes, since a display's darkest level may be 0; only the denominator has to be
    // above it.
    return value.den > 0 && value.num >= 0;
}

// A display that says something, and only numbers: a broken or crafted file's zero
// denominators and negative values reach neither an encoder nor a container.
std::optional<AVMasteringDisplayMetadata> Described(std::optional<AVMasteringDisplayMetadata> m)
{
    if (!m || (!m->has_primaries && !m->has_luminance))
        return std::nullopt;
    // Only the parts flagged as present are checked, but one bad value in either discards the
    // whole display, the good part included.
    if (m->has_primaries) {
        for (int i = 0; i < 3; ++i) {
            if (!IsNumber(m->display_primaries[i][0]) || !IsNumber(m->display_primaries[i][1]))
                return std::nullopt;
        }
        if (!IsNumber(m->white_point[0]) || !IsNumber(m->white_point[1]))
            return std::nullopt;
    }
    if (m->has_luminance && (!IsNumber(m->max_luminance) || !IsNumber(m->min_luminance)))
        return std::nullopt;
    return m;
}

std::optional<AVContentLightMetadata> Described(std::optional<AVContentLightMetadata> c)
{
    // One figure above zero is enough to keep the pair; an absent pair passes through as absent.
    if (c && c->MaxCLL == 0 && c->MaxFALL == 0)
        return std::nullopt;
    return c;
}

// `value` in units of 1/`scale`, rounded; -1 when it is no number from 0 to `limit` units.
std::int64_t Units(AVRational value, std::int64_t scale, std::int64_t limit)
{
    if (!IsNumber(value))
        return -1;
    // A white point x of 3127/10000 at a scale of 50000 becomes 15635. Rounding, not truncating,
    // keeps a product that lands just under a whole unit from losing one.
    const double units = std::round(av_q2d(value) * static_cast<double>(scale));
    // Written as a negated range so that a NaN would fail as well; the cast below needs a value
    // known to fit.
    if (!(units >= 0 && units <= static_cast<double>(limit)))
        return -1;
    return static_cast<std::int64_t>(units);
}

// The points in the order the encoders take them: green, blue, red, then the white point.
// FFmpeg keeps the primaries as red, green, blue.
struct Point {
    std::int64_t x;
    std::int64_t y;
};

constexpr int kChromaScale = 50000;     // x265's chromaticity unit, 0.00002
constexpr int kLuminanceScale = 10000;  // x265's luminance unit, 0.0001 cd/m2

// The display's points and luminance in x265's units; false when any is out of range (a
// chromaticity beyond 1, a luminance beyond what 32 bits hold).
bool MasteringUnits(const AVMasteringDisplayMetadata& m, Point (&points)[4], std::int64_t& max,
                    std::int64_t& min)
{
    // Both encoder texts have a place for every point and both luminances, so a display with only
    // one part yields no text. It can still reach a container through AddHdrMetadata, which copies
    // it as it is.
    if (!m.has_primaries || !m.has_luminance)
        return false;
    const AVRational* order[4] = {m.display_primaries[1], m.display_primaries[2],
                                  m.display_primaries[0], m.white_point};
    for (int i = 0; i < 4; ++i) {
        points[i] = {Units(order[i][0], kChromaScale, kChromaScale),
                     Units(order[i][1], kChromaScale, kChromaScale)};
        // After a false return the outputs may be partly filled or hold -1, so callers must not
        // use them.
        if (points[i].x < 0 || points[i].y < 0)
            return false;
    }
    // 1000 cd/m2 becomes 10000000 units; the limit of 4294967295 units lies a little above 429496
    // cd/m2.
    max = Units(m.max_luminance, kLuminanceScale, UINT32_MAX);
    min = Units(m.min_luminance, kLuminanceScale, UINT32_MAX);
    return max >= 0 && min >= 0;
}

}  // namespace

// Counts PQ (SMPTE 2084) and HLG (ARIB STD-B67) as HDR; any other transfer, an unspecified one
// included, is not.
bool IsHdrTransfer(AVColorTransferCharacteristic transfer)
{
    return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

bool HoldsTenBits(AVPixelFormat format)
{
    // The descriptor is null for AV_PIX_FMT_NONE, which so gives false. The first component's
    // depth stands for the whole format: yuv420p10le gives true, yuv420p false.
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    return d != nullptr && d->nb_components > 0 && d->comp[0].depth >= 10;
}

HdrMetadata HdrMetadataOfStream(const AVStream* stream)
{
    HdrMetadata metadata;
    // Should a type occur twice, the later entry decides, even when it is unusable and so clears
    // the field.
    for (int i = 0; i < stream->nb_side_data; ++i) {
        const AVPacketSideData& side = stream->side_data[i];
        if (side.type == AV_PKT_DATA_MASTERING_DISPLAY_METADATA)
            metadata.mastering =
                Described(Payload<AVMasteringDisplayMetadata>(side.data, side.size));
        else if (side.type == AV_PKT_DATA_CONTENT_LIGHT_LEVEL)
            metadata.lightLevel = Described(Payload<AVContentLightMetadata>(side.data, side.size));
    }
    return metadata;
}

HdrMetadata HdrMetadataOfFrame(const AVFrame* frame)
{
    // The values are copied out, so the result stays valid after the frame is unreferenced.
    HdrMetadata metadata;
    if (const AVFrameSideData* side =
            av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA))
        metadata.mastering = Described(Payload<AVMasteringDisplayMetadata>(side->data, side->size));
    if (const AVFrameSideData* side =
            av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL))
        metadata.lightLevel = Described(Payload<AVContentLightMetadata>(side->data, side->size));
    return metadata;
}

bool AddHdrMetadata(AVStream* stream, const HdrMetadata& metadata)
{
    // Presence is judged by the same checks as reading, so an entry that failed them counts as
    // absent and is replaced, while a usable one is left alone.
    const HdrMetadata present = HdrMetadataOfStream(stream);
    if (metadata.mastering && !present.mastering) {
        std::uint8_t* data = av_stream_new_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA,
                                                     sizeof(AVMasteringDisplayMetadata));
        // False means only that memory ran out. When the second allocation fails, a display added
        // just before stays on the stream.
        if (data == nullptr)
            return false;
        std::memcpy(data, &*metadata.mastering, sizeof(AVMasteringDisplayMetadata));
    }
    if (metadata.lightLevel && !present.lightLevel) {
        std::uint8_t* data = av_stream_new_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL,
                                                     sizeof(AVContentLightMetadata));
        if (data == nullptr)
            return false;
        std::memcpy(data, &*metadata.lightLevel, sizeof(AVContentLightMetadata));
    }
    return true;
}

// A P3 display of 1000 cd/m2 down to 0.0001 gives
// "G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1)". The result is empty when
// the display is incomplete or out of range.
std::string X265MasterDisplay(const AVMasteringDisplayMetadata& mastering)
{
    Point p[4];
    std::int64_t max = 0;
    std::int64_t min = 0;
    if (!MasteringUnits(mastering, p, max, min))
        return {};
    // The limits in MasteringUnits bound the text: at most 5 digits for each of the eight
    // coordinates and 10 for each luminance, 81 characters in all. Wider limits would need this
    // size checked again.
    char text[160];
    std::snprintf(text, sizeof text,
                  "G(%lld,%lld)B(%lld,%lld)R(%lld,%lld)WP(%lld,%lld)L(%lld,%lld)",
                  static_cast<long long>(p[0].x), static_cast<long long>(p[0].y),
                  static_cast<long long>(p[1].x), static_cast<long long>(p[1].y),
                  static_cast<long long>(p[2].x), static_cast<long long>(p[2].y),
                  static_cast<long long>(p[3].x), static_cast<long long>(p[3].y),
                  static_cast<long long>(max), static_cast<long long>(min));
    return text;
}

std::string SvtAv1MasteringDisplay(const AVMasteringDisplayMetadata& mastering)
{
    // The same checks and rounding as for x265, so that both encoders get one display.
    Point p[4];
    std::int64_t max = 0;
    std::int64_t min = 0;
    if (!MasteringUnits(mastering, p, max, min))
        return {};
    // Turns the units back into plain values: 13250 becomes 0.26500 and 10000000 becomes
    // 1000.0000. Five decimals for chromaticity and four for luminance show every unit step
    // exactly.
    const auto chroma = [](std::int64_t units) {
        return static_cast<double>(units) / kChromaScale;
    };
    const auto luminance = [](std::int64_t units) {
        return static_cast<double>(units) / kLuminanceScale;
    };
    char text[200];
    std::snprintf(text, sizeof text,
                  "G(%.5f,%.5f)B(%.5f,%.5f)R(%.5f,%.5f)WP(%.5f,%.5f)L(%.4f,%.4f)", chroma(p[0].x),
                  chroma(p[0].y), chroma(p[1].x), chroma(p[1].y), chroma(p[2].x), chroma(p[2].y),
                  chroma(p[3].x), chroma(p[3].y), luminance(max), luminance(min));
    return text;
}

std::string ContentLightText(const AVContentLightMetadata& lightLevel)
{
    // Tested here too, for a pair that did not come through the reading functions. A pair of 1000
    // and 400 gives "1000,400".
    if (lightLevel.MaxCLL == 0 && lightLevel.MaxFALL == 0)
        return {};
    return std::to_string(lightLevel.MaxCLL) + "," + std::to_string(lightLevel.MaxFALL);
}

void AddHdrEncoderOptions(std::string_view encoder, const HdrMetadata& metadata,
                          std::vector<std::pair<std::string, std::string>>& options)
{
    std::string option;
    std::string parameters;
    // Skipping empty values lets a display that yields no text drop out without leaving a bare key
    // or a stray ':'.
    const auto add = [&parameters](const char* key, const std::string& value) {
        if (value.empty())
            return;
        if (!parameters.empty())
            parameters += ':';
        parameters += std::string(key) + "=" + value;
    };
    if (encoder == "libx265") {
        option = "x265-params";
        if (metadata.mastering)
            add("master-display", X265MasterDisplay(*metadata.mastering));
        if (metadata.lightLevel)
            add("max-cll", ContentLightText(*metadata.lightLevel));
    } else if (encoder == "libsvtav1") {
        option = "svtav1-params";
        if (metadata.mastering)
            add("mastering-display", SvtAv1MasteringDisplay(*metadata.mastering));
        if (metadata.lightLevel)
            add("content-light", ContentLightText(*metadata.lightLevel));
    }
    // Also the way out for every other encoder, for which `option` was never set; the list then
    // stays as it was.
    if (parameters.empty())
        return;
    // Parameters already in the list are kept and the new ones follow them: "aq-mode=3" becomes
    // "aq-mode=3:max-cll=1000,400". A second entry under the same name is avoided.
    for (auto& [name, value] : options) {
        if (name == option) {
            value += (value.empty() ? "" : ":") + parameters;
            return;
        }
    }
    options.emplace_back(option, parameters);
}

}  // namespace kestrum
