#pragma once

#include <span>

#include "kestrum/EncoderLine.h"

namespace pellumar {

// The options of the engine's argument line that the program writes, in the engine's own
// terms: option text, value kind and value format.
using kestrum::ArgumentKind;
using kestrum::ArgumentRow;
using kestrum::ArgumentRowId;
using enum kestrum::ArgumentRowId;

inline std::span<const ArgumentRow, kestrum::kArgumentRowCount> ArgumentTable()
{
    return std::span(kestrum::kEncoderOptions).first<kestrum::kArgumentRowCount>();
}

}  // namespace pellumar
