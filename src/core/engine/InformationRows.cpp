#include "core/engine/InformationRows.h"

#include <QString>

#include "core/base/IntegerFormat.h"
#include "core/base/ValueText.h"
#include "core/engine/MediaInfo.h"
#include "kestrum/KestrumApi.h"

namespace pellumar {

namespace {

std::string ChannelText(std::int32_t channels)
{
    switch (channels) {
        case 1:
            return "Mono";
        case 2:
            return "Stereo";
        default:
            return {};
    }
}

}  // namespace

std::vector<std::pair<std::string, std::string>> InformationRows(const MediaInfo& info,
                                                                 const QLocale& locale)
{
    const KestrumMediaInfoBlock& block = info.Block();
    std::vector<std::pair<std::string, std::string>> rows;
    rows.emplace_back("File Size", locale.toString(qint64{block.fileSize}).toStdString());
    rows.emplace_back("File Format", info.Format());
    rows.emplace_back("Time Length", FormatTime(info.DurationMs()));
    rows.emplace_back("Bit Rate", FormatIntegers("%d kbps", {block.bitRate / 1000}));

    for (int i = 0; i < info.StreamCount(); ++i) {
        const KestrumStreamInfo& stream = *info.Stream(i);
        const std::string number = FormatIntegers("Stream #%d", {i});
        if (stream.type == KESTRUM_STREAM_VIDEO) {
            rows.emplace_back(number, "Video");
            rows.emplace_back("Format", MediaInfo::CodecName(stream));
            rows.emplace_back("Size(WxH)", FormatPair(stream.width, stream.height, "%d x %d"));
            rows.emplace_back("Frame Rate", FormatRatio(stream.value0, stream.value1, 3));
            rows.emplace_back("Bit Rate", FormatBitRate(stream.value2, 3, false, false));
            if (stream.transfer == KESTRUM_TRANSFER_PQ)
                rows.emplace_back("HDR", "PQ");
            else if (stream.transfer == KESTRUM_TRANSFER_HLG)
                rows.emplace_back("HDR", "HLG");
        } else if (stream.type == KESTRUM_STREAM_AUDIO) {
            rows.emplace_back(number, "Audio");
            rows.emplace_back("Format", MediaInfo::CodecName(stream));
            rows.emplace_back("Sample Rate", FormatIntegers("%d", {stream.value0}));
            rows.emplace_back("Bit Rate", FormatBitRate(stream.value1, 3, false, false));
            rows.emplace_back("Channels", ChannelText(stream.value2));
        }
    }
    return rows;
}

}  // namespace pellumar
