/*
 * Checks the player command line character for character, blanks and order of the pieces included.
 * Each row of kLines fills a fresh PlayerOptions and gives the text BuildPlayerCommandLine must
 * return, or nullptr where it must return nothing. The rows run as separate tests under their own
 * names.
 */
#include "core/player/PlayerOptions.h"

#include <gtest/gtest.h>

#include <functional>

namespace pellumar {
namespace {

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters and digits.
struct LineCase {
    const char* name;
    std::function<void(PlayerOptions&)> fill;
    const char* line;  // nullptr: the options cannot be written
};

void Preview(PlayerOptions& o)
{
    // What the player page sets for a preview with a crop and a replacement audio file.
    o.file = "/home/me/My Videos/clip one.avi";
    o.window = 4194311;
    // The crop filter puts the size before the place: these four values come out as 580:420:10:20.
    o.cropX = 10;
    o.cropY = 20;
    o.cropWidth = 580;
    o.cropHeight = 420;
    // Unlike the file name, the audio name is written without quotes, even with blanks in it.
    o.audioFile = "/home/me/Music/Artist - Song.mp3";
}

const LineCase kLines[] = {
    {"ResetValues",
     [](PlayerOptions& o) {
         // Filled first so that Reset has something to clear: a field it missed would show up as
         // an extra piece in the line.
         Preview(o);
         o.Reset();
     },
     " player -colorkey 0x100010"},
    {"Preview", Preview,
     " player \"/home/me/My Videos/clip one.avi\" -wid 4194311 -vf crop=580:420:10:20"
     " -audiofile /home/me/Music/Artist - Song.mp3 -colorkey 0x100010"},
    {"EveryPieceInOrder",
     [](PlayerOptions& o) {
         Preview(o);
         o.idle = 1;
         o.slave = 1;
         // In milliseconds: 3600000 + 120000 + 3000 + 450 is 01:02:03.450, and the 10000 below is
         // 00:00:10.000.
         o.start = 3723450;
         o.end = 10000;
         o.videoOutput = "null";
     },
     " player \"/home/me/My Videos/clip one.avi\" -idle -slave -ss 01:02:03.450"
     " -endpos 00:00:10.000 -wid 4194311 -vo null -vf crop=580:420:10:20"
     " -audiofile /home/me/Music/Artist - Song.mp3 -colorkey 0x100010"},
    {"QuotesAndLettersInTheName",
     [](PlayerOptions& o) { o.file = "/v/say \"h\xC3\xA9\" \xE6\x97\xA5.mp4"; },
     " player \"/v/say \"h\xC3\xA9\" \xE6\x97\xA5.mp4\" -colorkey 0x100010"},
    {"CropNeedsSizeAndPlace",
     [](PlayerOptions& o) {
         o.file = "/v/a.mp4";
         // A width of 0 drops the whole filter, although the other three values could be used.
         o.cropWidth = 0;
         o.cropHeight = 420;
         o.cropX = 0;
         o.cropY = 0;
     },
     " player \"/v/a.mp4\" -colorkey 0x100010"},
    {"CropAtTheCorner",
     [](PlayerOptions& o) {
         o.file = "/v/a.mp4";
         o.cropWidth = 100;
         o.cropHeight = 50;
         // 0 is a real place, the left or top edge; only a negative one, as in the next case,
         // means that no place is set.
         o.cropX = 0;
         o.cropY = 0;
     },
     " player \"/v/a.mp4\" -vf crop=100:50:0:0 -colorkey 0x100010"},
    {"CropWithoutPlace",
     [](PlayerOptions& o) {
         o.file = "/v/a.mp4";
         o.cropWidth = 100;
         o.cropHeight = 50;
         o.cropX = -1;
         o.cropY = 0;
     },
     " player \"/v/a.mp4\" -colorkey 0x100010"},
    {"ZeroTimesLeftOut",
     [](PlayerOptions& o) {
         o.file = "/v/a.mp4";
         o.start = 0;
         o.end = 0;
     },
     " player \"/v/a.mp4\" -colorkey 0x100010"},
    {"NameEndingLikeAnOption", [](PlayerOptions& o) { o.file = "/v/a\" -vo x"; }, nullptr},
    {"AudioNameHoldingAnOption",
     [](PlayerOptions& o) {
         o.file = "/v/a.mp4";
         // Without quotes around it, the " -vf " in this name could not be told from a real
         // option.
         o.audioFile = "/a/b -vf c.mp3";
     },
     nullptr},
    {"AudioNameEndingInABlank",
     [](PlayerOptions& o) {
         o.file = "/v/a.mp4";
         // The blank at the end would run into the one that separates the next option.
         o.audioFile = "/a/b.mp3 ";
     },
     nullptr},
    {"DriverWithABlank",
     [](PlayerOptions& o) {
         o.file = "/v/a.mp4";
         o.videoOutput = "x y";
     },
     nullptr},
    // The engine takes a driver name of lower-case letters, digits, "_" and "-" only.
    {"DriverWithATab",
     [](PlayerOptions& o) {
         o.file = "/v/a.mp4";
         o.videoOutput = "x\ty";
     },
     nullptr},
    {"DriverList",
     [](PlayerOptions& o) {
         o.file = "/v/a.mp4";
         o.videoOutput = "gl,x11";
     },
     nullptr},
};

class PlayerCommandLineText : public testing::TestWithParam<LineCase> {};

TEST_P(PlayerCommandLineText, IsExactlyTheEnginesText)
{
    PlayerOptions options;
    // The options start from their defaults, so a case sets only what it is about.
    GetParam().fill(options);
    const std::optional<std::string> line = BuildPlayerCommandLine(options);
    if (GetParam().line == nullptr) {
        // The streamed part is evaluated only when the check fails, that is when there is a line
        // to show.
        EXPECT_FALSE(line) << *line;
        return;
    }
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Options, PlayerCommandLineText, testing::ValuesIn(kLines),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pellumar
