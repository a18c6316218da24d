/*
 * Fills a fixed-size field completely, keeping at least one byte for the NUL.
 */
#include "TextField.h"

#include <cstring>

namespace kestrum {

void CopyToField(char* field, std::size_t size, std::string_view text)
{
    if (size == 0)
        return;
    std::size_t length = text.size() < size ? text.size() : size - 1;
    if (length < text.size()) {
        // With size 4 and text of two letters and a two-byte character, length drops from 3 to 2.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    if (length > 0)
        std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

}  // namespace kestrum
