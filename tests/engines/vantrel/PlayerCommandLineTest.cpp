// The engine's reading of its command line, alone and as the program writes it.
#include <gtest/gtest.h>

#include "PlayRequest.h"
#include "core/player/PlayerOptions.h"

namespace vantrel {
namespace {

TEST(PlayerCommandLine, ReadsEveryOption)
{
    PlayRequest request;
    std::string error;
    ASSERT_TRUE(ParsePlayerCommandLine(
        " player \"/m/a b.mp4\" -idle -slave -ss 01:02:03.450 -endpos 00:00:10.000 -wid 4194311"
        " -vo null -vf crop=580:420:10:20 -audiofile /m/AC - DC.mp3 -colorkey 0x100010",
        request, error))
        << error;
    EXPECT_EQ(request.file, "/m/a b.mp4");
    EXPECT_TRUE(request.idle);
    ASSERT_TRUE(request.start);
    EXPECT_DOUBLE_EQ(*request.start, 3723.45);
    ASSERT_TRUE(request.length);
    EXPECT_DOUBLE_EQ(*request.length, 10.0);
    EXPECT_EQ(request.window, 4194311);
    EXPECT_EQ(request.videoOutput, "null");
    ASSERT_TRUE(request.crop);
    EXPECT_EQ(request.crop->width, 580);
    EXPECT_EQ(request.crop->height, 420);
    EXPECT_EQ(request.crop->x, 10);
    EXPECT_EQ(request.crop->y, 20);
    EXPECT_EQ(request.audioFile, "/m/AC - DC.mp3");
    EXPECT_EQ(request.colorKey, 0x100010u);

    ASSERT_TRUE(ParsePlayerCommandLine("player /m/plain.mp4", request, error)) << error;
    EXPECT_EQ(request.file, "/m/plain.mp4");
    EXPECT_FALSE(request.start || request.length || request.window || request.crop);
}

TEST(PlayerCommandLine, Times)
{
    const struct {
        const char* text;
        double seconds;
    } good[] = {{"00:00:00.000", 0}, {"00:01:02.003", 62.003}, {"100:00:00.000", 360000},
                {"1:30", 90},        {"12.5", 12.5},           {"7", 7}};
    for (const auto& row : good) {
        const std::optional<double> seconds = ParsePlayerTime(row.text);
        ASSERT_TRUE(seconds) << row.text;
        EXPECT_NEAR(*seconds, row.seconds, 1e-9) << row.text;
    }
    for (const char* bad : {"", ":", "1::2", "1:2:3:4", "-1", "1:x", "1.2.3", "."})
        EXPECT_FALSE(ParsePlayerTime(bad)) << bad;
}

TEST(PlayerCommandLine, RejectsWhatItCannotPlay)
{
    const char* lines[] = {
        "",
        " play \"/m/a.mp4\"",
        " player",
        " player -vo null",
        " player \"/m/a.mp4\" -fs",
        " player \"/m/a.mp4\" -vo",
        " player \"/m/a.mp4\" -ss",
        " player \"/m/a.mp4\" -ss soon",
        " player \"/m/a.mp4\" -wid -5",
        " player \"/m/a.mp4\" -vf scale=320:240",
        " player \"/m/a.mp4\" -vf crop=0:420:10:20",
        " player \"/m/a.mp4\" -vf crop=580:420:-1:20",
        " player \"/m/a.mp4\" -vf crop=580:420:10",
        " player \"/m/a.mp4\" -colorkey 0x1000100",
        " player \"/m/a.mp4\" -audiofile",
        " player \"/m/a.mp4\" -vo gl,x11",
        " player /m/a.mp4 /m/b.mp4",
        " player \"/m/a.mp4",
        " player \"\"",
    };
    for (const char* line : lines) {
        PlayRequest request;
        std::string error;
        EXPECT_FALSE(ParsePlayerCommandLine(line, request, error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

// What the program writes comes back whole, whatever the names hold.
TEST(PlayerCommandLine, ReadsBackWhatTheProgramWrites)
{
    const struct {
        std::string file;
        std::string audio;
    } rows[] = {
        {"/m/plain.mp4", ""},
        {"/m/with blanks  and\ttab.mp4", "/m/tone  two blanks.wav"},
        {"/m/\"quoted\" name.mp4", "/m/\"q\".mp3"},
        {"/m/ends in quote\"", "/m/Artist - Title -live.mp3"},
        {"/m/Mot\xC3\xB6rhead \xE2\x80\x94 \xE6\x97\xA5\xE6\x9C\xAC.mkv", "/m/-dash.mp3"},
        {"/m/a\" -x.mp4", "/m/ends-with-dash -"},
    };
    for (const auto& row : rows) {
        pellumar::PlayerOptions options;
        options.file = row.file;
        options.audioFile = row.audio;
        options.start = 1500;
        options.end = 2000;
        options.window = 77;
        options.cropX = 1;
        options.cropY = 2;
        options.cropWidth = 30;
        options.cropHeight = 40;
        const std::optional<std::string> line = pellumar::BuildPlayerCommandLine(options);
        ASSERT_TRUE(line) << row.file;
        PlayRequest request;
        std::string error;
        ASSERT_TRUE(ParsePlayerCommandLine(*line, request, error)) << *line << ": " << error;
        EXPECT_EQ(request.file, row.file);
        EXPECT_EQ(request.audioFile, row.audio);
        EXPECT_DOUBLE_EQ(request.start.value_or(0), 1.5);
        EXPECT_DOUBLE_EQ(request.length.value_or(0), 2.0);
        EXPECT_EQ(request.window, 77);
        ASSERT_TRUE(request.crop);
        EXPECT_EQ(request.crop->width, 30);
    }
}

}  // namespace
}  // namespace vantrel
