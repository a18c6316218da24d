#pragma once

#include <string>
#include <vector>

namespace pellumar {

struct AppSettings;
struct ConversionItem;
struct RunSettings;

// The three "When done:" choices of a run.
struct AfterRunChoices {
    bool openOutputFolder = false;
    bool closeProgram = false;
    bool shutDown = false;
};

// What the desktop does for a finished run; the GUI and the command line supply the real
// ones (the file manager, the session's power manager).
class AfterRunActions {
public:
    virtual ~AfterRunActions() = default;
    // Shows `folder` in the file manager. False when that could not be started.
    virtual bool OpenFolder(const std::string& folder) = 0;
    // Asks the system to power off. False when it refused or could not be asked.
    virtual bool PowerOff() = 0;
    // Why the last OpenFolder or PowerOff failed, in words for the user; empty after one that
    // succeeded, or when the actions cannot tell.
    virtual std::string LastError() const { return {}; }
};

// What the front end does next.
enum class AfterRun {
    ShowResults,
    Close,
    ShutDown,
    // The power-off was asked for and refused (or could not be asked): the front end shows
    // the results and tells the user why (AfterRunActions::LastError).
    PowerOffRefused,
};

// Finishes a run on the front end's thread, after its workers have ended: copies the run's
// choices back into the settings (the output folder joins the recent folders unless the run
// used the inputs' folders), then powers off, or opens the output folder and closes or shows
// the results, as chosen. A refused power-off neither opens the folder nor closes.
AfterRun FinishRun(AppSettings& settings, const RunSettings& run,
                   const std::vector<ConversionItem*>& items, const AfterRunChoices& choices,
                   AfterRunActions& actions);

}  // namespace pellumar
