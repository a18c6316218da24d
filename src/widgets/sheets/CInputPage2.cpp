#include "widgets/sheets/CInputPage2.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <optional>

#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/FitSizeChoice.h"
#include "widgets/player/CRangeSlider.h"
#include "widgets/sheets/CTimeEdit.h"
#include "widgets/sheets/FieldPrompts.h"

namespace pellumar {

CInputPage2::CInputPage2(QWidget* parent) : CInputPage(parent)
{
    m_rangeBox = new QCheckBox(QStringLiteral("Convert only selected part "), this);
    m_startEdit = new CTimeEdit(this);
    m_startEdit->setObjectName(QStringLiteral("start"));
    m_endEdit = new CTimeEdit(this);
    m_endEdit->setObjectName(QStringLiteral("end"));
    m_durationEdit = new CTimeEdit(this);
    m_durationEdit->setObjectName(QStringLiteral("duration"));
    m_durationEdit->setReadOnly(true);
    // The slider shows the range alone: a bar with a start and an end handle, no thumb.
    m_slider = new CRangeSlider(this);
    m_slider->SetThumbHidden(true);
    m_slider->SetSelectionShown(true);
    m_slider->SetMarks(true);
    m_slider->SetThumbLength(32);
    m_slider->SetBackgroundColor(palette().color(QPalette::Button));
    m_limitBox = new QCheckBox(QStringLiteral("Limit output file size"), this);
    m_kilobytes = new QLineEdit(this);
    m_kilobytes->setObjectName(QStringLiteral("kilobytes"));
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    m_stop = new QRadioButton(QStringLiteral("Stop at this size"), this);
    m_fit = new QRadioButton(QStringLiteral("Fit the whole clip into this size"), this);
    m_stop->setChecked(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_rangeBox, 0, 0, 1, 6);
    const std::pair<const char*, CTimeEdit*> times[] = {
        {"Start:", m_startEdit}, {"End:", m_endEdit}, {"Duration:", m_durationEdit}};
    int column = 0;
    for (const auto& [label, edit] : times) {
        layout->addWidget(new QLabel(QLatin1String(label), this), 1, column);
        layout->addWidget(edit, 1, column + 1);
        column += 2;
    }
    layout->addWidget(m_slider, 2, 0, 1, 6);
    layout->addWidget(m_reset, 3, 5, Qt::AlignRight);
    layout->addWidget(m_limitBox, 4, 0, 1, 6);
    layout->addWidget(new QLabel(QStringLiteral("Maximum size (KB):"), this), 5, 0, 1, 2);
    layout->addWidget(m_kilobytes, 5, 2, 1, 2);
    layout->addWidget(m_stop, 6, 0, 1, 6);
    layout->addWidget(m_fit, 7, 0, 1, 6);
    layout->setRowStretch(8, 1);

    connect(m_rangeBox, &QCheckBox::toggled, this, &CInputPage2::UpdateEnabling);
    connect(m_limitBox, &QCheckBox::toggled, this, &CInputPage2::UpdateEnabling);
    // A typed time is taken when its typing is done, a dragged one at once.
    connect(m_startEdit, &CTimeEdit::TimeEntered, this, &CInputPage2::TakeStart);
    connect(m_endEdit, &CTimeEdit::TimeEntered, this, &CInputPage2::TakeEnd);
    connect(m_slider, &CRangeSlider::StartMoving, this, [this](int, int start, int) {
        m_startEdit->SetTime(start);
        TakeStart();
    });
    connect(m_slider, &CRangeSlider::EndMoving, this, [this](int, int, int end) {
        m_endEdit->SetTime(end);
        TakeEnd();
    });
    // A handle dropped where its field did not follow goes back to the accepted time.
    connect(m_slider, &CRangeSlider::StartSet, this,
            [this](int, int, int) { m_slider->SetSelectionStart(m_start); });
    connect(m_slider, &CRangeSlider::EndSet, this,
            [this](int, int, int) { m_slider->SetSelectionEnd(m_end); });
    connect(m_reset, &QPushButton::clicked, this, &CInputPage2::Reset);
    UpdateEnabling();
}

void CInputPage2::Load()
{
    const ConversionItem& item = *Item();
    m_rangeBox->setChecked((item.flags & kItemRange) != 0);
    m_length = item.inputInfo.DurationMs();
    m_start = item.rangeStart;
    m_end = item.rangeStart < item.rangeEnd ? item.rangeEnd : m_length;
    m_slider->SetRange(0, m_length);
    m_slider->SetSelection(std::clamp(m_start, 0, m_length), std::clamp(m_end, 0, m_length));
    m_startEdit->SetTime(m_start);
    m_endEdit->SetTime(m_end);
    m_durationEdit->SetTime(m_end - m_start);

    m_limitBox->setChecked((item.flags & kItemSizeLimit) != 0);
    // Whole KB, rounded up; 64-bit so that any byte count fits.
    std::uint64_t kilobytes =
        (static_cast<std::uint64_t>(std::max<std::int64_t>(item.sizeLimit, 0)) + 1023) / 1024;
    if (kilobytes == 0)
        kilobytes = kDefaultKilobytes;
    m_kilobytes->setText(QString::number(kilobytes));
    const Preset* preset = item.preset;
    m_fitRefused = preset != nullptr && !CanFitIntoSize(*preset);
    QString why;
    if (m_fitRefused) {
        const std::string_view format = preset->format().DisplayName();
        why = QStringLiteral("The format \"%1\" has no bit rate to choose.")
                  .arg(QString::fromUtf8(format.data(), static_cast<qsizetype>(format.size())));
    }
    m_fit->setToolTip(why);
    const bool fit = (item.flags & kItemFitSize) != 0 && !m_fitRefused;
    (fit ? m_fit : m_stop)->setChecked(true);
    UpdateEnabling();
}

void CInputPage2::UpdateEnabling()
{
    const bool range = m_rangeBox->isChecked();
    m_startEdit->setEnabled(range);
    m_endEdit->setEnabled(range);
    m_slider->setEnabled(range);
    m_kilobytes->setEnabled(m_limitBox->isChecked());
    m_stop->setEnabled(m_limitBox->isChecked());
    m_fit->setEnabled(m_limitBox->isChecked() && !m_fitRefused);
}

void CInputPage2::TakeStart()
{
    const std::int32_t typed = m_startEdit->Time();
    if (typed == m_start)
        return;
    const int end = m_slider->SelectionEnd();
    if (typed >= end) {
        m_startEdit->SetTime(m_start);
        return;
    }
    if (m_slider->SelectionStart() != typed)
        m_slider->SetSelectionStart(typed);
    m_durationEdit->SetTime(end - typed);
    m_start = typed;
}

void CInputPage2::TakeEnd()
{
    std::int32_t typed = m_endEdit->Time();
    if (typed == m_end)
        return;
    if (typed > m_slider->Maximum()) {
        typed = m_slider->Maximum();
        m_endEdit->SetTime(typed);
    }
    const int start = m_slider->SelectionStart();
    if (typed > start) {
        if (m_slider->SelectionEnd() != typed)
            m_slider->SetSelectionEnd(typed);
        m_durationEdit->SetTime(typed - start);
        m_end = typed;
    } else {
        m_endEdit->SetTime(m_end);
    }
}

void CInputPage2::Reset()
{
    m_start = 0;
    m_end = m_length;
    m_startEdit->SetTime(m_start);
    m_endEdit->SetTime(m_end);
    m_durationEdit->SetTime(m_end);
    m_slider->SetSelection(0, m_length);
}

bool CInputPage2::Apply(QString& prompt)
{
    // OK ends the typing in a field that still has the focus.
    TakeStart();
    TakeEnd();
    const std::optional<unsigned> kilobytes = ReadUnsigned(m_kilobytes->text(), prompt);
    if (!kilobytes)
        return false;
    ConversionItem& item = *Item();
    item.flags &= ~kItemRange;
    if (m_rangeBox->isChecked()) {
        item.rangeStart = m_start;
        item.rangeEnd = m_end;
        item.flags |= kItemRange;
    }
    item.flags &= ~(kItemSizeLimit | kItemFitSize);
    if (m_limitBox->isChecked()) {
        item.sizeLimit = static_cast<std::int64_t>(*kilobytes) * 1024;
        item.flags |= kItemSizeLimit;
    }
    // The choice is kept beside the size, also while the size is off.
    if (m_fit->isChecked() && !m_fitRefused)
        item.flags |= kItemFitSize;
    return true;
}

}  // namespace pellumar
