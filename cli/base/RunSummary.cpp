/*
 * Reports how a run went, as result lines on one stream and totals on another. WriteSummary prints
 * and counts each item in the same pass, taking the first field from OutcomeName and passing both
 * paths through EscapeField. The totals go only to `err`, so `out` carries nothing but result
 * lines.
 */
#include "base/RunSummary.h"

#include <algorithm>
#include <limits>

#include "core/base/ValueText.h"
#include "core/engine/ConversionItem.h"

namespace pellumar::cli {

// "not started" contains a space, so a reader of the result lines has to split them at tabs.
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

namespace {

constexpr char kHex[] = "0123456789abcdef";

// How many bytes at `at` make a control character: a C0 one or DEL (1), or a C1 one in UTF-8
// (2: U+0080 to U+009F, whose U+009B some terminals take for the start of a command sequence
// as they take ESC [); 0 for any other character.
std::size_t ControlLength(std::string_view text, std::size_t at)
{
    // Where char is signed, bytes from 0x80 up would be negative, pass the < 0x20 test and have
    // all non-ASCII text escaped.
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7f)
        return 1;
    if (byte == 0xc2 && at + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[at + 1]);
        return next >= 0x80 && next <= 0x9f ? 2 : 0;
    }
    return 0;
}

void AppendHex(std::string& escaped, char c)
{
    const auto byte = static_cast<unsigned char>(c);
    escaped += "\\x";
    escaped += kHex[byte >> 4];
    escaped += kHex[byte & 0xf];
}

}  // namespace

std::string EscapeField(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Doubling the backslash keeps escapes unambiguous: a backslash followed by n in a name
        // cannot be mistaken for an escaped newline.
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (const std::size_t length = ControlLength(text, i); length > 0) {
            // Newline and tab are C0 characters too, so their branches must come before this one,
            // or they would be written as \x0a and \x09.
            for (std::size_t k = 0; k < length; ++k)
                AppendHex(escaped, text[i + k]);
            // The loop's own ++i steps over one byte, so only the rest of a two-byte control is
            // skipped here.
            i += length - 1;
        } else {
            escaped += c;
        }
    }
    return escaped;
}

SummaryCounts WriteSummary(const std::vector<ConversionItem*>& items,
                           const std::vector<Outcome>& outcomes, std::int64_t elapsedMs,
                           std::ostream& out, std::ostream& err)
{
    SummaryCounts counts;
    // Stops at the shorter vector; an item without an outcome gets neither a line nor a count.
    for (std::size_t i = 0; i < items.size() && i < outcomes.size(); ++i) {
        out << OutcomeName(outcomes[i]) << '\t' << EscapeField(items[i]->inputPath) << '\t'
            << EscapeField(items[i]->outputPath) << '\n';
        switch (outcomes[i]) {
            case Outcome::Converted:
                ++counts.converted;
                break;
            // Counted twice on purpose: three Converted and one Short print "Converted 4 (1
            // short)".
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
    // Flushed before the totals are written, so that the lines come first when both streams share
    // a terminal.
    out.flush();
    // Clamped before narrowing: a negative time becomes 0, and one beyond 32 bits stays at the
    // maximum instead of wrapping.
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
