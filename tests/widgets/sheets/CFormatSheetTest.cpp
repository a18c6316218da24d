// The format settings sheet on the built-in catalogue, run with exec(): where it starts, the
// selection memory it writes, the match of edited settings against the stored presets, the
// enabling of the codec controls, the favourite buttons of both page kinds, what OK and Cancel
// leave in the presets; and the output page's "Advanced..." that runs it.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "core/catalog/PresetText.h"
#include "support/CodecScales.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "support/UserInput.h"
#include "widgets/sheets/CCodecPanel.h"
#include "widgets/sheets/CFavoritePage.h"
#include "widgets/sheets/CFormatPage.h"
#include "widgets/sheets/CFormatSheet.h"
#include "widgets/sheets/CSizeCombo.h"
#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {
namespace {

using test::Choose;
using test::Click;
using test::Items;
using test::SameRecord;
using test::Type;
using test::TypeSize;

// The output page's tabs: the favourites, then the categories.
constexpr int kFavoritesTab = 0;
// Tab numbers serve three uses here: the sheet's page index, the output page's tab index and the
// catalogue's current tab. Groups() and FormatPages() leave the favourites out, so tab t is their
// element t - 1: kFlashTab, 4, is element 3.
constexpr int kVideosTab = 1;
constexpr int kAudiosTab = 2;
constexpr int kDevicesTab = 3;
constexpr int kFlashTab = 4;

// The shown entry's first column.
QString Shown(const QComboBox* box)
{
    // List entries hold their columns in one string, split by tabs: "FLV\t.flv" gives "FLV". An
    // entry without a tab comes back whole.
    return box->currentText().section(QLatin1Char('\t'), 0, 0);
}

// Runs `dialog` modally; once it is open, `edit` (when given) works on it and then `button`
// is clicked. True when it ended with OK.
bool RunSheet(CPropertySheet2& dialog, const std::function<void()>& edit,
              QDialogButtonBox::StandardButton button)
{
    return test::ExecAndClick(dialog, dialog.Buttons()->button(button), edit);
}

// Each test gets a fixture of its own and with it a freshly built catalogue, so a selection or a
// favourite mark changed in one test cannot reach the next.
class FormatSheetTest : public test::GuiTest {
protected:
    FormatSheetTest()
    {
        // Both paths lie in the test's own temporary directory, where this fixture writes nothing.
        // The call stands in the constructor body because it needs both dir and catalogue
        // constructed.
        catalogue.BuildCatalogue({dir.File("user/Presets.xml"), dir.File("program/Presets.xml")});
    }

    // Throws on an unknown name instead of handing back null, so a misspelt format ends the test
    // with a message and callers can use the reference unchecked.
    OutputFormat& Format(std::string_view name)
    {
        OutputFormat* format = catalogue.FindFormat(name);
        if (format == nullptr)
            throw std::runtime_error("no format " + std::string(name));
        return *format;
    }
    // Looks through Presets() only, by exact name; the Custom preset is a separate object reached
    // with CustomPreset(). The reference is to the catalogue's own preset, so later changes show
    // through it.
    Preset& PresetOf(std::string_view format, std::string_view name)
    {
        for (const auto& preset : Format(format).Presets()) {
            if (preset->settings().name.view() == name)
                return *preset;
        }
        throw std::runtime_error("no preset " + std::string(name));
    }
    // The tab must be 1 or more. Favorites, tab 0, has no group, and 0 - 1 would turn into the
    // largest std::size_t as an index.
    FormatGroup& Group(int tab) { return *catalogue.Groups()[static_cast<std::size_t>(tab - 1)]; }

    // Every preset's record, the Custom presets' too, in catalogue order; `except` is left out.
    std::vector<PresetSettings> Records(const Preset* except = nullptr)
    {
        // The records are copied by value, so a snapshot keeps the old settings while the sheet
        // works on the catalogue.
        std::vector<PresetSettings> records;
        for (OutputFormat* format : catalogue.Formats()) {
            for (const auto& preset : format->Presets())
                records.push_back(preset->settings());
            // The comparison is by address and made for Custom presets alone: passing a stored
            // preset as `except` would leave nothing out.
            if (&format->CustomPreset() != except)
                records.push_back(format->CustomPreset().settings());
        }
        return records;
    }
    // Takes a second snapshot and compares it with `before` entry by entry. Pass the same `except`
    // that was used for `before`; otherwise one list is a record longer and the size check fails.
    void ExpectSameRecords(const std::vector<PresetSettings>& before,
                           const Preset* except = nullptr)
    {
        const std::vector<PresetSettings> after = Records(except);
        // Must be fatal, since the loop indexes `before` by the size of `after`. It leaves this
        // helper only; the calling test goes on.
        ASSERT_EQ(after.size(), before.size());
        for (std::size_t i = 0; i < after.size(); ++i)
            EXPECT_TRUE(SameRecord(after[i], before[i])) << after[i].name.str();
    }

