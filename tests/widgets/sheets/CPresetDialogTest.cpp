// The Preset Settings dialog on the built-in catalogue: which controls it shows for a codec,
// what it chooses in them, its enabling, and what OK and Cancel leave in the preset.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/OutputFormat.h"
#include "core/catalog/Preset.h"
#include "support/CodecScales.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "support/UserInput.h"
#include "widgets/sheets/CCodecPanel.h"
#include "widgets/sheets/CPresetDialog.h"
#include "widgets/sheets/CSizeCombo.h"

namespace pellumar {
namespace {

using test::Choose;
using test::Click;
using test::Items;
using test::SameRecord;
using test::Type;
using test::TypeSize;

// The built-in catalogue (no store anywhere) for every test.
class CatalogueFixture {
protected:
    CatalogueFixture()
    {
        catalogue.BuildCatalogue({dir.File("user/Presets.xml"), dir.File("program/Presets.xml")});
    }

    OutputFormat& Format(std::string_view name)
    {
        OutputFormat* format = catalogue.FindFormat(name);
        if (format == nullptr)
            throw std::runtime_error("no format " + std::string(name));
        return *format;
    }

    // A copy of a built-in preset, as the presets manager edits one.
    std::unique_ptr<Preset> Copy(std::string_view format, std::string_view name)
    {
        for (const auto& preset : Format(format).Presets()) {
            if (preset->settings().name.view() == name)
                return preset->Copy();
        }
        throw std::runtime_error("no preset " + std::string(name));
    }

