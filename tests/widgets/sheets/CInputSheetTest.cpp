// The settings sheet of one input file: it works on a copy, OK hands over only what the opened
// pages apply, and a field without a valid value keeps the sheet on its page with its prompt.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidgetItem>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/base/ValueText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/OutputFormat.h"
#include "core/engine/ConversionItem.h"
#include "core/input/InputPaths.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/TestApp.h"
#include "widgets/player/CRangeSlider.h"
#include "widgets/sheets/CCropDialog.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/sheets/CInputPage1.h"
#include "widgets/sheets/CInputPage2.h"
#include "widgets/sheets/CInputPage3.h"
#include "widgets/sheets/CInputPage4.h"
#include "widgets/sheets/CInputPage5.h"
#include "widgets/sheets/CInputSheet.h"
#include "widgets/sheets/CNumberSpin.h"
#include "widgets/sheets/CTimeEdit.h"

namespace pellumar {
namespace {

// Drives the settings sheet of one input file as a user would, on clips made for the tests. A test
// builds an item with Item(), constructs a CInputSheet on it, changes the pages' widgets directly
// or inside the `edit` callback of PressOk(), and then compares sheet.Copy() with the item it
// started from. PressOk() runs the sheet's modal loop and records what a refused OK leaves behind
// in `prompts` and `keptPage`. Work that needs focus, typed keys or final positions belongs in the
// callback, because the sheet is open only there.
class InputSheetTest : public test::GuiTest {
protected:
    // Has the engine read the clip into a fresh item. A failure is reported with EXPECT, since
    // ASSERT cannot be used in a function that returns a value; the item then comes back as
    // MakeItem left it, so later checks in the test may fail as well.
    ConversionItem Item(const std::string& name, const test::ClipSpec& spec)
    {
        ConversionItem item;
        EXPECT_TRUE(MakeItem(app.App().Engine(), test::CachedClip(name, spec), item)) << name;
        return item;
    }

    // Runs `sheet` modally, as the input page does; once it is open, `edit` (when given)
    // changes its pages and OK is clicked. The text of any message box is kept and the box
    // answered; a sheet that stays open after OK is left with Cancel, its page noted in
    // `keptPage`. True when the sheet ended with OK.
    bool PressOk(CInputSheet& sheet, const std::function<void()>& edit = {})
    {
        // Only the kept page is reset for each run. `prompts` keeps growing over several calls, so
        // a test that compares the whole list after an earlier refusal clears it first.
        keptPage = nullptr;
        bool clicked = false;
        // The handler has to be called more than once in a run: first for the open sheet, then for
        // a message box if OK was refused, then for the sheet again. `clicked` tells the two
        // visits to the sheet apart.
        test::ModalAnswerer answerer([&](QWidget* modal) {
            // Boxes are looked for before the sheet is compared, because a box raised by the sheet
            // is a different modal widget. Left to the comparison below it would count as foreign,
            // stay open and block the run.
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                prompts.push_back(box->text());
                box->accept();
                return true;
            }
            // Other modal widgets are left alone, which lets a test put its own answerer inside
            // `edit`, as the crop preview test does for its dialog.
            if (modal != &sheet)
                return false;
            // Reaching the sheet a second time means OK did not close it. The current tab is noted
            // before reject(), which ends exec() with Rejected and so makes PressOk() return
            // false.
            if (clicked) {  // still open after OK
                keptPage = sheet.Tabs()->currentWidget();
                sheet.reject();
                return true;
            }
            // Runs inside exec(), with the sheet on screen. An ASSERT that fails in `edit` leaves
            // only the callback; OK is still clicked afterwards, so the modal loop ends either
            // way.
            if (edit)
                edit();
            // Clicked from the event loop, so that a prompt it shows gets answered.
            clicked = true;
            QMetaObject::invokeMethod(sheet.Buttons()->button(QDialogButtonBox::Ok),
                                      &QPushButton::click, Qt::QueuedConnection);
            return false;
        });
        // Blocks until the sheet is accepted or rejected. The answerer is a local of this
        // function, so it watches for modal widgets only while the sheet runs.
        return sheet.exec() == QDialog::Accepted;
    }

    // The application whose engine, catalogue and settings the sheets under test use; a new one
    // for each test, as googletest builds a fresh fixture every time.
    test::TestApp app;
    // Texts of the message boxes answered by PressOk(), in the order they appeared.
    QStringList prompts;
    // The page on which a refused OK left the sheet, or null when the last run ended without a
    // refusal. It points into that sheet, so it may be compared only while the sheet still exists.
    QWidget* keptPage = nullptr;
};

// The usual input: its picture is stream 0 and its sound is streams 1 and 2, so an audio chooser's
// position and the stream index it stands for differ by one. The size of 160 x 120 is what the
// crop tests calculate with.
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

// An input without a picture, for the pages that must cope with having no video stream. The number
// of audio streams is left at the spec's default.
test::ClipSpec SoundOnly()
{
    test::ClipSpec spec;
    spec.seconds = 1.0;
    spec.video = false;
    spec.sampleRate = 22050;
    return spec;
}

// A round trip: every page reads the item into its widgets and writes it back. A field that
// changes a value merely by showing it would make the copy unequal.
TEST_F(InputSheetTest, OkWithoutChangesHandsBackAnEqualCopy)
{
    const ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    CInputSheet sheet(app.App(), item);
    EXPECT_EQ(sheet.windowTitle(), "Settings - sheet-two-audio.mkv");
    const QStringList titles = {"Source", "Clip", "Video", "Audio", "Metadata"};
    // Asserted, not just expected, because the loop below indexes both the tabs and the titles up
    // to this count.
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

// The choosers work with positions in their own lists, while the item stores the stream index
// within the file. The test selects position 1 and expects index 2 to be stored.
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
    // The first four rows describe the file itself, so more than four rows means that stream
    // details are listed too.
    EXPECT_GT(page->InformationList()->topLevelItemCount(), 4);

    // Position 1 is the second audio stream, "Stream #2 Audio". The sheet opens on this page, so
    // the page counts as opened and OK applies the choice.
    page->AudioChooser()->setCurrentIndex(1);
    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().inputInfo.SelectedAudioIndex(), 2);
    // The original item was not touched by the sheet, so it must now differ from the copy.
    EXPECT_FALSE(sheet.Copy().SettingsEqual(item));
}

