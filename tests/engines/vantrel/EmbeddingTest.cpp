// The picture shown inside a window of the program's (-wid), on a private X server.
#include <gtest/gtest.h>

#include <algorithm>

#include "engines/vantrel/PlayerEntry.h"
#include "support/Media.h"
#include "support/PrivateXServer.h"
#include "support/TempDir.h"

namespace pellumar {
namespace {

using test::PlayerEntry;
using test::PrivateXServer;

// Share of the screen's pixels that are clearly coloured (not grey): the test picture is, an
// empty X screen is not. -1 when the screen cannot be grabbed.
double ColouredShare(const std::string& display, const test::TempDir& dir)
{
    const std::string grab = dir.File("screen.rgb");
    if (test::RunProgram("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "x11grab",
                                    "-video_size", "640x480", "-i", display, "-frames:v", "1", "-f",
                                    "rawvideo", "-pix_fmt", "rgb24", grab}) != 0)
        return -1;
    const std::string pixels = test::ReadAll(grab);
    if (pixels.size() != 640 * 480 * 3)
        return -1;
    int coloured = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
        const int r = static_cast<unsigned char>(pixels[i]);
        const int g = static_cast<unsigned char>(pixels[i + 1]);
        const int b = static_cast<unsigned char>(pixels[i + 2]);
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 64;
    }
    return static_cast<double>(coloured) / (640 * 480);
}

// The picture is drawn into the given window (here the screen's root window): it shows on the
// screen, and the player opens no window of its own.
TEST(Embedding, ThePictureGoesIntoTheGivenWindow)
{
    PrivateXServer server;
    if (server.Display().empty())
        GTEST_SKIP() << "no X server (Xvfb) to embed into";
    setenv("DISPLAY", server.Display().c_str(), 1);
    // A minute long: it still plays when the screen is looked at, and is stopped then.
    test::ClipSpec spec;
    spec.width = 640;
    spec.height = 480;
    spec.seconds = 60.0;
    const std::string clip = test::CachedClip("vantrel-640x480-60000.mp4", spec);
    ASSERT_FALSE(clip.empty());
    const unsigned long root = server.Root();
    ASSERT_NE(root, 0u);
    test::TempDir dir;
    const unsigned long windowsBefore = server.Children();
    const double colouredBefore = ColouredShare(server.Display(), dir);
    ASSERT_GE(colouredBefore, 0) << "the screen cannot be grabbed";

    // No -vo: the engine picks an output that draws into the window.
    PlayerEntry entry;
    unsigned long windowsDuring = 0;
    double colouredDuring = 0;
    int32_t width = 0, height = 0;
    const PlayerEntry::Run run =
        entry.Play(" player \"" + clip + "\" -wid " + std::to_string(root) +
                       " -vf crop=580:420:10:20 -colorkey 0x100010",
                   [&](const PlayerEntry::Event& event) {
                       if (event.code != VANTREL_EVENT_STARTED)
                           return;
                       // Held still while the screen is looked at.
                       entry.Pause(1);
                       entry.GetPair(VANTREL_PROPERTY_OUTPUT_SIZE, width, height);
                       windowsDuring = server.Children();
                       colouredDuring = ColouredShare(server.Display(), dir);
                       entry.Stop();
                   });
    ASSERT_EQ(run.result, 0);
    ASSERT_FALSE(run.events.empty());
    EXPECT_EQ(run.events.front().code, VANTREL_EVENT_STARTED);
    EXPECT_EQ(run.events.back().code, VANTREL_EVENT_STOPPED);
    EXPECT_LT(colouredBefore, 0.01);
    EXPECT_GT(colouredDuring, 0.5);
    EXPECT_EQ(windowsDuring, windowsBefore);
    EXPECT_EQ(width, 580);
    EXPECT_EQ(height, 420);
}

}  // namespace
}  // namespace pellumar
