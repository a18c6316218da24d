// The playback engine's command line.
//   first byte odd:  the rest is a line as anyone may hand the engine; it is read or refused
//                    with a message, and a line that is read names a file
//   first byte even: the rest fills the program's player options; a line the program builds is
//                    read back by the engine into the same file, audio file, times, window,
//                    output driver and crop

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "FuzzCheck.h"
#include "FuzzFields.h"
#include "PlayRequest.h"
#include "core/player/PlayerOptions.h"

namespace {

void AnyLine(std::string_view line)
{
    vantrel::PlayRequest request;
    std::string error;
    if (vantrel::ParsePlayerCommandLine(line, request, error)) {
        FUZZ_CHECK(!request.file.empty());
        if (request.start)
            FUZZ_CHECK(!std::isnan(*request.start));
        if (request.length)
            FUZZ_CHECK(!std::isnan(*request.length));
    } else {
        FUZZ_CHECK(!error.empty());
    }
}

// Milliseconds from 1 to 2^31 - 1, or 0 (not set) for about one value in four.
std::int32_t Time(pellumar::fuzz::FieldReader& in)
{
    const auto raw = static_cast<std::uint32_t>(in.Int32());
    return raw % 4 == 0 ? 0 : static_cast<std::int32_t>(raw % 0x7fffffffu) + 1;
}

void BuiltLine(std::string_view input)
{
    pellumar::fuzz::FieldReader in(input);
    pellumar::PlayerOptions options;
    const std::uint8_t bits = in.Byte();
    options.idle = bits & 1;
    options.slave = (bits >> 1) & 1;
    options.file = in.Text();
    options.audioFile = in.Text();
    options.videoOutput = in.Text();
    options.start = Time(in);
    options.end = Time(in);
    options.window = static_cast<std::uint32_t>(in.Int32());
    if (bits & 4) {
        options.cropWidth = in.Int32() & 0xffff;
        options.cropHeight = in.Int32() & 0xffff;
        options.cropX = in.Int32() & 0xffff;
        options.cropY = in.Int32() & 0xffff;
    }
    const std::optional<std::string> line = pellumar::BuildPlayerCommandLine(options);
    if (!line)
        return;
    vantrel::PlayRequest request;
    std::string error;
    const bool read = vantrel::ParsePlayerCommandLine(*line, request, error);
    if (options.file.empty()) {
        FUZZ_CHECK(!read);
        return;
    }
    FUZZ_CHECK(read);
    FUZZ_CHECK(request.file == options.file);
    FUZZ_CHECK(request.audioFile == options.audioFile);
    FUZZ_CHECK(request.videoOutput == options.videoOutput);
    FUZZ_CHECK(request.idle == (options.idle != 0));
    FUZZ_CHECK(request.start.has_value() == (options.start > 0));
    if (request.start)
        FUZZ_CHECK(std::llround(*request.start * 1000.0) == options.start);
    FUZZ_CHECK(request.length.has_value() == (options.end > 0));
    if (request.length)
        FUZZ_CHECK(std::llround(*request.length * 1000.0) == options.end);
    FUZZ_CHECK(request.window.has_value() == (options.window != 0));
    if (request.window)
        FUZZ_CHECK(static_cast<std::uintptr_t>(*request.window) == options.window);
    const bool cropped = options.cropWidth > 0 && options.cropHeight > 0;
    FUZZ_CHECK(request.crop.has_value() == cropped);
    if (cropped)
        FUZZ_CHECK(request.crop->width == options.cropWidth &&
                   request.crop->height == options.cropHeight && request.crop->x == options.cropX &&
                   request.crop->y == options.cropY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input = pellumar::fuzz::InputText(data, size);
    if (input.empty())
        return 0;
    if (static_cast<unsigned char>(input[0]) % 2 == 1)
        AnyLine(input.substr(1));
    else
        BuiltLine(input.substr(1));
    return 0;
}
