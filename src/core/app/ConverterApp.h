#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/app/AppSettings.h"
#include "core/app/CommandLine.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ConversionEngine.h"
#include "core/player/PlaybackEngine.h"

class QSettings;

namespace pellumar {

// How a front end starts the program's services.
struct StartupOptions {
    std::vector<std::string> arguments;  // after the program name
    // Instead of the per-user Presets.xml. When it holds anything but a presets store (or
    // nothing, or an empty file), start-up fails with a message and leaves it as it is.
    std::optional<std::string> presetStorePath;
    bool loadPlayer = false;  // the window plays files; the command line does not
    // The folder the engines are loaded from, instead of the running program's own folder
    // (for programs that do not live beside the engines, such as tests).
    std::optional<std::string> programFolder = std::nullopt;
};

// The program's services for one run of the program, shared by the window and the command
// line: settings, program folder, conversion engine, playback engine (for the window),
// catalogue and command line. The program folder is the running program's own folder, written
// to the settings as "InstallDir" for the file-manager extension; the engines come from there.
// Start-up brings them up in that order; Shutdown writes the settings and the preset store and
// unloads the engines. Used from the front end's main thread; the engines may then be used from
// workers.
class ConverterApp {
public:
    ConverterApp();
    ~ConverterApp();
    ConverterApp(const ConverterApp&) = delete;
    ConverterApp& operator=(const ConverterApp&) = delete;

    // @retval false a service could not start; `error` holds the loader's text when the engine
    //               could not be loaded (the window shows it), or the reason a chosen preset
    //               store was refused, else is empty
    bool Startup(const StartupOptions& options, std::string& error);
    // Writes the settings, then the preset store, then unloads the engine. Runs once; the
    // destructor calls it when the front end did not. Returns what the front end tells the
    // user when the preset store could not be written (the file and the reason; the store on
    // disk is then as it was), else empty.
    std::string Shutdown();

    AppSettings& Settings() { return m_settings; }
    ConversionEngine& Engine() { return m_engine; }
    // Loaded only when the start-up options asked for it.
    PlaybackEngine& Player() { return m_player; }
    MediaCatalogue& Catalogue() { return *m_catalogue; }
    const ConvertCommandLineInfo& CommandLine() const { return m_commandLine; }
    const std::string& ProgramFolder() const { return m_programFolder; }
    // What start-up has to tell the user about the per-user preset store (renamed aside to
    // ".bak", or left alone because it is no regular file); empty when there is nothing.
    const std::string& StartupWarning() const;

private:
    std::unique_ptr<QSettings> m_store;
    AppSettings m_settings;
    std::string m_programFolder;
    ConversionEngine m_engine;
    PlaybackEngine m_player;
    std::unique_ptr<MediaCatalogue> m_catalogue;
    ConvertCommandLineInfo m_commandLine;
    bool m_started = false;
};

}  // namespace pellumar
