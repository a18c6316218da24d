#pragma once

#include <cstddef>
#include <string_view>

namespace kestrum {

// Copies `text` into a NUL-terminated field of `size` bytes, cut at a UTF-8 character boundary
// when it does not fit. The rest of the field is zeroed.
void CopyToField(char* field, std::size_t size, std::string_view text);

template <std::size_t N>
void CopyToField(char (&field)[N], std::string_view text)
{
    CopyToField(field, N, text);
}

}  // namespace kestrum
