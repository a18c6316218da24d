#include "widgets/sheets/CInputPage5.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    m_album = makeLine("album");
    m_year = makeLine("year");
    m_track = makeLine("track");
    m_reset = new QPushButton(QStringLiteral("Reset"), this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_write, 0, 0, 1, 4);
    const std::pair<const char*, QWidget*> rows[] = {
        {"Title:", m_title},     {"Author:", m_author}, {"Copyright:", m_copyright},
        {"Comment:", m_comment}, {"Album:", m_album},
    };
    int row = 1;
    for (const auto& [label, field] : rows) {
        layout->addWidget(new QLabel(QLatin1String(label), this), row, 0, Qt::AlignTop);
        layout->addWidget(field, row, 1, 1, 3);
        ++row;
    }
    layout->addWidget(new QLabel(QStringLiteral("Year:"), this), row, 0);
    layout->addWidget(m_year, row, 1);
    layout->addWidget(new QLabel(QStringLiteral("Track:"), this), row, 2);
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
