#pragma once

#include <QDialog>

namespace pellumar {

class CLinkButton;

// "About Korvane Drennick": the program's icon and name, its version, and links to the web
// site and the support address.
class CAboutDialog : public QDialog {
    Q_OBJECT

public:
    // `webAddress` is shown and opened as it is; `supportAddress` is shown, and the link opens
    // `mailAddress` (the Support command's mailto: address).
    CAboutDialog(const QString& webAddress, const QString& supportAddress,
                 const QString& mailAddress, QWidget* parent = nullptr);

    CLinkButton* WebLink() const { return m_web; }
    CLinkButton* MailLink() const { return m_mail; }

private:
    CLinkButton* m_web;
    CLinkButton* m_mail;
};

}  // namespace pellumar