    // A sheet opened on `tab`, with `format` chosen there (when given) by the user.
    std::unique_ptr<CFormatSheet> Open(int tab)
    {
        // Has to come before the sheet is built: the sheet picks its starting page from the
        // catalogue's current tab.
        catalogue.SetCurrentTab(tab);
        auto sheet = std::make_unique<CFormatSheet>(catalogue);
        sheet->resize(760, 520);
        return sheet;
    }
    // The tab must be 1 or more, as the Favorites page is not among FormatPages(); it is reached
    // with FavoritePage().
    CFormatPage* Page(const CFormatSheet& sheet, int tab)
    {
        return sheet.FormatPages()[static_cast<std::size_t>(tab - 1)];
    }

    // Declared before the catalogue so that it is destroyed after it: the directory outlives the
    // object that was given paths inside it.
    test::TempDir dir;
    MediaCatalogue catalogue{"Korvane Drennick"};
};

// A current tab outside the sheet's range, here -1 and 99, falls back to the default group.
// DefaultGroup() counts groups from 0, so its page is one higher. The sheet also writes the page
// it settled on back into the catalogue.
TEST_F(FormatSheetTest, StartsOnTheCurrentTabAndNamesThePageMadeCurrent)
{
    const struct {
        // What the catalogue holds before the sheet is built; may be out of range.
        int current;
        int page;  // the sheet's page index; the Favorites page is 0
        // The catalogue's current tab once the sheet exists, before the test switches any page.
        int after;
    } cases[] = {
        {kFavoritesTab, 0, kFavoritesTab},
        {kDevicesTab, kDevicesTab, kDevicesTab},
        {-1, catalogue.DefaultGroup() + 1, catalogue.DefaultGroup() + 1},
        {99, catalogue.DefaultGroup() + 1, catalogue.DefaultGroup() + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        auto sheet = Open(c.current);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Format Settings"));
        ASSERT_NE(sheet->FavoritePage(), nullptr);
        ASSERT_EQ(sheet->Tabs()->count(), 6);  // Favorites, the four described, Modern
        EXPECT_EQ(sheet->Tabs()->tabText(0), QStringLiteral("Favorites"));
        EXPECT_EQ(sheet->Tabs()->tabText(kAudiosTab), QStringLiteral("Audios"));
        EXPECT_EQ(sheet->Tabs()->currentIndex(), c.page);
        EXPECT_EQ(catalogue.CurrentTab(), c.after);
        // Switching pages is written to the catalogue at once, with no OK: this sheet is never
        // even run.
        sheet->Tabs()->setCurrentIndex(kFlashTab);
        EXPECT_EQ(catalogue.CurrentTab(), kFlashTab);
        sheet->Tabs()->setCurrentIndex(0);
        EXPECT_EQ(catalogue.CurrentTab(), kFavoritesTab);
    }
}

// Two sheets in a row. The first reaches a stored preset by edits alone and is cancelled; the
// second starts from that choice, moves to settings no stored preset has and ends with OK.
TEST_F(FormatSheetTest, EditedSettingsSelectTheFirstEqualPresetOrCustom)
{
    auto sheet = Open(kDevicesTab);
    CFormatPage* page = Page(*sheet, kDevicesTab);
    CCodecPanel* panel = page->Panel();
    OutputFormat& phone = Format("Mobile Phone - 3GP");
    Preset& nokia = PresetOf("Mobile Phone - 3GP", "For Nokia/Siemens/NEC");
    const std::vector<PresetSettings> before = Records();
    // For the check after OK, which may rewrite this one Custom preset. The full snapshot above
    // serves the check after Cancel, where even that record must stay.
    const std::vector<PresetSettings> stored = Records(&phone.CustomPreset());
    ASSERT_FALSE(RunSheet(
        *sheet,
        [&] {
            // Choose accepts the beginning of an entry, as "For Nokia" below shows. The trailing
            // tab closes the first column, so a format whose name merely starts the same way
            // cannot be taken instead.
            Choose(page->FormatList(), QStringLiteral("Mobile Phone - 3GP\t"));
            EXPECT_EQ(page->CurrentFormat(), &phone);
            EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("Optimal Quality"));
            EXPECT_EQ(Items(page->PresetList()).last(), QStringLiteral("Custom"));
            // The list and the format's CurrentPreset() count alike: Optimal Quality is 0, Highest
            // Available Quality is 1 and Custom stands after the last stored preset.
            EXPECT_EQ(phone.CustomPosition(), page->PresetList()->count() - 1);

            // Nokia's settings equal Optimal Quality's: a change and its undoing select the
            // first of the two, and the controls keep what was loaded.
            Choose(page->PresetList(), QStringLiteral("For Nokia"));
            EXPECT_EQ(page->CurrentPreset(), &nokia);
            // No preset of this format has Nokia's values with 12.5 frames, so the match finds
            // nothing and falls to Custom. Going back to 15 makes two presets equal again, and the
            // search stops at the earlier one.
            Choose(panel->FrameRateList(), QStringLiteral("12.5"));
            EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));
            EXPECT_EQ(phone.CurrentPreset(), phone.CustomPosition());
            Choose(panel->FrameRateList(), QStringLiteral("15"));
            EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("Optimal Quality"));
            EXPECT_EQ(phone.CurrentPreset(), 0);
            // Two different things: page->CurrentPreset() is the preset last loaded into the
            // controls, still Nokia, while phone.CurrentPreset() is the position the match
            // selected, now 0. A match moves only the second and does not reload the controls.
            EXPECT_EQ(page->CurrentPreset(), &nokia);

            // Step by step to Highest Available Quality: MPEG4 with 192 kbit/s, AAC stereo
            // at 44100 Hz and 96 kbit/s.
            Choose(panel->VideoCodecList(), QStringLiteral("MPEG4"));
            EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));
            Choose(panel->AudioCodecList(), QStringLiteral("AAC"));
            Choose(panel->SampleRateList(), QStringLiteral("44100"));
            Choose(panel->AudioBitRateList(), QStringLiteral("96"));
            Choose(panel->ChannelsList(), QStringLiteral("Stereo"));
            // Everything but the video bit rate now agrees with Highest Available Quality. One
            // differing value is enough to stay on Custom; the 192 typed next completes the match.
            EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));
            Type(panel->VideoBitRateField(), QStringLiteral("192"));
            EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("Highest Available Quality"));
            EXPECT_EQ(phone.CurrentPreset(), 1);
            EXPECT_EQ(page->CurrentPreset(), &nokia);
        },
        QDialogButtonBox::Cancel));
    // The match moved the selection several times, yet no record may differ, phone's Custom
    // included: edited settings stay in the controls until OK.
    ExpectSameRecords(before);

    // The remembered choice stays; a fresh sheet starts on it and OK writes the edited
    // settings into the Custom preset only, its name kept.
    sheet = Open(kDevicesTab);
    // The assignment above destroyed the first sheet along with its pages, so page and panel must
    // be fetched again before use.
    page = Page(*sheet, kDevicesTab);
    panel = page->Panel();
    EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("Highest Available Quality"));
    ASSERT_TRUE(RunSheet(
        *sheet,
        [&] {
            // These edits start from Highest Available Quality, so the record written by OK is a
            // mixture: size and both bit rates come from here, while the MPEG4 and AAC keys and
            // the 15 frames come from the loaded preset.
            Choose(panel->SizeList(), QStringLiteral("128 x 96"));
            Type(panel->VideoBitRateField(), QStringLiteral("50"));
            Choose(panel->AudioBitRateList(), QStringLiteral("64"));
            EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));
        },
        QDialogButtonBox::Ok));
    const PresetSettings& custom = phone.CustomPreset().settings();
    EXPECT_EQ(custom.name.view(), "Custom");
    EXPECT_EQ(custom.videoKey.view(), "3gp.mpeg4");
    EXPECT_EQ(custom.width, 128);
    EXPECT_EQ(custom.height, 96);
    EXPECT_EQ(custom.frameRateNum, 15);
    // The controls take kbit/s and the record holds bit/s: the 50 typed becomes 50000, and the 64
    // chosen for audio becomes 64000 below.
    EXPECT_EQ(custom.videoBitRate, 50000);
    EXPECT_EQ(custom.audioKey.view(), "3gp.aac");
    EXPECT_EQ(custom.audioBitRate, 64000);
    EXPECT_EQ(custom.flags, 0u);  // the favourite bit the Custom preset started with is gone
    EXPECT_EQ(phone.CurrentPreset(), phone.CustomPosition());
    ExpectSameRecords(stored, &phone.CustomPreset());
    EXPECT_EQ(catalogue.CurrentTab(), kDevicesTab);
}

