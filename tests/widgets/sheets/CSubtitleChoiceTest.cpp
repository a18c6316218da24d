// The Source page's subtitle streams, on a real MKV with two of them (SRT and ASS), through the
// settings sheet's modal flow: a box per stream, all kept by default, at most one burnt into
// the picture and then not kept as a stream as well; OK stores the choice in the item as the
// engine line takes it.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include "core/engine/ConversionItem.h"
#include "core/input/InputPaths.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/StreamedMedia.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/sheets/CInputPage1.h"
#include "widgets/sheets/CInputSheet.h"
#include "widgets/sheets/CSubtitleChoice.h"

namespace pellumar {
namespace {

class SubtitleChoiceTest : public test::GuiTest {
protected:
    static void SetUpTestSuite()
    {
        GuiTest::SetUpTestSuite();
        s_dir = new test::TempDir;
        s_clip = test::MakeSubtitledClip(s_dir->Path(), "Film \"zwei\".mkv");
    }

    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
        GuiTest::TearDownTestSuite();
    }

    ConversionItem Item(const std::string& path)
    {
        ConversionItem item;
        EXPECT_TRUE(MakeItem(app.App().Engine(), path, item)) << path;
        return item;
    }

    static CSubtitleChoice* Choice(CInputSheet& sheet)
    {
        return static_cast<CInputPage1*>(sheet.PageAt(CInputSheet::kSourcePage))->SubtitleChoice();
    }

    // Runs `sheet` modally; once it is open, `edit` changes the page and OK is clicked. True
    // when the sheet ended with OK.
    static bool PressOk(CInputSheet& sheet, const std::function<void()>& edit)
    {
        test::ModalAnswerer answerer([&](QWidget* modal) {
            if (modal != &sheet)
                return false;
            edit();
            QMetaObject::invokeMethod(sheet.Buttons()->button(QDialogButtonBox::Ok),
                                      &QPushButton::click, Qt::QueuedConnection);
            return true;
        });
        return sheet.exec() == QDialog::Accepted;
    }

    static void Toggle(CSubtitleChoice* choice, int row)
    {
        QListWidgetItem* item = choice->List()->item(row);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }

    static test::TempDir* s_dir;
    static std::string s_clip;
    test::TestApp app;
};

test::TempDir* SubtitleChoiceTest::s_dir = nullptr;
std::string SubtitleChoiceTest::s_clip;

TEST_F(SubtitleChoiceTest, ListsEveryStreamKeptAndNoneBurntByDefault)
{
    ASSERT_FALSE(s_clip.empty());
    const ConversionItem item = Item(s_clip);
    CInputSheet sheet(app.App(), item);
    CSubtitleChoice* choice = Choice(sheet);
    ASSERT_EQ(choice->List()->count(), 2);
    EXPECT_EQ(choice->List()->item(0)->text(), "1 fra \"Forced\" (subrip)");
    EXPECT_EQ(choice->List()->item(1)->text(), "2 jpn \"Signs\" (ass)");
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(choice->List()->item(row)->checkState(), Qt::Checked);
        EXPECT_TRUE(choice->List()->item(row)->flags() & Qt::ItemIsEnabled);
    }
    ASSERT_EQ(choice->BurnChooser()->count(), 3);
    EXPECT_EQ(choice->BurnChooser()->itemText(0), "None");
    EXPECT_EQ(choice->BurnChooser()->itemText(2), "2 jpn \"Signs\" (ass)");
    EXPECT_EQ(choice->BurnChooser()->currentIndex(), 0);

    ASSERT_TRUE(PressOk(sheet, [] {}));
    EXPECT_EQ(sheet.Copy().subtitles, "");
    EXPECT_EQ(sheet.Copy().burnSubtitles, 0);
    EXPECT_TRUE(sheet.Copy().SettingsEqual(item));
}

TEST_F(SubtitleChoiceTest, OkStoresTheKeptAndTheBurntStreams)
{
    ASSERT_FALSE(s_clip.empty());
    const struct {
        const char* name;
        std::function<void(CSubtitleChoice*)> edit;
        std::string subtitles;
        int burn;
    } cases[] = {
        {"first off", [](CSubtitleChoice* c) { Toggle(c, 0); }, "2", 0},
        {"both off", [](CSubtitleChoice* c) { Toggle(c, 0), Toggle(c, 1); }, "none", 0},
        {"second burnt", [](CSubtitleChoice* c) { c->BurnChooser()->setCurrentIndex(2); }, "1", 2},
        {"first burnt, second off",
         [](CSubtitleChoice* c) {
             c->BurnChooser()->setCurrentIndex(1);
             Toggle(c, 1);
         },
         "none", 1},
        // Burning and then not: the box gets its state back.
        {"burnt and back",
         [](CSubtitleChoice* c) {
             c->BurnChooser()->setCurrentIndex(1);
             c->BurnChooser()->setCurrentIndex(0);
         },
         "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ConversionItem item = Item(s_clip);
        CInputSheet sheet(app.App(), item);
        CSubtitleChoice* choice = Choice(sheet);
        ASSERT_TRUE(PressOk(sheet, [&] { c.edit(choice); }));
        EXPECT_EQ(sheet.Copy().subtitles, c.subtitles);
        EXPECT_EQ(sheet.Copy().burnSubtitles, c.burn);
    }
}

TEST_F(SubtitleChoiceTest, ABurntStreamIsNotAlsoKeptAndItsBoxCannotBeTicked)
{
    ASSERT_FALSE(s_clip.empty());
    ConversionItem item = Item(s_clip);
    item.subtitles = "1,2";
    item.burnSubtitles = 1;
    CInputSheet sheet(app.App(), item);
    CSubtitleChoice* choice = Choice(sheet);
    QListWidgetItem* burnt = choice->List()->item(0);
    EXPECT_EQ(choice->BurnChooser()->currentIndex(), 1);
    EXPECT_EQ(burnt->checkState(), Qt::Unchecked);
    EXPECT_FALSE(burnt->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(choice->Subtitles(), "2");

    // Burning the other instead frees the first box, kept as it was before it was burnt.
    ASSERT_TRUE(PressOk(sheet, [&] { choice->BurnChooser()->setCurrentIndex(2); }));
    EXPECT_TRUE(burnt->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(burnt->checkState(), Qt::Checked);
    EXPECT_FALSE(choice->List()->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_EQ(sheet.Copy().subtitles, "1");
    EXPECT_EQ(sheet.Copy().burnSubtitles, 2);
}

TEST_F(SubtitleChoiceTest, AFileWithoutSubtitlesOffersNoneAndKeepsTheItemsChoice)
{
    test::ClipSpec spec;
    spec.seconds = 1.0;
    spec.width = 160;
    spec.height = 120;
    ConversionItem item = Item(test::CachedClip("sheet-no-subtitles.mkv", spec));
    item.subtitles = "none";
    CInputSheet sheet(app.App(), item);
    CSubtitleChoice* choice = Choice(sheet);
    EXPECT_EQ(choice->List()->count(), 0);
    EXPECT_FALSE(choice->BurnChooser()->isEnabled());
    ASSERT_TRUE(PressOk(sheet, [] {}));
    EXPECT_EQ(sheet.Copy().subtitles, "none");
    EXPECT_EQ(sheet.Copy().burnSubtitles, 0);
}

}  // namespace
}  // namespace pellumar
