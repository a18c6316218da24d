#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace pellumar {

// Asks for files to open or a file to save, with name filters and a default extension.
//
// Built on Qt's own file dialog rather than the desktop's: it reports the chosen name filter and
// applies the default extension the same way under every desktop, and the window's tests can
// drive it under the offscreen platform.
//
// Threads: GUI thread only.
class CFileDialogEx {
public:
    enum class Mode { Open, Save };

    // `owner` may be null.
    CFileDialogEx(Mode mode, QWidget* owner);

    void SetTitle(const QString& title) { m_title = title; }
    // The extension without its dot ("mp4"). Save adds it to a chosen name that has none.
    void SetDefaultExtension(const QString& extension);
    // A file name or absolute path shown at opening. A bare name opens in the start folder; a
    // path opens in its folder (see StartFolder).
    void SetFileName(const QString& name) { m_fileName = name; }
    // The folder the dialog opens in when the file name does not say (see StartFolder).
    void SetInitialFolder(const QString& folder) { m_initialFolder = folder; }
    // Qt name filters, e.g. "Media files (*.avi *.mp4)"; none lists every file.
    void SetNameFilters(const QStringList& filters) { m_nameFilters = filters; }
    // The filter shown at opening (0-based, clamped to the list) and, after Run() returned true,
    // the one the user last chose.
    void SetSelectedFilterIndex(int index) { m_filterIndex = index; }
    int SelectedFilterIndex() const { return m_filterIndex; }
    // Open only: whether several existing files may be chosen at once.
    void SetMultipleSelection(bool multiple) { m_multiple = multiple; }

    // Where the dialog opens: the folder of the file name when that is an absolute path whose
    // folder exists, else the initial folder when one is set, else where the user was last
    // (DialogPlaces::LastPlace); when that folder is gone, its nearest existing parent, and the
    // home folder when none exists or none was named.
    QString StartFolder() const;

    // Shows the dialog modally. Save asks before replacing an existing file. OK makes the chosen
    // file's folder the place where the user was last (DialogPlaces::Remember).
    // @retval true  Paths() holds the chosen absolute paths (one for Save)
    // @retval false cancelled; Paths() and SelectedFilterIndex() are unchanged
    bool Run();

    const QStringList& Paths() const { return m_paths; }

private:
    Mode m_mode;
    QWidget* m_owner;
    QString m_title;
    QString m_extension;
    QString m_fileName;
    QString m_initialFolder;
    QStringList m_nameFilters;
    int m_filterIndex = 0;
    bool m_multiple = false;
    QStringList m_paths;
};

}  // namespace pellumar