    test::TempDir dir;
    MediaCatalogue catalogue{"Korvane Drennick"};
};

class PresetDialogTest : public test::GuiTest, public CatalogueFixture {
protected:
    // Runs `dialog` modally; once it is open, `edit` (when given) changes it and then `button`
    // is clicked. True when the dialog ended with OK.
    static bool Run(CPresetDialog& dialog, const std::function<void()>& edit,
                    QDialogButtonBox::StandardButton button)
    {
        return test::ExecAndClick(dialog, dialog.Buttons()->button(button), edit);
    }
};

TEST_F(PresetDialogTest, FlvTakesAnyValueAndStoresWhatIsTyped)
{
    auto preset = Copy("FLV", "DV Small");
    CPresetDialog dialog(*preset);
    CCodecPanel* panel = dialog.Panel();
    EXPECT_TRUE(panel->FrameRateField()->isVisibleTo(&dialog));
    EXPECT_FALSE(panel->FrameRateList()->isVisibleTo(&dialog));
    EXPECT_TRUE(panel->VideoBitRateField()->isVisibleTo(&dialog));
    EXPECT_FALSE(panel->VideoBitRateList()->isVisibleTo(&dialog));
    EXPECT_TRUE(panel->SizeField()->isVisibleTo(&dialog));
    EXPECT_FALSE(panel->SizeList()->isVisibleTo(&dialog));
    // The preset's own values: frame rate 0/0, 400000 bit/s, 320 x 240.
    EXPECT_EQ(panel->FrameRateField()->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(panel->VideoBitRateField()->currentText(), QStringLiteral("400"));
    EXPECT_EQ(panel->SizeField()->WidthEdit()->text(), QStringLiteral("320"));
    EXPECT_EQ(panel->SizeField()->HeightEdit()->text(), QStringLiteral("240"));
    EXPECT_EQ(panel->FrameRateField()->itemText(panel->FrameRateField()->count() - 1),
              QStringLiteral("60"));

    ASSERT_TRUE(Run(
        dialog,
        [&] {
            Type(panel->FrameRateField(), QStringLiteral("12"));
            Type(panel->VideoBitRateField(), QStringLiteral("300"));
            TypeSize(panel->SizeField(), QStringLiteral("640"), QStringLiteral("360"));
        },
        QDialogButtonBox::Ok));

    const PresetSettings& s = preset->settings();
    EXPECT_EQ(s.name.view(), "DV Small");
    EXPECT_EQ(s.videoKey.view(), "flv");
    EXPECT_EQ(s.frameRateNum, 12000);
    EXPECT_EQ(s.frameRateDen, 1000);
    EXPECT_EQ(s.videoBitRate, 300000);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 360);
    EXPECT_EQ(s.audioKey.view(), "flv.mp3");
    EXPECT_EQ(s.channels, 2);
    EXPECT_EQ(s.sampleRate, 0);
    EXPECT_EQ(s.audioBitRate, 96000);
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(preset->videoCodec(), &Format("FLV").VideoCodecs()[0]);
}

TEST_F(PresetDialogTest, MobileH263ListsFrameRatesAndSizesButTakesAnyBitRate)
{
    auto preset = Copy("Mobile Phone - 3GP", "Optimal Quality");
    ASSERT_EQ(preset->settings().videoKey.view(), "3gp.h263");
    CPresetDialog dialog(*preset);
    CCodecPanel* panel = dialog.Panel();
    EXPECT_TRUE(panel->FrameRateList()->isVisibleTo(&dialog));
    EXPECT_FALSE(panel->FrameRateField()->isVisibleTo(&dialog));
    EXPECT_TRUE(panel->SizeList()->isVisibleTo(&dialog));
    EXPECT_FALSE(panel->SizeField()->isVisibleTo(&dialog));
    EXPECT_TRUE(panel->VideoBitRateField()->isVisibleTo(&dialog));
    EXPECT_FALSE(panel->VideoBitRateList()->isVisibleTo(&dialog));

    EXPECT_EQ(panel->VideoCodecList()->currentText(), QStringLiteral("H.263"));
    EXPECT_EQ(Items(panel->FrameRateList()), (QStringList{"11.988", "12.5", "14.985", "15"}));
    EXPECT_EQ(panel->FrameRateList()->currentText(), QStringLiteral("15"));
    EXPECT_EQ(Items(panel->SizeList()), (QStringList{"128 x 96", "176 x 144"}));
    EXPECT_EQ(panel->SizeList()->currentText(), QStringLiteral("176 x 144"));
    EXPECT_EQ(panel->VideoBitRateField()->currentText(), QStringLiteral("128"));
    EXPECT_EQ(panel->AudioCodecList()->currentText(), QStringLiteral("AMR Narrow-Band"));
    EXPECT_EQ(Items(panel->SampleRateList()), (QStringList{"8000"}));
    EXPECT_EQ(panel->AudioBitRateList()->currentText(), QStringLiteral("12.2"));
    EXPECT_EQ(panel->ChannelsList()->currentText(), QStringLiteral("Mono"));

    ASSERT_TRUE(Run(
        dialog,
        [&] {
            Choose(panel->FrameRateList(), QStringLiteral("12.5"));
            Choose(panel->SizeList(), QStringLiteral("128 x 96"));
            Type(panel->VideoBitRateField(), QStringLiteral("64"));
            Choose(panel->AudioBitRateList(), QStringLiteral("10.2"));
        },
        QDialogButtonBox::Ok));
    const PresetSettings& s = preset->settings();
    EXPECT_EQ(s.frameRateNum, 125);
    EXPECT_EQ(s.frameRateDen, 10);
    EXPECT_EQ(s.width, 128);
    EXPECT_EQ(s.height, 96);
    EXPECT_EQ(s.videoBitRate, 64000);
    EXPECT_EQ(s.audioKey.view(), "amr_nb");
    EXPECT_EQ(s.audioBitRate, 10200);
    EXPECT_EQ(s.sampleRate, 8000);
    EXPECT_EQ(s.channels, 1);
}

TEST_F(PresetDialogTest, ValuesOutsideTheListsShowTheCodecsDefaults)
{
    auto preset = Copy("Mobile Phone - 3GP", "Optimal Quality");
    PresetSettings record = preset->settings();
    record.frameRateNum = 7;  // H.263 lists no 7 fps
    record.frameRateDen = 1;
    record.width = 320;  // nor 320 x 240
    record.height = 240;
    record.sampleRate = 44100;  // AMR-NB only 8000
    ASSERT_TRUE(preset->InitFromSettings(record));
    CPresetDialog dialog(*preset);
    CCodecPanel* panel = dialog.Panel();
    EXPECT_EQ(panel->FrameRateList()->currentText(), QStringLiteral("15"));
    EXPECT_EQ(panel->SizeList()->currentText(), QStringLiteral("176 x 144"));
    EXPECT_EQ(panel->SampleRateList()->currentText(), QStringLiteral("8000"));
}

TEST_F(PresetDialogTest, AnotherCodecIsFilledFromThePresetsValues)
{
    auto preset = Copy("Mobile Phone - 3GP", "Optimal Quality");
    CPresetDialog dialog(*preset);
    CCodecPanel* panel = dialog.Panel();
    QSignalSpy changed(panel, &CCodecPanel::Changed);
    ASSERT_TRUE(Run(
        dialog,
        [&] {
            Choose(panel->VideoCodecList(), QStringLiteral("MPEG4"));
            EXPECT_EQ(changed.count(), 1);
            // The same codec again changes nothing.
            Choose(panel->VideoCodecList(), QStringLiteral("MPEG4"));
            EXPECT_EQ(changed.count(), 1);
            // MPEG4 lists every frame rate: the preset's 15 fps is among them.
            EXPECT_EQ(panel->FrameRateList()->itemText(0), QStringLiteral("Auto"));
            EXPECT_EQ(panel->FrameRateList()->currentText(), QStringLiteral("15"));
            EXPECT_EQ(panel->SizeList()->currentText(), QStringLiteral("176 x 144"));
            EXPECT_EQ(panel->VideoBitRateField()->currentText(), QStringLiteral("128"));
            Choose(panel->AudioCodecList(), QStringLiteral("AAC"));
            EXPECT_EQ(changed.count(), 2);
            // AAC lists no 12.2 kbit/s: its default; no mono preset value either way.
            EXPECT_EQ(panel->AudioBitRateList()->currentText(), QStringLiteral("48"));
            EXPECT_EQ(panel->ChannelsList()->currentText(), QStringLiteral("Mono"));
        },
        QDialogButtonBox::Ok));
    EXPECT_EQ(preset->settings().videoKey.view(), "3gp.mpeg4");
    EXPECT_EQ(preset->settings().audioKey.view(), "3gp.aac");
    EXPECT_EQ(preset->settings().audioBitRate, 48000);
    EXPECT_EQ(preset->audioCodec(), &Format("Mobile Phone - 3GP").AudioCodecs()[2]);
}

TEST_F(PresetDialogTest, CancelLeavesThePresetAndOkWritesIt)
{
    for (const auto button : {QDialogButtonBox::Cancel, QDialogButtonBox::Ok}) {
        SCOPED_TRACE(button == QDialogButtonBox::Ok ? "OK" : "Cancel");
        auto preset = Copy("Mobile Phone - 3GP", "Optimal Quality");
        ASSERT_TRUE(preset->IsFavorite());
        const PresetSettings before = preset->settings();
        const VideoCodec* video = preset->videoCodec();
        CPresetDialog dialog(*preset);
        CCodecPanel* panel = dialog.Panel();
        const bool ok = Run(
            dialog,
            [&] {
                dialog.NameEdit()->setText(QStringLiteral("Phone"));
                // A new video value, then video off: the video side stays as it was.
                Type(panel->VideoBitRateField(), QStringLiteral("99"));
                Choose(panel->SizeList(), QStringLiteral("128 x 96"));
                Click(panel->DisableVideoBox());
                ASSERT_TRUE(panel->DisableVideoBox()->isChecked());
            },
            button);
        ASSERT_EQ(ok, button == QDialogButtonBox::Ok);
        if (!ok) {
            EXPECT_TRUE(SameRecord(preset->settings(), before));
            EXPECT_EQ(preset->videoCodec(), video);
            continue;
        }
        PresetSettings expected = before;
        expected.name = "Phone";
        expected.flags = kVideoDisabled;  // the favourite mark is the list's to set again
        EXPECT_TRUE(SameRecord(preset->settings(), expected));
        EXPECT_EQ(preset->videoCodec(), video);
    }
}

TEST_F(PresetDialogTest, DisabledAudioKeepsTheAudioSide)
{
    auto preset = Copy("FLV", "Medium Quality");
    const PresetSettings before = preset->settings();
    CPresetDialog dialog(*preset);
    CCodecPanel* panel = dialog.Panel();
    ASSERT_TRUE(Run(
        dialog,
        [&] {
            Choose(panel->SampleRateList(), QStringLiteral("44100"));
            Click(panel->DisableAudioBox());
            Type(panel->VideoBitRateField(), QStringLiteral("800"));
        },
        QDialogButtonBox::Ok));
    const PresetSettings& s = preset->settings();
    EXPECT_EQ(s.flags, static_cast<std::uint32_t>(kAudioDisabled));
    EXPECT_EQ(s.sampleRate, before.sampleRate);
    EXPECT_EQ(s.audioKey, before.audioKey);
    EXPECT_EQ(s.videoBitRate, 800000);
}

// A codec of today shows its quality, speed and 10-bit choice, greys the bit rate while a
// quality is chosen, and OK writes them; the described codecs grey the three.
TEST_F(PresetDialogTest, QualitySpeedAndTenBitOfTodaysCodecs)
{
    auto preset = Copy("MP4 - H.265", "Standard");
    CPresetDialog dialog(*preset);
    CCodecPanel* panel = dialog.Panel();
    ASSERT_TRUE(Run(
        dialog,
        [&] {
            EXPECT_EQ(test::ShownScales(*panel, dialog), QStringLiteral("quality speed 10-bit"));
            EXPECT_EQ(panel->QualityList()->currentText(), QStringLiteral("28"));
            EXPECT_EQ(Items(panel->QualityList()).first(), QStringLiteral("Off"));
            EXPECT_EQ(panel->SpeedList()->currentText(), QStringLiteral("medium"));
            EXPECT_TRUE(panel->QualityList()->isEnabled());
            EXPECT_TRUE(panel->SpeedList()->isEnabled());
            EXPECT_TRUE(panel->TenBitBox()->isEnabled());
            EXPECT_FALSE(panel->TenBitBox()->isChecked());
            EXPECT_FALSE(panel->VideoBitRateField()->isEnabled());  // the quality replaces it
            Choose(panel->QualityList(), QStringLiteral("Off"));
            EXPECT_TRUE(panel->VideoBitRateField()->isEnabled());
            Type(panel->VideoBitRateField(), QStringLiteral("1500"));
            Choose(panel->QualityList(), QStringLiteral("24"));
            EXPECT_FALSE(panel->VideoBitRateField()->isEnabled());
            Choose(panel->SpeedList(), QStringLiteral("slower"));
            Click(panel->TenBitBox());
        },
        QDialogButtonBox::Ok));
    const PresetSettings& s = preset->settings();
    EXPECT_EQ(s.quality, 24);
    EXPECT_EQ(s.speed, 8);
    EXPECT_EQ(s.flags, static_cast<std::uint32_t>(kTenBit));
    EXPECT_EQ(s.videoBitRate, 1500000);

    // VP9 has no 10 bits; MPEG-4 has neither scale. What a codec lacks is not shown at all, and
    // the rows below close up over it.
    for (const auto& [format, name] :
         {std::pair{"WebM - VP9", "Standard"}, std::pair{"MP4", "H.264 Format"}}) {
        SCOPED_TRACE(format);
        auto other = Copy(format, name);
        const PresetSettings before = other->settings();
        CPresetDialog otherDialog(*other);
        CCodecPanel* otherPanel = otherDialog.Panel();
        const bool vp9 = std::string_view(format) == "WebM - VP9";
        ASSERT_TRUE(Run(
            otherDialog,
            [&] {
                EXPECT_EQ(test::ShownScales(*otherPanel, otherDialog),
                          vp9 ? QStringLiteral("quality speed") : QString());
                if (!vp9) {
                    // Size follows the bit rate as the bit rate follows the frame rate.
                    const auto y = [&](const char* label) {
                        return otherPanel->findChild<QLabel*>(QLatin1String(label))->y();
                    };
                    EXPECT_EQ(y("sizeLabel") - y("videoBitRateLabel"),
                              y("videoBitRateLabel") - y("frameRateLabel"));
                }
                EXPECT_FALSE(otherPanel->TenBitBox()->isEnabled());
                EXPECT_EQ(otherPanel->QualityList()->isEnabled(), vp9);
                EXPECT_EQ(otherPanel->SpeedList()->isEnabled(), vp9);
                EXPECT_EQ(otherPanel->QualityList()->count(), vp9 ? 55 : 0);
                EXPECT_EQ(otherPanel->SpeedList()->currentText(),
                          vp9 ? QStringLiteral("4") : QString());
            },
            QDialogButtonBox::Ok));
        const PresetSettings& after = other->settings();
        EXPECT_EQ(after.quality, before.quality);
        EXPECT_EQ(after.speed, before.speed);
        EXPECT_EQ(after.flags, before.flags);
    }
}

struct NameCase {
    const char* label;
    std::string typed;
    std::string kept;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.label;
}

class PresetNameTest : public PresetDialogTest, public testing::WithParamInterface<NameCase> {};

TEST_P(PresetNameTest, LongNamesAreCutOnACharacterBoundary)
{
    const NameCase& c = GetParam();
    auto preset = Copy("MP3", "Good Quality");
    CPresetDialog dialog(*preset);
    ASSERT_TRUE(Run(
        dialog, [&] { dialog.NameEdit()->setText(QString::fromStdString(c.typed)); },
        QDialogButtonBox::Ok));
    EXPECT_EQ(preset->settings().name.str(), c.kept);
}

const std::string k60(60, 'a');
const NameCase kNames[] = {
    {"ascii 70", std::string(70, 'n'), std::string(63, 'n')},
    {"two bytes fit", k60 + "a" + "\xC3\xA9", k60 + "a" + "\xC3\xA9"},
    {"two bytes do not fit", k60 + "aa" + "\xC3\xA9", k60 + "aa"},
    {"three bytes fit", k60 + "\xE2\x82\xAC" + "x", k60 + "\xE2\x82\xAC"},
    {"four bytes do not fit", k60 + "\xF0\x9F\x98\x80", k60},
};
INSTANTIATE_TEST_SUITE_P(Names, PresetNameTest, testing::ValuesIn(kNames));

// What the enabling looks like after clicking the check boxes of a format's preset.
struct EnablingCase {
    const char* label;
    const char* format;
    const char* preset;
    std::vector<const char*> clicks;  // "video", "audio"
    bool videoGroup, videoControls, audioGroup, audioControls, disableVideo, disableAudio;
};

void PrintTo(const EnablingCase& c, std::ostream* os)
{
    *os << c.label;
}

class PresetEnablingTest : public PresetDialogTest,
                           public testing::WithParamInterface<EnablingCase> {};

TEST_P(PresetEnablingTest, FollowsTheFormatAndTheCheckBoxes)
{
    const EnablingCase& c = GetParam();
    auto preset = Copy(c.format, c.preset);
    CPresetDialog dialog(*preset);
    dialog.show();
    CCodecPanel* panel = dialog.Panel();
    for (const std::string click : c.clicks) {
        QCheckBox* box = click == "video" ? panel->DisableVideoBox() : panel->DisableAudioBox();
        Click(box);
    }
    EXPECT_EQ(panel->VideoGroup()->isEnabled(), c.videoGroup);
    EXPECT_EQ(panel->AudioGroup()->isEnabled(), c.audioGroup);
    const struct {
        QGroupBox* group;
        bool on;
    } groups[] = {{panel->VideoGroup(), c.videoControls}, {panel->AudioGroup(), c.audioControls}};
    // Quality and speed follow the codec: none of the described codecs has them.
    const QStringList ownRule = {"Quality:", "Speed:", "quality", "speed"};
    for (const auto& g : groups) {
        for (QLabel* label : g.group->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            EXPECT_EQ(label->isEnabled(), g.on && !ownRule.contains(label->text()))
                << label->text().toStdString();
        for (QComboBox* box : g.group->findChildren<QComboBox*>(Qt::FindDirectChildrenOnly))
            EXPECT_EQ(box->isEnabled(), g.on && !ownRule.contains(box->objectName()))
                << box->objectName().toStdString();
    }
    EXPECT_FALSE(panel->TenBitBox()->isEnabled());
    EXPECT_EQ(panel->DisableVideoBox()->isEnabled(), c.disableVideo);
    EXPECT_EQ(panel->DisableAudioBox()->isEnabled(), c.disableAudio);
}

const EnablingCase kEnabling[] = {
    {"both kinds", "Mobile Phone - 3GP", "Optimal Quality", {}, true, true, true, true, true, true},
    {"both, video off",
     "Mobile Phone - 3GP",
     "Optimal Quality",
     {"video"},
     true,
     false,
     false,
     false,
     true,
     false},
    {"both, video off and on",
     "Mobile Phone - 3GP",
     "Optimal Quality",
     {"video", "video"},
     true,
     true,
     true,
     true,
     true,
     true},
    {"both, audio off",
     "Mobile Phone - 3GP",
     "Optimal Quality",
     {"audio"},
     true,
     true,
     true,
     false,
     false,
     true},
    {"both, audio off, video tried",
     "Mobile Phone - 3GP",
     "Optimal Quality",
     {"audio", "video"},
     true,
     true,
     true,
     false,
     false,
     true},
    {"both, audio off and on",
     "Mobile Phone - 3GP",
     "Optimal Quality",
     {"audio", "audio"},
     true,
     true,
     true,
     true,
     true,
     true},
    {"audio only",
     "MP3",
     "Good Quality",
     {"video", "audio"},
     false,
     false,
     true,
     true,
     false,
     false},
    {"video only", "GIF", "Auto", {"video", "audio"}, true, true, false, false, false, false},
};
INSTANTIATE_TEST_SUITE_P(Kinds, PresetEnablingTest, testing::ValuesIn(kEnabling));

TEST_F(PresetDialogTest, AnAudioOnlyFormatFillsNoVideo)
{
    auto preset = Copy("MP3", "Good Quality");
    CPresetDialog dialog(*preset);
    CCodecPanel* panel = dialog.Panel();
    EXPECT_EQ(panel->VideoCodecList()->count(), 0);
    EXPECT_EQ(panel->FrameRateList()->count(), 0);
    EXPECT_EQ(panel->AudioCodecList()->currentText(), QStringLiteral("MP3"));
    EXPECT_EQ(panel->AudioBitRateList()->currentText(), QStringLiteral("128"));
    EXPECT_EQ(panel->SampleRateList()->currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(panel->ChannelsList()->currentText(), QStringLiteral("Auto"));
    ASSERT_TRUE(Run(dialog, {}, QDialogButtonBox::Ok));
    EXPECT_TRUE(preset->settings().videoKey.empty());
    EXPECT_EQ(preset->settings().audioBitRate, 128000);
}

TEST_F(PresetDialogTest, APresetThatDisablesBothSidesCanBeRepaired)
{
    auto preset = Copy("Mobile Phone - 3GP", "Optimal Quality");
    PresetSettings record = preset->settings();
    record.flags |= kVideoDisabled | kAudioDisabled;  // as a hand-edited store may hold
    ASSERT_TRUE(preset->InitFromSettings(record));
    CPresetDialog dialog(*preset);
    dialog.show();
    CCodecPanel* panel = dialog.Panel();
    EXPECT_TRUE(panel->DisableVideoBox()->isEnabled());
    EXPECT_FALSE(panel->AudioGroup()->isEnabled());
    Click(panel->DisableVideoBox());
    EXPECT_FALSE(panel->DisableVideoBox()->isChecked());
    EXPECT_TRUE(panel->VideoCodecList()->isEnabled());
    EXPECT_TRUE(panel->DisableAudioBox()->isEnabled());
    Click(panel->DisableAudioBox());
    EXPECT_TRUE(panel->AudioCodecList()->isEnabled());
    EXPECT_TRUE(panel->DisableVideoBox()->isEnabled());
}

TEST_F(PresetDialogTest, ChangedTellsOfTheUsersChangesOnly)
{
    auto preset = Copy("FLV", "DV Large");
    CPresetDialog dialog(*preset);
    dialog.show();
    CCodecPanel* panel = dialog.Panel();
    QSignalSpy changed(panel, &CCodecPanel::Changed);
    panel->Load(*Copy("FLV", "Modem Quality"));
    EXPECT_EQ(changed.count(), 0);

    const std::function<void()> edits[] = {
        [&] { Type(panel->FrameRateField(), QStringLiteral("25")); },
        [&] { Type(panel->VideoBitRateField(), QStringLiteral("1")); },
        [&] { TypeSize(panel->SizeField(), QStringLiteral("1"), QString()); },
        [&] { Choose(panel->SizeField(), QStringLiteral("320 x 240")); },
        [&] { Choose(panel->FrameRateField(), QStringLiteral("30")); },
        [&] { Choose(panel->ChannelsList(), QStringLiteral("Stereo")); },
        [&] { Choose(panel->AudioCodecList(), QStringLiteral("ADPCM")); },
        [&] { Click(panel->DisableAudioBox()); },
    };
    int i = 0;
    for (const auto& edit : edits) {
        SCOPED_TRACE(i++);
        changed.clear();
        edit();
        EXPECT_GE(changed.count(), 1);
    }
}

TEST_F(PresetDialogTest, ShowsTheTextsOfItsControls)
{
    auto preset = Copy("FLV", "DV Large");
    CPresetDialog dialog(*preset);
    CCodecPanel* panel = dialog.Panel();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preset Settings"));
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("DV Large"));
    QStringList labels;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->parent() != panel->SizeField())
            labels << label->text();
    }
    EXPECT_EQ(labels, (QStringList{"Name:", "Video Format:", "Frame Rate:", "Bit Rate(kbps):",
                                   "Quality:", "Speed:", "Size(WxH):", "Audio Format:",
                                   "Sample Rate:", "Bit Rate(kbps):", "Channels:"}));
    EXPECT_EQ(panel->TenBitBox()->text(), QStringLiteral("10-bit"));
    EXPECT_EQ(panel->VideoGroup()->title(), QStringLiteral("Video"));
    EXPECT_EQ(panel->AudioGroup()->title(), QStringLiteral("Audio"));
    EXPECT_EQ(panel->DisableVideoBox()->text(), QStringLiteral("Disable Video"));
    EXPECT_EQ(panel->DisableAudioBox()->text(), QStringLiteral("Disable Audio"));

