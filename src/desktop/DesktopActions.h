#pragma once

#include <QString>
#include <functional>
#include <string>

#include "core/app/AfterRun.h"
#include "desktop/PowerManager.h"

namespace pellumar {

// Starts whatever shows the existing local folder `folder` (an absolute path) to the user.
// @retval true  the viewer was started (it may still fail later, out of sight)
// @retval false it could not be started
using FolderLauncher = std::function<bool(const QString& folder)>;

// The real after-run actions: the desktop's file manager and logind's power-off.
//
// Threads: call from the thread that owns the application object (the front end's thread); the
// default launcher uses QDesktopServices when there is a QGuiApplication.
class DesktopAfterRunActions : public AfterRunActions {
public:
    // The default launcher and the system bus.
    DesktopAfterRunActions();
    DesktopAfterRunActions(FolderLauncher launcher, PowerManager power);

    // Hands the absolute form of `folder` (UTF-8) to the launcher. An empty path, or one that
    // names no existing folder, launches nothing.
    // @retval false nothing launched, or the launcher failed; LastError() says why
    bool OpenFolder(const std::string& folder) override;

    // Asks logind through the PowerManager.
    // @retval false refused or could not be asked; LastError() holds the reason
    bool PowerOff() override;

    // Why the last OpenFolder or PowerOff failed; empty after one that succeeded.
    std::string LastError() const override { return m_lastError; }

    // The default launcher. Inside a QGuiApplication: QDesktopServices::openUrl with the folder's
    // file URL. Without one (the command line), or when the platform cannot open URLs: a
    // detached `xdg-open` with the path as its only argument, found on PATH, never through a
    // shell.
    static bool LaunchFileManager(const QString& folder);

private:
    FolderLauncher m_launcher;
    PowerManager m_power;
    std::string m_lastError;
};

}  // namespace pellumar
