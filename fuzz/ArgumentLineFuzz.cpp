// The engine's argument line: what the program writes, the engine reads back unchanged.
//   first byte % 3 == 0: the rest, cut at NUL bytes, are tokens; joining and splitting them
//                        gives them back
//   first byte % 3 == 1: the rest is a line as anyone may hand the engine; splitting it, joining
//                        the tokens and splitting again gives the same tokens, and the engine's
//                        reader takes it or refuses it with a message
//   first byte % 3 == 2: the rest fills the options of one conversion; the engine reads the
//                        built line back into the same values

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "JobOptions.h"
#include "core/catalog/PixelFormats.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ArgumentLine.h"
#include "core/engine/EngineOptions.h"

namespace {

using pellumar::EngineOptions;
using pellumar::fuzz::FieldReader;

// The tokens are checked twice: as a whole list, where a wrong separator would merge or split
// neighbours, and each one quoted alone, where it must come back as exactly one token, even when
// it is empty.
void TokensRoundTrip(std::string_view input)
{
    const std::vector<std::string> tokens = pellumar::fuzz::SplitFields(input);
    const std::string line = pellumar::JoinArguments(tokens);
    FUZZ_CHECK(pellumar::SplitArgumentLine(line) == tokens);
    for (const std::string& token : tokens)
        FUZZ_CHECK(pellumar::SplitArgumentLine(pellumar::QuotePath(token)) ==
                   std::vector<std::string>{token});
}

// The line may be spaced or quoted in ways JoinArguments would not choose, so the text itself is
// not compared. What must stay the same is the token list after one more join and split.
void AnyLine(std::string_view line)
{
    const std::vector<std::string> tokens = pellumar::SplitArgumentLine(line);
    // Only quotes can make an empty token; blanks alone must not produce one.
    for (const std::string& token : tokens)
        FUZZ_CHECK(!token.empty() || line.find('"') != std::string_view::npos);
    FUZZ_CHECK(pellumar::SplitArgumentLine(pellumar::JoinArguments(tokens)) == tokens);
    kestrum::JobOptions job;
    std::string error;
    // Either outcome is fine for an arbitrary line, but a refusal must carry a message, and an
    // accepted job must have an input and an output.
    if (!kestrum::ParseJobOptions(line, job, error))
        FUZZ_CHECK(!error.empty());
    else
        FUZZ_CHECK(!job.inputs.empty() && !job.output.empty());
}

// A number from 1 to `high`, or 0 (not set) for about one value in eight.
std::int32_t Positive(FieldReader& in, std::int32_t high)
{
    // Taken as unsigned, since the remainder of a negative number would be negative and fall
    // outside the range.
    const auto raw = static_cast<std::uint32_t>(in.Int32());
    if (raw % 8 == 0)
        return 0;
    // The remainder is at most high - 1, so the sum stays within `high`. With a high of 63, a raw
    // 9 gives 10, while a raw 8 has already given 0 above.
    return static_cast<std::int32_t>(raw % static_cast<std::uint32_t>(high)) + 1;
}

// The options as the run fills them: paths absolute (the run makes them so), numbers within the
// ranges the engine takes (the catalogue's codecs never offer more).
EngineOptions FillOptions(FieldReader& in)
{
    // The fields are read in a fixed order, one statement each. Moving, adding or removing a read
    // shifts the bytes that later fields get, so a saved input would then stand for other options.
    EngineOptions o;
    const std::uint8_t bits = in.Byte();
    o.inputPath = "/" + in.Text();
    o.outputPath = "/" + in.Text();
    // The text is read only when the bit is set; otherwise the next field starts where this one
    // would have.
    o.audioInputPath = (bits & 1) ? "/" + in.Text() : std::string();
    o.audioInputOffset = Positive(in, 0x7fffffff - 1);
    o.start = Positive(in, 0x7fffffff - 1);
    o.duration = Positive(in, 0x7fffffff - 1);
    // The product needs 64 bits: the largest factor, 2147483646, times 1000 is far beyond a 32-bit
    // integer.
    o.sizeLimit = Positive(in, 0x7fffffff - 1) * std::int64_t{1000};
    o.cropLeft = Positive(in, 65535);
    o.cropTop = Positive(in, 65535);
    o.cropRight = Positive(in, 65535);
    o.cropBottom = Positive(in, 65535);
    o.title = in.Text();
    o.author = in.Text();
    o.copyright = in.Text();
    o.comment = in.Text();
    o.album = in.Text();
    o.year = Positive(in, 9999);
    // Taking one away turns "not set" from 0 into -1, which OptionsRoundTrip expects to leave no
    // tag.
    o.track = Positive(in, 1000) - 1;
    o.containerFormat = in.Text();
    o.videoDisabled = (bits & 2) != 0;
    o.audioDisabled = (bits & 4) != 0;
    o.overwrite = (bits & 8) != 0;
    // Input numbers come out as -1, 0 or 1. One -1 among the four makes the whole mapping count as
    // not set. With the bit clear, the four keep the defaults of EngineOptions.
    if (bits & 16) {
        o.map1Input = Positive(in, 2) - 1;
        o.map1Stream = Positive(in, 100) - 1;
        o.map2Input = Positive(in, 2) - 1;
        o.map2Stream = Positive(in, 100) - 1;
    }
    o.videoCodec = in.Text();
    // Gives -1 to 254, so the index may be unset or lie past the end of the list of names; the
    // comparison allows for both.
    o.pixelFormat = static_cast<std::int32_t>(in.Byte()) - 1;
    o.width = Positive(in, 16384);
    o.height = Positive(in, 16384);
    o.frameRateNum = Positive(in, 1000000);
    o.frameRateDen = Positive(in, 100000);
    o.videoBitRate = Positive(in, 0x7fffffff - 1);
    o.videoQuality = Positive(in, 63);
    o.videoSpeed = Positive(in, 13);
    // Bit 32 wins when both are set: 96 gives 10, 64 gives 8, and neither gives 0.
    o.videoBitDepth = (bits & 32) ? 10 : ((bits & 64) ? 8 : 0);
    o.audioCodec = in.Text();
    o.channels = Positive(in, 64);
    o.sampleRate = Positive(in, 768000);
    o.audioBitRate = Positive(in, 0x7fffffff - 1);
    return o;
}

// The first entry with this key, or empty text when there is none. An absent tag and an empty one
// thus look the same, which lets the caller compare an unfilled title directly.
std::string Tag(const kestrum::JobOptions& job, const std::string& key)
{
    for (const auto& [k, v] : job.metadata) {
        if (k == key)
            return v;
    }
    return {};
}

// Builds a line from filled options, parses it and compares field by field. The expected value is
// not always the one filled in: settings that only count together, such as width and height, are
// expected to be unset when one of them is missing. A new option needs a read in FillOptions and a
// comparison here.
void OptionsRoundTrip(std::string_view input)
{
    FieldReader in(input);
    const EngineOptions o = FillOptions(in);
    const std::string line = pellumar::BuildArgumentLine(o);
    kestrum::JobOptions job;
    std::string error;
    // No refusal is allowed here, so the ranges in FillOptions must stay within what the parser
    // accepts.
    FUZZ_CHECK(kestrum::ParseJobOptions(line, job, error));

    // The order matters: the main input comes first and the separate audio file second, and the
    // offset check below relies on that.
    std::vector<std::string> inputs = {o.inputPath};
    if (!o.audioInputPath.empty())
        inputs.push_back(o.audioInputPath);
    FUZZ_CHECK(job.inputs.size() == inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
        FUZZ_CHECK(job.inputs[i].path == inputs[i]);
    // The offset is filled even without a second input, but then there is nothing to compare it
    // with.
    if (inputs.size() == 2)
        FUZZ_CHECK(job.inputs[1].offsetMs == o.audioInputOffset);
    FUZZ_CHECK(job.output == o.outputPath);
    FUZZ_CHECK(job.startMs == o.start && job.durationMs == o.duration);
    FUZZ_CHECK(job.sizeLimit == o.sizeLimit);
    FUZZ_CHECK(job.cropLeft == o.cropLeft && job.cropTop == o.cropTop &&
               job.cropRight == o.cropRight && job.cropBottom == o.cropBottom);
    FUZZ_CHECK(Tag(job, "title") == o.title && Tag(job, "artist") == o.author &&
               Tag(job, "copyright") == o.copyright && Tag(job, "comment") == o.comment &&
               Tag(job, "album") == o.album);
    FUZZ_CHECK(Tag(job, "date") == (o.year > 0 ? std::to_string(o.year) : std::string()));
    // Unlike the year, a track of 0 would count as set; only a negative one means no tag.
    FUZZ_CHECK(Tag(job, "track") == (o.track >= 0 ? std::to_string(o.track) : std::string()));
    FUZZ_CHECK(job.format == o.containerFormat);
    FUZZ_CHECK(job.overwrite == o.overwrite);
    // All four numbers or none: the engine must see two pairs, in this order, or an empty list.
    const bool mapped =
        o.map1Input >= 0 && o.map1Stream >= 0 && o.map2Input >= 0 && o.map2Stream >= 0;
    FUZZ_CHECK(job.maps.size() == (mapped ? 2u : 0u));
    if (mapped) {
        FUZZ_CHECK(job.maps[0] == std::make_pair(o.map1Input, o.map1Stream));
        FUZZ_CHECK(job.maps[1] == std::make_pair(o.map2Input, o.map2Stream));
    }

    FUZZ_CHECK(job.noVideo == o.videoDisabled);
    // With video off, the codec, size, rate and quality values that FillOptions still put in are
    // not compared; the audio part below does the same.
    if (!o.videoDisabled) {
        const auto names = pellumar::PixelFormatNames();
        // An index of -1 or one past the list must read back as an empty name.
        const bool pixel =
            o.pixelFormat >= 0 && static_cast<std::size_t>(o.pixelFormat) < names.size();
        FUZZ_CHECK(job.pixelFormat ==
                   (pixel ? std::string(names[static_cast<std::size_t>(o.pixelFormat)]) : ""));
        FUZZ_CHECK(job.videoCodec == o.videoCodec);
        // A width of 640 with a height of 0 is expected back as 0 and 0. The frame rate pair
        // follows the same rule.
        const bool sized = o.width > 0 && o.height > 0;
        FUZZ_CHECK(job.width == (sized ? o.width : 0) && job.height == (sized ? o.height : 0));
        const bool rated = o.frameRateNum > 0 && o.frameRateDen > 0;
        FUZZ_CHECK(job.rateNum == (rated ? o.frameRateNum : 0) &&
                   job.rateDen == (rated ? o.frameRateDen : 0));
        FUZZ_CHECK(job.videoBitRate == o.videoBitRate);
        FUZZ_CHECK(job.quality == o.videoQuality && job.speed == o.videoSpeed);
        FUZZ_CHECK(job.bitDepth == o.videoBitDepth);
    }
    FUZZ_CHECK(job.noAudio == o.audioDisabled);
    if (!o.audioDisabled) {
        FUZZ_CHECK(job.audioCodec == o.audioCodec);
        FUZZ_CHECK(job.channels == o.channels && job.sampleRate == o.sampleRate);
        FUZZ_CHECK(job.audioBitRate == o.audioBitRate);
    }
}

}  // namespace

// The first byte picks the property and the remainder feeds it: "A" is 65, and 65 % 3 is 2, so the
// options are tested. Empty input has no byte to choose by and is passed over.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = pellumar::fuzz::InputText(data, size);
    if (input.empty())
        return 0;
    const std::string_view rest = input.substr(1);
    // Without the cast, a byte of FF could be -1 where char is signed, and its remainder of -1
    // would go to the default case instead of case 0.
    switch (static_cast<unsigned char>(input[0]) % 3) {
        case 0:
            TokensRoundTrip(rest);
            break;
        case 1:
            AnyLine(rest);
            break;
        default:
            OptionsRoundTrip(rest);
            break;
    }
    return 0;
}