    const QString videoBitRate = QStringLiteral(
        "Set Video Bit Rate (kbps)\n- Higher bit rate = Higher quality & larger file\n"
        "- Lower bit rate = Lower quality & smaller file");
    const QString audioBitRate = QStringLiteral(
        "Set Audio Bit Rate (kbps)\n- Higher bit rate = Higher quality & larger file\n"
        "- Lower bit rate = Lower quality & smaller file");
    const std::pair<QWidget*, QString> tips[] = {
        {panel->VideoCodecList(), "Select Video Format or Codec"},
        {panel->FrameRateList(), "Set Video Frame Rate (fps)"},
        {panel->FrameRateField(), "Set Video Frame Rate (fps)"},
        {panel->VideoBitRateList(), videoBitRate},
        {panel->VideoBitRateField(), videoBitRate},
        {panel->SizeList(), "Set Video Scale Size (Width x Height)"},
        {panel->SizeField(), "Set Video Scale Size (Width x Height)"},
        {panel->DisableVideoBox(), "When checked, the output file will not contain video"},
        {panel->AudioCodecList(), "Select Audio Format or Codec"},
        {panel->SampleRateList(), "Set Audio Sample Rate (Hz)"},
        {panel->AudioBitRateList(), audioBitRate},
        {panel->ChannelsList(), "Set Audio Channels"},
        {panel->DisableAudioBox(), "When checked, the output file will not contain audio"},
    };
    for (const auto& [widget, tip] : tips)
        EXPECT_EQ(widget->toolTip(), tip) << widget->objectName().toStdString();
}

}  // namespace
}  // namespace pellumar
