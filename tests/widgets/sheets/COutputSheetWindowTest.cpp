// The properties sheet of a converted file as the results page opens it, under exec(), in a real
// window on a 1280x800 screen of a private X server with a window manager: it opens large
// enough to show every row and value of its list whole, with no scroll bar, and stays on the
// screen; an output with more streams than the screen has room for scrolls instead.
#include <QAction>
#include <QDeadlineTimer>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/OutputFormat.h"
#include "core/engine/ConversionRun.h"
#include "core/engine/RunObserver.h"
#include "core/input/InputPaths.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/RealWindowSuite.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/sheets/COutputPage1.h"
#include "widgets/sheets/COutputSheet.h"
#include "widgets/wizard/CConvertStep4.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {
namespace {

constexpr int kGuardMs = 30000;  // only a guard against a hang

class Recorder : public RunObserver {
public:
    OverwriteAnswer AskOverwrite(int, const std::string&) override { return OverwriteAnswer::No; }
    void ItemStarted(int) override {}
    void ItemFinished(int, ItemState) override {}
    void ItemTotal(int, std::int64_t) override {}
    void ItemPosition(int, std::int64_t) override {}
    void ItemStatus(int, const std::string&) override {}
    void ItemMessage(int, const std::string&) override {}
    void RunEnded() override {}
};

// What the open sheet showed, read from inside its modal loop.
struct SheetView {
    bool seen = false;
    QRect frame;   // the sheet with the window manager's frame
    QRect screen;  // the screen's available area
    bool verticalBar = true;
    bool horizontalBar = true;
    int rows = 0;
    int lastRowBottom = 0;  // in the list's viewport
    int viewportHeight = 0;
    QStringList cutValues;  // values wider than their column
    QString folder;
    bool folderWhole = false;
    QStringList values;
};

class OutputSheetWindow : public test::RealWindowSuite<1280, 800, true> {
protected:
    OutputSheetWindow()
    {
        if (QApplication::instance() == nullptr)
            return;  // the test skips
        app = std::make_unique<test::TestApp>();
        page = new CConvertStep4(app->App(), [this] {
            std::vector<ConversionItem*> list;
            for (const auto& item : items)
                list.push_back(item.get());
            return list;
        });
        wizard = std::make_unique<CPropertySheetEx2>();
        wizard->AddPage(page);
    }

    // An item of the clip `clip`, copied into the input folder as `name`.
    ConversionItem& AddItem(const std::string& clip, const std::string& name)
    {
        const std::string input = dir.Write("in/" + name, test::ReadAll(clip));
        items.push_back(std::make_unique<ConversionItem>());
        EXPECT_TRUE(MakeItem(app->App().Engine(), input, *items.back())) << input;
        return *items.back();
    }

    // Shows the results page, selects row `row` and opens its properties with the page's
    // command; the sheet is looked at once the window manager has framed it on the screen.
    SheetView OpenProperties(int row)
    {
        wizard->SetActivePage(0);
        wizard->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard.get()));
        page->List()->clearSelection();
        page->List()->topLevelItem(row)->setSelected(true);

        SheetView view;
        const QDeadlineTimer deadline(kGuardMs);
        test::ModalAnswerer answerer([&](QWidget* modal) {
            auto* sheet = qobject_cast<COutputSheet*>(modal);
            if (sheet == nullptr)
                return false;
            if (!Framed(*sheet) && !deadline.hasExpired())
                return false;  // asked again on the next round
            view = Look(*sheet);
            sheet->reject();
            return true;
        });
        page->PropertiesAction()->trigger();
        return view;
    }

    // Mapped, exposed and, where a window manager runs, inside its frame.
    static bool Framed(QWidget& window)
    {
        if (!window.isVisible() || window.windowHandle() == nullptr ||
            !window.windowHandle()->isExposed())
            return false;
        return !s_windowManager || window.frameGeometry() != window.geometry();
    }

    static SheetView Look(COutputSheet& sheet)
    {
        SheetView view;
        view.seen = true;
        view.frame = sheet.frameGeometry();
        view.screen = sheet.screen()->availableGeometry();
        CInformationList* list = sheet.Page()->InformationList();
        view.verticalBar = list->verticalScrollBar()->isVisible();
        view.horizontalBar = list->horizontalScrollBar()->isVisible();
        view.rows = list->topLevelItemCount();
        view.viewportHeight = list->viewport()->height();
        if (view.rows > 0)
            view.lastRowBottom = list->visualItemRect(list->topLevelItem(view.rows - 1)).bottom();
        // A value shows whole when its text and the item's margins fit its column.
        const int margin =
            list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        for (int i = 0; i < view.rows; ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            const QString value = item->text(1);
            view.values.push_back(value);
            if (QFontMetrics(item->font(1)).horizontalAdvance(value) + 2 * margin >
                list->columnWidth(1))
                view.cutValues.push_back(value);
        }
        const QLineEdit* folder = sheet.Page()->FolderEdit();
        view.folder = folder->text();
        view.folderWhole = folder->fontMetrics().horizontalAdvance(folder->text()) <
                           folder->contentsRect().width();
        return view;
    }

    test::TempDir dir;
    std::unique_ptr<test::TestApp> app;
    std::vector<std::unique_ptr<ConversionItem>> items;
    std::unique_ptr<CPropertySheetEx2> wizard;
    CConvertStep4* page = nullptr;
};

