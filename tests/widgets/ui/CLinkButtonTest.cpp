#include <QDesktopServices>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "core/app/AppSettings.h"
#include "support/GuiTest.h"
#include "widgets/app/CAboutDialog.h"
#include "widgets/ui/CLinkButton.h"

namespace pellumar {
namespace {

// Whether the picture of the link holds a pixel of exactly `color` (the underline is drawn in
// the pen's own colour, without smoothing).
bool Paints(CLinkButton& link, const QColor& color)
{
    const QImage image = link.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == color)
                return true;
        }
    }
    return false;
}

void Enter(CLinkButton& link)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&link, &enter);
}

void Leave(CLinkButton& link)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&link, &leave);
}

// Catches the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void Open(const QUrl& url) { urls << url; }
};

class LinkButton : public test::GuiTest {
protected:
    void SetUp() override
    {
        for (const char* scheme : {"https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
    }
    void TearDown() override
    {
        for (const char* scheme : {"https", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    UrlCatcher catcher;
};

TEST_F(LinkButton, CommandWithoutAddressAndOpeningWithOne)
{
    CLinkButton presets(QStringLiteral("Presets"));
    QSignalSpy commands(&presets, &CLinkButton::Command);
    QTest::mouseClick(&presets, Qt::LeftButton);
    EXPECT_EQ(commands.count(), 1);
    EXPECT_TRUE(catcher.urls.isEmpty());

    CLinkButton site(QStringLiteral("Web"));
    site.SetAddress(QStringLiteral("https://www.korvane.example/drennick/"));
    QSignalSpy siteCommands(&site, &CLinkButton::Command);
    QSignalSpy opened(&site, &CLinkButton::AddressOpened);
    QTest::mouseClick(&site, Qt::LeftButton);
    EXPECT_EQ(siteCommands.count(), 0);  // the click goes no further
    ASSERT_EQ(opened.count(), 1);
    EXPECT_TRUE(opened[0][1].toBool());
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl("https://www.korvane.example/drennick/")});
}

TEST_F(LinkButton, SizesToItsTextAndUnderlines)
{
    CLinkButton link(QStringLiteral("Support"));
    EXPECT_EQ(link.sizeHint().width(), QFontMetrics(link.font()).horizontalAdvance("Support") + 8);
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(LinkButton, DisabledLinkIsGreyAndIgnoresTheMouse)
{
    const QColor blue(0, 0, 255);
    const QColor red(255, 0, 0);
    CLinkButton link(QStringLiteral("Presets"));
    link.resize(link.sizeHint());
    const QColor grey = link.palette().color(QPalette::Disabled, QPalette::WindowText);
    ASSERT_NE(grey, blue);

    EXPECT_TRUE(Paints(link, blue));
    Enter(link);
    EXPECT_TRUE(Paints(link, red));
    EXPECT_FALSE(Paints(link, blue));
    Leave(link);

    // Disabled: grey, with the arrow, and the mouse coming over it changes nothing.
    link.setEnabled(false);
    EXPECT_EQ(link.TextColor(), grey);
    EXPECT_EQ(link.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(Paints(link, grey));
    EXPECT_FALSE(Paints(link, blue));
    Enter(link);
    EXPECT_TRUE(Paints(link, grey));
    EXPECT_FALSE(Paints(link, red));

    // Enabled again under the mouse: it answers the mouse again.
    link.setEnabled(true);
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(Paints(link, red));
    Leave(link);
    EXPECT_TRUE(Paints(link, blue));

    // A link disabled with its window (the wizard greys its whole row during a run).
    QWidget window;
    auto* inner = new CLinkButton(QStringLiteral("Presets"), &window);
    inner->resize(inner->sizeHint());
    window.setEnabled(false);
    EXPECT_TRUE(Paints(*inner, grey));
    EXPECT_FALSE(Paints(*inner, blue));
}

TEST_F(LinkButton, AboutDialog)
{
    AppSettings settings;
    CAboutDialog about(QString::fromStdString(settings.webAddress),
                       QString::fromStdString(settings.supportAddress),
                       QString::fromStdString(settings.SupportMailAddress()));
    EXPECT_EQ(about.windowTitle(), "About Korvane Drennick");
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    EXPECT_TRUE(texts.contains("Korvane Drennick"));
    EXPECT_TRUE(texts.contains("Version 1.0.7"));
    EXPECT_TRUE(texts.contains("Web Site:"));
    EXPECT_TRUE(texts.contains("E-mail:"));
    EXPECT_EQ(about.MailLink()->text(), "support@korvane.example");
    QTest::mouseClick(about.MailLink(), Qt::LeftButton);
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].scheme(), "mailto");
    EXPECT_EQ(catcher.urls[0].path(), "support@korvane.example");
    EXPECT_EQ(catcher.urls[0].query(QUrl::FullyDecoded), "subject=About Drennick");
}

}  // namespace
}  // namespace pellumar

#include "CLinkButtonTest.moc"