// Compares the rates on the page with the ones ffprobe reports for the same file, so no
// encoder-dependent number has to be written into the test.
TEST_F(InputSheetTest, TheSourcePageShowsStreamBitRatesInKbps)
{
    test::ClipSpec spec = TwoAudioStreams();
    spec.audioStreams = 1;
    const ConversionItem item = Item("sheet-rates.mp4", spec);
    // The streams' bit rates as ffprobe reads them, in bit/s.
    std::string probed;
    ASSERT_EQ(test::RunProgram("ffprobe",
                               {"-v", "error", "-show_entries", "stream=bit_rate", "-of", "csv=p=0",
                                item.inputPath},
                               &probed),
              0);
    QStringList expected;
    // Each stream gives one line; the empty part after the final line break is skipped, as it
    // would otherwise turn into an extra rate of 0.
    for (const QString& line : QString::fromStdString(probed).split('\n', Qt::SkipEmptyParts)) {
        // kbit/s with up to three decimals, trailing zeros dropped.
        QString kilobits = QString::number(line.trimmed().toLongLong() / 1000.0, 'f', 3);
        // The text has three decimals at this point, so the loop stops at the point at the latest
        // and cannot eat zeros of the whole part. 128500 bit/s goes from "128.500" to "128.5";
        // 100000 bit/s goes from "100.000" to "100.", and the next step drops the point.
        while (kilobits.endsWith('0'))
            kilobits.chop(1);
        if (kilobits.endsWith('.'))
            kilobits.chop(1);
        expected << kilobits + " kbps";
    }
    // One picture and one audio stream. Without this check two empty lists would compare as equal
    // and the test would prove nothing.
    ASSERT_EQ(expected.size(), 2);

    CInputSheet sheet(app.App(), item);
    auto* list =
        static_cast<CInputPage1*>(sheet.PageAt(CInputSheet::kSourcePage))->InformationList();
    QStringList shown;
    // Starting at row 4 leaves out the file's own "Bit Rate" in row 3, which would otherwise
    // appear as a third entry.
    for (int row = 4; row < list->topLevelItemCount(); ++row) {  // the streams' rows
        if (list->topLevelItem(row)->text(0) == "Bit Rate")
            shown << list->topLevelItem(row)->text(1);
    }
    EXPECT_EQ(shown, expected);
    // The file's own bit rate keeps its whole kbps.
    EXPECT_EQ(list->topLevelItem(3)->text(0), "Bit Rate");
    EXPECT_TRUE(list->topLevelItem(3)->text(1).endsWith(" kbps"));
}

// An empty combo box has the current index -1, and the page must carry that through as "no video
// stream" without treating it as a position in its list.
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

// Covers three outcomes for one page: not opened, so ignored; opened with a bad number, so refused
// as a whole; opened with valid fields, so stored.
TEST_F(InputSheetTest, MetadataAppliesOnlyWhenOpenedAndRefusesBadFields)
{
    ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    item.title = "old";
    {
        // Never opened: the page does not apply, whatever it holds.
        CInputSheet sheet(app.App(), item);
        // PageAt() gives access to the page without switching to its tab, so the changes below do
        // not make it an opened page.
        auto* page = static_cast<CInputPage5*>(sheet.PageAt(CInputSheet::kMetadataPage));
        page->WriteBox()->setChecked(true);
        page->TitleEdit()->setText("new");
        ASSERT_TRUE(PressOk(sheet));
        EXPECT_EQ(sheet.Copy().title, "old");
        EXPECT_EQ(sheet.Copy().flags & kItemWriteTags, 0u);
    }

    // One refused entry: the texts put into the fields and the single prompt expected for them.
    struct Case {
        const char* what;
        QString year;
        QString comment;
        const char* prompt;
    };
    const Case cases[] = {
        {"year not a number", "19x9", "", "Please enter an integer."},
        {"empty year", "", "", "Please enter an integer."},
        {"a minus alone", "-", "", "Please enter an integer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.clear();
        CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kMetadataPage);
        auto* page = static_cast<CInputPage5*>(sheet.PageAt(CInputSheet::kMetadataPage));
        // The sheet starts on the metadata page, which makes that page apply, and is then moved to
        // another tab. `keptPage` below can match only if the refused OK switches back to the page
        // with the bad field.
        sheet.Tabs()->setCurrentIndex(0);
        page->WriteBox()->setChecked(true);
        page->TitleEdit()->setText("new");
        // Text set by code gets past the limits that hold for typed keys, which is how "19x9" can
        // be in the field when OK checks it. Typed, the same keys give "199".
        page->YearEdit()->setText(c.year);
        page->CommentEdit()->setPlainText(c.comment);
        EXPECT_FALSE(PressOk(sheet));
        EXPECT_EQ(prompts, QStringList{c.prompt});
        EXPECT_EQ(keptPage, page);             // kept on the page
        // The title was valid, yet it is not stored: the page has to check its numbers before it
        // writes anything into the copy.
        EXPECT_EQ(sheet.Copy().title, "old");  // nothing applied
    }

    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kMetadataPage);
    auto* page = static_cast<CInputPage5*>(sheet.PageAt(CInputSheet::kMetadataPage));
    page->WriteBox()->setChecked(true);
    // U+20AC is a single QChar but takes three bytes in UTF-8, 1536 for the whole text, so the
    // field's limit has to be counted in characters, not in bytes.
    page->CommentEdit()->setPlainText(QString(512, QChar(0x20AC)));  // 512 characters fit
    page->YearEdit()->setText("1999");
    page->TrackEdit()->setText("7");
    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().flags & kItemWriteTags, kItemWriteTags);
    EXPECT_EQ(sheet.Copy().year, 1999);
    EXPECT_EQ(sheet.Copy().track, 7);
    // The title field was left as it opened, so applying the page writes the same title back.
    EXPECT_EQ(sheet.Copy().title, "old");
}

