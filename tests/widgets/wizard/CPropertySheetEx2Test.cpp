#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QSplitter>
#include <memory>
#include <vector>

#include "support/GuiTest.h"
#include "widgets/wizard/CPropertySheetEx2.h"
#include "widgets/wizard/CSplitPropertyPageEx.h"

namespace pellumar {
namespace {

// A page that records what the sheet tells it and goes where it is told.
class Page : public CPropertyPageEx2 {
public:
    Page(QString title, std::vector<QString>& log)
        : CPropertyPageEx2(title, title + " sub"), m_log(log)
    {
    }
    void OnSetActive() override
    {
        m_log.push_back("set " + HeaderTitle());
        Sheet()->SetWizardButtons(backEnabled, true);
        Sheet()->SetNextText(nextText);
    }
    void OnKillActive() override { m_log.push_back("kill " + HeaderTitle()); }
    int OnWizardNext() override { return next.value_or(CPropertyPageEx2::OnWizardNext()); }
    int OnWizardBack() override { return back.value_or(CPropertyPageEx2::OnWizardBack()); }
    bool QueryClose() override { return mayClose; }

    std::optional<int> next;
    std::optional<int> back;
    bool backEnabled = true;
    bool mayClose = true;
    QString nextText = "&Next >";

private:
    std::vector<QString>& m_log;
};

// A split page with an empty list and panel.
class SplitPage : public CSplitPropertyPageEx {
public:
    SplitPage() : CSplitPropertyPageEx("Split", "sub") { SetPanes(new QWidget, new QWidget); }
};

class SheetTest : public test::GuiTest {};

// Delivers the layout requests posted so far, and those that handling them posts in turn (a
// splitter that lays out its panes again asks its parent's layout too), until none is left:
// showing or hiding a widget lays out its parent only when the request is handled.
void DeliverLayoutRequests()
{
    struct Counter : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::LayoutRequest)
                ++delivered;
            return false;
        }
        int delivered = 0;
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    // The bound only keeps a layout that keeps asking from hanging the test.
    for (int round = 0; round < 100; ++round) {
        counter.delivered = 0;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (counter.delivered == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

TEST_F(SheetTest, NextAndBackGoWhereThePageSaysAndTellThePages)
{
    std::vector<QString> log;
    CPropertySheetEx2 sheet;
    auto* first = new Page("One", log);
    auto* second = new Page("Two", log);
    auto* third = new Page("Three", log);
    first->backEnabled = false;
    third->nextText = "&Restart";
    third->next = 0;
    third->back = 0;
    for (Page* page : {first, second, third})
        sheet.AddPage(page);
    sheet.SetActivePage(0);
    EXPECT_FALSE(sheet.BackButton()->isEnabled());
    EXPECT_EQ(sheet.BackButton()->text(), "< &Back");
    EXPECT_EQ(sheet.CloseButton()->text(), "Close");

    // A page that stays keeps the sheet where it is.
    first->next = CPropertyPageEx2::kStay;
    sheet.Next();
    EXPECT_EQ(sheet.ActiveIndex(), 0);
    first->next.reset();
    sheet.Next();
    sheet.Next();
    EXPECT_EQ(sheet.ActivePage(), third);
    EXPECT_EQ(sheet.NextButton()->text(), "&Restart");
    sheet.Back();
    EXPECT_EQ(sheet.ActiveIndex(), 0);
    // A disabled Back does nothing, whichever way it is asked.
    sheet.Back();
    EXPECT_EQ(sheet.ActiveIndex(), 0);

    const std::vector<QString> expected = {"set One",   "kill One",   "set Two", "kill Two",
                                           "set Three", "kill Three", "set One"};
    EXPECT_EQ(log, expected);
}

TEST_F(SheetTest, ThePageDecidesWhetherTheWindowCloses)
{
    std::vector<QString> log;
    CPropertySheetEx2 sheet;
    auto* page = new Page("Busy", log);
    sheet.AddPage(page);
    sheet.SetActivePage(0);
    sheet.show();
    page->mayClose = false;
    sheet.CloseButton()->click();
    EXPECT_TRUE(sheet.isVisible());
    sheet.close();
    EXPECT_TRUE(sheet.isVisible());
    page->mayClose = true;
    sheet.CloseButton()->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
}

TEST_F(SheetTest, HiddenPanelGivesTheListTheWidthAndComesBackUsable)
{
    SplitPage page;
    QWidget* panel = page.Panel();
    page.resize(800, 400);
    page.show();
    DeliverLayoutRequests();
    EXPECT_TRUE(page.ShowPlayerAction()->isChecked());
    EXPECT_GT(panel->width(), 0);

    page.ShowPlayerAction()->trigger();
    EXPECT_FALSE(page.PanelShown());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(page.ShowPlayerAction()->isChecked());

    // Pushed closed while shown, then hidden and shown again: back at the starting width.
    page.ShowPlayerAction()->trigger();
    page.Splitter()->setSizes({800, 0});
    page.ShowPlayerAction()->trigger();
    page.ShowPlayerAction()->trigger();
    DeliverLayoutRequests();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(page.Splitter()->sizes().value(1), CSplitPropertyPageEx::kPanelWidth);
}

}  // namespace
}  // namespace pellumar
