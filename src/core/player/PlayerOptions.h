#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pellumar {

// What one playback asks of the playback engine; BuildPlayerCommandLine turns it into the
// engine's command line. Every start resets it (Reset) before filling it in.
struct PlayerOptions {
    int idle = 0;            // "-idle" when nonzero: after the end, wait for stop
    int slave = 0;           // "-slave" when nonzero
    std::string file;        // the file to play; in double quotes
    std::int32_t start = 0;  // ms; "-ss" when above 0
    // ms; "-endpos" when above 0. The engine reads -endpos as the length played from the
    // start ("-ss"), not as a position in the file.
    std::int32_t end = -1;
    std::string audioFile;      // "-audiofile" when not empty: played instead of the file's audio
    std::uintptr_t window = 0;  // X11 window the picture goes into; "-wid" when nonzero
    std::string videoOutput;    // "-vo" driver when not empty ("null": no picture, no sound)
    // "-vf crop=W:H:X:Y" when width and height are above 0 and x and y not below 0.
    int cropX = -1;
    int cropY = -1;
    int cropWidth = -1;
    int cropHeight = -1;

    void Reset() { *this = PlayerOptions(); }
};

// The engine's command line for `options`: " player", then each piece that is set after one
// blank, in this order: the file in double quotes, "-idle", "-slave", "-ss" and "-endpos" with
// "%02d:%02d:%02d.%03d" times, "-wid" with the window in decimal, "-vo" and the driver, "-vf"
// and the crop, "-audiofile" and its path without quotes, and always "-colorkey 0x100010".
// A file name holding a quote, or an audio path holding a blank and a dash, stays readable for
// the engine unless it looks like the end of the name followed by an option of the line
// (a name such as `a" -vo x`).
// @return the line; nullopt when a path or the driver name cannot be written so that the
//         engine reads it back unchanged (nothing is then to be played)
std::optional<std::string> BuildPlayerCommandLine(const PlayerOptions& options);

}  // namespace pellumar