// Checks the limits that work during input, as opposed to the check made by OK. Real key events
// are needed for this, because text set by code does not go through them.
TEST_F(InputSheetTest, MetadataFieldsTakeNoMoreThanTheirLimitsAndNumbersOnly)
{
    ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    item.flags |= kItemWriteTags;
    item.comment = "ab";
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kMetadataPage);
    auto* page = static_cast<CInputPage5*>(sheet.PageAt(CInputSheet::kMetadataPage));
    EXPECT_EQ(page->TrackEdit()->text(), "-1");  // the reset track shows as it is
    const QString tooLong(600, QLatin1Char('c'));
    ASSERT_TRUE(PressOk(sheet, [&] {
        // Key events and the clipboard shortcut need a field with focus, and a field gets the
        // focus only once its window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        // Typed past the limit: the characters past it are not taken.
        page->TitleEdit()->setFocus();
        QTest::keyClicks(page->TitleEdit(), tooLong);
        EXPECT_EQ(page->TitleEdit()->text(), tooLong.left(CInputPage5::kMaxText));
        // Pasted into the middle of the comment: what it held stays, the paste is cut.
        QApplication::clipboard()->setText(tooLong);
        // textCursor() returns a copy, so the moved caret takes effect only through
        // setTextCursor(). Position 1 lies between the "a" and the "b" of the comment.
        QTextCursor caret = page->CommentEdit()->textCursor();
        caret.setPosition(1);
        page->CommentEdit()->setTextCursor(caret);
        page->CommentEdit()->setFocus();
        QTest::keyClick(page->CommentEdit(), Qt::Key_V, Qt::ControlModifier);
        const QString comment = page->CommentEdit()->toPlainText();
        // The two characters already there leave room for kMaxText - 2 of the pasted ones, which
        // end up between "a" and "b". Cutting the end of the resulting text instead would lose the
        // "b".
        EXPECT_EQ(comment.size(), CInputPage5::kMaxText);
        EXPECT_TRUE(comment.startsWith("ac"));
        EXPECT_TRUE(comment.endsWith("cb"));
        // A paste into the full comment takes nothing.
        QTest::keyClick(page->CommentEdit(), Qt::Key_V, Qt::ControlModifier);
        // Compared with the complete earlier text, not just its length, so a paste that replaced
        // characters would be noticed too.
        EXPECT_EQ(page->CommentEdit()->toPlainText(), comment);

        // Year and track take digits after one leading minus, nothing else.
        const struct {
            // Each row types `keys` into the emptied field and expects `text`. In "2-0a0 1" the
            // minus is dropped because a digit precedes it, as are the letter and the blank,
            // leaving "2001"; in "--7e" only the first minus and the digit remain.
            QLineEdit* field;
            const char* keys;
            const char* text;
        } numbers[] = {
            {page->YearEdit(), "19x9", "199"},
            {page->YearEdit(), "2-0a0 1", "2001"},
            {page->TrackEdit(), "--7e", "-7"},
        };
        // The rows' order matters: the last entry for each field is still there when OK is
        // clicked, so the copy must end up with the year 2001 and the track -7.
        for (const auto& n : numbers) {
            SCOPED_TRACE(n.keys);
            n.field->clear();
            n.field->setFocus();
            QTest::keyClicks(n.field, QString::fromLatin1(n.keys));
            EXPECT_EQ(n.field->text(), n.text);
        }
    }));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(sheet.Copy().title, std::string(CInputPage5::kMaxText, 'c'));
    EXPECT_EQ(sheet.Copy().comment.size(), static_cast<std::size_t>(CInputPage5::kMaxText));
    EXPECT_EQ(sheet.Copy().year, 2001);
    EXPECT_EQ(sheet.Copy().track, -7);
}

// Runs in the open sheet, since widgets have their final positions only after the layout has been
// applied to a shown window.
TEST_F(InputSheetTest, MetadataLabelsAreLevelWithTheirFields)
{
    const ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kMetadataPage);
    auto* page = static_cast<CInputPage5*>(sheet.PageAt(CInputSheet::kMetadataPage));
    ASSERT_TRUE(PressOk(sheet, [&] {
        // Keyed by the label's text, mnemonics included. Two labels with the same text would share
        // one entry, and the one found last would stay.
        std::map<QString, QLabel*> labels;
        for (QLabel* label : page->findChildren<QLabel*>())
            labels[label->text()] = label;
        // The height on the page at which a label's text is centred, and a field's first line.
        const auto labelMiddle = [page](QLabel* label) {
            // Both middles are converted to the page's coordinates, because label and field need
            // not have the same parent widget.
            return label->mapTo(page, label->contentsRect().center()).y();
        };
        const auto lineMiddle = [page](QWidget* field) {
            if (auto* comment = qobject_cast<QPlainTextEdit*>(field)) {
                // The comment field is several lines high, so its own centre would be too low. A
                // new cursor stands at the start of the document, and cursorRect() gives its
                // rectangle in viewport coordinates, which is why the viewport does the mapping.
                const QRect line = comment->cursorRect(QTextCursor(comment->document()));
                return comment->viewport()->mapTo(page, line.center()).y();
            }
            // A line edit centres its text.
            return field->mapTo(page, field->rect().center()).y();
        };
        const std::pair<const char*, QWidget*> rows[] = {
            {"Title:", page->TitleEdit()},         {"Author:", page->AuthorEdit()},
            {"Copyright:", page->CopyrightEdit()}, {"Comment:", page->CommentEdit()},
            {"Album:", page->AlbumEdit()},         {"Year:", page->YearEdit()},
            {"Track:", page->TrackEdit()},
        };
        for (const auto& [text, field] : rows) {
            SCOPED_TRACE(text);
            // Must stop here when a label is missing: operator[] on the map would insert a null
            // pointer, and labelMiddle() would dereference it.
            ASSERT_TRUE(labels.contains(text));
            EXPECT_EQ(labels[text]->buddy(), field);
            // One pixel of difference is allowed, as the centre of a rectangle is rounded to whole
            // pixels.
            EXPECT_NEAR(labelMiddle(labels[text]), lineMiddle(field), 1);
        }
    }));
}

// The empty state is not the same for every field: texts become empty, the year becomes 0 and the
// track -1.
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
    // Clicked before the sheet runs. Reset changes the widgets only; the copy follows when OK
    // applies the page.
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

// The replacement sound has its own file, stream choice and flag, all separate from the input's
// own audio stream.
TEST_F(InputSheetTest, AudioPageTakesOnlyAFileWithAudioAndStoresItsStream)
{
    const ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    // Zero audio streams make a clip with a picture alone, which the page has to turn down.
    test::ClipSpec pictureOnly = TwoAudioStreams();
    pictureOnly.audioStreams = 0;
    const std::string silent = test::CachedClip("sheet-silent.mp4", pictureOnly);
    // The same name and spec as the item's input, so the input's file also serves as the
    // replacement.
    const std::string sound = test::CachedClip("sheet-two-audio.mkv", TwoAudioStreams());

    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kAudioPage);
    auto* page = static_cast<CInputPage4*>(sheet.PageAt(CInputSheet::kAudioPage));
    EXPECT_FALSE(page->ReplaceBox()->isChecked());
    // The browse button depends on the check box, so it is off as long as no replacement is
    // chosen.
    EXPECT_FALSE(page->BrowseButton()->isEnabled());

    page->ChooseFile(QString::fromStdString(silent));  // no audio: nothing changes
    EXPECT_FALSE(page->ReplaceBox()->isChecked());
    EXPECT_TRUE(page->PathEdit()->text().isEmpty());

    page->ChooseFile(QString::fromStdString(sound));
    // Taking a file ticks the box as well; the test never clicks it.
    EXPECT_TRUE(page->ReplaceBox()->isChecked());
    EXPECT_EQ(page->PathEdit()->text(), QString::fromStdString(sound));
    ASSERT_EQ(page->StreamChooser()->count(), 2);
    EXPECT_EQ(page->StreamChooser()->currentIndex(), 0);
    EXPECT_GT(page->InformationList()->topLevelItemCount(), 4);
    // As on the Source page, position 1 in the list means stream 2 of the file, and that index is
    // what the copy must hold.
    page->StreamChooser()->setCurrentIndex(1);

    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().audioPath, sound);
    EXPECT_EQ(sheet.Copy().flags & kItemReplacementAudio, kItemReplacementAudio);
    EXPECT_EQ(sheet.Copy().audioInfo.SelectedAudioIndex(), 2);
}

