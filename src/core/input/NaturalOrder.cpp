#include "core/input/NaturalOrder.h"

#include <cstddef>

namespace pellumar {

namespace {

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

unsigned char Folded(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

unsigned char At(std::string_view text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

// Compares the digit runs starting at `i` in `a` and `j` in `b` by value, of any length, and
// moves both indexes past their runs.
int CompareNumbers(std::string_view a, std::size_t& i, std::string_view b, std::size_t& j)
{
    while (i < a.size() && At(a, i) == '0')
        ++i;
    while (j < b.size() && At(b, j) == '0')
        ++j;
    const std::size_t aStart = i;
    const std::size_t bStart = j;
    while (i < a.size() && IsDigit(At(a, i)))
        ++i;
    while (j < b.size() && IsDigit(At(b, j)))
        ++j;
    // Without leading zeros, the longer run is the greater number.
    if (i - aStart != j - bStart)
        return i - aStart < j - bStart ? -1 : 1;
    for (std::size_t k = 0; k < i - aStart; ++k) {
        if (At(a, aStart + k) != At(b, bStart + k))
            return At(a, aStart + k) < At(b, bStart + k) ? -1 : 1;
    }
    return 0;
}

}  // namespace

int CompareNatural(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = At(a, i);
        const unsigned char y = At(b, j);
        if (IsDigit(x) && IsDigit(y)) {
            if (const int order = CompareNumbers(a, i, b, j); order != 0)
                return order;
            continue;
        }
        // A digit against anything else: the digit's byte decides, as no other byte lies
        // between '0' and '9'.
        if (Folded(x) != Folded(y))
            return Folded(x) < Folded(y) ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;  // the name that goes on comes after
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : (bytes > 0 ? 1 : 0);
}

}  // namespace pellumar