// The match step compares quality and speed too: "MP4 - H.265" presets that differ only in
// them are told apart.
TEST_F(FormatSheetTest, MatchComparesQualityAndSpeed)
{
    // The last of the sheet's six pages, which count from 0.
    constexpr int kModernTab = 5;
    auto sheet = Open(kModernTab);
    CFormatPage* page = Page(*sheet, kModernTab);
    CCodecPanel* panel = page->Panel();
    ASSERT_FALSE(RunSheet(
        *sheet,
        [&] {
            Choose(page->FormatList(), QStringLiteral("MP4 - H.265"));
            Choose(page->PresetList(), QStringLiteral("High Quality"));
            EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("High Quality"));
            // High Quality has quality 22 and speed slow. Each value is moved away alone and then
            // put back, 22 to 23 to 22 and slow to medium to slow, so a match that ignored either
            // would show High Quality where Custom is expected.
            Choose(panel->QualityList(), QStringLiteral("23"));
            EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));
            Choose(panel->QualityList(), QStringLiteral("22"));
            EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("High Quality"));
            Choose(panel->SpeedList(), QStringLiteral("medium"));
            EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));
            Choose(panel->SpeedList(), QStringLiteral("slow"));
            EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("High Quality"));
            // The 10-bit choice is compared as well: with quality 22 and speed slow kept, ticking
            // the box lands on another stored preset instead of Custom.
            Click(panel->TenBitBox());
            EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("High Quality 10-bit"));
        },
        QDialogButtonBox::Cancel));
}

