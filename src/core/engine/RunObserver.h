#pragma once

#include <cstdint>
#include <string>

#include "core/engine/ConversionItem.h"

namespace pellumar {

// The five answers of the overwrite question.
enum class OverwriteAnswer {
    Yes,       // convert this item
    YesToAll,  // convert it and replace every later existing output without asking
    No,        // skip this item
    NoToAll,   // skip it and every later item whose output exists
    Cancel,    // as "No to All" (also closing the question); the run goes on
};

// What a conversion run tells its front end (the conversion page, the command line). Every call
// comes from a worker thread of the run, one call at a time per item; with several jobs, calls
// for different items may come from different threads at once, but the overwrite question is
// never asked twice at the same time. Implementations hand things to a user interface through
// queued signals and may block in AskOverwrite until the user answers.
class RunObserver {
public:
    virtual ~RunObserver() = default;

    // The output of item `index` exists and the policy says to ask. `fileName` is the output's
    // name without its folder.
    virtual OverwriteAnswer AskOverwrite(int index, const std::string& fileName) = 0;

    virtual void ItemStarted(int index) = 0;
    // The item's state is final: Converted, Error or Skipped. A converted item may have a short
    // output (ConversionItem::ShortOutput), set before this call.
    virtual void ItemFinished(int index, ItemState state) = 0;

    // The engine's reports for item `index` (see ProgressSink).
    virtual void ItemTotal(int index, std::int64_t milliseconds) = 0;
    virtual void ItemPosition(int index, std::int64_t milliseconds) = 0;
    virtual void ItemStatus(int index, const std::string& text) = 0;
    virtual void ItemMessage(int index, const std::string& text) = 0;
    // The run measures the loudness of item `index` (and, for an album, of the items of its
    // folder) before converting it: `measuring` true as it begins, false as it ends.
    virtual void ItemMeasuring(int /*index*/, bool /*measuring*/) {}

    // Every worker has ended; the run may now be finished on the front end's thread. Comes from
    // the last worker, or from the thread that called Start when a worker could not be made
    // after the ones that did start had already ended.
    virtual void RunEnded() = 0;
};

}  // namespace pellumar
