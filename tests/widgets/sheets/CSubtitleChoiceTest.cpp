// The Source page's subtitle streams, on a real MKV with two of them (SRT and ASS), through the
// settings sheet's modal flow: a box per stream, all kept by default, at most one burnt into
// the picture and then not kept as a stream as well; OK stores the choice in the item as the
// engine line takes it.
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "core/catalog/MediaCatalogue.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/ConversionRun.h"
#include "core/input/InputPaths.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/RecordingObserver.h"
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

// The picture at 0.5 s of `video` as 8-bit grey pixels, or empty.
std::string GreyPicture(const std::string& video, const test::TempDir& dir)
{
    const std::string grey = dir.File("picture.grey");
    if (test::RunProgram("ffmpeg", {"-v", "error", "-y", "-ss", "0.5", "-i", video, "-frames:v",
                                    "1", "-f", "rawvideo", "-pix_fmt", "gray", grey}) != 0)
        return {};
    return test::ReadAll(grey);
}

// Chosen on the Source page and converted by the window's run into MKV: the first stream is
// kept as a stream, the second drawn onto the picture (the white "Sign" at the bottom, so the
// bottom of the picture differs from a conversion without it, and its top does not).
TEST_F(SubtitleChoiceTest, AKeptAndABurntStreamReachTheOutput)
{
    ASSERT_FALSE(s_clip.empty());
    const test::TempDir out;
    std::vector<std::string> pictures;
    for (const bool burn : {false, true}) {
        SCOPED_TRACE(burn);
        ConversionItem item = Item(s_clip);
        CInputSheet sheet(app.App(), item);
        CSubtitleChoice* choice = Choice(sheet);
        ASSERT_TRUE(PressOk(sheet, [&] {
            if (burn)
                choice->BurnChooser()->setCurrentIndex(2);
            else
                Toggle(choice, 1);
        }));
        item = sheet.Copy();
        EXPECT_EQ(item.subtitles, "1");
        EXPECT_EQ(item.burnSubtitles, burn ? 2 : 0);

        OutputFormat* mkv = app.App().Catalogue().FindFormat("MKV - H.265");
        ASSERT_NE(mkv, nullptr);
        item.preset = mkv->Presets().front().get();
        RunSettings settings;
        settings.outputFolder = out.File(burn ? "burnt" : "plain");
        QDir().mkpath(QString::fromStdString(settings.outputFolder));
        settings.preset = item.preset;
        test::RecordingObserver observer;
        std::vector<ConversionItem*> items{&item};
        ConversionRun run(app.App().Engine(), items, settings, observer);
        run.Prepare();
        ASSERT_TRUE(run.Start());
        run.Wait();
        ASSERT_EQ(item.state, ItemState::Converted);

        std::vector<std::string> subtitles;
        for (const test::ListedStream& stream : test::ProbeStreamList(item.outputPath)) {
            if (stream.type == "subtitle")
                subtitles.push_back(stream.language + " " + stream.codec);
        }
        EXPECT_EQ(subtitles, std::vector<std::string>{"fra subrip"});
        pictures.push_back(GreyPicture(item.outputPath, out));
        ASSERT_EQ(pictures.back().size(), 160u * 120u);
    }
    const auto changed = [&](int fromRow, int toRow) {
        int count = 0;
        for (int row = fromRow; row < toRow; ++row) {
            for (int column = 0; column < 160; ++column) {
                const std::size_t at = static_cast<std::size_t>(row * 160 + column);
                count += std::abs(static_cast<unsigned char>(pictures[0][at]) -
                                  static_cast<unsigned char>(pictures[1][at])) > 64;
            }
        }
        return count;
    };
    // The text is small (20 of the script's 288 lines, about 8 of the picture's 120).
    EXPECT_GT(changed(80, 120), 12) << changed(80, 120) << " " << changed(0, 40);
    EXPECT_LT(changed(0, 40), 3) << changed(80, 120) << " " << changed(0, 40);
}

}  // namespace
}  // namespace pellumar
