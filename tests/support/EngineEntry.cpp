#include "support/EngineEntry.h"

#include <dlfcn.h>

#include <cstdlib>

#include "core/engine/MediaInfo.h"

namespace pellumar::test {

namespace {

// The engine calls back on the thread that converts; the run being recorded is thread-local.
thread_local EngineEntry::Run* t_run = nullptr;
thread_local int t_cancelAfter = -1;

int Progress(int code, int value, intptr_t arg)
{
    EngineEntry::Run* run = t_run;
    if (run == nullptr)
        return 1;
    switch (code) {
        case KESTRUM_PROGRESS_STARTED:
            ++run->started;
            return 0;
        case KESTRUM_PROGRESS_ENDED:
            ++run->ended;
            return 0;
        case KESTRUM_PROGRESS:
            if ((value & 0xFFFF) == KESTRUM_VALUE_TOTAL)
                run->total = arg;
            else if ((value & 0xFFFF) == KESTRUM_VALUE_SIZE_LIMIT)
                run->sizeLimits.push_back(arg);
            else
                run->positions.push_back(arg);
            return 0;
        case KESTRUM_PROGRESS_TEXT:
            if ((value & 0xFFFF) == KESTRUM_TEXT_MESSAGE)
                run->messages.emplace_back(reinterpret_cast<const char*>(arg));
            else
                run->statuses.emplace_back(reinterpret_cast<const char*>(arg));
            return 0;
        case KESTRUM_PROGRESS_CANCEL:
            return t_cancelAfter >= 0 && run->cancelQueries++ >= t_cancelAfter ? 1 : 0;
        default:
            return 1;
    }
}

}  // namespace

EngineEntry::EngineEntry()
{
    m_library = dlopen(KESTRUM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr)
        return;
    auto entry = reinterpret_cast<KestrumEntryFunction>(dlsym(m_library, KESTRUM_ENTRY_NAME));
    if (entry == nullptr)
        return;
    KestrumInfoRecord info{};
    info.size = sizeof info;
    KestrumInitRecord init{};
    init.size = sizeof init;
    init.streamArray = MediaInfo::AllocateStreams;
    if (entry(KESTRUM_IDENTIFY, &info, 1) == 0 && entry(KESTRUM_INITIALISE, &init, 0) == 0)
        m_entry = entry;
}

EngineEntry::~EngineEntry()
{
    if (m_entry != nullptr)
        m_entry(KESTRUM_CLOSE, nullptr, 0);
    if (m_library != nullptr)
        dlclose(m_library);
}

int EngineEntry::Call(int code, void* data, intptr_t arg) const
{
    return m_entry != nullptr ? m_entry(code, data, arg) : -1;
}

EngineEntry::Run EngineEntry::Convert(const std::string& line, int cancelAfter) const
{
    Run run;
    t_run = &run;
    t_cancelAfter = cancelAfter;
    run.result = Call(KESTRUM_CONVERT, const_cast<char*>(line.c_str()),
                      reinterpret_cast<intptr_t>(&Progress));
    t_run = nullptr;
    return run;
}

int EngineEntry::Info(const std::string& path, KestrumMediaInfoBlock& block) const
{
    return Call(KESTRUM_MEDIA_INFO, const_cast<char*>(path.c_str()),
                reinterpret_cast<intptr_t>(&block));
}

void EngineEntry::FreeInfo(KestrumMediaInfoBlock& block)
{
    std::free(block.streams);
    block.streams = nullptr;
}

int EngineEntry::Recognise(const std::string& path) const
{
    int32_t flags = -1;
    if (Call(KESTRUM_RECOGNISE, const_cast<char*>(path.c_str()),
             reinterpret_cast<intptr_t>(&flags)) != 0)
        return -1;
    return flags;
}

}  // namespace pellumar::test
