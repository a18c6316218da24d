// The program: the conversion wizard in its window.

#include <QApplication>
#include <QMessageBox>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "core/app/ConverterApp.h"
#include "core/app/StopSignals.h"
#include "core/base/AppIdentity.h"
#include "desktop/DesktopActions.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CConvertWizard.h"

int main(int argc, char** argv)
{
    using namespace pellumar;

    // First, before any thread: every thread made later keeps the stop signals blocked. Until
    // the window is up, a stop signal only keeps it from being shown; the settings are written
    // either way.
    std::atomic<bool> stopRequested{false};
    StopSignals stopSignals;
    stopSignals.SetHandler([&stopRequested](int, int) { stopRequested.store(true); });

    // The player draws its picture into an X11 window of ours: in a Wayland session the window
    // runs through the session's X server unless the user chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    // QApplication takes its own options (such as -platform) out of argv.
    QApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(kAppTitle.data(), kAppTitle.size()));
    QApplication::setOrganizationName(QString::fromUtf8(kMakerKey.data(), kMakerKey.size()));
    // The desktop entry this window belongs to, for the desktop's window list and dock.
    QApplication::setDesktopFileName(
        QString::fromUtf8(kApplicationId.data(), kApplicationId.size()));
    QApplication::setWindowIcon(
        pellumar::UiResources::Instance().Icon(pellumar::UiResources::Picture::Program));
    const QString title = QString::fromUtf8(kPlainTitle.data(), kPlainTitle.size());

    // The playback engine's library reads numbers the C way; the program's own texts never
    // depend on the locale's number format.
    std::setlocale(LC_NUMERIC, "C");

    StartupOptions options;
    options.arguments.assign(argv + 1, argv + argc);
    options.loadPlayer = true;
    ConverterApp app;
    std::string error;
    if (!app.Startup(options, error)) {
        // An engine that cannot be loaded is told with the loader's text; anything else ends
        // the program without a word, as the services said nothing more.
        if (!error.empty())
            QMessageBox::critical(nullptr, title, QString::fromStdString(error));
        return 1;
    }

    // Said once, before the window opens: what start-up did about an unusable preset store.
    if (!app.StartupWarning().empty())
        QMessageBox::warning(nullptr, title, QString::fromStdString(app.StartupWarning()));

    {
        DesktopAfterRunActions actions;
        CConvertWizard wizard(app, actions);
        // SIGTERM, SIGHUP and Ctrl+C end the window as closing it does after the user said Yes.
        stopSignals.SetHandler([&stopRequested, &wizard](int, int) {
            stopRequested.store(true);
            QMetaObject::invokeMethod(&wizard, &CConvertWizard::EndForStopSignal,
                                      Qt::QueuedConnection);
        });
        if (!stopRequested.load())
            wizard.exec();
        stopSignals.SetHandler([&stopRequested](int, int) { stopRequested.store(true); });
    }
    // After a stop signal nobody may be there to close a message: the warning goes to the
    // error stream only.
    const std::string warning = app.Shutdown();
    if (!warning.empty()) {
        std::fprintf(stderr, "%s\n", warning.c_str());
        if (!stopRequested.load())
            QMessageBox::warning(nullptr, title, QString::fromStdString(warning));
    }
    return 0;
}
