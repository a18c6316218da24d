// The batch's clock held while the run waits for the user: the time held is no time at all for
// the time left, checked against a twin batch fed the same reports without the held time.
#include <gtest/gtest.h>

#include "core/engine/BatchProgress.h"

namespace pellumar {
namespace {

TEST(BatchProgressHold, TimeHeldDoesNotCountTowardsTheTimeLeft)
{
    BatchProgress held({10000, 10000});
    BatchProgress plain({10000, 10000});  // the same reports, 60 s earlier after the hold
    for (BatchProgress* batch : {&held, &plain}) {
        batch->Start(0);
        batch->Started(0);
        batch->Total(0, 10000);
        batch->Position(0, 5000, 5);
    }
    ASSERT_TRUE(held.SecondsLeft(5).has_value());
    const double before = *held.SecondsLeft(5);
    EXPECT_DOUBLE_EQ(before, 15);  // half of one of two items in 5 s

    // A minute waiting for an answer: the time left stays as it was.
    held.Hold(5);
    EXPECT_TRUE(held.Held());
    EXPECT_DOUBLE_EQ(*held.SecondsLeft(65), before);
    held.Resume(65);
    EXPECT_FALSE(held.Held());
    EXPECT_DOUBLE_EQ(*held.SecondsLeft(65), before);

    // After the answer the batch goes on as if the minute had not been.
    held.Position(0, 10000, 70);
    plain.Position(0, 10000, 10);
    held.Finished(0, true);
    plain.Finished(0, true);
    held.Started(1);
    plain.Started(1);
    held.Total(1, 10000);
    plain.Total(1, 10000);
    held.Position(1, 2000, 72);
    plain.Position(1, 2000, 12);
    ASSERT_TRUE(plain.SecondsLeft(12).has_value());
    EXPECT_DOUBLE_EQ(*held.SecondsLeft(72), *plain.SecondsLeft(12));
    EXPECT_EQ(held.Percent(), plain.Percent());
}

TEST(BatchProgressHold, NestedHoldsEndWithTheLastAndReportsMeanwhileCountAtTheHold)
{
    BatchProgress held({10000});
    BatchProgress plain({10000});
    for (BatchProgress* batch : {&held, &plain}) {
        batch->Start(0);
        batch->Started(0);
        batch->Total(0, 10000);
        batch->Position(0, 1000, 2);
    }
    held.Hold(4);
    held.Hold(6);
    held.Resume(8);
    EXPECT_TRUE(held.Held());   // one hold is still on
    held.Position(0, 3000, 9);  // counts as made at 4
    plain.Position(0, 3000, 4);
    held.Resume(14);  // 10 s held in all
    held.Resume(20);  // a Resume without its Hold changes nothing
    EXPECT_FALSE(held.Held());
    EXPECT_DOUBLE_EQ(*held.SecondsLeft(14), *plain.SecondsLeft(4));
    EXPECT_DOUBLE_EQ(*held.SecondsLeft(20), *plain.SecondsLeft(10));

    // A new start forgets the holds of the run before.
    held.Hold(30);
    held.Start(0);
    EXPECT_FALSE(held.Held());
}

}  // namespace
}  // namespace pellumar
