#include "app/ConverterApp.h"

#include <sys/stat.h>

#include <QSettings>

#include "app/AppIdentity.h"
#include "app/ProgramFolder.h"

namespace pellumar {

namespace {

const QString kInstallDir = QStringLiteral("InstallDir");

bool HoldsEngine(const std::string& folder)
{
    struct stat info {};
    const std::string path = folder + "/" + ConversionEngine::kLibraryName;
    return !folder.empty() && stat(path.c_str(), &info) == 0;
}

}  // namespace

ConverterApp::ConverterApp() = default;

ConverterApp::~ConverterApp()
{
    Shutdown();
}

bool ConverterApp::Startup(const StartupOptions& options, std::string& error)
{
    error.clear();
    m_store = OpenUserSettings();
    m_settings.Load(*m_store);

    // The folder remembered as "InstallDir", as long as it still holds the engine (a moved or
    // rebuilt program must not load a stale copy); otherwise this program's own folder.
    m_programFolder = m_store->value(kInstallDir).toString().toStdString();
    const std::string running = pellumar::ProgramFolder();
    if (m_programFolder.empty() || (!HoldsEngine(m_programFolder) && HoldsEngine(running))) {
        m_programFolder = running;
        m_store->setValue(kInstallDir, QString::fromStdString(m_programFolder));
    }

    if (!m_engine.Load(m_programFolder, error))
        return false;
    if (options.loadPlayer && !m_player.Load(m_programFolder, error))
        return false;

    m_catalogue = std::make_unique<MediaCatalogue>(std::string(kPlainTitle));
    PresetStoreLocation store = DefaultPresetStoreLocation(m_programFolder);
    if (options.presetStorePath)
        store = PresetStoreLocation{*options.presetStorePath, {}, true};
    m_catalogue->BuildCatalogue(store);
    if (m_catalogue->StoreRefused()) {
        error = m_catalogue->StoreCheck().notice;
        return false;
    }

    m_commandLine = ParseConvertCommandLine(options.arguments);
    m_started = true;
    return true;
}

const std::string& ConverterApp::StartupWarning() const
{
    static const std::string kNone;
    return m_catalogue ? m_catalogue->StoreCheck().notice : kNone;
}

void ConverterApp::Shutdown()
{
    if (m_store) {
        m_settings.Save(*m_store);
        m_store->sync();
        m_store.reset();
    }
    if (m_catalogue && m_started)
        m_catalogue->SavePresets();
    m_catalogue.reset();
    m_player.Unload();
    m_engine.Unload();
    m_started = false;
}

}  // namespace pellumar
