// The Options dialog through exec(): the filter it stores and the file managers' command it
// registers or removes, on entries in a temporary home.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <functional>
#include <string>

#include "core/app/AppSettings.h"
#include "desktop/FileManagerMenu.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "widgets/app/COptionsDialog.h"

namespace pellumar {
namespace {

class OptionsDialogTest : public test::GuiTest {
protected:
    OptionsDialogTest() : menu({home.File("config"), home.File("data")})
    {
        settings.defaultFilter = "*.avi;*.mp4";
        const std::string program = home.Write("bin/pellumar", "#!/bin/sh\n");
        chmod(program.c_str(), 0755);
    }

    // Opens the dialog with exec(); once it is up, `edit` works on it and `button` ends it. The
    // box's state at opening is kept, and the text of any message box (answered with OK).
    bool Run(QDialogButtonBox::StandardButton button,
             const std::function<void(COptionsDialog&)>& edit = {},
             const std::string& programFolder = {}, int processors = 0)
    {
        COptionsDialog dialog(settings, menu,
                              programFolder.empty() ? home.File("bin") : programFolder, nullptr,
                              processors);
        openedTicked = dialog.ExtensionBox()->isChecked();
        openedFilter = dialog.FilterEdit()->text();
        openedConversions.clear();
        for (int i = 0; i < dialog.ConversionsCombo()->count(); ++i)
            openedConversions.push_back(dialog.ConversionsCombo()->itemText(i));
        openedConversion = dialog.ConversionsCombo()->currentText();
        test::ModalAnswerer boxes([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr)
                return false;
            messages.push_back(box->text());
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        return test::ExecAndClick(dialog, dialog.Buttons()->button(button), [&] {
            if (edit)
                edit(dialog);
        });
    }

    test::TempDir home;
    AppSettings settings;
    FileManagerMenu menu;
    bool openedTicked = false;
    QString openedFilter;
    QStringList openedConversions;  // the combo's entries at opening
    QString openedConversion;       // the one shown
    QStringList messages;
};

TEST_F(OptionsDialogTest, ShowsTheTextsAndTheFilter)
{
    COptionsDialog dialog(settings, menu, home.File("bin"));
    EXPECT_EQ(dialog.windowTitle(), "Options");
    EXPECT_EQ(dialog.FilterEdit()->text(), "*.avi;*.mp4");
    EXPECT_EQ(dialog.ExtensionBox()->text(),
              "Add 'Convert' command to the file manager context menu");
    QStringList labels;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        labels.push_back(label->text());
    EXPECT_TRUE(labels.contains("Default file filter:"));
    EXPECT_TRUE(labels.contains("Simultaneous conversions:"));
    EXPECT_TRUE(
        labels.contains("This filter will be applied to folder operations:\n"
                        "1. Drag and drop folder(s) from the file manager.\n"
                        "2. Convert folder(s) using the file manager context menu "
                        "extension."));
}

TEST_F(OptionsDialogTest, OkRegistersOrRemovesAndStoresTheFilter)
{
    // Nothing there: the box opens clear. Ticked and OK: every entry is written.
    EXPECT_TRUE(Run(QDialogButtonBox::Ok, [](COptionsDialog& dialog) {
        dialog.ExtensionBox()->setChecked(true);
        dialog.FilterEdit()->setText("*.mkv");
    }));
    EXPECT_FALSE(openedTicked);
    EXPECT_EQ(menu.InstalledCount(), 5);
    EXPECT_EQ(settings.defaultFilter, "*.mkv");

    // Only one entry left (the user deleted the others): the box opens ticked, and OK writes
    // them all again.
    std::string error;
    ASSERT_TRUE(menu.Remove(error));
    home.Write("data/nemo/actions/korvane-drennick-convert.nemo_action", "[Nemo Action]\n");
    EXPECT_TRUE(Run(QDialogButtonBox::Ok));
    EXPECT_TRUE(openedTicked);
    EXPECT_EQ(menu.InstalledCount(), 5);

    // Cleared and OK: every entry goes, the user's own menu files stay, and the next opening
    // shows the box clear. An empty filter is stored empty.
    const std::string theirs = home.Write("data/nemo/actions/mine.nemo_action", "[Nemo Action]\n");
    EXPECT_TRUE(Run(QDialogButtonBox::Ok, [](COptionsDialog& dialog) {
        dialog.ExtensionBox()->setChecked(false);
        dialog.FilterEdit()->clear();
    }));
    EXPECT_EQ(menu.InstalledCount(), 0);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(theirs)));
    EXPECT_EQ(settings.defaultFilter, "");
    EXPECT_FALSE(Run(QDialogButtonBox::Cancel));
    EXPECT_FALSE(openedTicked);
    EXPECT_EQ(openedFilter, "");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(OptionsDialogTest, CancelChangesNothing)
{
    EXPECT_FALSE(Run(QDialogButtonBox::Cancel, [](COptionsDialog& dialog) {
        dialog.ExtensionBox()->setChecked(true);
        dialog.FilterEdit()->setText("*.mkv");
    }));
    EXPECT_EQ(menu.InstalledCount(), 0);
    EXPECT_EQ(settings.defaultFilter, "*.avi;*.mp4");
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(home.File("data"))));
}

