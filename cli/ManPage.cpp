#include "ManPage.h"

#include <string>

#include "CliOptions.h"

namespace pellumar::cli {

namespace {

// `text` as roff input: a backslash is written "\e", the hyphens of a word that begins with
// one ("--output-dir", "-s") are minus signs "\-" so that the option can be typed as shown, a
// line break becomes a blank (roff fills the lines itself), and a line can never begin with a
// request's "." or "'".
std::string Roff(std::string_view text)
{
    std::string out;
    bool wordStart = true;
    bool option = false;
    for (const char c : text) {
        if (c == ' ' || c == '\n' || c == '(' || c == '"') {
            out += c == '\n' ? ' ' : c;
            wordStart = true;
            option = false;
            continue;
        }
        if (wordStart)
            option = c == '-';
        wordStart = false;
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && option)
            out += "\\-";
        else
            out += c;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

}  // namespace

void PrintManPage(std::ostream& out, std::string_view date, std::string_view version)
{
    out << ".TH PELLUMAR\\-CLI 1 \"" << date << "\" \"Pellumar " << version
        << "\" \"User Commands\"\n"
           ".SH NAME\n"
           "pellumar\\-cli \\- convert audio and video files in batches from a terminal\n"
           ".SH SYNOPSIS\n"
           ".B pellumar\\-cli\n"
           "[\\fIOPTIONS\\fR] [\\fIPATH\\fR...]\n"
           ".SH DESCRIPTION\n"
        << Roff(kHelpSummary) << ".\n";
    for (const std::string_view paragraph : kHelpDescription)
        out << ".PP\n" << Roff(paragraph) << "\n";
    out << ".SH OPTIONS\n";
    for (const OptionText& option : OptionTexts()) {
        out << ".TP\n\\fB" << Roff(option.name) << "\\fR";
        if (!option.value.empty())
            out << " \\fI" << Roff(option.value) << "\\fR";
        out << "\n" << Roff(option.help) << "\n";
    }
    out << ".SH EXIT STATUS\n"
        << Roff(kHelpExitStatus) << "\n"
        << ".SH FILES\n"
           ".TP\n"
           "\\fI$XDG_CONFIG_HOME/Korvane/Drennick.conf\\fR\n"
           "The settings, shared with the window (default filter, recent choices).\n"
           ".TP\n"
           "\\fI$XDG_DATA_HOME/Korvane/Drennick/Presets.xml\\fR\n"
           "The preset store, shared with the window.\n"
           ".PP\n"
           "Without \\fBXDG_CONFIG_HOME\\fR or \\fBXDG_DATA_HOME\\fR, \\fI~/.config\\fR and "
           "\\fI~/.local/share\\fR stand for them.\n"
           ".SH EXAMPLES\n"
           ".nf\n"
           "pellumar\\-cli \\-\\-list\\-formats\n"
           "pellumar\\-cli \\-\\-format MP4 \\-\\-output\\-dir ~/Out \\-s ~/Videos\n"
           "pellumar\\-cli \\-\\-format MP3 \\-\\-dry\\-run song.wav\n"
           ".fi\n"
           ".SH SEE ALSO\n"
           ".BR pellumar (1),\n"
           ".BR ffprobe (1)\n";
}

}  // namespace pellumar::cli
