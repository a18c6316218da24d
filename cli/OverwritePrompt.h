#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/engine/RunObserver.h"

namespace pellumar::cli {

// The overwrite question on a terminal: three lines naming the file, then a prompt offering
// the five answers with their keys: y (Yes), a (Yes to All), n (No), o (No to All),
// c (Cancel).
void WriteOverwriteQuestion(std::ostream& out, const std::string& fileName);
void WriteOverwritePrompt(std::ostream& out);

// The answer a typed line gives: a key or the answer's words, in any case, blanks around
// ignored. Empty for anything else.
std::optional<OverwriteAnswer> ReadOverwriteAnswer(std::string_view line);

// Asks on the terminal: writes the question to `out`, reads lines from the file descriptor
// `input` and writes the prompt again after a line that is no answer. The end of the input
// (Ctrl+D) counts as Cancel, and so does `stopRequested` turning true while it waits.
// Blocks the calling thread until then.
OverwriteAnswer AskOverwrite(int input, std::ostream& out, const std::string& fileName,
                             const std::function<bool()>& stopRequested);

}  // namespace pellumar::cli
