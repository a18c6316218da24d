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
    estimate.Progress(0, 0.25);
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
    estimate.Progress(1, 0.5);
    estimate.Finished(1, false);  // failed half-way: the half done still counts as work
    EXPECT_DOUBLE_EQ(*estimate.SecondsLeft(1), 20000.0 / 5000.0);
    EXPECT_NEAR(estimate.DoneFraction(), 0.5, 1e-9);

    // Two items at once, each half done after 2 s more: 15 s of media in 3 s.
    estimate.Progress(2, 0.5);
    estimate.Progress(3, 0.5);
    EXPECT_DOUBLE_EQ(*estimate.SecondsLeft(3), 10000.0 / 5000.0);

    // Progress is held to 0..1, ignored after the end and for unknown items.
    estimate.Progress(2, 7);
    estimate.Finished(3, true);
    estimate.Progress(3, 0);
    estimate.Progress(9, 1);
    EXPECT_DOUBLE_EQ(estimate.DoneFraction(), 1.0);
    EXPECT_DOUBLE_EQ(*estimate.SecondsLeft(4), 0.0);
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
