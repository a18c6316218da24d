#include <gtest/gtest.h>

#include <clocale>

#include "core/base/IntegerFormat.h"
#include "core/base/ValueText.h"

namespace pellumar {
namespace {

TEST(ValueText, Times)
{
    EXPECT_EQ(FormatTime(0), "00:00:00.000");
    EXPECT_EQ(FormatTime(3723004), "01:02:03.004");
    EXPECT_EQ(FormatTime(100 * 3600 * 1000 + 5), "100:00:00.005");  // hours not wrapped
    EXPECT_EQ(FormatTimeMicro(1999999), "00:00:01.999");
    EXPECT_EQ(FormatTimeMicro(5025000), "00:00:05.025");
}

struct ParseTimeCase {
    const char* text;
    std::int32_t ms;
};

class ParseTimeTest : public testing::TestWithParam<ParseTimeCase> {};

TEST_P(ParseTimeTest, Parses)
{
    EXPECT_EQ(ParseTime(GetParam().text), GetParam().ms) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTimeTest,
    testing::Values(ParseTimeCase{"90", 90000}, ParseTimeCase{"12.5", 12500},
                    ParseTimeCase{" +1.25", 1250}, ParseTimeCase{"abc", 0}, ParseTimeCase{"", 0},
                    ParseTimeCase{"01:30", 5400000}, ParseTimeCase{"01:02:03.004", 3723004},
                    ParseTimeCase{"00:00:01.5", 1005}, ParseTimeCase{"00:00:01.500", 1500},
                    ParseTimeCase{"1:02.500", 3720000}, ParseTimeCase{":30.5", 0},
                    ParseTimeCase{"99999999999", 2147483647},
                    ParseTimeCase{"999999:00:00.000", 2147483647}, ParseTimeCase{"nan", 0},
                    // Decimal seconds read as the milliseconds they say, though the binary
                    // number times 1000 lies just below them; digits past the third still
                    // count toward zero.
                    ParseTimeCase{"1.001", 1001}, ParseTimeCase{"2.046", 2046},
                    ParseTimeCase{"1.0019", 1001}, ParseTimeCase{"-1.001", -1001}));

TEST(ValueText, RatiosTrimZerosThenThePoint)
{
    EXPECT_EQ(FormatRatio(25, 1, 3), "25");
    EXPECT_EQ(FormatRatio(30000, 1001, 3), "29.97");
    EXPECT_EQ(FormatRatio(12000, 1001, 3), "11.988");
    EXPECT_EQ(FormatRatio(75, 10, 3), "7.5");
    EXPECT_EQ(FormatRatio(100, 1, 3), "100");
    EXPECT_EQ(FormatRatio(0, 1, 3), "");
    EXPECT_EQ(FormatRatio(25, -1, 3), "");
}

TEST(ValueText, RatesAndChannels)
{
    EXPECT_EQ(FormatFrameRate(30000, 1001, 3, true, false), "29.97 fps");
    EXPECT_EQ(FormatFrameRate(25, 0, 3, true, true), "Auto");
    EXPECT_EQ(FormatFrameRate(25, 0, 3, true, false), "");
    EXPECT_EQ(FormatBitRate(128000, 3, true, false), "128 kbps");
    EXPECT_EQ(FormatBitRate(12200, 3, false, false), "12.2");
    EXPECT_EQ(FormatBitRate(1411000, 3, false, false), "1411");
    EXPECT_EQ(FormatBitRate(0, 3, true, true), "Auto");
    EXPECT_EQ(FormatBitRate(0, 3, true, false), "");
    EXPECT_EQ(FormatBitRate(-5, 3, true, true), "");
    EXPECT_EQ(FormatSampleRate(44100, "%d", true, false), "44100 Hz");
    EXPECT_EQ(FormatSampleRate(0, "%d", true, true), "Auto");
    EXPECT_EQ(FormatChannels(1, false), "Mono");
    EXPECT_EQ(FormatChannels(2, false), "Stereo");
    EXPECT_EQ(FormatChannels(6, false), "5.1");
    EXPECT_EQ(FormatChannels(4, true), "");
    EXPECT_EQ(FormatChannels(0, true), "Auto");
}

TEST(ValueText, SizesAndPairs)
{
    EXPECT_EQ(FormatSize(0, 0, "%d x %d", true), "Auto");
    EXPECT_EQ(FormatSize(0, 0, "%d x %d", false), "0 x 0");
    EXPECT_EQ(FormatSize(320, 0, "%d x %d", true), "Auto");
    EXPECT_EQ(FormatPair(30000, 1001, "%d/%d"), "30000/1001");
    EXPECT_EQ(ParsePair("720x480", "%dx%d"), std::make_pair(720, 480));
    EXPECT_EQ(ParsePair("Auto", "%dx%d"), std::make_pair(0, 0));
    EXPECT_EQ(ParsePair("720", "%dx%d"), std::make_pair(720, 0));
    EXPECT_EQ(ParsePair("-1x240", "%dx%d"), std::make_pair(-1, 240));
    EXPECT_EQ(ParsePair(" 720  x480", "%d x %d"), std::make_pair(720, 480));
}

TEST(ValueText, EditableFields)
{
    EXPECT_EQ(ParseBitRateField("1500"), 1500000);
    EXPECT_EQ(ParseBitRateField("1500.9"), 1500000);
    EXPECT_EQ(ParseBitRateField("Auto"), 0);
    EXPECT_EQ(ParseBitRateField("99999999"), 2147483647);
    EXPECT_EQ(FormatBitRateField(0), "Auto");
    EXPECT_EQ(FormatBitRateField(2415000), "2415");
    EXPECT_EQ(ParseFrameRateField("29.97"), std::make_pair(29970, 1000));
    EXPECT_EQ(ParseFrameRateField("25"), std::make_pair(25000, 1000));
    EXPECT_EQ(ParseFrameRateField("2.002"), std::make_pair(2002, 1000));
    EXPECT_EQ(ParseFrameRateField("0.005"), std::make_pair(0, 0));
    EXPECT_EQ(ParseFrameRateField("Auto"), std::make_pair(0, 0));
    EXPECT_EQ(FormatFrameRateField(0, 0), "Auto");
    EXPECT_EQ(FormatSizeField(0, 0), "0 x 0");
    EXPECT_EQ(ParseSizeField("640 x 480"), std::make_pair(640, 480));
}

// The point stays the decimal separator whatever the user's locale.
TEST(ValueText, IndependentOfTheLocale)
{
    const char* locale = std::setlocale(LC_ALL, "de_DE.UTF-8");
    if (locale == nullptr)
        locale = std::setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_EQ(FormatRatio(30000, 1001, 3), "29.97");
    EXPECT_EQ(ParseTime("12.5"), 12500);
    EXPECT_EQ(ParseFrameRateField("29.97"), std::make_pair(29970, 1000));
    std::setlocale(LC_ALL, "C");
}

TEST(IntegerFormat, HandlesAnyFormatSafely)
{
    EXPECT_EQ(FormatIntegers("%02d:%03d", {5, 7}), "05:007");
    EXPECT_EQ(FormatIntegers("%02d", {-5}), "-5");
    EXPECT_EQ(FormatIntegers("%4d|", {-5}), "  -5|");
    EXPECT_EQ(FormatIntegers("%lld", {5000000000}), "5000000000");
    EXPECT_EQ(FormatIntegers("%d %d %d", {1}), "1  ");  // missing values place nothing
    EXPECT_EQ(FormatIntegers("%s %n %x 100%%", {1}), "%s %n %x 100%");
    std::int32_t out[2] = {9, 9};
    EXPECT_EQ(ScanIntegers("12:x", "%d:%d", out), 1);
    EXPECT_EQ(out[0], 12);
    EXPECT_EQ(out[1], 9);
}

}  // namespace
}  // namespace pellumar