// The second file must be read anew although its name matches the first when case is ignored. The
// sample rates, 22050 and 16000 Hz, show whose details the page displays.
TEST_F(InputSheetTest, AudioPageTakesAFileWhoseNameDiffersOnlyInCase)
{
    const ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    test::ClipSpec lower = SoundOnly();
    lower.audioCodec = "pcm_s16le";
    test::ClipSpec upper = lower;
    upper.sampleRate = 16000;
    const std::string first = test::CachedClip("sheet-tone.wav", lower);
    const std::string second = test::CachedClip("sheet-Tone.wav", upper);
    // Makes sure the two names really lead to two files with different contents; otherwise the
    // checks below could not tell which one was read.
    ASSERT_EQ(test::Probe(second).streams.at(0).sampleRate, 16000);

    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kAudioPage);
    auto* page = static_cast<CInputPage4*>(sheet.PageAt(CInputSheet::kAudioPage));
    // Takes the value from the first row with exactly this caption, and gives an empty text when
    // there is none, so a missing row shows up as a failed comparison.
    const auto sampleRate = [page] {
        const QList<QTreeWidgetItem*> rows =
            page->InformationList()->findItems("Sample Rate", Qt::MatchExactly);
        return rows.isEmpty() ? QString() : rows.front()->text(1);
    };
    page->ChooseFile(QString::fromStdString(first));
    EXPECT_EQ(page->PathEdit()->text(), QString::fromStdString(first));
    EXPECT_EQ(sampleRate(), "22050");
    page->ChooseFile(QString::fromStdString(second));
    EXPECT_EQ(page->PathEdit()->text(), QString::fromStdString(second));
    EXPECT_EQ(sampleRate(), "16000");
    // The stream's bit rate carries its unit, as on the Source page (16000 Hz, 16 bits, one
    // channel: 256 kbps).
    const QList<QTreeWidgetItem*> rates =
        page->InformationList()->findItems("Bit Rate", Qt::MatchExactly);
    ASSERT_FALSE(rates.isEmpty());
    // The last match is used because the file's own bit rate, listed before the streams, has the
    // same caption.
    EXPECT_TRUE(rates.back()->text(1).endsWith(" kbps")) << rates.back()->text(1).toStdString();
    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().audioPath, second);
    EXPECT_EQ(sheet.Copy().flags & kItemReplacementAudio, kItemReplacementAudio);
}

// The flag and the path are stored independently: the tick alone sets the bit, and the path stays
// empty.
TEST_F(InputSheetTest, AudioPageTickedWithoutAFileSetsTheReplacementOn)
{
    const ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    ASSERT_EQ(item.flags & kItemReplacementAudio, 0u);
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kAudioPage);
    auto* page = static_cast<CInputPage4*>(sheet.PageAt(CInputSheet::kAudioPage));
    ASSERT_TRUE(PressOk(sheet, [&] {
        // click() acts like a user's click and emits clicked() as well as toggled(), while
        // setChecked() emits only the latter.
        page->ReplaceBox()->click();
        EXPECT_TRUE(page->BrowseButton()->isEnabled());
    }));
    EXPECT_EQ(sheet.Copy().flags & kItemReplacementAudio, kItemReplacementAudio);
    EXPECT_TRUE(sheet.Copy().audioPath.empty());
    // The input's own settings are untouched.
    EXPECT_EQ(sheet.Copy().inputInfo.SelectedAudioIndex(), item.inputInfo.SelectedAudioIndex());
}

// Sound only, at a low rate and with one channel, which keeps a longer clip small. The length
// leaves room for ranges such as 10 s to 30 s.
test::ClipSpec FortySeconds()
{
    test::ClipSpec spec;
    spec.seconds = 40.0;
    spec.video = false;
    spec.sampleRate = 8000;
    spec.channels = 1;
    return spec;
}

// Range times are in milliseconds and the size limit is in bytes, while the page shows clock times
// and whole kilobytes. The cases cover that conversion and the values shown when the item holds no
// usable range or size.
TEST_F(InputSheetTest, ClipPageOpensOnTheItemsRangeAndSizeLimit)
{
    struct Case {
        const char* what;
        std::uint32_t flags;
        std::int32_t start;
        std::int32_t end;
        std::int64_t sizeLimit;
        QString startText;
        QString endText;
        QString durationText;
        QString kilobytes;
    };
    // The kilobytes are rounded up: 1 byte and 1024 bytes both show 1, and 1025 bytes show 2. A
    // limit of 0 shows the default of 100000. An end that does not lie after the start, such as
    // 5000 and 5000, counts as the end of the file, so the duration becomes 40 s - 5 s = 35 s.
    const Case cases[] = {
        {"no range: the whole file", 0, 0, 0, 0, "00:00:00.000", "00:00:40.000", "00:00:40.000",
         "100000"},
        {"10 s to 30 s", kItemRange, 10000, 30000, 1, "00:00:10.000", "00:00:30.000",
         "00:00:20.000", "1"},
        {"end not after start", kItemRange, 5000, 5000, 1025, "00:00:05.000", "00:00:40.000",
         "00:00:35.000", "2"},
        {"a limit of exactly 1 KB", kItemSizeLimit, 0, 0, 1024, "00:00:00.000", "00:00:40.000",
         "00:00:40.000", "1"},
    };
    ConversionItem item = Item("sheet-forty.m4a", FortySeconds());
    const std::int32_t length = item.inputInfo.DurationMs();
    // The encoded clip need not last exactly 40 s, so its real length is used in the checks that
    // follow.
    ASSERT_NEAR(length, 40000, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clip's duration as the engine reads it, in the fields' form.
        const auto at = [length](const QString& text) {
            // "00:00:40.000" in the table stands for the end of the file and is replaced by the
            // measured length; other texts are compared as written.
            return text == "00:00:40.000" ? QString::fromStdString(FormatTime(length)) : text;
        };
        // One item is used for all cases, so every field that a case depends on is set again each
        // time round.
        item.flags = c.flags;
        item.rangeStart = c.start;
        item.rangeEnd = c.end;
        item.sizeLimit = c.sizeLimit;
        CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kClipPage);
        auto* page = static_cast<CInputPage2*>(sheet.PageAt(CInputSheet::kClipPage));
        EXPECT_EQ(page->RangeBox()->isChecked(), (c.flags & kItemRange) != 0);
        EXPECT_EQ(page->StartEdit()->isEnabled(), (c.flags & kItemRange) != 0);
        EXPECT_EQ(page->LimitBox()->isChecked(), (c.flags & kItemSizeLimit) != 0);
        EXPECT_EQ(page->KilobytesEdit()->isEnabled(), (c.flags & kItemSizeLimit) != 0);
        EXPECT_EQ(page->StartEdit()->text(), c.startText);
        EXPECT_EQ(page->EndEdit()->text(), at(c.endText));
        // Compared as numbers, which holds also when the real length is some milliseconds off 40
        // s.
        EXPECT_EQ(page->DurationEdit()->Time(),
                  page->EndEdit()->Time() - page->StartEdit()->Time());
        // The duration's text is exact only if the case sets its own end. Where the end comes from
        // the file, it may differ from the table by a few milliseconds.
        if (c.end > c.start) {
            EXPECT_EQ(page->DurationEdit()->text(), c.durationText);
        }
        EXPECT_EQ(page->Slider()->Maximum(), length);
        EXPECT_EQ(page->Slider()->SelectionStart(), page->StartEdit()->Time());
        EXPECT_EQ(page->Slider()->SelectionEnd(), page->EndEdit()->Time());
        EXPECT_EQ(page->KilobytesEdit()->text(), c.kilobytes);
        EXPECT_TRUE(page->Slider()->ThumbHidden());
        EXPECT_TRUE(page->Slider()->MarksShown());
    }
}

