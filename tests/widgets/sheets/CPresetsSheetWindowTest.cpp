// The presets manager in a real window on a 1280x800 screen, run with exec(): the format tree
// shows every format's whole text, the Name column every preset's whole name (at least its
// usual 160 pixels), and the sheet stays on the screen.
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "core/catalog/MediaCatalogue.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/RealWindowSuite.h"
#include "support/TestApp.h"
#include "widgets/sheets/CPresetsPage.h"
#include "widgets/sheets/CPresetsSheet.h"

namespace pellumar {
namespace {

constexpr int kLeastNameWidth = 160;
// More than the spacing an item view may add to the measures below (between heart and text).
constexpr int kSpacingAllowance = 24;

// The room an item view leaves around a text: the style's text margin on either side.
int TextMargins(const QWidget* view)
{
    return 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
}

// The width the Name column needs for row `row`'s whole name: the text in the row's own font
// (the default row is bold), its margins and the heart before it.
int NeededNameWidth(const QTreeWidget* list, int row)
{
    const QTreeWidgetItem* item = list->topLevelItem(row);
    const QFontMetrics metrics(item->font(CPresetsPage::kNameColumn));
    return metrics.horizontalAdvance(item->text(CPresetsPage::kNameColumn)) + TextMargins(list) +
           list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
}

// True once the Name column is wide enough for every row, and its least width, and lies wholly
// in the list's view; `longest` is what the widest row needs.
bool NamesFit(const QTreeWidget* list, int* longest)
{
    *longest = 0;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        *longest = std::max(*longest, NeededNameWidth(list, row));
    const int width = list->columnWidth(CPresetsPage::kNameColumn);
    return width >= std::max(*longest, kLeastNameWidth) &&
           list->header()->sectionViewportPosition(0) == 0 && width <= list->viewport()->width();
}

// True once every format's text fits whole in the tree's view.
bool FormatsFit(const QTreeWidget* tree)
{
    const QFontMetrics metrics(tree->font());
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = tree->topLevelItem(row);
        const QRect rect = tree->visualItemRect(item);
        if (rect.width() < metrics.horizontalAdvance(item->text(0)) + TextMargins(tree) ||
            rect.right() >= tree->viewport()->width())
            return false;
    }
    return true;
}

class PresetsSheetWindow : public test::RealWindowSuite<1280, 800> {
protected:
    // Runs the sheet with exec(); once it is up, `steps` run from the event loop, and the sheet
    // is then cancelled.
    static void Drive(CPresetsSheet& sheet, const std::function<void()>& steps)
    {
        test::ModalAnswerer answerer([&](QWidget* modal) {
            if (modal != &sheet)
                return false;
            QMetaObject::invokeMethod(
                &sheet,
                [&] {
                    steps();
                    sheet.Buttons()->button(QDialogButtonBox::Cancel)->click();
                },
                Qt::QueuedConnection);
            return true;
        });
        sheet.exec();
    }
};

TEST_F(PresetsSheetWindow, TreeAndNameColumnShowTheirLongestTextsWithinTheScreen)
{
    test::TestApp app;
    CPresetsSheet sheet(app.App().Catalogue());
    bool ran = false;
    Drive(sheet, [&] {
        ran = true;
        const QRect screen = sheet.screen()->geometry();
        ASSERT_EQ(screen.size(), QSize(1280, 800));
        bool wideName = false;  // some format needs more than the least width
        bool leastName = false;
        for (int index = 0; index < sheet.PageCount(); ++index) {
            CPresetsPage* page = sheet.PageAt(index);
            sheet.Tabs()->setCurrentWidget(page);
            QTreeWidget* tree = page->FormatTree();
            for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                const QString format = tree->topLevelItem(row)->text(0);
                SCOPED_TRACE(format.toStdString());
                tree->setCurrentItem(tree->topLevelItem(row));
                EXPECT_TRUE(QTest::qWaitFor([&] { return FormatsFit(tree); }));
                int longest = 0;
                EXPECT_TRUE(QTest::qWaitFor([&] { return NamesFit(page->PresetList(), &longest); }))
                    << "Name column " << page->PresetList()->columnWidth(0) << ", longest name "
                    << longest << ", view " << page->PresetList()->viewport()->width();
                // Short names keep the column at its least width.
                const bool shortNames = longest + kSpacingAllowance <= kLeastNameWidth;
                if (shortNames)
                    EXPECT_EQ(page->PresetList()->columnWidth(0), kLeastNameWidth);
                wideName = wideName || longest > kLeastNameWidth;
                leastName = leastName || shortNames;
                EXPECT_TRUE(screen.contains(sheet.frameGeometry()))
                    << sheet.frameGeometry().width() << "x" << sheet.frameGeometry().height();
            }
        }
        // The catalogue has both kinds, so both rules were seen at work.
        EXPECT_TRUE(wideName);
        EXPECT_TRUE(leastName);
    });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace pellumar
