#pragma once

#include <cstdint>
#include <shared_mutex>
#include <string>

#include "core/base/EngineLibrary.h"
#include "kestrum/KestrumApi.h"

namespace pellumar {

class ProgressSink;

// The program's one conversion engine: libKestrum1.so loaded from the program folder and
// driven through its single C entry. One object per program.
//
// Threads: every member may be called from any thread. An engine that declares
// KESTRUM_CAP_REENTRANT is loaded once and its commands run at once on as many threads as call
// them (each under a shared lock). An engine without that bit keeps global state, so it is
// loaded afresh for every convert, recognise and media-info command, and those commands are
// serialised (each holds the exclusive lock from the reload to the return). Load and Unload
// take the exclusive lock and wait for running commands. Nothing the engine calls back (progress
// sinks, the main-window provider) may call into this object: that would deadlock.
class ConversionEngine {
public:
    // File name of the engine library in the program folder.
    static constexpr const char* kLibraryName = "libKestrum1.so";

    ConversionEngine() = default;
    ~ConversionEngine();
    ConversionEngine(const ConversionEngine&) = delete;
    ConversionEngine& operator=(const ConversionEngine&) = delete;

    // Frees any earlier library, then loads libKestrum1.so for the program folder (beside it,
    // else the installation's engine folder, else the bare name: FindEngineLibrary), checks
    // that it is a conversion engine and initialises it.
    // @retval true  loaded; the path is remembered for reloads
    // @retval false nothing is loaded; `error` says why (the loader's own text when the
    //               library cannot be opened). An engine whose initialisation failed has been
    //               sent close (command 103) before it was freed.
    bool Load(const std::string& programFolder, std::string& error);

    // Closes the engine (command 103) and frees the library. Does nothing when none is loaded.
    void Unload();

    bool IsLoaded() const;
    // Whether the loaded engine may be called from several threads at once without reloads.
    bool IsReentrant() const;
    // The path the library was loaded from; empty when none is loaded.
    std::string LibraryPath() const;

    // The function the engine asks for the program's main window. It is handed to the engine
    // at initialisation, so a change applies from the next Load (or reload). nullptr restores
    // the default, which reports no window (0).
    void SetMainWindowProvider(KestrumMainWindowFunction provider);

    // Sends one command to the engine, reloading an engine without the reentrant bit first
    // when the command is 201, 301, 302 or 303 and the library has served such a command since
    // it was loaded.
    // @return the engine's result; -1 when nothing is loaded or the reload failed (after a
    //         failed reload nothing is loaded)
    int Call(int code, void* data, intptr_t arg);

    // As Call, with the engine's progress reports going to `sink` on this thread while the
    // command runs, for commands that carry ProgressFunction() (in `arg` or in their record).
    int Call(int code, void* data, intptr_t arg, ProgressSink* sink);

    // The progress callback to hand to the engine: it forwards to the sink of the command
    // running on the calling thread, and answers 1 (stop) when there is none.
    static KestrumProgressFunction ProgressFunction();

    // Makes the engine ready for its next command: an engine without the reentrant bit that has
    // already served a command is loaded afresh. Queries use it to tell "no engine" apart from
    // "the engine failed" before they call.
    // @retval true  an engine is loaded and ready
    // @retval false nothing is loaded, or the reload failed
    bool Prepare();

    // Runs one conversion (command 201) of the argument `line` on the calling thread. The
    // engine's progress reports go to `sink` on this thread; a sink that asks to cancel stops
    // the run. Without a sink the engine gets no progress callback. Any number of conversions
    // may run at once on different threads, each with its own sink (for a reentrant engine).
    // @return 0 when the output is complete; the engine's failure code, or -1 when nothing is
    //         loaded
    int Convert(const std::string& line, ProgressSink* sink);

private:
    bool LoadLocked(const std::string& path, std::string& error);
    void UnloadLocked();
    bool FreshLocked();

    mutable std::shared_mutex m_mutex;
    EngineLibrary m_library{
        {kLibraryName, KESTRUM_ENTRY_NAME, KESTRUM_KIND_CONVERSION, "conversion engine"}};
    bool m_reentrant = false;
    // A non-reentrant library that has served no command since it was loaded.
    bool m_fresh = false;
    KestrumMainWindowFunction m_mainWindow = nullptr;
};

}  // namespace pellumar