// Quality, speed and 10-bit stand only for the codecs that have them: they come and go as the
// user moves between formats, and a described format never shows them.
TEST_F(FormatSheetTest, CodecRowsFollowTheChosenFormat)
{
    constexpr int kModernTab = 5;
    auto sheet = Open(kModernTab);
    CFormatPage* modern = Page(*sheet, kModernTab);
    CFormatPage* devices = Page(*sheet, kDevicesTab);
    ASSERT_FALSE(RunSheet(
        *sheet,
        [&] {
            // FLAC stands between formats with video so that the rows must first disappear and
            // then come back within one sheet, with no state left over from the format before.
            const struct {
                const char* format;
                const char* scales;
            } cases[] = {
                {"MP4 - H.265", "quality speed 10-bit"},
                {"WebM - VP9", "quality speed"},
                {"FLAC", ""},  // no video at all
                {"MKV - H.265", "quality speed 10-bit"},
            };
            for (const auto& c : cases) {
                SCOPED_TRACE(c.format);
                Choose(modern->FormatList(), QString::fromLatin1(c.format));
                EXPECT_EQ(test::ShownScales(*modern->Panel(), *sheet), QLatin1String(c.scales));
            }
            // Qt does not count widgets on a tab page in the background as visible, so the page is
            // brought to the front before asking what it shows.
            sheet->Tabs()->setCurrentWidget(devices);
            for (const char* format : {"Mobile Phone - 3GP", "Apple iPod - H.264"}) {
                SCOPED_TRACE(format);
                Choose(devices->FormatList(), QString::fromLatin1(format));
                EXPECT_EQ(test::ShownScales(*devices->Panel(), *sheet), QString());
                // Tells this empty result from FLAC's: here there is video with a codec to choose,
                // and the codecs simply lack these rows.
                EXPECT_TRUE(devices->Panel()->VideoCodecList()->isEnabled());
            }
        },
        QDialogButtonBox::Cancel));
}

// Separates the two kinds of state. Chosen tab, format and preset position are remembered as the
// user moves and survive Cancel; edited values do not reach any record.
TEST_F(FormatSheetTest, CancelKeepsTheChosenFormatButNoEditedSettings)
{
    const std::vector<PresetSettings> before = Records();
    auto sheet = Open(kFlashTab);
    CFormatPage* page = Page(*sheet, kFlashTab);
    ASSERT_FALSE(RunSheet(
        *sheet,
        [&] {
            Choose(page->FormatList(), QStringLiteral("SWF\t"));
            Choose(page->PresetList(), QStringLiteral("DV Large"));
            // Moves the selection from DV Large to Custom, which is the position still remembered
            // after Cancel.
            Type(page->Panel()->VideoBitRateField(), QStringLiteral("999"));
            sheet->Tabs()->setCurrentIndex(kAudiosTab);
        },
        QDialogButtonBox::Cancel));
    ExpectSameRecords(before);
    // SWF's position within its group, counted from 0.
    EXPECT_EQ(Group(kFlashTab).CurrentFormat(), 1);
    EXPECT_EQ(Format("SWF").CurrentPreset(), Format("SWF").CustomPosition());
    EXPECT_EQ(catalogue.CurrentTab(), kAudiosTab);
}

// The edit is made on the Devices page, but the Favorites page is in front when OK is clicked, so
// the 99 typed there goes into no preset, not even Custom.
TEST_F(FormatSheetTest, OkOnTheFavoritesPageChangesNoPresetAndMakesItsTabCurrent)
{
    const std::vector<PresetSettings> before = Records();
    auto sheet = Open(kDevicesTab);
    CFavoritePage* favorites = sheet->FavoritePage();
    ASSERT_TRUE(RunSheet(
        *sheet,
        [&] {
            Type(Page(*sheet, kDevicesTab)->Panel()->VideoBitRateField(), QStringLiteral("99"));
            sheet->Tabs()->setCurrentIndex(0);
            Choose(favorites->List(), QStringLiteral("Mobile Phone - 3GP"));
        },
        QDialogButtonBox::Ok));
    ExpectSameRecords(before);
    EXPECT_EQ(catalogue.CurrentTab(), kFavoritesTab);
    EXPECT_EQ(catalogue.CurrentFavorite(), favorites->List()->currentIndex());
    // Choosing a favourite does not count as a change; adding or removing one does.
    EXPECT_FALSE(sheet->FavoritesChanged());
}

