#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pellumar::fuzz {

// The input as text.
std::string_view InputText(const std::uint8_t* data, std::size_t size);

// The input cut at every NUL byte: the pieces in order, empty ones included (so "" gives one
// empty piece and "a\0" gives "a" and ""). Seeds are written with NUL between the pieces.
std::vector<std::string> SplitFields(std::string_view input);

// The input cut at its first NUL byte into two texts; without one, all of it is the first and
// the second is empty.
std::pair<std::string_view, std::string_view> SplitTwo(std::string_view input);

// Reads numbers and texts off the front of the input, for targets that fill a record. Past the
// end every read gives 0 or an empty text.
class FieldReader {
public:
    explicit FieldReader(std::string_view input) : m_rest(input) {}

    std::uint8_t Byte();
    std::int32_t Int32();
    // A text up to the next NUL byte (or the end), the NUL taken off.
    std::string Text();
    bool Empty() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

}  // namespace pellumar::fuzz
