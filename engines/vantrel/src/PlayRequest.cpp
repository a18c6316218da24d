/*
 * Walks a player command line once from left to right and fills a PlayRequest from it.
 * ParsePlayerCommandLine checks the program word, then takes each quoted text or plain word as the
 * file to play and each word with a leading minus as an option. ReadValue shares its position and
 * moves it past the option's value, so the loop resumes right behind it. The number, time, crop
 * and colour parsers accept a value only as a whole, and the first failure ends the walk with an
 * error text.
 */
#include "PlayRequest.h"

#include <charconv>
#include <limits>

#include "vantrel/PlayerLine.h"

namespace vantrel {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A whole decimal number without sign: the entire text must be digits.
template <typename Number>
bool ParseNumber(std::string_view text, Number& value, int base = 10)
{
    // from_chars would read a minus into a signed type, so signs are refused first; even "-0"
    // fails.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // A number too large for its type sets ec, and "12a" leaves end before the text's end; both
    // fail.
    return ec == std::errc() && end == text.data() + text.size();
}

// "crop=W:H:X:Y" with W and H above 0 and X and Y not below 0.
std::optional<PlayRequest::Crop> ParseCrop(std::string_view text)
{
    constexpr std::string_view kPrefix = "crop=";
    if (text.substr(0, kPrefix.size()) != kPrefix)
        return std::nullopt;
    text.remove_prefix(kPrefix.size());
    int numbers[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::size_t colon = text.find(':');
        const bool last = i == 3;
        // Numbers 1 to 3 must have a colon behind them and the fourth must not. "crop=640:480:0"
        // fails at the third number, a fifth number fails at the fourth.
        if (last != (colon == std::string_view::npos))
            return std::nullopt;
        if (!ParseNumber(text.substr(0, colon), numbers[i]))
            return std::nullopt;
        text.remove_prefix(last ? text.size() : colon + 1);
    }
    // X and Y need no check here, because ParseNumber accepts no minus.
    if (numbers[0] <= 0 || numbers[1] <= 0)
        return std::nullopt;
    return PlayRequest::Crop{numbers[0], numbers[1], numbers[2], numbers[3]};
}

// "0xRRGGBB" (or a decimal number) up to 0xFFFFFF.
std::optional<std::uint32_t> ParseColour(std::string_view text)
{
    std::uint32_t value = 0;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // from_chars does not know the 0x prefix in base 16, so it is cut off first. "0xFF0000" and
    // "16711680" give the same colour; a bare "0x" is tried as decimal and fails at the x.
    if (!ParseNumber(hex ? text.substr(2) : text, value, hex ? 16 : 10) || value > 0xFFFFFF)
        return std::nullopt;
    return value;
}

// Reads the value of `option` starting at `pos` into `request`; moves `pos` past it.
bool ReadValue(std::string_view line, std::size_t& pos, std::string_view option,
               PlayRequest& request, std::string& error)
{
    if (option == "-audiofile") {
        // The path runs without quotes up to the next option: one blank separates it from
        // the option's name, any further blanks belong to it.
        if (pos >= line.size() || line[pos] != ' ') {
            error = "-audiofile needs a path";
            return false;
        }
        const std::size_t end = UnquotedPathEnd(line, pos + 1);
        request.audioFile = std::string(line.substr(pos + 1, end - pos - 1));
        pos = end;
        if (request.audioFile.empty()) {
            error = "-audiofile needs a path";
            return false;
        }
        return true;
    }
    const std::size_t begin = line.find_first_not_of(' ', pos);
    // The caller leaves pos on the blank behind the option or at the line's end, where the search
    // finds nothing.
    if (begin == pos || begin == std::string_view::npos) {
        error = std::string(option) + " needs a value";
        return false;
    }
    std::size_t end = line.find(' ', begin);
    if (end == std::string_view::npos)
        end = line.size();
    // The next word is the value whatever it looks like: in "-ss -idle" the text "-idle" is taken
    // as the time and refused.
    const std::string_view value = line.substr(begin, end - begin);
    pos = end;
    const auto bad = [&]() {
        error = "bad value \"" + std::string(value) + "\" of " + std::string(option);
        return false;
    };
    if (option == "-ss" || option == "-endpos") {
        const std::optional<double> seconds = ParsePlayerTime(value);
        // -endpos is kept as a length counted from the start, not as a position in the file.
        if (!seconds)
            return bad();
        (option == "-ss" ? request.start : request.length) = seconds;
    } else if (option == "-wid") {
        std::int64_t window = 0;
        if (!ParseNumber(value, window))
            return bad();
        request.window = window;
    } else if (option == "-vo") {
        if (!IsDriverName(value))
            return bad();
        request.videoOutput = std::string(value);
    } else if (option == "-vf") {
        request.crop = ParseCrop(value);
        if (!request.crop)
            return bad();
    } else if (option == "-colorkey") {
        request.colorKey = ParseColour(value);
        if (!request.colorKey)
            return bad();
    }
    return true;
}

// Quoted and plain names both end up here. An empty request.file means that no file was seen yet,
// so an empty name has to be refused or a second file could follow it unnoticed.
bool SetFile(PlayRequest& request, std::string_view file, std::string& error)
{
    if (!request.file.empty()) {
        error = "more than one file to play";
        return false;
    }
    if (file.empty()) {
        error = "empty file name";
        return false;
    }
    request.file = std::string(file);
    return true;
}

}  // namespace