TEST_F(FormatSheetTest, FavoritesPageShowsTheChosenPresetsValues)
{
    // A video-disabled favourite greys the video fields, not the group.
    Preset& silent = PresetOf("Mobile Phone - 3G2", "Optimal Quality");
    PresetSettings record = silent.settings();
    // The assignment replaces all the flags, so the favourite bit must be named again for the
    // preset to appear on the Favorites page. This is done before the sheet is built, which then
    // fills its list from the changed record.
    record.flags = kFavorite | kVideoDisabled;
    ASSERT_TRUE(silent.InitFromSettings(record));

    auto sheet = Open(kFavoritesTab);
    CFavoritePage* page = sheet->FavoritePage();
    ASSERT_EQ(sheet->Tabs()->currentWidget(), page);
    // An entry is the format's name with its extension, a tab, then the preset's name. Of the
    // three checked here only the 3GP one carries a size in brackets.
    const QStringList entries = Items(page->List());
    EXPECT_EQ(entries.first(), QStringLiteral("MP4 (.mp4)\tMPEG-4 Format"));
    EXPECT_TRUE(
        entries.contains(QStringLiteral("Mobile Phone - 3GP (.3gp)\tOptimal Quality (176 x 144)")));
    EXPECT_TRUE(entries.contains(QStringLiteral("MP3 (.mp3)\tGood Quality")))
        << entries.join(QLatin1Char('|')).toStdString();

    const struct {
        QString entry;
        // In the order of Field(): 0 to 3 are video codec, size, frame rate and bit rate; 4 to 7
        // are audio codec, sample rate, bit rate and channels.
        QStringList fields;
        // Group and fields are checked apart because they differ in one case: with video switched
        // off by the preset (3G2) the group stays enabled over greyed fields that keep their
        // texts, while a format without video (MP3) greys the group too.
        bool videoGroup, videoFields, audioGroup, audioFields;
    } cases[] = {
        {QStringLiteral("Mobile Phone - 3GP"),
         {"H.263", "176 x 144", "15", "128", "AMR Narrow-Band", "8000", "12.2", "Mono"},
         true,
         true,
         true,
         true},
        {QStringLiteral("Mobile Phone - 3G2"),
         {"H.263", "176 x 144", "15", "128", "AMR Narrow-Band", "8000", "12.2", "Mono"},
         true,
         false,
         true,
         true},
        {QStringLiteral("MP3"),
         {"", "", "", "", "MP3", "Auto", "128", "Auto"},
         false,
         false,
         true,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        Choose(page->List(), c.entry);
        QStringList fields;
        for (int i = 0; i < CFavoritePage::kFieldCount; ++i)
            fields << page->Field(i)->text();
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(page->VideoGroup()->isEnabled(), c.videoGroup);
        // One field stands for each side: 1 is the video size, 5 the audio sample rate.
        EXPECT_EQ(page->Field(1)->isEnabled(), c.videoFields);
        EXPECT_EQ(page->AudioGroup()->isEnabled(), c.audioGroup);
        EXPECT_EQ(page->Field(5)->isEnabled(), c.audioFields);
        EXPECT_EQ(catalogue.CurrentFavorite(), page->List()->currentIndex());
    }
}

TEST_F(FormatSheetTest, DisableVideoGreysOnlyTheVideoSideAndDisableAudio)
{
    auto sheet = Open(kDevicesTab);
    CFormatPage* page = Page(*sheet, kDevicesTab);
    CCodecPanel* panel = page->Panel();
    // Shown without exec(): the test drives the controls directly and never presses OK or Cancel.
    sheet->show();
    Choose(page->FormatList(), QStringLiteral("Mobile Phone - 3GP\t"));
    // Entries and choice are noted before the click, to prove that switching video off does not
    // refill the audio lists.
    const QStringList rates = Items(panel->AudioBitRateList());
    const QString rate = panel->AudioBitRateList()->currentText();

    Click(panel->DisableVideoBox());
    ASSERT_TRUE(panel->DisableVideoBox()->isChecked());
    EXPECT_FALSE(panel->VideoCodecList()->isEnabled());
    EXPECT_TRUE(panel->VideoGroup()->isEnabled());
    // While one side is off, the box that would switch off the other is greyed, so both cannot be
    // off together. The ticked box itself stays enabled, as it is the way back.
    EXPECT_FALSE(panel->DisableAudioBox()->isEnabled());
    EXPECT_TRUE(panel->DisableVideoBox()->isEnabled());
    // The audio side is left as it was: enabled, same entries, same choice.
    EXPECT_TRUE(panel->AudioGroup()->isEnabled());
    EXPECT_TRUE(panel->AudioBitRateList()->isEnabled());
    EXPECT_EQ(Items(panel->AudioBitRateList()), rates);
    EXPECT_EQ(panel->AudioBitRateList()->currentText(), rate);
    // The video-off bit takes part in the match. No stored preset of this format has these values
    // with video off, so ticking the box leads to Custom and clearing it returns to Optimal
    // Quality.
    EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));

    Click(panel->DisableVideoBox());
    EXPECT_TRUE(panel->VideoCodecList()->isEnabled());
    EXPECT_TRUE(panel->DisableAudioBox()->isEnabled());
    EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("Optimal Quality"));

    // The same rule from the other side: the audio controls and the video box are greyed while the
    // video controls keep working.
    Click(panel->DisableAudioBox());
    EXPECT_FALSE(panel->AudioBitRateList()->isEnabled());
    EXPECT_TRUE(panel->AudioGroup()->isEnabled());
    EXPECT_FALSE(panel->DisableVideoBox()->isEnabled());
    EXPECT_TRUE(panel->VideoCodecList()->isEnabled());
}

