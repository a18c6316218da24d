#pragma once

#include <cstdint>
#include <string>

namespace pellumar {

// One engine library (the conversion or the playback engine) opened with dlopen and driven
// through its single C entry `int entry(int code, void* data, intptr_t arg)`. Both engines
// share the start and the end: identify (101) into a record that names the engine's kind,
// initialise (102) with a record of the program's functions, and close (103) before the
// library is freed. Not thread-safe: the engine bindings guard it with their own locks.
class EngineLibrary {
public:
    using Entry = int (*)(int code, void* data, intptr_t arg);

    // What tells the engines apart: the library's file name, the entry's symbol, the kind the
    // identify record must report, and what the engine is called in messages.
    struct Names {
        const char* fileName;   // "libKestrum1.so"
        const char* entryName;  // "Kestrum"
        std::int32_t kind;      // the identify record's kind
        const char* what;       // "conversion engine"
    };

    static constexpr int kIdentify = 101;
    static constexpr int kInitialise = 102;
    static constexpr int kClose = 103;

    explicit EngineLibrary(const Names& names) : m_names(names) {}
    ~EngineLibrary() { Close(); }
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // Where to open the library from for a program in `folder` (FindEngineLibrary): beside it,
    // else in the installation's engine folder, else the bare name for the loader's search.
    std::string PathIn(const std::string& folder) const;

    // Closes any earlier library, then opens `path`, asks it to identify itself into `info`
    // (size set, the rest zeroed, argument 1), requires the expected kind, and initialises it
    // with `init` (size set, argument 0). `info` keeps what the engine reported.
    // @retval false nothing is open; `error` says why (the loader's own text when the library
    //               cannot be opened). An engine whose initialisation failed has been sent
    //               close before it was freed.
    template <typename InfoRecord, typename InitRecord>
    bool Open(const std::string& path, InfoRecord& info, InitRecord& init, std::string& error)
    {
        if (!OpenEntry(path, error))
            return false;
        info = InfoRecord{};
        info.size = sizeof(InfoRecord);
        if (m_entry(kIdentify, &info, 1) != 0 || info.kind != m_names.kind)
            return Refuse("The library " + path + " is not a " + m_names.what + ".", error);
        init.size = sizeof(InitRecord);
        if (m_entry(kInitialise, &init, 0) != 0) {
            // A half-initialised engine may hold resources; close lets it free them.
            m_entry(kClose, nullptr, 0);
            return Refuse(Described(path) + " failed to initialise.", error);
        }
        return true;
    }

    // Sends close and frees the library. Does nothing when none is open.
    void Close();

    bool IsOpen() const { return m_entry != nullptr; }
    // The entry, nullptr when nothing is open.
    Entry entry() const { return m_entry; }
    // The path the library was opened from; empty when nothing is open.
    const std::string& Path() const { return m_path; }

private:
    bool OpenEntry(const std::string& path, std::string& error);
    // Frees the library without close, sets `error` to `message` and returns false.
    bool Refuse(std::string message, std::string& error);
    // "The conversion engine PATH".
    std::string Described(const std::string& path) const;

    Names m_names;
    void* m_handle = nullptr;
    Entry m_entry = nullptr;
    std::string m_path;
};

}  // namespace pellumar
