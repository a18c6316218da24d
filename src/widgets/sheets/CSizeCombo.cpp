#include "widgets/sheets/CSizeCombo.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QValidator>
#include <limits>

#include "core/base/ValueText.h"

namespace pellumar {

namespace {

const QString kAutoText = QStringLiteral("Auto");
// Room of the "x": the width field ends this far left of the middle, the height field starts
// this far right of it.
constexpr int kHalfCross = 6;

// Lets only digits be typed. The "Auto" the program writes stands until it is typed over:
// whatever else the user leaves in the field is reduced to its digits, so typing a digit into
// "Auto" leaves just that digit.
class DigitsValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int& position) const override
    {
        if (input == kAutoText)
            return Acceptable;
        QString digits;
        int caret = 0;
        for (int i = 0; i < input.size(); ++i) {
            if (input[i] < u'0' || input[i] > u'9')
                continue;
            digits += input[i];
            if (i < position)
                ++caret;
        }
        input = digits;
        position = caret;
        return Acceptable;
    }
};

// The field's leading digits as a number (held to the 32-bit range); 0 when it has none.
std::int32_t ReadField(const QLineEdit* field)
{
    std::int64_t value = 0;
    for (const QChar c : field->text()) {
        if (c < u'0' || c > u'9')
            break;
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

QString FieldText(std::int32_t value)
{
    return value == 0 ? kAutoText : QString::number(value);
}

QLineEdit* MakeField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QLatin1String(name));
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setPlaceholderText(kAutoText);
    field->setValidator(new DigitsValidator(field));
    field->setContextMenuPolicy(Qt::NoContextMenu);
    return field;
}

}  // namespace

CSizeCombo::CSizeCombo(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    lineEdit()->hide();

    m_width = MakeField(this, "width");
    m_cross = new QLabel(QStringLiteral("x"), this);
    m_cross->setObjectName(QStringLiteral("cross"));
    m_cross->setAlignment(Qt::AlignCenter);
    m_cross->setAutoFillBackground(true);
    m_cross->setBackgroundRole(QPalette::Base);
    m_height = MakeField(this, "height");
    // Focus given to the combo goes to the width field. The fields follow the combo in the
    // focus chain, width first, so Tab and Shift+Tab go from one to the other.
    setFocusProxy(m_width);
    for (QLineEdit* field : {m_width, m_height})
        connect(field, &QLineEdit::textEdited, this, &CSizeCombo::OnFieldEdited);
    // Every change of the combo's text that this class did not compose shows in the fields:
    // SetSize, a chosen entry, a current index set by the program.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_composing)
            WriteFields(text);
    });
    connect(this, &QComboBox::activated, this, &CSizeCombo::OnActivated);
    Relayout();
}

void CSizeCombo::SetSize(FrameSize size)
{
    setEditText(QString::fromStdString(FormatSizeField(size.width, size.height)));
    // The text may not have changed while the fields had been typed into.
    WriteFields(currentText());
}

FrameSize CSizeCombo::Size() const
{
    const auto [width, height] = ParseSizeField(currentText().toStdString());
    return {width, height};
}

void CSizeCombo::WriteFields(const QString& text)
{
    const auto [width, height] = ParseSizeField(text.toStdString());
    m_width->setText(FieldText(width));
    m_height->setText(FieldText(height));
}

void CSizeCombo::OnFieldEdited()
{
    m_composing = true;
    setEditText(QString::fromStdString(FormatSizeField(ReadField(m_width), ReadField(m_height))));
    m_composing = false;
    Q_EMIT SizeEdited();
}

void CSizeCombo::OnActivated()
{
    if (!m_width->hasFocus() && !m_height->hasFocus())
        m_width->setFocus(Qt::OtherFocusReason);
}

QSize CSizeCombo::sizeHint() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QFontMetrics metrics(font());
    const int field =
        metrics.horizontalAdvance(QStringLiteral("00000")) + 2 * metrics.averageCharWidth();
    const QSize fields(2 * field + 2 * kHalfCross, metrics.height());
    const QSize wanted = style()->sizeFromContents(QStyle::CT_ComboBox, &option, fields, this);
    return QComboBox::sizeHint().expandedTo(wanted);
}

QSize CSizeCombo::minimumSizeHint() const
{
    return sizeHint();
}

void CSizeCombo::resizeEvent(QResizeEvent* event)
{
    QComboBox::resizeEvent(event);
    Relayout();
}

void CSizeCombo::Relayout()
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect area =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const int middle = area.width() / 2;
    m_width->setGeometry(area.left(), area.top(), middle - kHalfCross, area.height());
    m_cross->setGeometry(area.left() + middle - kHalfCross, area.top() - 1, 2 * kHalfCross,
                         area.height() + 2);
    m_height->setGeometry(area.left() + middle + kHalfCross, area.top(),
                          area.width() - middle - kHalfCross, area.height());
}

}  // namespace pellumar
