#include "core/catalog/PresetNameSet.h"

#include "core/base/FixedText.h"

namespace pellumar {

PresetNameSet::PresetNameSet(std::span<const std::string> names)
    : m_names(names.begin(), names.end())
{
}

std::string PresetNameSet::Claim(std::string_view wanted)
{
    const std::string name(CutUtf8(wanted, kMaxNameBytes));
    if (m_names.insert(name).second)
        return name;
    std::uint64_t number = 2;
    while (true) {
        const std::string suffix = " (" + std::to_string(number) + ")";
        const std::string stem(CutUtf8(name, kMaxNameBytes - suffix.size()));
        // Numbers of one length share a stem; the key tells the lengths apart, since a name
        // cut for a longer number can be the whole of a shorter name.
        std::uint64_t& next = m_next[std::to_string(suffix.size()) + ':' + stem];
        if (next > number) {
            // Every number from `number` below `next` is taken for this stem: go on from there
            // (a longer number cuts the stem again).
            number = next;
            continue;
        }
        next = number + 1;
        std::string candidate = stem + suffix;
        if (m_names.insert(candidate).second)
            return candidate;
        ++number;
    }
}

namespace {

// The length of the well-formed UTF-8 sequence at `text[at]` (shortest form, no surrogates, at
// most U+10FFFF), or 0 when the byte there starts none.
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

}  // namespace

std::string PrintablePresetName(std::string_view name, bool& changed)
{
    changed = false;
    std::string printable;
    printable.reserve(name.size());
    bool blank = true;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t length = SequenceLength(name, i);
        const auto lead = static_cast<unsigned char>(name[i]);
        const bool control =
            (length == 1 && (lead < 0x20 || lead == 0x7F)) ||
            (length == 2 && lead == 0xC2 && static_cast<unsigned char>(name[i + 1]) <= 0x9F);
        if (length == 0) {
            printable += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
            changed = true;
            blank = false;
            ++i;
            continue;
        }
        if (control) {
            printable += ' ';
            changed = true;
        } else {
            printable.append(name.substr(i, length));
            blank = blank && lead == ' ';
        }
        i += length;
    }
    if (blank) {
        changed = true;
        return std::string(kImportedPresetName);
    }
    return printable;
}

bool PresetNameSet::Contains(std::string_view name) const
{
    return m_names.find(std::string(name)) != m_names.end();
}

}  // namespace pellumar
