// The settings sheet of one input file: it works on a copy, OK hands over only what the opened
// pages apply, and a field without a valid value keeps the sheet on its page with its prompt.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <string>

#include "core/engine/ConversionItem.h"
#include "core/input/InputPaths.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/TestApp.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/sheets/CInputPage1.h"
#include "widgets/sheets/CInputPage4.h"
#include "widgets/sheets/CInputPage5.h"
#include "widgets/sheets/CInputSheet.h"

namespace pellumar {
namespace {

class InputSheetTest : public test::GuiTest {
protected:
    ConversionItem Item(const std::string& name, const test::ClipSpec& spec)
    {
        ConversionItem item;
        EXPECT_TRUE(MakeItem(app.App().Engine(), test::CachedClip(name, spec), item)) << name;
        return item;
    }

    // OK on `sheet` as its button does; the text of any message box it shows is kept and the
    // box answered.
    bool PressOk(CInputSheet& sheet)
    {
        test::ModalAnswerer answerer([this](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box == nullptr)
                return false;
            prompts.push_back(box->text());
            box->accept();
            return true;
        });
        sheet.show();
        sheet.accept();
        return sheet.result() == QDialog::Accepted;
    }

    test::TestApp app;
    QStringList prompts;
};

test::ClipSpec TwoAudioStreams()
{
    test::ClipSpec spec;
    spec.seconds = 1.0;
    spec.width = 160;
    spec.height = 120;
    spec.audioStreams = 2;
    spec.sampleRate = 22050;
    return spec;
}

test::ClipSpec SoundOnly()
{
    test::ClipSpec spec;
    spec.seconds = 1.0;
    spec.video = false;
    spec.sampleRate = 22050;
    return spec;
}

TEST_F(InputSheetTest, OkWithoutChangesHandsBackAnEqualCopy)
{
    const ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    CInputSheet sheet(app.App(), item);
    EXPECT_EQ(sheet.windowTitle(), "Settings - sheet-two-audio.mkv");
    const QStringList titles = {"Source", "Audio", "Metadata"};
    ASSERT_EQ(sheet.Tabs()->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        EXPECT_EQ(sheet.Tabs()->tabText(i), titles[i]);
    // Every page opened once, so every one applies.
    for (int i = 0; i < sheet.Tabs()->count(); ++i)
        sheet.Tabs()->setCurrentIndex(i);
    ASSERT_TRUE(PressOk(sheet));
    EXPECT_TRUE(sheet.Copy().SettingsEqual(item));
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(InputSheetTest, TheSourcePagesChoosersListTheStreamsAndTheChoiceIsStored)
{
    const ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    CInputSheet sheet(app.App(), item);
    auto* page = static_cast<CInputPage1*>(sheet.PageAt(CInputSheet::kSourcePage));
    EXPECT_EQ(page->PathEdit()->text(), QString::fromStdString(item.inputPath));
    ASSERT_EQ(page->VideoChooser()->count(), 1);
    EXPECT_EQ(page->VideoChooser()->currentText(), "Stream #0 Video");
    ASSERT_EQ(page->AudioChooser()->count(), 2);
    EXPECT_EQ(page->AudioChooser()->itemText(0), "Stream #1 Audio");
    EXPECT_EQ(page->AudioChooser()->itemText(1), "Stream #2 Audio");
    EXPECT_EQ(page->AudioChooser()->currentIndex(), 0);
    EXPECT_GT(page->InformationList()->topLevelItemCount(), 4);

    page->AudioChooser()->setCurrentIndex(1);
    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().inputInfo.SelectedAudioIndex(), 2);
    EXPECT_FALSE(sheet.Copy().SettingsEqual(item));
}

TEST_F(InputSheetTest, AnAudioOnlyFileHasNoVideoChoice)
{
    const ConversionItem item = Item("sheet-sound.m4a", SoundOnly());
    CInputSheet sheet(app.App(), item);
    auto* page = static_cast<CInputPage1*>(sheet.PageAt(CInputSheet::kSourcePage));
    EXPECT_EQ(page->VideoChooser()->count(), 0);
    EXPECT_EQ(page->VideoChooser()->currentIndex(), -1);
    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().inputInfo.SelectedVideoIndex(), -1);
}

TEST_F(InputSheetTest, MetadataAppliesOnlyWhenOpenedAndRefusesBadFields)
{
    ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    item.title = "old";
    {
        // Never opened: the page does not apply, whatever it holds.
        CInputSheet sheet(app.App(), item);
        auto* page = static_cast<CInputPage5*>(sheet.PageAt(CInputSheet::kMetadataPage));
        page->WriteBox()->setChecked(true);
        page->TitleEdit()->setText("new");
        ASSERT_TRUE(PressOk(sheet));
        EXPECT_EQ(sheet.Copy().title, "old");
        EXPECT_EQ(sheet.Copy().flags & kItemWriteTags, 0u);
    }

    struct Case {
        const char* what;
        QString year;
        QString comment;
        const char* prompt;
    };
    const Case cases[] = {
        {"year not a number", "19x9", "", "Please enter an integer."},
        {"empty year", "", "", "Please enter an integer."},
        {"comment too long", "1999", QString(513, QLatin1Char('c')),
         "Please enter no more than 512 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kMetadataPage);
        auto* page = static_cast<CInputPage5*>(sheet.PageAt(CInputSheet::kMetadataPage));
        sheet.Tabs()->setCurrentIndex(0);
        page->WriteBox()->setChecked(true);
        page->TitleEdit()->setText("new");
        page->YearEdit()->setText(c.year);
        page->CommentEdit()->setPlainText(c.comment);
        EXPECT_FALSE(PressOk(sheet));
        EXPECT_EQ(prompts, QStringList{c.prompt});
        EXPECT_EQ(sheet.Tabs()->currentWidget(), page);  // kept on the page
        EXPECT_EQ(sheet.Copy().title, "old");            // nothing applied
    }

    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kMetadataPage);
    auto* page = static_cast<CInputPage5*>(sheet.PageAt(CInputSheet::kMetadataPage));
    page->WriteBox()->setChecked(true);
    page->CommentEdit()->setPlainText(QString(512, QChar(0x20AC)));  // 512 characters fit
    page->YearEdit()->setText("1999");
    page->TrackEdit()->setText("7");
    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().flags & kItemWriteTags, kItemWriteTags);
    EXPECT_EQ(sheet.Copy().year, 1999);
    EXPECT_EQ(sheet.Copy().track, 7);
    EXPECT_EQ(sheet.Copy().title, "old");
}

