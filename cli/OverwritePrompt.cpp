#include "OverwritePrompt.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace pellumar::cli {

namespace {

struct AnswerRow {
    std::string_view key;
    std::string_view words;
    OverwriteAnswer answer;
};

constexpr AnswerRow kAnswers[] = {
    {"y", "yes", OverwriteAnswer::Yes},       {"a", "yes to all", OverwriteAnswer::YesToAll},
    {"n", "no", OverwriteAnswer::No},         {"o", "no to all", OverwriteAnswer::NoToAll},
    {"c", "cancel", OverwriteAnswer::Cancel},
};

std::string Folded(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    const std::size_t last = text.find_last_not_of(" \t\r");
    std::string folded(first == std::string_view::npos ? std::string_view()
                                                       : text.substr(first, last - first + 1));
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// Reads one line from `input`; false at the end of the input or when `stopRequested` turns
// true first. The line may be partial when the input ends without a newline.
bool ReadLine(int input, std::string& line, const std::function<bool()>& stopRequested)
{
    line.clear();
    while (true) {
        if (stopRequested && stopRequested())
            return false;
        pollfd waiting{input, POLLIN, 0};
        const int ready = poll(&waiting, 1, 200);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t got = read(input, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
}

}  // namespace

void WriteOverwriteQuestion(std::ostream& out, const std::string& fileName)
{
    out << "The output folder already contains a file named:\n'" << fileName
        << "'\nWould you like to overwrite the existing file?\n";
    WriteOverwritePrompt(out);
}

void WriteOverwritePrompt(std::ostream& out)
{
    out << "[y] Yes, [a] Yes to All, [n] No, [o] No to All, [c] Cancel: " << std::flush;
}

std::optional<OverwriteAnswer> ReadOverwriteAnswer(std::string_view line)
{
    const std::string folded = Folded(line);
    for (const AnswerRow& row : kAnswers) {
        if (folded == row.key || folded == row.words)
            return row.answer;
    }
    return std::nullopt;
}

OverwriteAnswer AskOverwrite(int input, std::ostream& out, const std::string& fileName,
                             const std::function<bool()>& stopRequested)
{
    WriteOverwriteQuestion(out, fileName);
    std::string line;
    while (ReadLine(input, line, stopRequested)) {
        if (const std::optional<OverwriteAnswer> answer = ReadOverwriteAnswer(line))
            return *answer;
        WriteOverwritePrompt(out);
    }
    out << "\n";
    return OverwriteAnswer::Cancel;
}

}  // namespace pellumar::cli
