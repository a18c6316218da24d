#pragma once

#include "kestrum/EncoderLine.h"

namespace pellumar {

// The quoting and splitting of the engine's argument line, as the engine reads it.
using kestrum::JoinArguments;
using kestrum::QuoteArgument;
using kestrum::QuotePath;
using kestrum::SplitArgumentLine;

}  // namespace pellumar
