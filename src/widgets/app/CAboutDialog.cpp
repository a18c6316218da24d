#include "widgets/app/CAboutDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "core/base/AppIdentity.h"
#include "widgets/ui/CLinkButton.h"

namespace pellumar {

CAboutDialog::CAboutDialog(const QString& webAddress, const QString& supportAddress,
                           const QString& mailAddress, QWidget* parent)
    : QDialog(parent)
{
    const QString title =
        QString::fromLatin1(kPlainTitle.data(), static_cast<int>(kPlainTitle.size()));
    setWindowTitle(QStringLiteral("About ") + title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* icon = new QLabel(this);
    QIcon programIcon = QApplication::windowIcon();
    if (programIcon.isNull())
        programIcon = style()->standardIcon(QStyle::SP_MediaPlay, nullptr, this);
    icon->setPixmap(programIcon.pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto* name = new QLabel(title, this);
    name->setObjectName(QStringLiteral("title"));
    QFont large = name->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.5);
    name->setFont(large);
    auto* version = new QLabel(
        QStringLiteral("Version ") +
            QString::fromLatin1(kProgramVersion.data(), static_cast<int>(kProgramVersion.size())),
        this);

    m_web = new CLinkButton(webAddress, this);
    m_web->SetAddress(webAddress);
    m_mail = new CLinkButton(supportAddress, this);
    m_mail->SetAddress(mailAddress);

    auto* links = new QGridLayout;
    links->addWidget(new QLabel(QStringLiteral("Web Site:"), this), 0, 0);
    links->addWidget(m_web, 0, 1, Qt::AlignLeft);
    links->addWidget(new QLabel(QStringLiteral("E-mail:"), this), 1, 0);
    links->addWidget(m_mail, 1, 1, Qt::AlignLeft);

    auto* texts = new QVBoxLayout;
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addSpacing(8);
    texts->addLayout(links);

    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(texts, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace pellumar
