#pragma once

// The syntax of the playback engine's command line (command 201), shared by the program that
// writes it and the engine that reads it. The line is " player" followed by pieces, each after
// one blank; the engine never hands it to a shell:
//
//   "PATH"            the file to play, in double quotes (a quote inside the name is kept:
//                     the path ends at the first quote followed by an option or the end)
//   -idle             when the file has ended, wait (stopped already reported) for stop (303)
//   -slave            accepted; the engine is always driven through its command codes
//   -ss TIME          start playing at TIME
//   -endpos TIME      play TIME long, counted from -ss, then stop
//   -wid N            show the picture inside the X11 window N (decimal); without -vo only
//                     outputs that draw into a given window are tried
//   -vo NAME          video output driver; "null" shows no picture and plays no sound
//   -vf crop=W:H:X:Y  show only the W x H rectangle at X, Y of the picture as it is shown
//                     (turned as the file's display rotation asks)
//   -audiofile PATH   play the audio of PATH instead of the file's own audio; PATH without
//                     quotes, running up to the next option or the end of the line
//   -colorkey C       colour of the window around the picture, 0xRRGGBB (the window's colour
//                     key), where the video output paints that area (the X11 output leaves
//                     it black)
//
// TIME is "hh:mm:ss.mmm" (also "mm:ss.mmm" or plain seconds). Anything else is an error.

#include <cstddef>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kPlayerProgram = "player";

// Every option of the line, with whether a value follows it.
struct PlayerOptionName {
    std::string_view name;
    bool takesValue;
};
inline constexpr PlayerOptionName kPlayerOptionNames[] = {
    {"-idle", false}, {"-slave", false}, {"-ss", true},        {"-endpos", true},   {"-wid", true},
    {"-vo", true},    {"-vf", true},     {"-audiofile", true}, {"-colorkey", true},
};

// The option called `name`, or nullptr.
inline const PlayerOptionName* FindPlayerOption(std::string_view name)
{
    for (const PlayerOptionName& option : kPlayerOptionNames) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

// Whether `text` is a name the engine takes after -vo: lower-case letters, digits, "_" and "-".
inline bool IsDriverName(std::string_view text)
{
    if (text.empty())
        return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_' || c == '-'))
            return false;
    }
    return true;
}

// Whether only blanks follow `pos`, or a blank, an option name and then a blank or the end.
inline bool OptionOrEndFollows(std::string_view line, std::size_t pos)
{
    const std::size_t next = line.find_first_not_of(' ', pos);
    if (next == std::string_view::npos)
        return true;
    if (next == pos || line[next] != '-')
        return false;
    std::size_t end = line.find(' ', next);
    if (end == std::string_view::npos)
        end = line.size();
    return FindPlayerOption(line.substr(next, end - next)) != nullptr;
}

// The closing quote of the path whose opening quote is at `open`: the first quote after it
// that an option or the end of the line follows. npos when there is none.
inline std::size_t ClosingQuote(std::string_view line, std::size_t open)
{
    for (std::size_t i = line.find('"', open + 1); i != std::string_view::npos;
         i = line.find('"', i + 1)) {
        if (OptionOrEndFollows(line, i + 1))
            return i;
    }
    return std::string_view::npos;
}

// Where an unquoted path that starts at `start` ends: at the blank before the next option, or
// at the end of the line (trailing blanks excluded).
inline std::size_t UnquotedPathEnd(std::string_view line, std::size_t start)
{
    for (std::size_t i = line.find(' ', start); i != std::string_view::npos;
         i = line.find(' ', i + 1)) {
        if (OptionOrEndFollows(line, i))
            return i;
    }
    return line.size();
}

}  // namespace vantrel
