#pragma once

#include <QString>

namespace pellumar {

struct AppSettings;

// Where the file dialogs start when their caller names no folder of its own: where the user was
// last. That is the settings' last folder (the one the Add Folder dialog and the file dialogs
// set), else the most recent output folder, else nowhere (the home folder).
//
// The settings are process-wide for the dialogs: a DialogPlaces object lends its settings to
// every file dialog opened while it lives (the latest object wins; when it goes, the one before
// it is used again). The input page holds one for the life of the wizard, so that every dialog
// of the wizard and its sheets starts there.
//
// Threads: GUI thread only.
class DialogPlaces {
public:
    explicit DialogPlaces(AppSettings& settings);
    ~DialogPlaces();
    DialogPlaces(const DialogPlaces&) = delete;
    DialogPlaces& operator=(const DialogPlaces&) = delete;

    // The folder where the user was last, as written in the settings (it may be gone); empty
    // when no settings are lent or they name none.
    static QString LastPlace();
    // Notes that the user was last in `folder`: it becomes the settings' last folder. Nothing
    // happens when no settings are lent or `folder` is empty.
    static void Remember(const QString& folder);

private:
    AppSettings& m_settings;
};

// `folder` (absolute and cleaned) when it names an existing folder, else its nearest existing
// parent folder, else the home folder. A relative or empty `folder` gives the home folder.
QString NearestExistingFolder(const QString& folder);

}  // namespace pellumar