// Loading a preset with video off differs from ticking the box by hand: loading greys the whole
// Audio group, whereas the click in the test above leaves it enabled.
TEST_F(FormatSheetTest, LoadedSidesFollowTheFormatAndThePresetsBits)
{
    // A stored preset with video off: loaded, the whole Audio group is greyed.
    Preset& silent = PresetOf("Mobile Phone - 3G2", "Balanced Quality");
    PresetSettings record = silent.settings();
    // Sets the flags to this single bit, so a favourite mark the preset may have had is dropped as
    // well.
    record.flags = kVideoDisabled;
    ASSERT_TRUE(silent.InitFromSettings(record));

    auto sheet = Open(kDevicesTab);
    CFormatPage* page = Page(*sheet, kDevicesTab);
    CCodecPanel* panel = page->Panel();
    sheet->show();
    Choose(page->FormatList(), QStringLiteral("Mobile Phone - 3G2\t"));
    Choose(page->PresetList(), QStringLiteral("Balanced Quality"));
    EXPECT_TRUE(panel->DisableVideoBox()->isChecked());
    EXPECT_FALSE(panel->AudioGroup()->isEnabled());
    EXPECT_FALSE(panel->VideoCodecList()->isEnabled());
    EXPECT_FALSE(panel->DisableAudioBox()->isEnabled());
    // Its own settings, unchanged, still match it.
    Choose(panel->SampleRateList(), QStringLiteral("8000"));
    EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("Balanced Quality"));

    // GIF carries no audio: an empty, greyed Audio group and no "Disable Video".
    CFormatPage* videos = Page(*sheet, kVideosTab);
    sheet->Tabs()->setCurrentIndex(kVideosTab);
    Choose(videos->FormatList(), QStringLiteral("GIF\t"));
    CCodecPanel* gif = videos->Panel();
    EXPECT_FALSE(gif->AudioGroup()->isEnabled());
    EXPECT_EQ(gif->AudioCodecList()->count(), 0);
    EXPECT_EQ(gif->SampleRateList()->count(), 0);
    // With no audio side, switching video off would leave the format with neither.
    EXPECT_FALSE(gif->DisableVideoBox()->isEnabled());
    EXPECT_TRUE(gif->VideoCodecList()->isEnabled());
}

TEST_F(FormatSheetTest, AnySizeCodecTakesTypedWidthAndHeight)
{
    auto sheet = Open(kFlashTab);
    CFormatPage* page = Page(*sheet, kFlashTab);
    CCodecPanel* panel = page->Panel();
    ASSERT_TRUE(RunSheet(
        *sheet,
        [&] {
            Choose(page->FormatList(), QStringLiteral("FLV\t"));
            Choose(page->PresetList(), QStringLiteral("DV Small"));
            // A failure here leaves only the lambda, not the test; the result of RunSheet is
            // checked separately outside. FLV's codec takes any size, so the field for typed
            // numbers stands in place of the size list.
            ASSERT_TRUE(panel->SizeField()->isVisible());
            EXPECT_FALSE(panel->SizeList()->isVisible());
            TypeSize(panel->SizeField(), QStringLiteral("640"), QStringLiteral("360"));
            EXPECT_EQ(panel->SizeField()->Size(), (FrameSize{640, 360}));
            EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));
            // 640 x 480 with DV Large's other values is DV Large.
            TypeSize(panel->SizeField(), QStringLiteral("640"), QStringLiteral("480"));
            Choose(panel->AudioBitRateList(), QStringLiteral("128"));
            Type(panel->VideoBitRateField(), QStringLiteral("700"));
            EXPECT_EQ(Shown(page->PresetList()), QStringLiteral("DV Large"));
            // Leaves the match again so that OK is clicked with Custom selected. The 700 typed
            // just before stays in its field, hence the 700000 in the record below.
            TypeSize(panel->SizeField(), QStringLiteral("640"), QStringLiteral("360"));
        },
        QDialogButtonBox::Ok));
    const PresetSettings& custom = Format("FLV").CustomPreset().settings();
    EXPECT_EQ(custom.width, 640);
    EXPECT_EQ(custom.height, 360);
    EXPECT_EQ(custom.videoBitRate, 700000);
    EXPECT_EQ(catalogue.CurrentTab(), kFlashTab);
    EXPECT_EQ(Format("FLV").CurrentPreset(), Format("FLV").CustomPosition());

    // The next sheet starts on "Custom" with the settings written.
    sheet = Open(kFlashTab);
    page = Page(*sheet, kFlashTab);
    EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(page->Panel()->SizeField()->Size(), (FrameSize{640, 360}));
}