// A time that breaks the order of start and end is taken back, whereas an end beyond the clip is
// cut to its length. Each accepted time also moves the slider and changes the duration.
TEST_F(InputSheetTest, ClipPageTakesBackTimesOutsideTheRangeAndApplies)
{
    ConversionItem item = Item("sheet-forty.m4a", FortySeconds());
    const std::int32_t length = item.inputInfo.DurationMs();
    item.flags = kItemRange;
    item.rangeStart = 10000;
    item.rangeEnd = 30000;
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kClipPage);
    auto* page = static_cast<CInputPage2*>(sheet.PageAt(CInputSheet::kClipPage));
    // Types `keys` from `position`, then leaves the field with Tab, which ends the typing.
    const auto enter = [](CTimeEdit* edit, int position, const QString& keys) {
        edit->setFocus();
        edit->setCursorPosition(position);
        // Typed digits replace those at the caret and skip the separators. Positions 0, 3, 6 and 9
        // are the first digits of hours, minutes, seconds and milliseconds.
        QTest::keyClicks(edit, keys);
        QTest::keyClick(edit, Qt::Key_Tab);
        EXPECT_FALSE(edit->hasFocus());
    };
    ASSERT_TRUE(PressOk(sheet, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        // A start at or after the end is taken back.
        enter(page->StartEdit(), 3, "45");
        EXPECT_EQ(page->StartEdit()->text(), "00:00:10.000");
        EXPECT_EQ(page->Start(), 10000);
        enter(page->StartEdit(), 6, "15");
        EXPECT_EQ(page->StartEdit()->text(), "00:00:15.000");
        EXPECT_EQ(page->Slider()->SelectionStart(), 15000);
        EXPECT_EQ(page->DurationEdit()->text(), "00:00:15.000");
        // An end past the duration becomes the duration; one before the start is taken back.
        enter(page->EndEdit(), 6, "5");
        EXPECT_EQ(page->EndEdit()->Time(), length);
        EXPECT_EQ(page->End(), length);
        EXPECT_EQ(page->Slider()->SelectionEnd(), length);
        // Nine digits fill the whole clock: 00:00:12.000. That is before the start at 15 s, so the
        // end goes back to the last accepted one, the clip's length.
        enter(page->EndEdit(), 0, "000012000");
        EXPECT_EQ(page->EndEdit()->Time(), length);
        EXPECT_EQ(page->End(), length);
        // Typing across the separator keeps the clock form the field reads back.
        page->EndEdit()->setText("00:00:2");
        // The caret is behind the "2" of a shortened text. The "5" completes the seconds, and the
        // point must appear before "123" for the field to read 25.123 s; less the start at 15 s,
        // that leaves 10.123 s.
        enter(page->EndEdit(), 7, "5123");
        EXPECT_EQ(page->EndEdit()->text(), "00:00:25.123");
        EXPECT_EQ(page->End(), 25123);
        EXPECT_EQ(page->DurationEdit()->text(), "00:00:10.123");

        page->LimitBox()->setChecked(true);
        // 5000000 KB times 1024 is 5120000000 bytes, more than 32 bits can hold, so the size must
        // be calculated and stored in 64 bits.
        page->KilobytesEdit()->setText("5000000");
    }));
    EXPECT_EQ(sheet.Copy().flags & (kItemRange | kItemSizeLimit), kItemRange | kItemSizeLimit);
    EXPECT_EQ(sheet.Copy().rangeStart, 15000);
    EXPECT_EQ(sheet.Copy().rangeEnd, 25123);
    EXPECT_EQ(sheet.Copy().sizeLimit, 5120000000LL);

    // Unchecked, the bit goes and the range stays; Reset covers the whole file.
    CInputSheet again(app.App(), sheet.Copy(), nullptr, CInputSheet::kClipPage);
    auto* second = static_cast<CInputPage2*>(again.PageAt(CInputSheet::kClipPage));
    ASSERT_TRUE(PressOk(again, [&] {
        // Reset concerns the range alone; the size limit set by the first sheet must still be
        // ticked afterwards.
        second->ResetButton()->click();
        EXPECT_EQ(second->StartEdit()->text(), "00:00:00.000");
        EXPECT_EQ(second->EndEdit()->Time(), length);
        EXPECT_EQ(second->DurationEdit()->Time(), length);
        EXPECT_EQ(second->Slider()->SelectionStart(), 0);
        EXPECT_EQ(second->Slider()->SelectionEnd(), length);
        EXPECT_TRUE(second->LimitBox()->isChecked());
        second->RangeBox()->setChecked(false);
        EXPECT_FALSE(second->Slider()->isEnabled());
    }));
    EXPECT_EQ(again.Copy().flags & kItemRange, 0u);
    // The fields showed the whole file when OK was clicked. With the box unticked the page drops
    // the bit but does not store the fields, so the earlier range can be switched on again later.
    EXPECT_EQ(again.Copy().rangeStart, 15000);
    EXPECT_EQ(again.Copy().rangeEnd, 25123);

    // A KB field that is no positive number keeps the sheet on the page, nothing applied.
    for (const QString& bad : {QString("-5"), QString("12k"), QString("")}) {
        prompts.clear();
        CInputSheet refused(app.App(), item, nullptr, CInputSheet::kClipPage);
        auto* clip = static_cast<CInputPage2*>(refused.PageAt(CInputSheet::kClipPage));
        // Leaves the clip page before OK, so that `keptPage` shows whether the refusal brings the
        // sheet back to it.
        refused.Tabs()->setCurrentIndex(0);
        EXPECT_FALSE(PressOk(refused, [&] {
            // A valid change made together with the bad size. The range bit must survive in the
            // copy, which shows that the size is checked before any part of the page is stored.
            clip->RangeBox()->setChecked(false);
            clip->LimitBox()->setChecked(true);
            clip->KilobytesEdit()->setText(bad);
        })) << bad.toStdString();
        EXPECT_EQ(prompts, QStringList{"Please enter a positive integer."});
        EXPECT_EQ(keptPage, clip);
        EXPECT_EQ(refused.Copy().flags & kItemRange, kItemRange);
    }
}

