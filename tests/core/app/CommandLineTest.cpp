#include <gtest/gtest.h>

#include "core/app/CommandLine.h"

namespace pellumar {
namespace {

using Info = ConvertCommandLineInfo;
using Args = std::vector<std::string>;

struct ParseCase {
    Args arguments;
    Args paths;
    bool subfolders;
    Info::ShellCommand command;
};

class Parse : public testing::TestWithParam<ParseCase> {};

TEST_P(Parse, PathsSwitchesAndCommand)
{
    const ParseCase& c = GetParam();
    const Info info = ParseConvertCommandLine(c.arguments);
    EXPECT_EQ(info.paths, c.paths);
    EXPECT_EQ(info.includeSubfolders, c.subfolders);
    EXPECT_EQ(info.shellCommand, c.command);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Parse,
    testing::Values(
        ParseCase{{}, {}, false, Info::kNone},
        ParseCase{{"/v/a b.avi", "-s"}, {"/v/a b.avi"}, true, Info::kOpen},
        ParseCase{{"-S", "/v"}, {"/v"}, true, Info::kOpen},   // any case
        ParseCase{{"/v"}, {"/v"}, false, Info::kOpen},        // "/" starts a path, not a switch
        ParseCase{{"-P", "/v"}, {"/v"}, false, Info::kOpen},  // "p" is case-sensitive: ignored
        ParseCase{{"-p", "/v"}, {"/v"}, false, Info::kPrint},
        ParseCase{{"-pt", "/v", "x"}, {"/v", "x"}, false, Info::kPrintTo},
        ParseCase{{"-dde"}, {}, false, Info::kDde},
        ParseCase{{"-unregserver"}, {}, false, Info::kUnregister},
        ParseCase{{"-zz", "rel/clip.mp4"}, {"rel/clip.mp4"}, false, Info::kOpen},
        ParseCase{{"--", "-s", "-odd.avi"}, {"-s", "-odd.avi"}, false, Info::kOpen},
        ParseCase{{"/a", "-s", "/b"}, {"/a", "/b"}, true, Info::kOpen}));

TEST(CommandLine, EmbeddingAndAutomationDropTheSplash)
{
    EXPECT_TRUE(ParseConvertCommandLine({}).showSplash);
    const Info embedded = ParseConvertCommandLine({"-embedding"});
    EXPECT_TRUE(embedded.runEmbedded);
    EXPECT_FALSE(embedded.showSplash);
    const Info automated = ParseConvertCommandLine({"-AUTOMATION"});
    EXPECT_TRUE(automated.runAutomated);
    EXPECT_FALSE(automated.showSplash);
}

}  // namespace
}  // namespace pellumar
