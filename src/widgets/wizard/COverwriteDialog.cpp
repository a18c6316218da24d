/*
 * Asks whether an existing file may be replaced and returns one of five answers. The constructor
 * builds the window and ties each button to Choose, which stores the answer and ends the modal
 * loop that Ask runs. Ask reads the stored answer, not the dialog's result code, since accept()
 * alone could not tell Yes from No.
 */
#include "widgets/wizard/COverwriteDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pellumar {

COverwriteDialog::COverwriteDialog(const QString& fileName, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Confirm File Overwrite"));
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* icon = new QLabel(this);
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(
        style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size));
    icon->setAlignment(Qt::AlignTop);

    auto* intro =
        new QLabel(QStringLiteral("The output folder already contains a file named:"), this);
    auto* name = new QLabel(QStringLiteral("'%1'").arg(fileName), this);
    name->setObjectName(QStringLiteral("fileName"));
    // A file name may look like markup; as plain text, "<b>a</b>.avi" is shown character for
    // character.
    name->setTextFormat(Qt::PlainText);
    name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    name->setWordWrap(true);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* question =
        new QLabel(QStringLiteral("Would you like to overwrite the existing file?"), this);

    auto* texts = new QVBoxLayout;
    texts->addWidget(intro);
    texts->addWidget(name);
    texts->addSpacing(8);
    texts->addWidget(question);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const struct {
        const char* text;
        OverwriteAnswer answer;
    } kButtons[] = {
        {"Yes", OverwriteAnswer::Yes},       {"Yes to All", OverwriteAnswer::YesToAll},
        {"No", OverwriteAnswer::No},         {"No to All", OverwriteAnswer::NoToAll},
        {"Cancel", OverwriteAnswer::Cancel},
    };
    for (const auto& b : kButtons) {
        auto* button = new QPushButton(QString::fromLatin1(b.text), this);
        // Push buttons in a dialog are auto-default and would become the default when focused.
        // With that off, Yes stays the default wherever the focus goes.
        button->setAutoDefault(false);
        if (b.answer == OverwriteAnswer::Yes)
            button->setDefault(true);
        // Copied for the lambda, because the table is a local that is gone by the time a button is
        // clicked.
        const OverwriteAnswer answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] { Choose(answer); });
        buttons->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(buttons);
    // Holds the window at its size hint, so it fits the wrapped name and cannot be resized by the
    // user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void COverwriteDialog::Choose(OverwriteAnswer answer)
{
    m_answer = answer;
    if (answer == OverwriteAnswer::Cancel)
        reject();
    else
        accept();
}

OverwriteAnswer COverwriteDialog::Ask()
{
    // Escape ends the dialog without passing through Choose. If an earlier Ask gave Yes, that
    // answer would be returned again without this reset.
    m_answer = OverwriteAnswer::Cancel;  // also the answer of closing the dialog
    exec();
    return m_answer;
}

}  // namespace pellumar