// The size either stops the output or has the whole clip fitted in; the item keeps the choice
// beside its size, also while the size is off. A format without a bit rate to choose refuses
// the fitting and says why.
TEST_F(InputSheetTest, ClipPageChoosesBetweenStoppingAndFittingAtTheSize)
{
    ConversionItem item = Item("sheet-forty.m4a", FortySeconds());
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kClipPage);
    auto* page = static_cast<CInputPage2*>(sheet.PageAt(CInputSheet::kClipPage));
    EXPECT_TRUE(page->StopButton()->isChecked());
    EXPECT_FALSE(page->FitButton()->isEnabled());  // with the size off
    ASSERT_TRUE(PressOk(sheet, [&] {
        page->LimitBox()->setChecked(true);
        EXPECT_TRUE(page->FitButton()->isEnabled());
        // 200 KB are stored as 200 x 1024 = 204800 bytes.
        page->KilobytesEdit()->setText("200");
        page->FitButton()->click();
    }));
    EXPECT_EQ(sheet.Copy().flags & (kItemSizeLimit | kItemFitSize), kItemSizeLimit | kItemFitSize);
    EXPECT_EQ(sheet.Copy().sizeLimit, 204800);
    // The choice and the size have to count as settings; otherwise a changed item would pass for
    // an unchanged one.
    EXPECT_FALSE(sheet.Copy().SettingsEqual(item));

    // Opened again it shows the choice; with the size off the choice stays, the size does not
    // apply.
    CInputSheet again(app.App(), sheet.Copy(), nullptr, CInputSheet::kClipPage);
    auto* second = static_cast<CInputPage2*>(again.PageAt(CInputSheet::kClipPage));
    EXPECT_TRUE(second->FitButton()->isChecked());
    ASSERT_TRUE(PressOk(again, [&] { second->LimitBox()->setChecked(false); }));
    // Only the limit's bit goes. The fit bit is kept for the next time the size is switched on.
    EXPECT_EQ(again.Copy().flags & (kItemSizeLimit | kItemFitSize), kItemFitSize);

    // Stop at this size takes the choice back.
    CInputSheet stop(app.App(), sheet.Copy(), nullptr, CInputSheet::kClipPage);
    auto* third = static_cast<CInputPage2*>(stop.PageAt(CInputSheet::kClipPage));
    ASSERT_TRUE(PressOk(stop, [&] { third->StopButton()->click(); }));
    EXPECT_EQ(stop.Copy().flags & (kItemSizeLimit | kItemFitSize), kItemSizeLimit);

    // The item's format decides whether fitting is offered.
    struct Offer {
        // The format's name in the catalogue, and whether its default preset lets the whole clip
        // be fitted into a size.
        const char* format;
        bool fits;
    };
    for (const Offer& offer : {Offer{"FLAC", false}, Offer{"WAV", false}, Offer{"GIF", false},
                               Offer{"MP3", true}, Offer{"MP4 - H.264", true}}) {
        SCOPED_TRACE(offer.format);
        const OutputFormat* format = app.App().Catalogue().FindFormat(offer.format);
        // Stops before the preset lookup below would dereference a null format.
        ASSERT_NE(format, nullptr);
        // Starts from the copy that has both the size limit and the fit bit set, so a format that
        // cannot fit has a stored choice to take back.
        ConversionItem fitted = sheet.Copy();
        // The item gets a plain pointer to a preset that the format owns, so the catalogue has to
        // outlive the item; here it belongs to the fixture's application.
        fitted.preset =
            format->Presets().at(static_cast<std::size_t>(format->DefaultPreset())).get();
        CInputSheet offered(app.App(), fitted, nullptr, CInputSheet::kClipPage);
        auto* clip = static_cast<CInputPage2*>(offered.PageAt(CInputSheet::kClipPage));
        EXPECT_EQ(clip->FitButton()->isEnabled(), offer.fits);
        // For a format without a choice of bit rate the stored fit bit is not shown as checked,
        // and pressing OK without any change removes it from the copy.
        EXPECT_EQ(clip->FitButton()->isChecked(), offer.fits);
        EXPECT_EQ(clip->FitButton()->toolTip().isEmpty(), offer.fits);
        if (!offer.fits)
            EXPECT_EQ(clip->FitButton()->toolTip(),
                      QString("The format \"%1\" has no bit rate to choose.").arg(offer.format));
        ASSERT_TRUE(PressOk(offered));
        EXPECT_EQ((offered.Copy().flags & kItemFitSize) != 0, offer.fits);
    }
}

