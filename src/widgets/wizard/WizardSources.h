#pragma once

#include <functional>
#include <vector>

#include "core/engine/ConversionItem.h"
#include "core/engine/ConversionRun.h"

namespace pellumar {

// Where the later wizard pages find what the earlier ones hold: the input list's items in list
// order (the list owns them) and the output page's choices for a run.
using ItemSource = std::function<std::vector<ConversionItem*>()>;
using RunSettingsSource = std::function<RunSettings()>;

}  // namespace pellumar
