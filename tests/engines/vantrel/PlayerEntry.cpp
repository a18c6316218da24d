#include "engines/vantrel/PlayerEntry.h"

#include <dlfcn.h>

#include <algorithm>

namespace pellumar::test {

namespace {

// The run that the engine's callback records into: the callback carries no user data.
thread_local PlayerEntry::Run* t_run = nullptr;
thread_local const std::function<void(const PlayerEntry::Event&)>* t_onEvent = nullptr;

int Record(int code, void* data)
{
    PlayerEntry::Event event;
    event.code = code;
    event.thread = std::this_thread::get_id();
    if (code == VANTREL_EVENT_POSITION && data != nullptr)
        event.position = *static_cast<const double*>(data);
    if (code == VANTREL_EVENT_PAUSE)
        event.value = reinterpret_cast<intptr_t>(data);
    if (t_run != nullptr)
        t_run->events.push_back(event);
    if (t_onEvent != nullptr && *t_onEvent)
        (*t_onEvent)(event);
    return 0;
}

}  // namespace

PlayerEntry::PlayerEntry()
{
    m_library = dlopen(VANTREL_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr)
        return;
    auto entry = reinterpret_cast<VantrelEntryFunction>(dlsym(m_library, VANTREL_ENTRY_NAME));
    VantrelInfoRecord info{};
    info.size = sizeof info;
    VantrelInitRecord init{};
    init.size = sizeof init;
    if (entry == nullptr || entry(VANTREL_IDENTIFY, &info, 1) != 0 ||
        info.kind != VANTREL_KIND_PLAYBACK || entry(VANTREL_INITIALISE, &init, 0) != 0)
        return;
    m_entry = entry;
}

PlayerEntry::~PlayerEntry()
{
    if (m_entry != nullptr)
        m_entry(VANTREL_CLOSE, nullptr, 0);
    if (m_library != nullptr)
        dlclose(m_library);
}

int PlayerEntry::Call(int code, void* data, intptr_t arg) const
{
    return m_entry != nullptr ? m_entry(code, data, arg) : -1;
}

PlayerEntry::Run PlayerEntry::Play(const std::string& line,
                                   const std::function<void(const Event&)>& onEvent) const
{
    Run run;
    t_run = &run;
    t_onEvent = &onEvent;
    run.result =
        Call(VANTREL_PLAY, const_cast<char*>(line.c_str()), reinterpret_cast<intptr_t>(&Record));
    t_run = nullptr;
    t_onEvent = nullptr;
    return run;
}

std::vector<int> PlayerEntry::Run::Codes() const
{
    std::vector<int> codes;
    for (const Event& event : events)
        codes.push_back(event.code);
    return codes;
}

std::vector<double> PlayerEntry::Run::Positions() const
{
    std::vector<double> positions;
    for (const Event& event : events) {
        if (event.code == VANTREL_EVENT_POSITION)
            positions.push_back(event.position);
    }
    return positions;
}

int PlayerEntry::Run::Count(int code) const
{
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [code](const Event& e) { return e.code == code; }));
}

int PlayerEntry::Seek(double seconds, int type) const
{
    return Call(VANTREL_SEEK, &seconds, type);
}

int PlayerEntry::Pause(int paused) const
{
    return Call(VANTREL_PAUSE, reinterpret_cast<void*>(intptr_t{paused}), 0);
}

int PlayerEntry::Stop() const
{
    return Call(VANTREL_STOP, nullptr, 0);
}

int PlayerEntry::Set(int property, intptr_t value) const
{
    return Call(VANTREL_SET_PROPERTY, reinterpret_cast<void*>(intptr_t{property}), value);
}

int PlayerEntry::GetInt(int property, int32_t& value) const
{
    return Call(VANTREL_GET_PROPERTY, reinterpret_cast<void*>(intptr_t{property}),
                reinterpret_cast<intptr_t>(&value));
}

int PlayerEntry::GetPair(int property, int32_t& first, int32_t& second) const
{
    int32_t pair[2] = {-1, -1};
    const int result = Call(VANTREL_GET_PROPERTY, reinterpret_cast<void*>(intptr_t{property}),
                            reinterpret_cast<intptr_t>(pair));
    first = pair[0];
    second = pair[1];
    return result;
}

int PlayerEntry::GetDuration(double& seconds) const
{
    return Call(VANTREL_GET_PROPERTY, reinterpret_cast<void*>(intptr_t{VANTREL_PROPERTY_DURATION}),
                reinterpret_cast<intptr_t>(&seconds));
}

int PlayerEntry::GetAspect(float& aspect) const
{
    return Call(VANTREL_GET_PROPERTY, reinterpret_cast<void*>(intptr_t{VANTREL_PROPERTY_ASPECT}),
                reinterpret_cast<intptr_t>(&aspect));
}

std::string PlayerLine(const std::string& path, const std::string& options)
{
    std::string line = " player \"" + path + "\" -vo null";
    if (!options.empty())
        line += " " + options;
    return line + " -colorkey 0x100010";
}

Controller::Controller()
    : m_thread([this] {
          std::unique_lock lock(m_mutex);
          while (true) {
              m_wake.wait(lock, [this] { return m_done || !m_queue.empty(); });
              if (m_queue.empty())
                  return;
              auto work = std::move(m_queue.front());
              m_queue.erase(m_queue.begin());
              lock.unlock();
              work();
              lock.lock();
          }
      })
{
}

Controller::~Controller()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void Controller::Post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_all();
}

}  // namespace pellumar::test
