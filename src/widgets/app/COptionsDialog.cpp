#include "widgets/app/COptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>

#include "core/app/AppSettings.h"
#include "core/base/PathText.h"
#include "desktop/FileManagerMenu.h"
#include "widgets/ui/MessageBoxes.h"

namespace pellumar {

COptionsDialog::COptionsDialog(AppSettings& settings, FileManagerMenu& menu,
                               std::string programFolder, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_menu(menu), m_programFolder(std::move(programFolder))
{
    setWindowTitle(tr("Options"));

    auto* filterLabel = new QLabel(tr("Default file filter:"), this);
    m_filter = new QLineEdit(ToQString(settings.defaultFilter), this);
    filterLabel->setBuddy(m_filter);
    auto* explanation =
        new QLabel(tr("This filter will be applied to folder operations:\n"
                      "1. Drag and drop folder(s) from the file manager.\n"
                      "2. Convert folder(s) using the file manager context menu extension."),
                   this);
    explanation->setTextFormat(Qt::PlainText);

    auto* group = new QGroupBox(tr("File Manager Extension"), this);
    m_extension =
        new QCheckBox(tr("Add 'Convert' command to the file manager context menu"), group);
    m_extension->setChecked(menu.InstalledCount() > 0);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_extension);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &COptionsDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &COptionsDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filterLabel);
    layout->addWidget(m_filter);
    layout->addWidget(explanation);
    layout->addWidget(group);
    layout->addStretch(1);
    layout->addWidget(m_buttons);
    resize(420, 260);
}

void COptionsDialog::accept()
{
    m_settings.defaultFilter = ToStdString(m_filter->text());
    std::string error;
    const bool done =
        m_extension->isChecked() ? m_menu.Register(m_programFolder, error) : m_menu.Remove(error);
    QDialog::accept();
    if (!done)
        ShowMessage(parentWidget(), QMessageBox::Warning, ToQString(error));
}

}  // namespace pellumar
