/*
 * Brings the program's services up and takes them down again. Startup opens the settings, loads
 * the engines, builds the catalogue and parses the arguments, stopping at the first failure.
 * m_started is set only at the end, and Shutdown writes presets only when it is set.
 */
#include "core/app/ConverterApp.h"

#include <QSettings>

#include "core/app/ProgramFolder.h"
#include "core/base/AppIdentity.h"

namespace pellumar {

namespace {

const QString kInstallDir = QStringLiteral("InstallDir");

}  // namespace

ConverterApp::ConverterApp() = default;

ConverterApp::~ConverterApp()
{
    // After an explicit Shutdown the store and catalogue are already null, so nothing is saved
    // twice. A warning returned here is dropped.
    Shutdown();
}

bool ConverterApp::Startup(const StartupOptions& options, std::string& error)
{
    error.clear();
    m_store = OpenUserSettings();
    m_settings.Load(*m_store);

    // The engines of this installation: the ones beside the running program (or found by the
    // loader's search path). "InstallDir" only tells the file-manager extension where the
    // program is; it never chooses the engines, which may belong to another build.
    m_programFolder = options.programFolder ? *options.programFolder : pellumar::ProgramFolder();
    // A missing key reads as an empty string, so the first start writes it; later starts write
    // only when the folder has changed.
    if (!m_programFolder.empty() &&
        m_store->value(kInstallDir).toString().toStdString() != m_programFolder)
        m_store->setValue(kInstallDir, QString::fromStdString(m_programFolder));

    if (!m_engine.Load(m_programFolder, error))
        return false;
    if (options.loadPlayer && !m_player.Load(m_programFolder, error))
        return false;

    m_catalogue = std::make_unique<MediaCatalogue>(std::string(kPlainTitle));
    PresetStoreLocation store = DefaultPresetStoreLocation(m_programFolder);
    if (options.presetStorePath)
        store = PresetStoreLocation{*options.presetStorePath, {}, true};
    m_catalogue->BuildCatalogue(store);
    // Returning here leaves m_started false, so Shutdown does not write presets over the refused
    // store.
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
    // Static, so the returned reference stays valid when there is no catalogue, as before Startup
    // or after Shutdown.
    static const std::string kNone;
    return m_catalogue ? m_catalogue->StoreCheck().notice : kNone;
}

std::string ConverterApp::Shutdown()
{
    std::string warning;
    // Also runs after a failed Startup, since the store is opened first.
    if (m_store) {
        m_settings.Save(*m_store);
        m_store->sync();
        m_store.reset();
    }
    std::string why;
    // The warning is built before the catalogue is released because it reads the store's path from
    // it. An unwritable store or an empty path gives no warning.
    if (m_catalogue && m_started && !m_catalogue->SavePresets(&why) &&
        m_catalogue->StoreCheck().writable && !m_catalogue->StoreLocation().userPath.empty())
        warning = "The presets could not be saved to '" + m_catalogue->StoreLocation().userPath +
                  "': it " + why + ". The file there is left as it was.";
    m_catalogue.reset();
    m_player.Unload();
    m_engine.Unload();
    m_started = false;
    return warning;
}

}  // namespace pellumar