TEST_F(InputSheetTest, MetadataResetEmptiesTheTextsAndResetsYearAndTrack)
{
    ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    item.flags |= kItemWriteTags;
    item.title = "t";
    item.album = "a";
    item.comment = "c";
    item.year = 2001;
    item.track = 3;
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kMetadataPage);
    auto* page = static_cast<CInputPage5*>(sheet.PageAt(CInputSheet::kMetadataPage));
    EXPECT_EQ(page->TitleEdit()->text(), "t");
    page->ResetButton()->click();
    EXPECT_TRUE(page->TitleEdit()->text().isEmpty());
    EXPECT_TRUE(page->AlbumEdit()->text().isEmpty());
    EXPECT_TRUE(page->CommentEdit()->toPlainText().isEmpty());
    EXPECT_EQ(page->YearEdit()->text(), "0");
    EXPECT_EQ(page->TrackEdit()->text(), "-1");
    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().title, "");
    EXPECT_EQ(sheet.Copy().track, -1);

    // Unchecked, OK clears the bit and keeps the texts.
    CInputSheet again(app.App(), item, nullptr, CInputSheet::kMetadataPage);
    static_cast<CInputPage5*>(again.PageAt(CInputSheet::kMetadataPage))
        ->WriteBox()
        ->setChecked(false);
    ASSERT_TRUE(PressOk(again));
    EXPECT_EQ(again.Copy().flags & kItemWriteTags, 0u);
    EXPECT_EQ(again.Copy().title, "t");
}

TEST_F(InputSheetTest, AudioPageTakesOnlyAFileWithAudioAndStoresItsStream)
{
    const ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    test::ClipSpec pictureOnly = TwoAudioStreams();
    pictureOnly.audioStreams = 0;
    const std::string silent = test::CachedClip("sheet-silent.mp4", pictureOnly);
    const std::string sound = test::CachedClip("sheet-two-audio.mkv", TwoAudioStreams());

    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kAudioPage);
    auto* page = static_cast<CInputPage4*>(sheet.PageAt(CInputSheet::kAudioPage));
    EXPECT_FALSE(page->ReplaceBox()->isChecked());
    EXPECT_FALSE(page->BrowseButton()->isEnabled());

    page->ChooseFile(QString::fromStdString(silent));  // no audio: nothing changes
    EXPECT_FALSE(page->ReplaceBox()->isChecked());
    EXPECT_TRUE(page->PathEdit()->text().isEmpty());

    page->ChooseFile(QString::fromStdString(sound));
    EXPECT_TRUE(page->ReplaceBox()->isChecked());
    EXPECT_EQ(page->PathEdit()->text(), QString::fromStdString(sound));
    ASSERT_EQ(page->StreamChooser()->count(), 2);
    EXPECT_EQ(page->StreamChooser()->currentIndex(), 0);
    EXPECT_GT(page->InformationList()->topLevelItemCount(), 4);
    page->StreamChooser()->setCurrentIndex(1);

    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().audioPath, sound);
    EXPECT_EQ(sheet.Copy().flags & kItemReplacementAudio, kItemReplacementAudio);
    EXPECT_EQ(sheet.Copy().audioInfo.SelectedAudioIndex(), 2);
}

}  // namespace
}  // namespace pellumar
