#include "widgets/sheets/CInputPage5.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QTextDocument>
#include <optional>

#include "core/base/PathText.h"
#include "core/engine/ConversionItem.h"
#include "widgets/sheets/FieldPrompts.h"

namespace pellumar {

CInputPage5::CInputPage5(QWidget* parent) : CInputPage(parent)
{
    m_write = new QCheckBox(QStringLiteral("Write metadata to output file"), this);
    auto makeLine = [this](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setMaxLength(kMaxText);
        return edit;
    };
    m_title = makeLine("title");
    m_author = makeLine("author");
    m_copyright = makeLine("copyright");
    m_comment = new QPlainTextEdit(this);
    m_comment->setObjectName(QStringLiteral("comment"));
    connect(m_comment, &QPlainTextEdit::textChanged, this, &CInputPage5::HoldCommentLength);
    m_album = makeLine("album");
    // Year and track take a whole number: digits, with a minus in front (the reset track is -1).
    auto* number =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,10}")), this);
    m_year = makeLine("year");
    m_year->setValidator(number);
    m_track = makeLine("track");
    m_track->setValidator(number);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_write, 0, 0, 1, 4);
    auto makeLabel = [this](const char* text, QWidget* field) {
        auto* label = new QLabel(QLatin1String(text), this);
        label->setBuddy(field);
        return label;
    };
    // A one-line field's label is centred on its line; the comment's label sits level with
    // its first line, inside the field's frame and margin.
    const std::pair<const char*, QLineEdit*> lines[] = {
        {"Title:", m_title}, {"Author:", m_author}, {"Copyright:", m_copyright}};
    int row = 1;
    for (const auto& [text, field] : lines) {
        layout->addWidget(makeLabel(text, field), row, 0, Qt::AlignVCenter);
        layout->addWidget(field, row, 1, 1, 3);
        ++row;
    }
    QLabel* commentLabel = makeLabel("Comment:", m_comment);
    const int commentInset =
        m_comment->frameWidth() + static_cast<int>(m_comment->document()->documentMargin());
    commentLabel->setContentsMargins(0, commentInset, 0, 0);
    layout->addWidget(commentLabel, row, 0, Qt::AlignTop);
    layout->addWidget(m_comment, row, 1, 1, 3);
    ++row;
    layout->addWidget(makeLabel("Album:", m_album), row, 0, Qt::AlignVCenter);
    layout->addWidget(m_album, row, 1, 1, 3);
    ++row;
    layout->addWidget(makeLabel("Year:", m_year), row, 0, Qt::AlignVCenter);
    layout->addWidget(m_year, row, 1);
    layout->addWidget(makeLabel("Track:", m_track), row, 2, Qt::AlignVCenter);
    layout->addWidget(m_track, row, 3);
    layout->addWidget(m_reset, row + 1, 3, Qt::AlignRight);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);

    connect(m_write, &QCheckBox::toggled, this, &CInputPage5::UpdateEnabling);
    connect(m_reset, &QPushButton::clicked, this, &CInputPage5::Reset);
    UpdateEnabling();
}

void CInputPage5::Load()
{
    const ConversionItem& item = *Item();
    m_write->setChecked((item.flags & kItemWriteTags) != 0);
    m_title->setText(ToQString(item.title));
    m_author->setText(ToQString(item.author));
    m_copyright->setText(ToQString(item.copyright));
    m_comment->setPlainText(ToQString(item.comment));
    m_album->setText(ToQString(item.album));
    m_year->setText(QString::number(item.year));
    m_track->setText(QString::number(item.track));
    UpdateEnabling();
}

void CInputPage5::HoldCommentLength()
{
    const QString text = m_comment->toPlainText();
    const int excess = static_cast<int>(text.size()) - kMaxText;
    if (excess <= 0)
        return;
    // What was just typed or pasted ends at the caret: its characters past the limit go, so
    // the field takes no more than it holds room for. A text set whole loses its tail.
    QTextCursor cursor = m_comment->textCursor();
    const int caret = cursor.position();
    int from = caret >= excess ? caret - excess : kMaxText;
    const int to = caret >= excess ? caret : static_cast<int>(text.size());
    // Never half a character: a pair of surrogates goes whole.
    if (from > 0 && text[from].isLowSurrogate())
        --from;
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_comment->setTextCursor(cursor);
}

void CInputPage5::UpdateEnabling()
{
    const bool on = m_write->isChecked();
    for (QWidget* field : {static_cast<QWidget*>(m_title), static_cast<QWidget*>(m_author),
                           static_cast<QWidget*>(m_copyright), static_cast<QWidget*>(m_comment),
                           static_cast<QWidget*>(m_album), static_cast<QWidget*>(m_year),
                           static_cast<QWidget*>(m_track)})
        field->setEnabled(on);
}

void CInputPage5::Reset()
{
    const ConversionItem reset;
    for (QLineEdit* edit : {m_title, m_author, m_copyright, m_album})
        edit->clear();
    m_comment->clear();
    m_year->setText(QString::number(reset.year));
    m_track->setText(QString::number(reset.track));
}

bool CInputPage5::Apply(QString& prompt)
{
    const QString texts[] = {m_title->text(), m_author->text(), m_copyright->text(),
                             m_comment->toPlainText(), m_album->text()};
    for (const QString& text : texts) {
        if (!FitsLength(text, kMaxText, prompt))
            return false;
    }
    const std::optional<int> year = ReadInteger(m_year->text(), prompt);
    if (!year)
        return false;
    const std::optional<int> track = ReadInteger(m_track->text(), prompt);
    if (!track)
        return false;

    ConversionItem& item = *Item();
    item.flags &= ~kItemWriteTags;
    if (!m_write->isChecked())
        return true;
    item.title = ToStdString(texts[0]);
    item.author = ToStdString(texts[1]);
    item.copyright = ToStdString(texts[2]);
    item.comment = ToStdString(texts[3]);
    item.album = ToStdString(texts[4]);
    item.year = *year;
    item.track = *track;
    item.flags |= kItemWriteTags;
    return true;
}

}  // namespace pellumar