TEST_F(OptionsDialogTest, ARegistrationThatCannotBeDoneIsShown)
{
    EXPECT_TRUE(Run(
        QDialogButtonBox::Ok,
        [](COptionsDialog& dialog) { dialog.ExtensionBox()->setChecked(true); },
        home.File("moved away")));
    EXPECT_EQ(menu.InstalledCount(), 0);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(home.File("moved away/pellumar"))))
        << messages[0].toStdString();
    // The filter is stored all the same.
    EXPECT_EQ(settings.defaultFilter, "*.avi;*.mp4");
}

// The count is stored by OK only, outlives the program through the settings file, and a stored
// count above the processors of this machine is still offered rather than lost.
TEST_F(OptionsDialogTest, SimultaneousConversionsRoundTrip)
{
    const auto choose = [](const QString& text) {
        return [text](COptionsDialog& dialog) {
            QComboBox* combo = dialog.ConversionsCombo();
            combo->setCurrentIndex(combo->findText(text));
        };
    };
    EXPECT_TRUE(Run(QDialogButtonBox::Ok, choose("2"), {}, 4));
    EXPECT_EQ(openedConversions, (QStringList{"Auto", "1", "2", "3", "4"}));
    EXPECT_EQ(openedConversion, "Auto");
    EXPECT_EQ(settings.simultaneousConversions, 2);

    // Through the settings file, as at the next start.
    const QString file = QString::fromStdString(home.File("Drennick.conf"));
    {
        QSettings store(file, QSettings::IniFormat);
        settings.Save(store);
    }
    settings = AppSettings{};
    {
        QSettings store(file, QSettings::IniFormat);
        settings.Load(store);
    }
    EXPECT_FALSE(Run(QDialogButtonBox::Cancel, choose("Auto"), {}, 4));
    EXPECT_EQ(openedConversion, "2");
    EXPECT_EQ(settings.simultaneousConversions, 2);
    EXPECT_TRUE(Run(QDialogButtonBox::Ok, choose("Auto"), {}, 4));
    EXPECT_EQ(settings.simultaneousConversions, kAutoJobs);

    settings.simultaneousConversions = 6;
    EXPECT_TRUE(Run(QDialogButtonBox::Ok, {}, {}, 2));
    EXPECT_EQ(openedConversions.size(), 7);
    EXPECT_EQ(openedConversion, "6");
    EXPECT_EQ(settings.simultaneousConversions, 6);
}

// "Keep the source's tags" opens ticked by default, is stored by OK only, and outlives the
// program as Settings/KeepTags.
TEST_F(OptionsDialogTest, KeepTheSourcesTagsRoundTrip)
{
    bool opened = false;
    const auto keep = [&opened](bool ticked) {
        return [&opened, ticked](COptionsDialog& dialog) {
            EXPECT_EQ(dialog.KeepTagsBox()->text(), "Keep the source's tags");
            opened = dialog.KeepTagsBox()->isChecked();
            dialog.KeepTagsBox()->setChecked(ticked);
        };
    };
    EXPECT_FALSE(Run(QDialogButtonBox::Cancel, keep(false)));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(settings.keepTags);
    EXPECT_TRUE(Run(QDialogButtonBox::Ok, keep(false)));
    EXPECT_TRUE(opened);
    EXPECT_FALSE(settings.keepTags);

    const QString file = QString::fromStdString(home.File("Drennick.conf"));
    {
        QSettings store(file, QSettings::IniFormat);
        settings.Save(store);
    }
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value("Settings/KeepTags").toString(), "0");
    settings = AppSettings{};
    {
        QSettings store(file, QSettings::IniFormat);
        settings.Load(store);
    }
    EXPECT_TRUE(Run(QDialogButtonBox::Ok, keep(true)));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(settings.keepTags);
}

}  // namespace
}  // namespace pellumar
