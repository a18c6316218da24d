#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;

namespace pellumar {

struct AppSettings;
class FileManagerMenu;

// "Options": the default file filter that folders dropped from the file manager or sent by its
// "Convert Video..." command are filtered with, how many items the window converts at once
// ("Auto", then 1 to the number of processors; a stored count above that is offered too),
// whether the outputs keep their sources' tags (every run's choice), and the box that puts that
// command into the file managers' menus.
//
// The command's box opens ticked when any of the command's entries is there. OK stores the
// filter (empty stays empty), the count and the tags' box, and then registers the command
// again when its box is ticked (also when it was there already, so a moved program is found
// again) or removes it when that box is clear; a registration that fails is shown with its reason.
// Cancel and closing change nothing.
//
// Threads: GUI thread only. The settings and the menu must outlive the dialog.
class COptionsDialog : public QDialog {
    Q_OBJECT

public:
    // `programFolder` holds the program the command starts; `processors` bounds the counts
    // offered (by default, the processors this process may use).
    COptionsDialog(AppSettings& settings, FileManagerMenu& menu, std::string programFolder,
                   QWidget* parent = nullptr, int processors = 0);

    QLineEdit* FilterEdit() const { return m_filter; }
    // "Auto" (data kAutoJobs), then the counts (data: the count).
    QComboBox* ConversionsCombo() const { return m_conversions; }
    QCheckBox* KeepTagsBox() const { return m_keepTags; }
    QCheckBox* ExtensionBox() const { return m_extension; }
    QDialogButtonBox* Buttons() const { return m_buttons; }

    void accept() override;

private:
    AppSettings& m_settings;
    FileManagerMenu& m_menu;
    std::string m_programFolder;
    QLineEdit* m_filter = nullptr;
    QComboBox* m_conversions = nullptr;
    QCheckBox* m_keepTags = nullptr;
    QCheckBox* m_extension = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

}  // namespace pellumar
