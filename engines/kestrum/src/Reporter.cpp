#include "Reporter.h"

namespace kestrum {

int Reporter::Call(int code, int value, intptr_t arg) const
{
    return m_callback != nullptr ? m_callback(code, value, arg) : 0;
}

void Reporter::Started()
{
    Call(KESTRUM_PROGRESS_STARTED, 0, 0);
}

void Reporter::Ended()
{
    Call(KESTRUM_PROGRESS_ENDED, 0, 0);
}

void Reporter::Total(std::int64_t milliseconds)
{
    Call(KESTRUM_PROGRESS, KESTRUM_VALUE_TOTAL, static_cast<intptr_t>(milliseconds));
}

void Reporter::Position(std::int64_t milliseconds, bool force)
{
    const Clock::time_point now = Clock::now();
    if (!force &&
        (milliseconds == m_position || now - m_lastPosition < std::chrono::milliseconds(100)))
        return;
    m_lastPosition = now;
    m_position = milliseconds;
    Call(KESTRUM_PROGRESS, KESTRUM_VALUE_POSITION, static_cast<intptr_t>(milliseconds));
}

void Reporter::SizeLimitReached(std::int64_t bytes)
{
    Call(KESTRUM_PROGRESS, KESTRUM_VALUE_SIZE_LIMIT, static_cast<intptr_t>(bytes));
}

void Reporter::Status(const std::string& text)
{
    if (m_quiet)
        return;
    Call(KESTRUM_PROGRESS_TEXT, KESTRUM_TEXT_STATUS, reinterpret_cast<intptr_t>(text.c_str()));
}

void Reporter::Message(const std::string& text)
{
    Call(KESTRUM_PROGRESS_TEXT, KESTRUM_TEXT_MESSAGE, reinterpret_cast<intptr_t>(text.c_str()));
}

bool Reporter::Cancelled()
{
    if (m_cancelled || m_callback == nullptr)
        return m_cancelled;
    const Clock::time_point now = Clock::now();
    if (now - m_lastQuery < std::chrono::milliseconds(50))
        return false;
    m_lastQuery = now;
    m_cancelled = Call(KESTRUM_PROGRESS_CANCEL, 0, 0) != 0;
    return m_cancelled;
}

}  // namespace kestrum
