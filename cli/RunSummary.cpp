#include "RunSummary.h"

#include <algorithm>
#include <limits>

#include "core/base/ValueText.h"
#include "core/engine/ConversionItem.h"

namespace pellumar::cli {

std::string_view OutcomeName(Outcome outcome)
{
    switch (outcome) {
        case Outcome::Converted:
            return "converted";
        case Outcome::Short:
            return "short";
        case Outcome::Skipped:
            return "skipped";
        case Outcome::Failed:
            return "failed";
        case Outcome::Stopped:
            return "stopped";
        case Outcome::NotStarted:
            return "not started";
    }
    return "failed";
}

std::string EscapeField(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                escaped += c;
                break;
        }
    }
    return escaped;
}

SummaryCounts WriteSummary(const std::vector<ConversionItem*>& items,
                           const std::vector<Outcome>& outcomes, std::int64_t elapsedMs,
                           std::ostream& out, std::ostream& err)
{
    SummaryCounts counts;
    for (std::size_t i = 0; i < items.size() && i < outcomes.size(); ++i) {
        out << OutcomeName(outcomes[i]) << '\t' << EscapeField(items[i]->inputPath) << '\t'
            << EscapeField(items[i]->outputPath) << '\n';
        switch (outcomes[i]) {
            case Outcome::Converted:
                ++counts.converted;
                break;
            case Outcome::Short:
                ++counts.converted;
                ++counts.shortOutputs;
                break;
            case Outcome::Skipped:
                ++counts.skipped;
                break;
            case Outcome::Failed:
                ++counts.failed;
                break;
            case Outcome::Stopped:
                ++counts.stopped;
                break;
            case Outcome::NotStarted:
                ++counts.notStarted;
                break;
        }
    }
    out.flush();
    const auto ms = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(elapsedMs, 0, std::numeric_limits<std::int32_t>::max()));
    err << "Converted " << counts.converted;
    if (counts.shortOutputs > 0)
        err << " (" << counts.shortOutputs << " short)";
    err << ", failed " << counts.failed << ", skipped " << counts.skipped << " in "
        << FormatTime(ms) << ".\n";
    if (counts.stopped > 0 || counts.notStarted > 0)
        err << "Stopped: " << counts.stopped << " cut short, " << counts.notStarted
            << " not started.\n";
    return counts;
}

}  // namespace pellumar::cli