TEST_F(FormatSheetTest, FavoriteButtonsOfBothPagesChangeTheMarksAndTheList)
{
    auto sheet = Open(kDevicesTab);
    CFormatPage* page = Page(*sheet, kDevicesTab);
    CFavoritePage* favorites = sheet->FavoritePage();
    // isVisible() is false for every child of a window that has not been shown, so the button
    // checks below need this.
    sheet->show();
    Choose(page->FormatList(), QStringLiteral("Mobile Phone - 3GP\t"));
    Preset& optimal = PresetOf("Mobile Phone - 3GP", "Optimal Quality");
    Preset& standard = PresetOf("Mobile Phone - 3GP", "Standard Quality");
    const QString optimalEntry =
        QStringLiteral("Mobile Phone - 3GP (.3gp)\tOptimal Quality (176 x 144)");
    // The baseline for the whole test: one favourite removed gives listed - 1, one added brings it
    // back to listed, and the last removal makes it listed - 1 again.
    const int listed = favorites->List()->count();
    EXPECT_FALSE(sheet->FavoritesChanged());

    // Optimal Quality is a favourite: "Remove from Favorites" clears its mark.
    EXPECT_FALSE(page->AddFavoriteButton()->isVisible());
    ASSERT_TRUE(page->RemoveFavoriteButton()->isVisible());
    EXPECT_EQ(page->RemoveFavoriteButton()->toolTip(),
              QStringLiteral("Remove this preset from Favorites"));
    QTest::mouseClick(page->RemoveFavoriteButton(), Qt::LeftButton);
    // Unlike edited settings, a mark is written into the preset at once, without OK, and the list
    // on the sheet's other page follows it.
    EXPECT_FALSE(optimal.IsFavorite());
    EXPECT_TRUE(sheet->FavoritesChanged());
    EXPECT_EQ(favorites->List()->count(), listed - 1);
    EXPECT_FALSE(Items(favorites->List()).contains(optimalEntry));
    // The two buttons take turns: a favourite shows only Remove, another stored preset only Add.
    EXPECT_TRUE(page->AddFavoriteButton()->isVisible());
    EXPECT_FALSE(page->RemoveFavoriteButton()->isVisible());

    // "Add to Favorites" on another preset.
    Choose(page->PresetList(), QStringLiteral("Standard Quality"));
    QTest::mouseClick(page->AddFavoriteButton(), Qt::LeftButton);
    EXPECT_TRUE(standard.IsFavorite());
    EXPECT_EQ(favorites->List()->count(), listed);
    EXPECT_TRUE(page->RemoveFavoriteButton()->isVisible());

    // "Custom" offers neither button in working order.
    Choose(page->PresetList(), QStringLiteral("Custom"));
    EXPECT_FALSE(page->AddFavoriteButton()->isEnabled());
    EXPECT_FALSE(page->RemoveFavoriteButton()->isEnabled());

    // The Favorites page's own button removes the chosen favourite; the next one moves up.
    sheet->Tabs()->setCurrentIndex(0);
    Choose(favorites->List(), QStringLiteral("Mobile Phone - 3GP (.3gp)\tStandard"));
    // Needs an entry after the chosen one, whose text is kept for comparison. After the removal
    // the index is unchanged but names that next entry: with position 3, the old entry 4 becomes
    // entry 3.
    const int position = favorites->List()->currentIndex();
    const QString next = favorites->List()->itemText(position + 1);
    QTest::mouseClick(favorites->RemoveButton(), Qt::LeftButton);
    EXPECT_FALSE(standard.IsFavorite());
    EXPECT_EQ(favorites->List()->count(), listed - 1);
    EXPECT_EQ(favorites->List()->currentIndex(), position);
    EXPECT_EQ(favorites->List()->currentText(), next);
    EXPECT_EQ(catalogue.CurrentFavorite(), position);
}

// The output page in a wizard, with the sheet reached through its own controls.
class FormatSheetWizardTest : public test::GuiTest {
protected:
    MediaCatalogue& Catalogue() { return m_app.App().Catalogue(); }

    CConvertStep2* Open()
    {
        // Set before the page is created, since the page takes its starting tab from the settings;
        // the tests rely on it opening on Videos.
        m_app.App().Settings().group = kVideosTab;
        m_wizard = std::make_unique<CPropertySheetEx2>();
        auto* page = new CConvertStep2(m_app.App());
        m_wizard->AddPage(page);
        m_wizard->AddPage(new CPropertyPageEx2("Next", "page"));
        m_wizard->SetActivePage(0);
        m_wizard->resize(780, 640);
        m_wizard->show();
        return page;
    }

