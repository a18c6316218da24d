#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace pellumar {

// The names of one preset list, for giving presets that join it names of their own.
// A wanted name is cut to the 63 bytes a preset record holds (on a UTF-8 character boundary);
// when the list holds it already, it gets " (2)", " (3)", ..., the first number free, with the
// name cut further where needed so that the whole still fits in 63 bytes. Names are compared
// byte for byte. Every name given out joins the set.
// Linear overall: each stem remembers the next number to try, so n clashing names cost O(n),
// not O(n^2). Not thread-safe.
class PresetNameSet {
public:
    static constexpr std::size_t kMaxNameBytes = 63;

    explicit PresetNameSet(std::span<const std::string> names = {});

    // The name the next preset gets for `wanted`; it joins the set.
    std::string Claim(std::string_view wanted);

    bool Contains(std::string_view name) const;
    std::size_t Size() const { return m_names.size(); }

private:
    std::unordered_set<std::string> m_names;
    // For each stem (the name before " (n)") and length of " (n)": the lowest number of that
    // length not yet known to be taken.
    std::unordered_map<std::string, std::uint64_t> m_next;
};

// A name fit to be shown in a list and written to a terminal, for presets that come from a
// file: each control character (C0, DEL, and the C1 ones U+0080 to U+009F) becomes a blank,
// each byte that is not part of well-formed UTF-8 becomes U+FFFD, and a name that is empty or
// blank after that becomes kImportedPresetName. `changed` tells whether any of that happened.
std::string PrintablePresetName(std::string_view name, bool& changed);

inline constexpr std::string_view kImportedPresetName = "Imported Preset";

}  // namespace pellumar
