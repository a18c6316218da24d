#include "widgets/sheets/CInputPage3.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "core/app/ConverterApp.h"
#include "core/engine/ConversionItem.h"
#include "widgets/sheets/CNumberSpin.h"
#include "widgets/sheets/FieldPrompts.h"

namespace pellumar {

namespace {

// The arrows' ranges are 16-bit.
constexpr int kSpinLimit = 32767;

QString SizeText(int width, int height)
{
    return QStringLiteral("%1 x %2").arg(width).arg(height);
}

}  // namespace

CInputPage3::CInputPage3(ConverterApp& app, QWidget* parent) : CInputPage(parent), m_app(app)
{
    m_cropBox = new QCheckBox(QStringLiteral("Crop video"), this);
    const char* names[] = {"left", "top", "right", "bottom"};
    for (int side = kLeft; side <= kBottom; ++side) {
        m_fields[side] = new CNumberSpin(this);
        m_fields[side]->setObjectName(QLatin1String(names[side]));
        connect(m_fields[side], &CNumberSpin::TextChanged, this, &CInputPage3::UpdateCroppedSize);
    }
    m_croppedSize = new QLineEdit(this);
    m_croppedSize->setObjectName(QStringLiteral("croppedSize"));
    m_croppedSize->setReadOnly(true);
    m_sourceSize = new QLineEdit(this);
    m_sourceSize->setObjectName(QStringLiteral("sourceSize"));
    m_sourceSize->setReadOnly(true);
    m_preview = new QPushButton(QStringLiteral("Preview..."), this);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_cropBox, 0, 0, 1, 4);
    const std::pair<const char*, Side> places[] = {
        {"Left:", kLeft}, {"Right:", kRight}, {"Top:", kTop}, {"Bottom:", kBottom}};
    int index = 0;
    for (const auto& [label, side] : places) {
        const int row = 1 + index / 2;
        const int column = (index % 2) * 2;
        layout->addWidget(new QLabel(QLatin1String(label), this), row, column);
        layout->addWidget(m_fields[side], row, column + 1);
        ++index;
    }
    layout->addWidget(new QLabel(QStringLiteral("Source Size:"), this), 3, 0);
    layout->addWidget(m_sourceSize, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("Cropped Size:"), this), 3, 2);
    layout->addWidget(m_croppedSize, 3, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_preview);
    buttons->addWidget(m_reset);
    layout->addLayout(buttons, 4, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(5, 1);

    connect(m_cropBox, &QCheckBox::toggled, this, &CInputPage3::UpdateEnabling);
    connect(m_preview, &QPushButton::clicked, this, &CInputPage3::Preview);
    connect(m_reset, &QPushButton::clicked, this, &CInputPage3::Reset);
    UpdateEnabling();
}

void CInputPage3::Load()
{
    const ConversionItem& item = *Item();
    const KestrumStreamInfo* video = item.inputInfo.SelectedVideo();
    m_hasVideo = video != nullptr;
    if (m_hasVideo) {
        m_width = video->width;
        m_height = video->height;
        m_cropBox->setChecked((item.flags & kItemCrop) != 0);
        for (const Side side : {kLeft, kRight})
            m_fields[side]->SetSpinRange(0, std::clamp(m_width, 0, kSpinLimit));
        for (const Side side : {kTop, kBottom})
            m_fields[side]->SetSpinRange(0, std::clamp(m_height, 0, kSpinLimit));
        m_sourceSize->setText(SizeText(m_width, m_height));
        ShowMargins(QMargins(item.cropLeft, item.cropTop, item.cropRight, item.cropBottom));
    } else {
        m_width = m_height = 0;
        m_cropBox->setChecked(false);
        for (CNumberSpin* field : m_fields)
            field->SetSpinRange(0, 0);
        ShowMargins(QMargins());
        m_sourceSize->clear();
        m_croppedSize->clear();
    }
    UpdateEnabling();
}

void CInputPage3::ShowMargins(const QMargins& margins)
{
    m_fields[kLeft]->SetValue(margins.left());
    m_fields[kTop]->SetValue(margins.top());
    m_fields[kRight]->SetValue(margins.right());
    m_fields[kBottom]->SetValue(margins.bottom());
    UpdateCroppedSize();
}

QMargins CInputPage3::FieldMargins() const
{
    return QMargins(m_fields[kLeft]->ValueOrZero(), m_fields[kTop]->ValueOrZero(),
                    m_fields[kRight]->ValueOrZero(), m_fields[kBottom]->ValueOrZero());
}

void CInputPage3::UpdateCroppedSize()
{
    if (!m_hasVideo)
        return;
    // Shown as computed, even when the margins leave nothing: the run rounds and clamps them.
    const QMargins margins = FieldMargins();
    m_croppedSize->setText(SizeText(m_width - margins.right() - margins.left(),
                                    m_height - margins.bottom() - margins.top()));
}

void CInputPage3::UpdateEnabling()
{
    const bool on = m_cropBox->isChecked();
    for (CNumberSpin* field : m_fields)
        field->setEnabled(on);
    m_cropBox->setEnabled(m_hasVideo);
    m_reset->setEnabled(m_hasVideo);
    m_preview->setEnabled(m_hasVideo);
}

void CInputPage3::Preview()
{
    if (!m_hasVideo)
        return;
    const QMargins before = FieldMargins();
    const std::optional<QMargins> chosen =
        ChooseCrop(m_app.Engine(), Item()->inputPath, before, m_detection, this);
    if (!chosen)
        return;
    if (CutsAnything(*chosen)) {
        m_cropBox->setChecked(true);
        ShowMargins(*chosen);
    } else {
        m_cropBox->setChecked(false);
        ShowMargins(before);
    }
    UpdateEnabling();
}

void CInputPage3::Reset()
{
    ShowMargins(QMargins());
}

bool CInputPage3::Apply(QString& prompt)
{
    std::array<int, 4> margins{};
    for (int side = kLeft; side <= kBottom; ++side) {
        const std::optional<int> value = ReadInteger(m_fields[side]->Text(), prompt);
        if (!value)
            return false;
        margins[side] = *value;
    }
    ConversionItem& item = *Item();
    item.flags &= ~kItemCrop;
    if (!m_cropBox->isChecked())
        return true;
    item.cropLeft = margins[kLeft];
    item.cropTop = margins[kTop];
    item.cropRight = margins[kRight];
    item.cropBottom = margins[kBottom];
    item.flags |= kItemCrop;
    return true;
}

}  // namespace pellumar
