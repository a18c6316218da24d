#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pellumar {

class ConversionEngine;
class MediaInfo;

// Questions the program asks the conversion engine about files. Each may be called from any
// thread (see ConversionEngine for how calls of a non-reentrant engine are serialised) and
// none throws.

// Fills `info` with what the engine reports about `path` (command 302) and selects its first
// audio and first video stream.
// @retval 1  `info` is filled
// @retval 0  there is no file at `path` (the engine is not asked and `info` is unchanged), or
//            the engine cannot read it (`info` is left empty)
// @retval -1 no engine is loaded or it could not be loaded afresh (`info` is unchanged)
int Inspect(ConversionEngine& engine, const std::string& path, MediaInfo& info);

// The engine's flag word for `path` (command 301): KESTRUM_USABLE_AS_AUDIO and
// KESTRUM_USABLE_AS_INPUT; 0 for a file the engine cannot use or when the command fails;
// -1 when no engine is loaded or it could not be loaded afresh.
int Recognise(ConversionEngine& engine, const std::string& path);

// Writes the picture of `inputPath` at `startMs` as a PNG file at `imagePath` (a one-second
// "image2" run at one frame per second, overwriting the target). A file that has no picture
// there (a clip shorter than `startMs`) gives its first picture instead.
// @return 0 when the picture is written; the engine's failure code otherwise; -1 when no
//         engine is loaded or it could not be loaded afresh
int Snapshot(ConversionEngine& engine, const std::string& inputPath, const std::string& imagePath,
             int startMs);

// The black borders (letterbox, pillarbox) of a video, in pixels of its shown picture, as the
// crop margins of an item are.
struct BorderMargins {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t width = 0;  // the shown picture's size the margins refer to
    std::int32_t height = 0;
    std::int32_t frames = 0;  // pictures the engine measured
};

// Finds the black borders of `path` (command 303): the engine samples pictures across the
// whole file and keeps, side by side, the smallest margin any shows; a picture without borders
// gives 0, 0, 0, 0. `cancelled`, when given, is asked on the calling thread while the engine
// works; true stops it. The engine gives up after its own time limit.
// @retval true  `margins` is filled
// @retval false `margins` is unchanged and `error` says why, naming the file: no engine, no
//               such file, not media, no video, stopped, out of time
bool DetectBorders(ConversionEngine& engine, const std::string& path, BorderMargins& margins,
                   std::string& error, const std::function<bool()>& cancelled = {});

}  // namespace pellumar