// Each further field multiplies the sum so far by 60: "1:02:03.5" goes 1, 62, 3723 and ends at
// 3723.5. Fields are not held to 59, so "90:00" is 5400 seconds.
std::optional<double> ParsePlayerTime(std::string_view text)
{
    // Up to three whole numbers separated by colons; the last may carry a fraction.
    double seconds = 0;
    int fields = 0;
    while (true) {
        const std::size_t colon = text.find(':');
        std::string_view field = text.substr(0, colon);
        const bool last = colon == std::string_view::npos;
        // The empty-field test refuses "", "1::2" and a trailing colon as in "1:".
        if (++fields > 3 || field.empty())
            return std::nullopt;
        std::string_view fraction;
        if (last) {
            // Only the last field is split at a point, so "1.5:00" fails as a number. ".5" and
            // "5." pass, a lone "." does not.
            const std::size_t point = field.find('.');
            if (point != std::string_view::npos) {
                fraction = field.substr(point + 1);
                field = field.substr(0, point);
                if (fraction.empty() && field.empty())
                    return std::nullopt;
            }
        }
        std::int64_t whole = 0;
        if (!field.empty() && !ParseNumber(field, whole))
            return std::nullopt;
        if (whole > std::numeric_limits<std::int32_t>::max())
            return std::nullopt;
        seconds = seconds * 60 + static_cast<double>(whole);
        if (!fraction.empty()) {
            double scale = 0.1;
            for (char c : fraction) {
                // This also catches a second point: "1.2.3" has the fraction "2.3".
                if (!IsDigit(c))
                    return std::nullopt;
                seconds += (c - '0') * scale;
                scale *= 0.1;
            }
        }
        if (last)
            return seconds;
        text.remove_prefix(colon + 1);
    }
}

bool ParsePlayerCommandLine(std::string_view line, PlayRequest& request, std::string& error)
{
    request = PlayRequest();
    std::size_t pos = line.find_first_not_of(' ');
    // The npos test comes first because substr would throw on that position. The last test makes
    // the name a whole word, so "players" is refused.
    if (pos == std::string_view::npos ||
        line.substr(pos, kPlayerProgram.size()) != kPlayerProgram ||
        (pos + kPlayerProgram.size() < line.size() && line[pos + kPlayerProgram.size()] != ' ')) {
        error = "the command line does not start with \"player\"";
        return false;
    }
    pos += kPlayerProgram.size();
    while (true) {
        pos = line.find_first_not_of(' ', pos);
        if (pos == std::string_view::npos)
            break;
        if (line[pos] == '"') {
            // Text between quotes is a file name even with blanks or a leading minus in it.
            const std::size_t close = ClosingQuote(line, pos);
            if (close == std::string_view::npos) {
                error = "unterminated quoted file name";
                return false;
            }
            if (!SetFile(request, line.substr(pos + 1, close - pos - 1), error))
                return false;
            pos = close + 1;
            continue;
        }
        std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos)
            end = line.size();
        // pos stands on a non-blank character, so the word has at least one character and word[0]
        // exists.
        const std::string_view word = line.substr(pos, end - pos);
        pos = end;
        if (word[0] != '-') {
            // A file name without quotes: one word.
            if (!SetFile(request, word, error))
                return false;
            continue;
        }
        const PlayerOptionName* option = FindPlayerOption(word);
        if (option == nullptr) {
            error = "unknown option " + std::string(word);
            return false;
        }
        if (option->name == "-idle")
            request.idle = true;
        // A repeated option with a value overwrites the earlier one. Apart from -idle, an option
        // without a value is accepted but leaves nothing in the request.
        if (option->takesValue && !ReadValue(line, pos, option->name, request, error))
            return false;
    }
    // The file may stand before, between or after the options, so its absence shows only at the
    // end.
    if (request.file.empty()) {
        error = "no file to play";
        return false;
    }
    return true;
}

}  // namespace vantrel