    // Answers the format settings sheet once: `edit`, then `button`.
    std::unique_ptr<test::ModalAnswerer> Answer(const std::function<void(CFormatSheet&)>& edit,
                                                QDialogButtonBox::StandardButton button)
    {
        // The captures are copies, the function behind the `edit` reference included, because the
        // answerer goes on living after Answer() has returned.
        return std::make_unique<test::ModalAnswerer>([=, this](QWidget* modal) {
            auto* sheet = qobject_cast<CFormatSheet*>(modal);
            // Leaves any modal window other than the format settings sheet unanswered.
            if (sheet == nullptr)
                return false;
            // Lets a test prove that the sheet really came up; if it never opened, `edit` and its
            // checks would be skipped without a failure.
            ++m_sheets;
            edit(*sheet);
            // Queued, so the click runs from the sheet's event loop after this handler has
            // returned, not while the handler is still using the sheet.
            QMetaObject::invokeMethod(sheet->Buttons()->button(button), &QPushButton::click,
                                      Qt::QueuedConnection);
            return true;
        });
    }

    // Declared before the wizard so that it is destroyed last: the output page in the wizard was
    // built on this application object.
    test::TestApp m_app;
    std::unique_ptr<CPropertySheetEx2> m_wizard;
    int m_sheets = 0;
};

TEST_F(FormatSheetWizardTest, AdvancedOkShowsTheChosenFormatAndCustomSettings)
{
    CConvertStep2* page = Open();
    ASSERT_EQ(page->Tabs()->currentIndex(), kVideosTab);
    ASSERT_TRUE(page->AdvancedButton()->isVisible());
    // Must be in place before the click on "Advanced...", which runs the sheet modally and returns
    // once it has closed.
    const auto answerer = Answer(
        [](CFormatSheet& sheet) {
            ASSERT_EQ(sheet.Tabs()->currentIndex(), kVideosTab);
            sheet.Tabs()->setCurrentIndex(kFlashTab);
            CFormatPage* flash = sheet.FormatPages()[kFlashTab - 1];
            Choose(flash->FormatList(), QStringLiteral("FLV\t"));
            TypeSize(flash->Panel()->SizeField(), QStringLiteral("640"), QStringLiteral("360"));
        },
        QDialogButtonBox::Ok);
    QTest::mouseClick(page->AdvancedButton(), Qt::LeftButton);
    // Fatal, because without a sheet the checks that follow would only describe the page as it
    // started.
    ASSERT_EQ(m_sheets, 1);
    EXPECT_EQ(page->Tabs()->currentIndex(), kFlashTab);
    EXPECT_EQ(page->FormatList()->currentText(), QStringLiteral("FLV\t.flv"));
    EXPECT_EQ(page->PresetList()->currentText(), QStringLiteral("Custom"));
    OutputFormat* flv = Catalogue().FindFormat("FLV");
    // The page must point at the catalogue's own Custom preset, not at a copy with equal values.
    ASSERT_EQ(page->CurrentPreset(), &flv->CustomPreset());
    EXPECT_EQ(page->VideoSummary()->text().toStdString(),
              DescribeSettings(flv->CustomPreset()).video);
    // The comparison above would also hold if the summary and the record were both left at old
    // values; finding the typed width shows that the edit arrived.
    EXPECT_NE(page->VideoSummary()->text().indexOf(QStringLiteral("640")), -1)
        << page->VideoSummary()->text().toStdString();
}

// The same sheet is reached in two ways, by a double click on the settings group and by the
// button. After OK the page refills its favourites and takes over the catalogue's tab and
// favourite.
TEST_F(FormatSheetWizardTest, SettingsDoubleClickOpensTheSheetAndFavoritesAreRefilled)
{
    CConvertStep2* page = Open();
    const int listed = page->FavoriteList()->count();
    // Cancel leaves the page as it was.
    auto answerer = Answer([](CFormatSheet&) {}, QDialogButtonBox::Cancel);
    auto* group = page->findChild<QWidget*>(QStringLiteral("settingsGroup"));
    ASSERT_NE(group, nullptr);
    QTest::mouseDClick(group, Qt::LeftButton, {}, QPoint(group->width() / 2, 4));
    ASSERT_EQ(m_sheets, 1);
    EXPECT_EQ(page->Tabs()->currentIndex(), kVideosTab);

    // OK on the Favorites page after removing a favourite: the Favorites tab, one entry less.
    answerer = Answer(
        [](CFormatSheet& sheet) {
            sheet.Tabs()->setCurrentIndex(0);
            // No entry is chosen first, so whichever favourite is current on the page is removed.
            QTest::mouseClick(sheet.FavoritePage()->RemoveButton(), Qt::LeftButton);
        },
        QDialogButtonBox::Ok);
    QTest::mouseClick(page->AdvancedButton(), Qt::LeftButton);
    // The counter runs through the whole test: one sheet from the double click and one from the
    // button.
    ASSERT_EQ(m_sheets, 2);
    EXPECT_EQ(page->Tabs()->currentIndex(), kFavoritesTab);
    EXPECT_EQ(page->FavoriteList()->count(), listed - 1);
    EXPECT_EQ(page->FavoriteList()->currentIndex(), Catalogue().CurrentFavorite());
}

}  // namespace
}  // namespace pellumar
