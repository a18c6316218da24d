#include "widgets/sheets/CPresetDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/catalog/Preset.h"
#include "widgets/sheets/CCodecPanel.h"

namespace pellumar {

namespace {

CodecPanelTexts DialogTexts()
{
    return {QStringLiteral("Video Format:"), QStringLiteral("Audio Format:"),
            QStringLiteral("Set Video Bit Rate (kbps)\n"
                           "- Higher bit rate = Higher quality & larger file\n"
                           "- Lower bit rate = Lower quality & smaller file")};
}

}  // namespace

CPresetDialog::CPresetDialog(Preset& preset, QWidget* parent) : QDialog(parent), m_preset(preset)
{
    setWindowTitle(QStringLiteral("Preset Settings"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("name"));
    auto* nameLabel = new QLabel(QStringLiteral("Name:"), this);
    nameLabel->setBuddy(m_name);
    m_panel = new CCodecPanel(DialogTexts(), this);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CPresetDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CPresetDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addWidget(nameLabel, 0, 0);
    layout->addWidget(m_name, 0, 1);
    layout->addWidget(m_panel, 1, 0, 1, 2);
    layout->addWidget(m_buttons, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);

    m_name->setText(QString::fromUtf8(preset.settings().name.c_str()));
    m_panel->Load(preset);
}

void CPresetDialog::accept()
{
    PresetSettings settings = m_panel->Settings(m_preset.settings());
    // The record holds 63 bytes of UTF-8: a longer name is cut before the first character
    // that does not fit whole.
    settings.name = m_name->text().toStdString();
    m_preset.InitFromSettings(settings);
    QDialog::accept();
}

}  // namespace pellumar
