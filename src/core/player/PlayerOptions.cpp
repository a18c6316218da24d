/*
 * Builds the engine's command line piece by piece, then checks it by reading it back. The places
 * where the file and audio paths end are noted while the line grows, and at the end they are
 * compared with where the engine's parsing rules find those ends. A mismatch gives no line at all.
 */
#include "core/player/PlayerOptions.h"

#include <string_view>

#include "core/base/ValueText.h"
#include "vantrel/PlayerLine.h"

namespace pellumar {

namespace {

void Append(std::string& line, std::string_view piece)
{
    line += ' ';
    line += piece;
}

}  // namespace

std::optional<std::string> BuildPlayerCommandLine(const PlayerOptions& options)
{
    std::string line;
    Append(line, vantrel::kPlayerProgram);
    std::size_t fileOpen = std::string::npos;
    if (!options.file.empty()) {
        line += ' ';
        fileOpen = line.size();
        line += '"' + options.file + '"';
    }
    // Index of the closing quote just added, so it must be taken before any option is appended.
    // Without a file it is not used.
    const std::size_t fileClose = line.size() - 1;
    if (options.idle != 0)
        Append(line, "-idle");
    if (options.slave != 0)
        Append(line, "-slave");
    if (options.start > 0) {
        Append(line, "-ss");
        Append(line, FormatTime(options.start));
    }
    if (options.end > 0) {
        Append(line, "-endpos");
        Append(line, FormatTime(options.end));
    }
    if (options.window != 0) {
        Append(line, "-wid");
        Append(line, std::to_string(options.window));
    }
    if (!options.videoOutput.empty()) {
        if (!vantrel::IsDriverName(options.videoOutput))
            return std::nullopt;
        Append(line, "-vo");
        Append(line, options.videoOutput);
    }
    if (options.cropWidth > 0 && options.cropHeight > 0 && options.cropX >= 0 &&
        options.cropY >= 0) {
        Append(line, "-vf");
        Append(line, "crop=" + std::to_string(options.cropWidth) + ":" +
                         std::to_string(options.cropHeight) + ":" + std::to_string(options.cropX) +
                         ":" + std::to_string(options.cropY));
    }
    std::size_t audioStart = std::string::npos;
    if (!options.audioFile.empty()) {
        Append(line, "-audiofile");
        line += ' ';
        audioStart = line.size();
        line += options.audioFile;
    }
    const std::size_t audioEnd = line.size();
    // Comes last and is never left out, so the unquoted audio path is always followed by an option
    // that marks its end.
    Append(line, "-colorkey 0x100010");

    // The engine finds the end of both paths by the options that follow them; a path that
    // would end early there cannot be passed. NUL would cut the line short.
    if (line.find('\0') != std::string::npos)
        return std::nullopt;
    // For the file name a" -vo x the opening quote is at 8 and the real closing quote at 17, but
    // the quote at 10 already looks like the end, so the line is refused.
    if (fileOpen != std::string::npos && vantrel::ClosingQuote(line, fileOpen) != fileClose)
        return std::nullopt;
    if (audioStart != std::string::npos && vantrel::UnquotedPathEnd(line, audioStart) != audioEnd)
        return std::nullopt;
    return line;
}

}  // namespace pellumar
