#include "ConsoleObserver.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <optional>

#include "OverwritePrompt.h"
#include "core/base/PathText.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/ConversionRun.h"

namespace pellumar::cli {

namespace {

constexpr const char* kPrefix = "pellumar-cli: ";

// `text` cut to `columns` characters (UTF-8 sequences are kept whole).
std::string FitColumns(const std::string& text, std::size_t columns)
{
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;  // continuation byte
        if (characters++ == columns)
            return text.substr(0, i);
    }
    return text;
}

std::size_t TerminalColumns(int fd)
{
    winsize size{};
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

}  // namespace

ConsoleObserver::ConsoleObserver(const std::vector<ConversionItem*>& items,
                                 const std::vector<std::int64_t>& durationsMs, std::ostream& err,
                                 ConsoleOptions options)
    : m_items(items),
      m_err(err),
      m_options(options),
      m_outcomes(items.size(), Outcome::NotStarted),
      m_batch(durationsMs)
{
}

double ConsoleObserver::Now() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_epoch).count();
}

bool ConsoleObserver::StopRequested() const
{
    return m_run != nullptr && m_run->StopRequested();
}

bool ConsoleObserver::Valid(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_outcomes.size();
}

void ConsoleObserver::Attach(const ConversionRun& run)
{
    std::lock_guard lock(m_mutex);
    m_run = &run;
    m_batch.Start(Now());
}

void ConsoleObserver::Follow()
{
    std::unique_lock lock(m_mutex);
    while (!m_ended) {
        if (!m_asking && !m_stopNoted && StopRequested()) {
            Print(std::string(kPrefix) +
                  "stopping: the items being converted are abandoned; press Ctrl+C again to "
                  "quit");
            m_stopNoted = true;
        }
        if (m_options.live && !m_asking)
            DrawLine();
        m_changed.wait_for(lock, std::chrono::milliseconds(200));
    }
    ClearLine();
    m_err.flush();
}

std::vector<Outcome> ConsoleObserver::Outcomes() const
{
    std::lock_guard lock(m_mutex);
    return m_outcomes;
}

OverwriteAnswer ConsoleObserver::AskOverwrite(int index, const std::string& fileName)
{
    if (!m_options.interactive) {
        std::lock_guard lock(m_mutex);
        const std::string output = Valid(index) ? m_items[index]->outputPath : fileName;
        Print(std::string(kPrefix) + "'" + output +
              "' exists already; skipped (--overwrite replaces it)");
        return OverwriteAnswer::No;
    }
    {
        std::lock_guard lock(m_mutex);
        ClearLine();
        m_asking = true;
    }
    // Nothing else writes while m_asking holds: other lines wait in m_held.
    const OverwriteAnswer answer =
        cli::AskOverwrite(m_options.input, m_err, fileName, [this] { return StopRequested(); });
    std::lock_guard lock(m_mutex);
    m_asking = false;
    for (const std::string& line : m_held)
        Print(line);
    m_held.clear();
    return answer;
}

void ConsoleObserver::ItemStarted(int index)
{
    std::lock_guard lock(m_mutex);
    if (!Valid(index))
        return;
    m_batch.Started(index);
    m_shown = index;
}

void ConsoleObserver::ItemFinished(int index, ItemState state)
{
    std::lock_guard lock(m_mutex);
    if (!Valid(index))
        return;
    Outcome& outcome = m_outcomes[index];
    switch (state) {
        case ItemState::Converted:
            outcome = m_items[index]->ShortOutput() ? Outcome::Short : Outcome::Converted;
            if (outcome == Outcome::Short)
                Say(index, ConversionRun::ShortOutputText(*m_items[index]));
            break;
        case ItemState::Skipped:
            outcome = Outcome::Skipped;
            break;
        default:
            outcome =
                m_batch.IsRunning(index) && StopRequested() ? Outcome::Stopped : Outcome::Failed;
            break;
    }
    m_batch.Finished(index, state == ItemState::Converted);
    if (!m_options.live) {
        const ConversionItem& item = *m_items[index];
        Print("[" + std::to_string(index + 1) + "/" + std::to_string(m_items.size()) + "] " +
              std::string(OutcomeName(outcome)) + ": " + item.inputPath + " -> " + item.outputPath);
    }
    m_changed.notify_all();
}

void ConsoleObserver::ItemTotal(int index, std::int64_t milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_batch.Total(index, milliseconds);
}

void ConsoleObserver::ItemPosition(int index, std::int64_t milliseconds)
{
    std::lock_guard lock(m_mutex);
    m_batch.Position(index, milliseconds, Now());
}

void ConsoleObserver::ItemStatus(int index, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    Say(index, text);
}

void ConsoleObserver::ItemMessage(int index, const std::string& text)
{
    std::lock_guard lock(m_mutex);
    Say(index, text);
}

void ConsoleObserver::RunEnded()
{
    std::lock_guard lock(m_mutex);
    m_ended = true;
    m_changed.notify_all();
}

void ConsoleObserver::Say(int index, const std::string& text)
{
    const std::string name = Valid(index) ? m_items[index]->inputPath : std::string("?");
    const std::string line = kPrefix + name + ": " + text;
    if (m_asking)
        m_held.push_back(line);
    else
        Print(line);
}

void ConsoleObserver::Print(const std::string& line)
{
    ClearLine();
    m_err << line << '\n' << std::flush;
}

void ConsoleObserver::ClearLine()
{
    if (!m_lineDrawn)
        return;
    m_err << "\r\033[K" << std::flush;
    m_lineDrawn = false;
}

void ConsoleObserver::DrawLine()
{
    if (m_shown < 0)
        return;
    const std::size_t columns = TerminalColumns(m_options.terminal);
    m_err << "\r" << FitColumns(LiveText(), columns > 1 ? columns - 1 : columns) << "\033[K"
          << std::flush;
    m_lineDrawn = true;
}

std::string ConsoleObserver::LiveText() const
{
    // The first item still running stands for the batch; the others are counted.
    int shown = -1;
    int running = 0;
    for (int i = 0; i < m_batch.Count(); ++i) {
        if (m_batch.IsRunning(i)) {
            if (shown < 0)
                shown = i;
            ++running;
        }
    }
    const int othersRunning = shown < 0 ? 0 : running - 1;
    if (shown < 0)
        shown = m_shown;
    const int percent = m_batch.IsFinished(shown) ? 100 : std::min(99, m_batch.ItemPercent(shown));
    std::string text = "[" + std::to_string(shown + 1) + "/" + std::to_string(m_items.size()) +
                       "] " + FileNameOf(m_items[shown]->inputPath) + "  " +
                       std::to_string(percent) + "%";
    if (othersRunning > 0)
        text += " (+" + std::to_string(othersRunning) + " running)";
    if (const std::optional<double> left = m_batch.SecondsLeft(Now()))
        text += "  " + BatchEstimate::FormatSecondsLeft(*left) + " left";
    return text;
}

}  // namespace pellumar::cli
