#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace pellumar {

// A button that looks like a link: underlined text without a frame, blue, red while the mouse
// is over it, with the hand cursor and a focus rectangle. A disabled link is drawn in the
// palette's disabled text colour whether or not the mouse is over it, with the arrow cursor.
// When it holds an address, a click opens the address with the desktop's handler and goes no
// further; otherwise it emits Command() for its owner.
class CLinkButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CLinkButton(const QString& text, QWidget* parent = nullptr);

    void SetAddress(const QString& address) { m_address = address; }
    const QString& Address() const { return m_address; }
    bool Hovered() const { return m_hovered; }
    // The colour the text is drawn in now.
    QColor TextColor() const;

    QSize sizeHint() const override;  // the text's width plus 8 pixels

Q_SIGNALS:
    // Clicked while holding no address.
    void Command();
    // Clicked while holding an address, which was opened (or failed to open).
    void AddressOpened(const QString& address, bool opened);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void nextCheckState() override {}

private:
    void OnClicked();

    QString m_address;
    bool m_hovered = false;
};

}  // namespace pellumar
