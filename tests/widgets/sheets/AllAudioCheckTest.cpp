// The Source page's "Convert all audio tracks": offered for a file of several audio tracks,
// stored in the item when the sheet ends with OK (run modally, as the input page runs it), and
// shown again by the next sheet of that item; a file of one track leaves the item's choice.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <functional>

#include "core/engine/ConversionItem.h"
#include "core/input/InputPaths.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/TestApp.h"
#include "widgets/sheets/CInputPage1.h"
#include "widgets/sheets/CInputSheet.h"

namespace pellumar {
namespace {

class AllAudioCheck : public test::GuiTest {
protected:
    ConversionItem Item(const std::string& name, int audioStreams)
    {
        test::ClipSpec spec;
        spec.seconds = 0.5;
        spec.width = 96;
        spec.height = 64;
        spec.audioStreams = audioStreams;
        spec.sampleRate = 22050;
        ConversionItem item;
        EXPECT_TRUE(MakeItem(app.App().Engine(), test::CachedClip(name, spec), item)) << name;
        return item;
    }

    // Runs a sheet of `item` modally; once it is open, `edit` gets its Source page's check box
    // and OK is clicked. The item as the sheet hands it back; false in `accepted` when the
    // sheet did not end with OK.
    ConversionItem RunSheet(const ConversionItem& item, const std::function<void(QCheckBox*)>& edit,
                            bool& accepted)
    {
        CInputSheet sheet(app.App(), item);
        auto* page = static_cast<CInputPage1*>(sheet.PageAt(CInputSheet::kSourcePage));
        accepted = test::ExecAndClick(sheet, sheet.Buttons()->button(QDialogButtonBox::Ok),
                                      [&] { edit(page->AllAudioCheck()); });
        return sheet.Copy();
    }

    test::TestApp app;
};

TEST_F(AllAudioCheck, IsStoredAndShownAgainForAFileOfSeveralTracks)
{
    const ConversionItem item = Item("all-audio-check-three.mkv", 3);
    ASSERT_EQ(item.inputInfo.AudioStreams().size(), 3u);
    bool accepted = false;
    bool enabled = false;
    bool checked = true;
    const ConversionItem on = RunSheet(
        item,
        [&](QCheckBox* box) {
            enabled = box->isEnabled();
            checked = box->isChecked();
            EXPECT_EQ(box->text(), "Convert all audio tracks");
            box->click();
        },
        accepted);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(checked);  // one track, as before, unless asked
    EXPECT_TRUE(on.allAudio);
    EXPECT_FALSE(on.SettingsEqual(item));

    const ConversionItem off = RunSheet(
        on,
        [&](QCheckBox* box) {
            checked = box->isChecked();
            box->click();
        },
        accepted);
    ASSERT_TRUE(accepted);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(off.allAudio);
    EXPECT_TRUE(off.SettingsEqual(item));
}

// With one track there is nothing to choose: the box is not offered and the item keeps what
// it had (a choice made for the batch stays for the files that have several).
TEST_F(AllAudioCheck, IsNotOfferedForAFileOfOneTrack)
{
    ConversionItem item = Item("all-audio-check-one.mkv", 1);
    item.allAudio = true;
    bool accepted = false;
    bool enabled = true;
    const ConversionItem out = RunSheet(
        item, [&](QCheckBox* box) { enabled = box->isEnabled(); }, accepted);
    ASSERT_TRUE(accepted);
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(out.allAudio);
}

}  // namespace
}  // namespace pellumar
