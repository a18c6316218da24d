#include "base/EngineLine.h"

#include "base/RunSummary.h"
#include "core/engine/ArgumentBuilder.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/ItemOptions.h"

namespace pellumar::cli {

EngineOptions FillEngineLine(const ConversionItem& item, bool keepTags, std::string& line,
                             std::ostream& err)
{
    EngineOptions options;
    if (const std::string problem = FillOptions(item, options); !problem.empty())
        err << "pellumar-cli: " << EscapeField(item.inputPath) << ": " << EscapeField(problem)
            << "\n";
    options.keepSourceTags = keepTags;
    line = BuildArgumentLine(options);
    line.erase(0, line.find_first_not_of(' '));
    return options;
}

}  // namespace pellumar::cli