// A dragged handle is held to the same rules as a typed time, and slider, field and stored range
// must agree after each drag.
TEST_F(InputSheetTest, ClipPageHandlesFollowTheFieldsRules)
{
    const ConversionItem item = Item("sheet-forty.m4a", FortySeconds());
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kClipPage);
    auto* page = static_cast<CInputPage2*>(sheet.PageAt(CInputSheet::kClipPage));
    ASSERT_TRUE(PressOk(sheet, [&] {
        // The slider is enabled only while the range is ticked, so without this the mouse events
        // below would do nothing.
        page->RangeBox()->setChecked(true);
        CRangeSlider* slider = page->Slider();
        // Presses at the middle of the handle, so the drag starts on it, and keeps the same height
        // so that only the horizontal position changes.
        const auto drag = [slider](const QRect& handle, int toX) {
            const QPoint from = handle.center();
            QTest::mousePress(slider, Qt::LeftButton, {}, from);
            QTest::mouseMove(slider, QPoint(toX, from.y()));
            QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(toX, from.y()));
        };
        const QRect channel = slider->ChannelRect();
        // The start handle to a quarter: the start field follows.
        drag(slider->StartHandleRect(), channel.left() + channel.width() / 4);
        // A quarter of about 40 s is near 10 s. The bound is loose because the exact time depends
        // on the slider's width in pixels.
        EXPECT_GT(page->Start(), 5000);
        EXPECT_EQ(page->StartEdit()->Time(), page->Start());
        EXPECT_EQ(slider->SelectionStart(), page->Start());
        EXPECT_EQ(page->DurationEdit()->Time(), page->End() - page->Start());
        // The end handle dragged before the start: the field keeps its time and the handle
        // goes back to it.
        const std::int32_t end = page->End();
        // Two pixels from the left edge is well before the start handle, which now stands at a
        // quarter, so the move has to be refused.
        drag(slider->EndHandleRect(), channel.left() + 2);
        EXPECT_EQ(page->End(), end);
        EXPECT_EQ(page->EndEdit()->Time(), end);
        EXPECT_EQ(slider->SelectionEnd(), end);
    }));
    EXPECT_EQ(sheet.Copy().rangeStart, static_cast<CInputPage2*>(page)->Start());
}

// The forty-second sound cut to ten, so that the end's first seconds digit is a 1 and has to be
// typed over.
test::ClipSpec TenSeconds()
{
    test::ClipSpec spec = FortySeconds();
    spec.seconds = 10.0;
    return spec;
}

// Times are checked when the typing ends, not after each key. Otherwise an end typed from the left
// could be refused halfway, before its last digits are in.
TEST_F(InputSheetTest, ClipPageTakesATypedTimeWhenItsTypingIsDone)
{
    ConversionItem item = Item("sheet-ten.m4a", TenSeconds());
    const std::int32_t length = item.inputInfo.DurationMs();
    ASSERT_NEAR(length, 10000, 100);
    // The range is on with start and end still 0, and an end not after the start opens as the
    // clip's length. This is the value that each case types over.
    item.flags = kItemRange;
    const QString whole = QString::fromStdString(FormatTime(length));
    // Types 6.5 s into the end field over the whole clip's end, digit by digit: on its way the
    // field shows times at the start (00:00:00.000) that the end rule would refuse.
    const auto typeEnd = [&](CInputSheet& sheet, const QString& digits) {
        // EXPECT is used because this lambda returns the page; ASSERT compiles only in functions
        // that return nothing.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&sheet));
        auto* page = static_cast<CInputPage2*>(sheet.PageAt(CInputSheet::kClipPage));
        page->EndEdit()->setFocus();
        page->EndEdit()->setCursorPosition(0);
        QTest::keyClicks(page->EndEdit(), digits);
        // Nothing is taken while typing.
        EXPECT_EQ(page->End(), length);
        EXPECT_EQ(page->Slider()->SelectionEnd(), length);
        EXPECT_EQ(page->DurationEdit()->text(), whole);
        return page;
    };

    struct Case {
        const char* what;
        QString digits;
        Qt::Key key;  // how the typing ends; none: OK is clicked with the field in focus
        std::int32_t end;
    };
    // Nine digits fill hours, minutes, seconds and milliseconds: "000006500" is 6.5 s and
    // "000007250" is 7.25 s. All zeros give an end equal to the start, which is refused, so the
    // clip's length returns.
    const Case cases[] = {
        {"Enter, which also closes the sheet with OK", "000006500", Qt::Key_Return, 6500},
        {"the focus leaving", "000006500", Qt::Key_Tab, 6500},
        {"OK", "000007250", Qt::Key_unknown, 7250},
        {"an end at the start, taken back when the typing is done", "000000000", Qt::Key_Tab,
         length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kClipPage);
        auto* page = static_cast<CInputPage2*>(sheet.PageAt(CInputSheet::kClipPage));
        // Return closes the sheet by itself, so this case cannot go through PressOk(), which would
        // click OK as well. It uses its own answerer and runs the sheet directly.
        if (c.key == Qt::Key_Return) {
            bool typed = false;
            test::ModalAnswerer answerer([&](QWidget* modal) {
                if (modal != &sheet)
                    return false;
                typeEnd(sheet, c.digits);
                typed = true;
                QTest::keyClick(page->EndEdit(), Qt::Key_Return);
                return true;
            });
            ASSERT_EQ(sheet.exec(), QDialog::Accepted);
            // Guards against a sheet that was accepted without the handler having typed anything.
            ASSERT_TRUE(typed);
        } else {
            ASSERT_TRUE(PressOk(sheet, [&] {
                typeEnd(sheet, c.digits);
                // The field keeps the focus here. A click made by code does not move it, so
                // applying the page has to finish the typing itself.
                if (c.key == Qt::Key_unknown)
                    return;
                QTest::keyClick(page->EndEdit(), c.key);
                EXPECT_EQ(page->End(), c.end);
                EXPECT_EQ(page->EndEdit()->Time(), c.end);
                EXPECT_EQ(page->Slider()->SelectionEnd(), c.end);
                // The start is 0 in every case, so the duration equals the end.
                EXPECT_EQ(page->DurationEdit()->Time(), c.end);
            }));
        }
        EXPECT_EQ(page->EndEdit()->Time(), c.end);
        EXPECT_EQ(sheet.Copy().rangeStart, 0);
        EXPECT_EQ(sheet.Copy().rangeEnd, c.end);
    }
}

