// Where a batch stands while several items convert at once: counts, each item's percentage,
// the batch's percentage weighted by the items' durations, and reports that come out of turn.
#include <gtest/gtest.h>

#include "core/engine/BatchProgress.h"

namespace pellumar {
namespace {

TEST(BatchProgress, TwoItemsAtOnceWeighedByTheirDurations)
{
    // 10 s, 30 s and 60 s: the third item weighs as much as the other two together.
    BatchProgress batch({10000, 30000, 60000});
    batch.Start(0);
    EXPECT_EQ(batch.Percent(), 0);
    EXPECT_FALSE(batch.SecondsLeft(1).has_value());

    batch.Started(0);
    batch.Started(2);
    batch.Total(0, 10000);
    batch.Total(2, 60000);
    batch.Position(0, 5000, 7);   // 5 s of 100
    batch.Position(2, 30000, 7);  // 30 s more
    EXPECT_EQ(batch.RunningCount(), 2);
    EXPECT_EQ(batch.FinishedCount(), 0);
    EXPECT_TRUE(batch.IsRunning(2));
    EXPECT_FALSE(batch.IsRunning(1));
    EXPECT_EQ(batch.ItemPercent(0), 50);
    EXPECT_EQ(batch.ItemPercent(2), 50);
    EXPECT_EQ(batch.ItemPercent(1), 0);
    EXPECT_EQ(batch.Percent(), 35);
    // 35 s of media in 7 s: 65 s left take 13 s.
    ASSERT_TRUE(batch.SecondsLeft(7).has_value());
    EXPECT_DOUBLE_EQ(*batch.SecondsLeft(7), 13.0);

    batch.Finished(0, true);
    batch.Started(1);
    EXPECT_EQ(batch.RunningCount(), 2);
    EXPECT_EQ(batch.FinishedCount(), 1);
    EXPECT_EQ(batch.Percent(), 40);

    // A failed item leaves the batch with what it had not done: the bar still reaches the end.
    batch.Finished(2, false);
    batch.Finished(1, true);
    EXPECT_EQ(batch.RunningCount(), 0);
    EXPECT_EQ(batch.FinishedCount(), 3);
    EXPECT_EQ(batch.Percent(), 100);
}

TEST(BatchProgress, ReportsOutOfTurnChangeNothing)
{
    BatchProgress batch({3000, 3000, 3000});
    batch.Start(0);
    // Positions without a total, beyond the total, after the end, and for items not in the
    // batch; a second end and a start after the end.
    batch.Started(0);
    batch.Position(0, 1000, 1);
    EXPECT_EQ(batch.ItemPercent(0), 0);
    EXPECT_EQ(batch.Percent(), 0);
    batch.Total(0, 2000);
    batch.Position(0, 9000, 2);
    EXPECT_EQ(batch.ItemPercent(0), 100);
    EXPECT_EQ(batch.Percent(), 33);  // a third, rounded down, not 34
    batch.Finished(0, true);
    batch.Finished(0, true);
    batch.Started(0);
    batch.Position(0, 0, 3);
    batch.Started(-1);
    batch.Started(3);
    batch.Position(7, 100, 3);
    batch.Finished(5, true);
    EXPECT_EQ(batch.RunningCount(), 0);
    EXPECT_EQ(batch.FinishedCount(), 1);
    EXPECT_EQ(batch.Percent(), 33);
    batch.Finished(1, true);
    batch.Finished(2, true);
    EXPECT_EQ(batch.Percent(), 100);
}

}  // namespace
}  // namespace pellumar
