#pragma once

#include <QString>

class QWidget;

namespace pellumar {

// Asks for one folder with Qt's own folder dialog (folders only, the "Create New Folder" button
// available), as for "Select output folder" and "Select Destination Folder".
//
// Qt's dialog rather than the desktop's: it behaves the same under every desktop and platform
// plug-in (the GTK and portal dialogs differ in how they start and report a folder), and it can
// be driven by the window's tests under the offscreen platform.
//
// Threads: GUI thread only.
class CFolderPicker {
public:
    // `owner` may be null. The dialog opens in `initialFolder`, or, when that is empty, where
    // the user was last (DialogPlaces); when that names no existing folder, in its nearest
    // existing parent folder, or the home folder when there is none.
    CFolderPicker(QString title, QWidget* owner, QString initialFolder);

    // Shows the dialog modally.
    // @retval true  a folder was chosen; Path() holds it (absolute, cleaned)
    // @retval false cancelled; Path() is unchanged
    bool Run();

    const QString& Path() const { return m_path; }

private:
    QString m_title;
    QWidget* m_owner;
    QString m_initialFolder;
    QString m_path;
};

}  // namespace pellumar
