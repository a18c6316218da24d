#pragma once

#include <QAbstractSpinBox>
#include <QString>
#include <optional>

namespace pellumar {

// A number field with up and down arrows: anything that could become a signed integer may be
// typed (digits after an optional sign), whatever the arrows' range; the arrows, the Up and
// Down keys and the wheel step the number by one within that range only. A field whose text is
// no number steps from 0. Numbers are written without group separators.
//
// Threads: GUI thread only.
class CNumberSpin : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit CNumberSpin(QWidget* parent = nullptr);

    // The arrows' range (0..0 at first); held so that `minimum` <= `maximum`.
    void SetSpinRange(int minimum, int maximum);
    int SpinMinimum() const { return m_minimum; }
    int SpinMaximum() const { return m_maximum; }

    // Writes `value` into the field.
    void SetValue(int value);
    // The field's number, or nothing when the text is not a 32-bit signed integer.
    std::optional<int> Value() const;
    // The field's number, 0 when it holds none.
    int ValueOrZero() const { return Value().value_or(0); }
    QString Text() const;
    void SetText(const QString& text);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& position) const override;

Q_SIGNALS:
    // The field's text changed, however.
    void TextChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;

private:
    int m_minimum = 0;
    int m_maximum = 0;
};

}  // namespace pellumar
