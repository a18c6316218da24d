/*
 * Decides whether an HDR source must become SDR for a given pixel format and builds the FFmpeg
 * filter text that does it. The functions keep no state and only return values. ToneMapSteps does
 * not repeat the test of NeedsToneMap, so callers ask that first.
 */
#include "ToneMap.h"

#include <string_view>

#include "HdrMetadata.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace kestrum {

namespace {

// The zscale names of the source's colour facts ("tin=smpte2084:pin=bt2020:..."), each only
// where zscale knows the value; the rest it takes from the frames.
std::string InputColours(const VideoSource& source)
{
    // Every transfer but HLG is named as PQ here, so an SDR source would be read wrongly.
    std::string text =
        source.colorTransfer == AVCOL_TRC_ARIB_STD_B67 ? "tin=arib-std-b67" : "tin=smpte2084";
    switch (source.colorPrimaries) {
        case AVCOL_PRI_BT2020:
            text += ":pin=bt2020";
            break;
        case AVCOL_PRI_BT709:
            text += ":pin=bt709";
            break;
        case AVCOL_PRI_SMPTE432:
            text += ":pin=smpte432";
            break;
        default:
            break;
    }
    switch (source.colorSpace) {
        case AVCOL_SPC_BT2020_NCL:
            text += ":min=bt2020nc";
            break;
        case AVCOL_SPC_BT2020_CL:
            text += ":min=bt2020c";
            break;
        case AVCOL_SPC_BT709:
            text += ":min=bt709";
            break;
        default:
            break;
    }
    if (source.colorRange == AVCOL_RANGE_MPEG)
        text += ":rin=limited";
    else if (source.colorRange == AVCOL_RANGE_JPEG)
        text += ":rin=full";
    return text;
}

}  // namespace

bool ToneMapsToFullRange(AVPixelFormat format)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
    // AV_PIX_FMT_NONE has no descriptor and ends here as false, which is why ToneMapSteps tests
    // for it separately.
    if (d == nullptr)
        return false;
    // The yuvj formats have no flag that marks their full range; only the name tells them from
    // plain yuv.
    return (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0 ||
           std::string_view(d->name).starts_with("yuvj");
}

bool NeedsToneMap(const VideoSource& source, AVPixelFormat targetFormat)
{
    return IsHdrTransfer(source.colorTransfer) && !HoldsTenBits(targetFormat);
}

std::string ToneMapSteps(const VideoSource& source, AVPixelFormat targetFormat)
{
    // The Hable curve needs linear light, so the BT.709 transfer comes after it. HLG, BT.2020
    // (non-constant luminance), limited range gives
    // "zscale=tin=arib-std-b67:pin=bt2020:min=bt2020nc:rin=limited:t=linear..."; for yuv420p it
    // ends in "r=limited,format=yuv420p".
    std::string text =
        "zscale=" + InputColours(source) + ":t=linear:npl=100,format=gbrpf32le," +
        "zscale=p=bt709,tonemap=hable:desat=0,zscale=t=bt709:m=bt709:r=" +
        (ToneMapsToFullRange(targetFormat) || targetFormat == AV_PIX_FMT_NONE ? "full" : "limited");
    if (targetFormat != AV_PIX_FMT_NONE)
        text += std::string(",format=") + av_get_pix_fmt_name(targetFormat);
    return text;
}

}  // namespace kestrum