// The cropped size is the source size less the margins and follows the fields, even while the crop
// is switched off.
TEST_F(InputSheetTest, VideoPageShowsSizesAndAppliesMargins)
{
    test::ClipSpec spec = TwoAudioStreams();
    ConversionItem item = Item("sheet-two-audio.mkv", spec);
    // Margins without the crop bit: the box opens unticked and the fields disabled, yet the size
    // is worked out as 160 - 4 by 120 - 6.
    item.cropLeft = 4;
    item.cropTop = 6;
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kVideoPage);
    auto* page = static_cast<CInputPage3*>(sheet.PageAt(CInputSheet::kVideoPage));
    EXPECT_FALSE(page->CropBox()->isChecked());
    EXPECT_FALSE(page->Field(CInputPage3::kLeft)->isEnabled());
    EXPECT_EQ(page->SourceSizeEdit()->text(), "160 x 120");
    EXPECT_EQ(page->CroppedSizeEdit()->text(), "156 x 114");
    // Left is bounded by the picture's width and bottom by its height.
    EXPECT_EQ(page->Field(CInputPage3::kLeft)->SpinMaximum(), 160);
    EXPECT_EQ(page->Field(CInputPage3::kBottom)->SpinMaximum(), 120);
    ASSERT_TRUE(PressOk(sheet, [&] {
        page->CropBox()->setChecked(true);
        EXPECT_TRUE(page->Field(CInputPage3::kRight)->isEnabled());
        page->Field(CInputPage3::kRight)->SetText("20");
        // Text set directly is not held to the spin's maximum of 120. The height becomes 120 - 6 -
        // 200 = -86 and is shown as it is, next to a width of 160 - 4 - 20 = 136.
        page->Field(CInputPage3::kBottom)->SetText("200");  // nothing keeps the size positive
        EXPECT_EQ(page->CroppedSizeEdit()->text(), "136 x -86");
        page->Field(CInputPage3::kBottom)->SetText("10");
    }));
    const ConversionItem& copy = sheet.Copy();
    EXPECT_EQ(copy.flags & kItemCrop, kItemCrop);
    // Put into QMargins, in the order left, top, right, bottom, so that one comparison covers all
    // four.
    EXPECT_EQ(QMargins(copy.cropLeft, copy.cropTop, copy.cropRight, copy.cropBottom),
              QMargins(4, 6, 20, 10));

    // Reset zeroes the fields and keeps the box; a field without an integer is refused.
    CInputSheet again(app.App(), copy, nullptr, CInputSheet::kVideoPage);
    auto* second = static_cast<CInputPage3*>(again.PageAt(CInputSheet::kVideoPage));
    EXPECT_FALSE(PressOk(again, [&] {
        second->ResetButton()->click();
        EXPECT_EQ(second->CroppedSizeEdit()->text(), "160 x 120");
        EXPECT_TRUE(second->CropBox()->isChecked());
        // A minus alone is a possible start of a number but not an integer, so OK refuses the
        // page.
        second->Field(CInputPage3::kTop)->SetText("-");
    }));
    EXPECT_EQ(prompts, QStringList{"Please enter an integer."});
    EXPECT_EQ(keptPage, second);
    // Reset had already emptied the right margin in its field, but the refused page stored none of
    // its values, so the copy keeps 20.
    EXPECT_EQ(again.Copy().cropRight, 20);
}

// The item has no picture to measure, so both sizes stay blank, the controls are disabled, and OK
// must still succeed without turning the crop on.
TEST_F(InputSheetTest, VideoPageOfASoundFileIsEmptyAndDisabled)
{
    ConversionItem item = Item("sheet-sound.m4a", SoundOnly());
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kVideoPage);
    auto* page = static_cast<CInputPage3*>(sheet.PageAt(CInputSheet::kVideoPage));
    EXPECT_TRUE(page->SourceSizeEdit()->text().isEmpty());
    EXPECT_TRUE(page->CroppedSizeEdit()->text().isEmpty());
    // The casts give all entries the same type, which a braced list in a range-based loop needs.
    for (QWidget* control :
         {static_cast<QWidget*>(page->CropBox()), static_cast<QWidget*>(page->PreviewButton()),
          static_cast<QWidget*>(page->ResetButton()),
          static_cast<QWidget*>(page->Field(CInputPage3::kLeft))})
        EXPECT_FALSE(control->isEnabled());
    ASSERT_TRUE(PressOk(sheet));
    EXPECT_EQ(sheet.Copy().flags & kItemCrop, 0u);
}

// The crop dialog opens on top of the running sheet, so two modal loops are nested. Its result
// goes to the page's fields, and the copy changes only when the sheet itself ends with OK.
TEST_F(InputSheetTest, VideoPagePreviewTakesTheCropDialogsMargins)
{
    const ConversionItem item = Item("sheet-two-audio.mkv", TwoAudioStreams());
    CInputSheet sheet(app.App(), item, nullptr, CInputSheet::kVideoPage);
    auto* page = static_cast<CInputPage3*>(sheet.PageAt(CInputSheet::kVideoPage));
    // The crop dialog, opened by Preview..., gets `margins` and OK (or Cancel without).
    const auto preview = [&](std::optional<QMargins> margins) {
        // Works beside the answerer of PressOk(), which ignores this dialog as it is neither a
        // message box nor the sheet. In turn, this one ignores everything except the crop dialog.
        test::ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<CCropDialog*>(modal);
            if (dialog == nullptr)
                return false;
            EXPECT_EQ(dialog->SourceSizeEdit()->text(), "160 x 120");
            // No value means Cancel. Margins that are all 0 are a value and are confirmed with OK,
            // a difference the last two calls below depend on.
            if (!margins) {
                dialog->reject();
                return true;
            }
            dialog->Field(CCropDialog::kLeft)->SetValue(margins->left());
            dialog->Field(CCropDialog::kTop)->SetValue(margins->top());
            dialog->Field(CCropDialog::kRight)->SetValue(margins->right());
            dialog->Field(CCropDialog::kBottom)->SetValue(margins->bottom());
            dialog->Buttons()->button(QDialogButtonBox::Ok)->click();
            return true;
        });
        // The answerer has to be in place before this click, which returns only after the dialog
        // has been closed.
        page->PreviewButton()->click();
    };
    // Reads the four fields into one value in the same left, top, right, bottom order, so they can
    // be compared together.
    const auto fields = [page] {
        return QMargins(page->Field(CInputPage3::kLeft)->ValueOrZero(),
                        page->Field(CInputPage3::kTop)->ValueOrZero(),
                        page->Field(CInputPage3::kRight)->ValueOrZero(),
                        page->Field(CInputPage3::kBottom)->ValueOrZero());
    };
    ASSERT_TRUE(PressOk(sheet, [&] {
        preview(QMargins(8, 6, 4, 2));
        EXPECT_TRUE(page->CropBox()->isChecked());
        EXPECT_EQ(fields(), QMargins(8, 6, 4, 2));
        // 160 - 8 - 4 = 148 and 120 - 6 - 2 = 112.
        EXPECT_EQ(page->CroppedSizeEdit()->text(), "148 x 112");
        preview(std::nullopt);  // Cancel changes nothing
        EXPECT_EQ(fields(), QMargins(8, 6, 4, 2));
        // Confirming margins of 0 means no crop: only the box is unticked, and the fields keep the
        // last real margins for when it is ticked again.
        preview(QMargins());  // all 0: the crop goes off, the margins stay
        EXPECT_FALSE(page->CropBox()->isChecked());
        EXPECT_EQ(fields(), QMargins(8, 6, 4, 2));
    }));
    EXPECT_EQ(sheet.Copy().flags & kItemCrop, 0u);
}

}  // namespace
}  // namespace pellumar
