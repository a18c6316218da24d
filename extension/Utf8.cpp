/*
 * Checks UTF-8 by decoding each sequence and testing the number it gives, and encodes single
 * UTF-16 units the other way. Both refuse the surrogates D800 to DFFF, so text built from appended
 * units passes the check.
 */
#include "Utf8.h"

namespace tobrelix {

bool IsUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int more = 0;
        std::uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        // The last byte of the sequence stands at i + more: a three-byte lead at index 3 needs at
        // least 6 bytes of text.
        if (i + more >= text.size())
            return false;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // E0 80 AF decodes to 2F, which has a one-byte form, and F4 90 80 80 to 110000, so both
        // fail here. Two-byte forms need no such test, as leads C0 and C1 were refused above.
        if ((more == 2 && code < 0x800) || (more == 3 && code < 0x10000) || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

bool AppendUtf16Unit(std::string& text, std::uint16_t unit)
{
    if (unit >= 0xD800 && unit <= 0xDFFF)
        return false;
    if (unit < 0x80) {
        text += static_cast<char>(unit);
    } else if (unit < 0x800) {
        text += static_cast<char>(0xC0 | (unit >> 6));
        text += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        // Four, six and six bits: 20AC becomes E2 82 AC.
        text += static_cast<char>(0xE0 | (unit >> 12));
        text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (unit & 0x3F));
    }
    return true;
}

}  // namespace tobrelix
