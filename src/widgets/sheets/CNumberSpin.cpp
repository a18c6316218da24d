#include "widgets/sheets/CNumberSpin.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cstdint>

namespace pellumar {

CNumberSpin::CNumberSpin(QWidget* parent) : QAbstractSpinBox(parent)
{
    setKeyboardTracking(true);
    connect(lineEdit(), &QLineEdit::textChanged, this, &CNumberSpin::TextChanged);
    SetValue(0);
}

void CNumberSpin::SetSpinRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    update();
}

void CNumberSpin::SetValue(int value)
{
    SetText(QString::number(value));
}

QString CNumberSpin::Text() const
{
    return lineEdit()->text();
}

void CNumberSpin::SetText(const QString& text)
{
    lineEdit()->setText(text);
    update();  // the arrows' states follow the number
}

std::optional<int> CNumberSpin::Value() const
{
    bool ok = false;
    const int value = Text().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

void CNumberSpin::stepBy(int steps)
{
    const std::int64_t next = std::int64_t{ValueOrZero()} + steps;
    SetValue(static_cast<int>(std::clamp<std::int64_t>(next, m_minimum, m_maximum)));
    selectAll();
}

QValidator::State CNumberSpin::validate(QString& input, int& /*position*/) const
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?[0-9]*\\s*$"));
    return number.match(input).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled CNumberSpin::stepEnabled() const
{
    const int value = ValueOrZero();
    StepEnabled enabled = StepNone;
    if (value < m_maximum)
        enabled |= StepUpEnabled;
    if (value > m_minimum)
        enabled |= StepDownEnabled;
    return enabled;
}

}  // namespace pellumar
