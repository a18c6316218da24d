#include "core/engine/ArgumentBuilder.h"

#include <string>
#include <tuple>

#include "core/base/IntegerFormat.h"
#include "core/catalog/PixelFormats.h"
#include "core/engine/ArgumentLine.h"
#include "core/engine/ArgumentTable.h"
#include "core/engine/EngineOptions.h"

namespace pellumar {

namespace {

// Appends rows of the argument table to a line: one blank before every non-empty token.
class LineWriter {
public:
    const std::string& Line() const { return m_line; }

    void Append(std::string_view token)
    {
        if (token.empty())
            return;
        m_line += ' ';
        m_line += token;
    }

    // The row's option alone.
    void Flag(ArgumentRowId id) { Append(Row(id).option); }

    // The row's option and an already formed value (quoted where needed).
    void Value(ArgumentRowId id, std::string_view value)
    {
        Append(Row(id).option);
        Append(value);
    }

    void Text(ArgumentRowId id, std::string_view text) { Value(id, QuoteArgument(text)); }
    void Path(ArgumentRowId id, std::string_view path) { Value(id, QuotePath(path)); }
    void Time(ArgumentRowId id, std::int32_t ms) { Value(id, kestrum::FormatLineTime(ms)); }

    void Numbers(ArgumentRowId id, std::initializer_list<std::int64_t> values)
    {
        Value(id, FormatIntegers(Row(id).format, values));
    }

private:
    // The rows the program writes; "-notags" and those after it come after the engine's own
    // "-threads".
    static const ArgumentRow& Row(ArgumentRowId id)
    {
        return id >= kArgNoTags ? kestrum::kEncoderOptions[id] : ArgumentTable()[id];
    }

    std::string m_line;
};

// The item's tags. Without writeTags the fields that are set; with it every field that the
// output would not have anyway: one set is written, one given empty is written empty (the
// engine removes that tag), and one that holds the source's own value is left to the engine's
// copy of the source's tags while it makes one.
void WriteTags(LineWriter& w, const EngineOptions& o)
{
    const std::string year = o.year > 0 ? std::to_string(o.year) : std::string();
    const std::string track = o.track >= 0 ? std::to_string(o.track) : std::string();
    const std::tuple<ArgumentRowId, TagField, const std::string*> tags[] = {
        {kArgTitle, kTagTitle, &o.title},
        {kArgAuthor, kTagAuthor, &o.author},
        {kArgCopyright, kTagCopyright, &o.copyright},
        {kArgComment, kTagComment, &o.comment},
        {kArgAlbum, kTagAlbum, &o.album},
        {kArgYear, kTagYear, &year},
        {kArgTrack, kTagTrack, &track},
    };
    for (const auto& [id, bit, text] : tags) {
        const bool copied = o.writeTags && o.keepSourceTags && (o.sourceTags & bit) != 0;
        const bool removes = o.writeTags && o.keepSourceTags && text->empty();
        if (!copied && (!text->empty() || removes))
            w.Text(id, *text);
    }
}

}  // namespace

std::string BuildArgumentLine(const EngineOptions& o)
{
    LineWriter w;
    w.Flag(kArgEncoder);
    if (!o.inputPath.empty())
        w.Path(kArgInput, o.inputPath);
    if (!o.audioInputPath.empty()) {
        if (o.audioInputOffset > 0)
            w.Time(kArgAudioOffset, o.audioInputOffset);
        w.Path(kArgInput, o.audioInputPath);
    }
    if (o.map1Input >= 0 && o.map1Stream >= 0 && o.map2Input >= 0 && o.map2Stream >= 0) {
        w.Numbers(kArgMap, {o.map1Input, o.map1Stream});
        w.Numbers(kArgMap, {o.map2Input, o.map2Stream});
    }
    if (o.start > 0)
        w.Time(kArgStart, o.start);
    if (o.duration > 0)
        w.Time(kArgDuration, o.duration);
    if (o.sizeLimit > 0)
        w.Numbers(kArgSizeLimit, {o.sizeLimit});
    if (o.fitSize > 0)
        w.Numbers(kArgFitSize, {o.fitSize});

    const std::pair<ArgumentRowId, std::int32_t> crops[] = {
        {kArgCropLeft, o.cropLeft},
        {kArgCropTop, o.cropTop},
        {kArgCropRight, o.cropRight},
        {kArgCropBottom, o.cropBottom},
    };
    for (const auto& [id, value] : crops) {
        if (value > 0)
            w.Numbers(id, {value});
    }

    if (!o.keepSourceTags)
        w.Flag(kArgNoTags);
    WriteTags(w, o);
    if (o.allAudio)
        w.Flag(kArgAllAudio);
    if (!o.subtitles.empty())
        w.Text(kArgSubtitles, o.subtitles);
    if (o.burnSubtitles > 0)
        w.Numbers(kArgBurnSubtitles, {o.burnSubtitles});

    if (!o.containerFormat.empty())
        w.Text(kArgFormat, o.containerFormat);

    if (o.videoDisabled) {
        w.Flag(kArgNoVideo);
    } else {
        const auto names = PixelFormatNames();
        if (o.pixelFormat >= 0 && static_cast<std::size_t>(o.pixelFormat) < names.size())
            w.Text(kArgPixelFormat, names[static_cast<std::size_t>(o.pixelFormat)]);
        if (!o.videoCodec.empty())
            w.Text(kArgVideoCodec, o.videoCodec);
        if (o.width > 0 && o.height > 0) {
            w.Numbers(kArgSize, {o.width, o.height});
            if (o.fitInside)
                w.Flag(kArgFitInside);
        }
        if (o.frameRateNum > 0 && o.frameRateDen > 0)
            w.Numbers(kArgFrameRate, {o.frameRateNum, o.frameRateDen});
        if (o.videoBitRate > 0)
            w.Numbers(kArgVideoBitRate, {o.videoBitRate});
        if (o.videoQuality > 0)
            w.Numbers(kArgQuality, {o.videoQuality});
        if (o.videoSpeed > 0)
            w.Numbers(kArgSpeed, {o.videoSpeed});
        if (o.videoBitDepth > 0)
            w.Numbers(kArgBitDepth, {o.videoBitDepth});
    }

    if (o.audioDisabled) {
        w.Flag(kArgNoAudio);
    } else {
        if (!o.audioCodec.empty())
            w.Text(kArgAudioCodec, o.audioCodec);
        if (o.channels > 0)
            w.Numbers(kArgChannels, {o.channels});
        if (o.sampleRate > 0)
            w.Numbers(kArgSampleRate, {o.sampleRate});
        if (o.audioBitRate > 0)
            w.Numbers(kArgAudioBitRate, {o.audioBitRate});
    }

    if (o.measureLoudness)
        w.Flag(kArgMeasureLoudness);
    else if (!o.trackGains.empty())
        w.Text(kArgLoudness, kestrum::FormatTrackGains(o.trackGains));

    if (o.overwrite)
        w.Flag(kArgOverwrite);
    if (!o.outputPath.empty())
        w.Path(kArgOutput, o.outputPath);
    w.Append(o.extraOptions);
    return w.Line();
}

}  // namespace pellumar
