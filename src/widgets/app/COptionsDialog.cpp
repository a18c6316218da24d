#include "widgets/app/COptionsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/app/AppSettings.h"
#include "core/base/PathText.h"
#include "core/engine/JobCount.h"
#include "desktop/FileManagerMenu.h"
#include "widgets/ui/MessageBoxes.h"

namespace pellumar {

COptionsDialog::COptionsDialog(AppSettings& settings, FileManagerMenu& menu,
                               std::string programFolder, QWidget* parent, int processors)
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

    auto* conversionsLabel = new QLabel(tr("Simultaneous conversions:"), this);
    m_conversions = new QComboBox(this);
    conversionsLabel->setBuddy(m_conversions);
    m_conversions->addItem(tr("Auto"), kAutoJobs);
    const int offered = std::clamp(
        std::max(processors > 0 ? processors : ProcessorCount(), settings.simultaneousConversions),
        1, kMaxJobs);
    for (int count = 1; count <= offered; ++count)
        m_conversions->addItem(QString::number(count), count);
    m_conversions->setCurrentIndex(
        std::max(0, m_conversions->findData(settings.simultaneousConversions)));
    auto* conversionsRow = new QHBoxLayout;
    conversionsRow->addWidget(conversionsLabel);
    conversionsRow->addWidget(m_conversions);
    conversionsRow->addStretch(1);

    m_keepTags = new QCheckBox(tr("Keep the source's tags"), this);
    m_keepTags->setToolTip(
        tr("The outputs get the tags and the language of each track of the "
           "files they are made from."));
    m_keepTags->setChecked(settings.keepTags);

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
    layout->addLayout(conversionsRow);
    layout->addWidget(m_keepTags);
    layout->addWidget(group);
    layout->addStretch(1);
    layout->addWidget(m_buttons);
    resize(420, 290);
}

void COptionsDialog::accept()
{
    m_settings.defaultFilter = ToStdString(m_filter->text());
    m_settings.simultaneousConversions = m_conversions->currentData().toInt();
    m_settings.keepTags = m_keepTags->isChecked();
    std::string error;
    const bool done =
        m_extension->isChecked() ? m_menu.Register(m_programFolder, error) : m_menu.Remove(error);
    QDialog::accept();
    if (!done)
        ShowMessage(parentWidget(), QMessageBox::Warning, ToQString(error));
}

}  // namespace pellumar
