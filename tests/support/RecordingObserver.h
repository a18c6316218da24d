#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine/RunObserver.h"

namespace pellumar::test {

// A run's observer for tests that only convert: it answers every overwrite question with No,
// keeps the items' status notes, and fails the test on any item's message.
class RecordingObserver : public RunObserver {
public:
    OverwriteAnswer AskOverwrite(int, const std::string&) override { return OverwriteAnswer::No; }
    void ItemStarted(int) override {}
    void ItemFinished(int, ItemState) override {}
    void ItemTotal(int, std::int64_t) override {}
    void ItemPosition(int, std::int64_t) override {}
    void ItemStatus(int, const std::string& text) override { statuses.push_back(text); }
    void ItemMessage(int index, const std::string& text) override
    {
        ADD_FAILURE() << "item " << index << ": " << text;
    }
    void RunEnded() override {}

    std::vector<std::string> statuses;
};

}  // namespace pellumar::test
