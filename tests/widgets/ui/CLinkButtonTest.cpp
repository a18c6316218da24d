#include <QDesktopServices>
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
