#include <gtest/gtest.h>

#include "core/engine/BatchEstimate.h"

namespace pellumar {
namespace {

TEST(BatchEstimate, WeighsItemsByDurationAndLearnsTheSpeed)
{
    // 10 s, 30 s and an item of unknown length (weighs as their mean, 20 s): 60 s of media.
    BatchEstimate estimate({10000, 30000, 0});
    estimate.Start(100);
    EXPECT_FALSE(estimate.SecondsLeft(100).has_value());
    EXPECT_FALSE(estimate.SecondsLeft(105).has_value()) << "nothing done yet";

    // A quarter of the first item in 1 s: 2.5 s of media per second.
    estimate.Progress(0, 0.25, 101);
    ASSERT_TRUE(estimate.SecondsLeft(101).has_value());
    EXPECT_DOUBLE_EQ(*estimate.SecondsLeft(101), 57.5 / 2.5);

    // The first item done after 2 s: 5 s of media per second; 50 s of media left.
    estimate.Finished(0, true);
    EXPECT_DOUBLE_EQ(*estimate.SecondsLeft(102), 10.0);
    EXPECT_NEAR(estimate.DoneFraction(), 10.0 / 60.0, 1e-9);
}

TEST(BatchEstimate, FailedAndSkippedItemsLeaveTheBatch)
{
    BatchEstimate estimate({10000, 10000, 10000, 10000});
    estimate.Start(0);
    estimate.Finished(0, false);  // skipped: nothing done, nothing left
    estimate.Progress(1, 0.5, 1);
    estimate.Finished(1, false);  // failed half-way: the half done still counts as work
    EXPECT_DOUBLE_EQ(*estimate.SecondsLeft(1), 20000.0 / 5000.0);
    EXPECT_NEAR(estimate.DoneFraction(), 0.5, 1e-9);

    // Two items at once, each half done after 2 s more: 15 s of media in 3 s.
    estimate.Progress(2, 0.5, 3);
    estimate.Progress(3, 0.5, 3);
    EXPECT_DOUBLE_EQ(*estimate.SecondsLeft(3), 10000.0 / 5000.0);

    // Progress is held to 0..1, ignored after the end and for unknown items.
    estimate.Progress(2, 7, 4);
    estimate.Finished(3, true);
    estimate.Progress(3, 0, 4);
    estimate.Progress(9, 1, 4);
    EXPECT_DOUBLE_EQ(estimate.DoneFraction(), 1.0);
    EXPECT_DOUBLE_EQ(*estimate.SecondsLeft(4), 0.0);
}

// Two items of 10 s run at once, each converting a tenth of itself a second, and report in
// turn half a second apart: between reports the one reported earlier is carried on at its own
// pace, so the time left is the true 7.5 s and not 8.6 s (the batch taken as 10 % slower). An
// item that stops reporting is carried on for half a second only.
TEST(BatchEstimate, ItemsReportedEarlierAreCarriedOnAtTheirPace)
{
    BatchEstimate estimate({10000, 10000});
    estimate.Start(0);
    estimate.Progress(0, 0.1, 1);
    estimate.Progress(1, 0.15, 1.5);
    estimate.Progress(0, 0.2, 2);
    estimate.Progress(1, 0.25, 2.5);
    ASSERT_TRUE(estimate.SecondsLeft(2.5).has_value());
    EXPECT_NEAR(*estimate.SecondsLeft(2.5), 7.5, 1e-9);
    EXPECT_NEAR(estimate.DoneFraction(), 0.225, 1e-9) << "the bar shows what was reported";

    // Neither reports again: at 5 s each counts as reported plus half a second's pace.
    const double carried = 0.1 * BatchEstimate::kCarryOnSeconds;
    const double done = 10 * ((0.2 + carried) + (0.25 + carried));
    EXPECT_NEAR(*estimate.SecondsLeft(5), (20 - done) * 5 / done, 1e-9);
}

// The last item of a batch runs alone: the batch's pace (two items at once) would say 4 s
// left, but the item itself, a quarter done at a tenth a second, needs 7.5 s.
TEST(BatchEstimate, TheLastItemNeedsItsOwnTime)
{
    BatchEstimate estimate({10000, 10000, 10000});
    estimate.Start(0);
    estimate.Progress(0, 0.5, 5);
    estimate.Progress(1, 0.5, 5);
    estimate.Finished(0, true);
    estimate.Finished(1, true);
    estimate.Progress(2, 0.15, 11);
    estimate.Progress(2, 0.25, 12);
    ASSERT_TRUE(estimate.SecondsLeft(12).has_value());
    EXPECT_NEAR(*estimate.SecondsLeft(12), 7.5, 1e-9);
}

TEST(BatchEstimate, WithoutAnyDurationEveryItemWeighsTheSame)
{
    BatchEstimate estimate({0, -5});
    estimate.Start(0);
    estimate.Finished(0, true);
    EXPECT_DOUBLE_EQ(*estimate.SecondsLeft(2), 2.0);
}

TEST(BatchEstimate, TimeLeftTexts)
{
    const std::pair<double, const char*> cases[] = {
        {-3, "0:00:00"}, {0, "0:00:00"},       {0.2, "0:00:01"},         {59.5, "0:01:00"},
        {61, "0:01:01"}, {3599.01, "1:00:00"}, {36000 + 62, "10:01:02"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(BatchEstimate::FormatSecondsLeft(seconds), text) << seconds;
}

}  // namespace
}  // namespace pellumar
