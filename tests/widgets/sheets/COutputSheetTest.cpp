// The properties sheet of a converted file: its title, its fields and the Information list of
// the output (not the input), with the stream rows drawn as headings.
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPalette>
#include <QTabWidget>
#include <string>

#include "core/engine/ConversionItem.h"
#include "core/engine/InformationRows.h"
#include "core/engine/MediaQueries.h"
#include "core/input/InputPaths.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/sheets/COutputPage1.h"
#include "widgets/sheets/COutputSheet.h"

namespace pellumar {
namespace {

class OutputSheetTest : public test::GuiTest {
protected:
    test::TestApp app;
    test::TempDir dir;
};

std::string Clip(const std::string& name, int width, int height)
{
    test::ClipSpec spec;
    spec.seconds = 1.0;
    spec.width = width;
    spec.height = height;
    spec.sampleRate = 22050;
    return test::CachedClip(name, spec);
}

TEST_F(OutputSheetTest, ShowsTheOutputFileItsFolderAndItsInformation)
{
    const std::string input = Clip("sheet-in-320x240.mp4", 320, 240);
    ConversionItem item;
    ASSERT_TRUE(MakeItem(app.App().Engine(), input, item));
    // The output differs from the input in size, so the list shows which one it describes.
    const std::string output = dir.Write("out folder/r\xC3\xA9sultat 1.mp4",
                                         test::ReadAll(Clip("sheet-out-160x120.mp4", 160, 120)));
    item.outputPath = output;
    item.state = ItemState::Converted;
    ASSERT_EQ(Inspect(app.App().Engine(), output, item.outputInfo), 1);

    COutputSheet sheet(item);
    EXPECT_EQ(sheet.windowTitle(), QString::fromUtf8("r\xC3\xA9sultat 1.mp4"));
    ASSERT_EQ(sheet.Tabs()->count(), 1);
    EXPECT_EQ(sheet.Tabs()->tabText(0), "Output");
    EXPECT_EQ(sheet.Buttons()->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);

    COutputPage1* page = sheet.Page();
    EXPECT_EQ(page->NameEdit()->text(), QString::fromUtf8("r\xC3\xA9sultat 1.mp4"));
    EXPECT_EQ(page->FolderEdit()->text(), QString::fromStdString(dir.File("out folder")));
    EXPECT_TRUE(page->FolderEdit()->isReadOnly());

    CInformationList* list = page->InformationList();
    const auto expected = InformationRows(item.outputInfo);
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(expected.size()));
    ASSERT_NE(expected, InformationRows(item.inputInfo));
    bool inStream = false;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        EXPECT_EQ(item->text(0).toStdString(), expected[row].first) << row;
        inStream = inStream || expected[row].first.starts_with("Stream #");
        // A stream's bit rate carries its unit, as the other pages write it.
        const std::string unit = inStream && expected[row].first == "Bit Rate" ? " kbps" : "";
        EXPECT_EQ(item->text(1).toStdString(), expected[row].second + unit) << row;
        const bool heading = item->text(0).startsWith("Stream #");
        EXPECT_EQ(heading, row % 5 == 4) << row;
        EXPECT_EQ(item->font(0).bold(), heading) << row;
        EXPECT_EQ(item->font(1).bold(), heading) << row;
        if (heading) {
            EXPECT_EQ(item->background(0).color(), list->palette().color(QPalette::Button));
            EXPECT_EQ(item->background(1).color(), list->palette().color(QPalette::Button));
        } else {
            EXPECT_EQ(item->background(0).style(), Qt::NoBrush) << row;
        }
    }
    // One video and one audio stream: two heading rows, the size of the output.
    EXPECT_EQ(list->topLevelItem(4)->text(1), "Video");
    EXPECT_EQ(list->topLevelItem(6)->text(1), "160 x 120");
    EXPECT_EQ(list->topLevelItem(9)->text(1), "Audio");
    EXPECT_EQ(list->columnWidth(0), CInformationList::kNameWidth);
    EXPECT_TRUE(list->header()->stretchLastSection());
}

TEST_F(OutputSheetTest, AFileInTheRootFolderShowsTheRootAndAnEmptyInfoOnlyTheGeneralRows)
{
    ConversionItem item;
    item.outputPath = "/output.mp4";  // never inspected: the sheet only shows the item
    item.state = ItemState::Converted;
    COutputSheet sheet(item);
    EXPECT_EQ(sheet.Page()->FolderEdit()->text(), "/");
    EXPECT_EQ(sheet.Page()->NameEdit()->text(), "output.mp4");
    // An empty info still lists the four general rows, with nothing known.
    EXPECT_EQ(sheet.Page()->InformationList()->topLevelItemCount(), 4);
}

}  // namespace
}  // namespace pellumar
