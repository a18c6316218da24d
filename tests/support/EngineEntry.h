#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kestrum/KestrumApi.h"

namespace pellumar::test {

// The real conversion engine library, opened as the program opens it, for tests that talk to
// its C entry directly.
class EngineEntry {
public:
    EngineEntry();  // loads KESTRUM_LIBRARY_PATH, identifies and initialises
    ~EngineEntry();

    bool Loaded() const { return m_entry != nullptr; }
    int Call(int code, void* data, intptr_t arg) const;

    // What a run told its callback.
    struct Run {
        int result = -1;
        int started = 0;
        int ended = 0;
        std::int64_t total = -1;
        std::vector<std::int64_t> positions;
        std::vector<std::int64_t> sizeLimits;  // the limits said to have ended the output
        std::vector<std::string> statuses;
        std::vector<std::string> messages;
        int cancelQueries = 0;
    };
    // Runs one conversion; `cancelAfter` >= 0 answers "cancel" to that cancel query (0: the
    // first one).
    Run Convert(const std::string& line, int cancelAfter = -1) const;

    // 302 into a block whose stream array the test owns; the block is freed by FreeInfo.
    int Info(const std::string& path, KestrumMediaInfoBlock& block) const;
    static void FreeInfo(KestrumMediaInfoBlock& block);
    int Recognise(const std::string& path) const;

private:
    void* m_library = nullptr;
    KestrumEntryFunction m_entry = nullptr;
};

}  // namespace pellumar::test