TEST_F(OutputSheetWindow, AfterARunShowsEveryValueWholeWithoutScrollBarsOnTheScreen)
{
    test::ClipSpec spec;
    spec.seconds = 1.0;
    spec.width = 160;
    spec.height = 120;
    spec.sampleRate = 22050;
    AddItem(test::CachedClip("sheet-window-160x120.mp4", spec), "holiday clip.avi");
    RunSettings settings;
    settings.outputFolder = dir.File("converted files for the family album");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(settings.outputFolder)));
    const OutputFormat* mp4 = app->App().Catalogue().FindFormat("MP4");
    settings.preset = mp4->Presets()[static_cast<std::size_t>(mp4->DefaultPreset())].get();
    Recorder recorder;
    ConversionRun run(app->App().Engine(), {items[0].get()}, settings, recorder);
    run.Prepare();
    ASSERT_TRUE(run.Start());
    run.Wait();
    ASSERT_EQ(items[0]->state, ItemState::Converted);

    const SheetView view = OpenProperties(0);
    ASSERT_TRUE(view.seen);
    EXPECT_TRUE(view.screen.contains(view.frame))
        << view.frame.x() << "," << view.frame.y() << " " << view.frame.width() << "x"
        << view.frame.height();
    EXPECT_FALSE(view.verticalBar);
    EXPECT_FALSE(view.horizontalBar);
    EXPECT_EQ(view.rows, 14);  // four general rows and five for each of two streams
    EXPECT_LT(view.lastRowBottom, view.viewportHeight);
    EXPECT_TRUE(view.cutValues.isEmpty()) << view.cutValues.join(" | ").toStdString();
    // The container's long name is the one ffprobe reads, whole.
    const std::string format = test::Probe(items[0]->outputPath).format;
    EXPECT_TRUE(view.values.contains(QString::fromStdString(format)))
        << format << " in " << view.values.join(" | ").toStdString();
    EXPECT_EQ(view.folder, QString::fromStdString(settings.outputFolder));
    EXPECT_TRUE(view.folderWhole);
}

// Ten streams want more rows than 800 pixels hold: the sheet keeps to the screen and its list
// scrolls down, still showing every value whole across.
TEST_F(OutputSheetWindow, AnOutputTallerThanTheScreenScrollsWithinIt)
{
    test::ClipSpec spec;
    spec.seconds = 1.0;
    spec.width = 160;
    spec.height = 120;
    spec.sampleRate = 22050;
    spec.audioStreams = 9;
    const std::string clip = test::CachedClip("sheet-window-9-audio.mkv", spec);
    ASSERT_FALSE(clip.empty());
    ASSERT_EQ(test::Probe(clip).Count("audio"), 9);
    ConversionItem& item = AddItem(clip, "many.mkv");
    item.outputPath = dir.Write("out/many.mkv", test::ReadAll(clip));
    item.state = ItemState::Converted;

    const SheetView view = OpenProperties(0);
    ASSERT_TRUE(view.seen);
    EXPECT_EQ(view.rows, 4 + 10 * 5);
    EXPECT_TRUE(view.screen.contains(view.frame))
        << view.frame.x() << "," << view.frame.y() << " " << view.frame.width() << "x"
        << view.frame.height();
    EXPECT_TRUE(view.verticalBar);
    EXPECT_GT(view.lastRowBottom, view.viewportHeight);
    EXPECT_FALSE(view.horizontalBar);
    EXPECT_TRUE(view.cutValues.isEmpty()) << view.cutValues.join(" | ").toStdString();
}

}  // namespace
}  // namespace pellumar
