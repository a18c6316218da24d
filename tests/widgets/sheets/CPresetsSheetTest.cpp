// The presets manager on the real catalogue, driven through exec(): what reaches the catalogue
// after OK and Cancel, Reset on one format, Reset All with its question, Add, Delete, the
// default row, favourite hearts, working copies kept while the user moves between formats,
// presets exported to and imported from files, and when the buttons are enabled.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/app/AfterRun.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetExchange.h"
#include "core/catalog/PresetStore.h"
#include "core/catalog/PresetText.h"
#include "support/FileNode.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/sheets/CPresetsPage.h"
#include "widgets/sheets/CPresetsSheet.h"
#include "widgets/ui/CLinkButton.h"
#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CConvertWizard.h"

namespace pellumar {
namespace {

// Everything of a format that the manager may change, as one comparable text per preset.
std::vector<std::string> Contents(const OutputFormat& format)
{
    std::vector<std::string> lines = {"default " + std::to_string(format.DefaultPreset())};
    for (const auto& preset : format.Presets()) {
        lines.push_back(preset->settings().name.str() + " | " + SettingsSummary(*preset) +
                        (preset->IsFavorite() ? " | favourite" : ""));
    }
    return lines;
}

std::vector<std::string> Names(const std::vector<std::unique_ptr<Preset>>& presets)
{
    std::vector<std::string> names;
    for (const auto& preset : presets)
        names.push_back(preset->settings().name.str());
    return names;
}

QStringList RowNames(const CPresetsPage& page)
{
    QStringList names;
    for (int row = 0; row < page.PresetList()->topLevelItemCount(); ++row)
        names.push_back(page.PresetList()->topLevelItem(row)->text(CPresetsPage::kNameColumn));
    return names;
}

bool RowIsBold(const CPresetsPage& page, int row)
{
    return page.PresetList()->topLevelItem(row)->font(CPresetsPage::kNameColumn).bold();
}

bool RowHasHeart(const CPresetsPage& page, int row)
{
    return page.PresetList()->topLevelItem(row)->checkState(CPresetsPage::kNameColumn) ==
           Qt::Checked;
}

void SelectRows(CPresetsPage& page, const std::vector<int>& rows)
{
    QTreeWidget* list = page.PresetList();
    list->clearSelection();
    for (const int row : rows)
        list->topLevelItem(row)->setSelected(true);
}

// Renames the preset and clears its flags, as the Preset Settings dialog does on OK.
PresetEditor Renamer(const std::string& name)
{
    return [name](Preset& preset, QWidget*) {
        PresetSettings settings = preset.settings();
        settings.name = name;
        settings.flags = 0;
        preset.InitFromSettings(settings);
        return true;
    };
}

class PresetsSheetTest : public test::GuiTest {
protected:
    MediaCatalogue& Catalogue() { return m_app.App().Catalogue(); }
    OutputFormat& Format(const char* name) { return *Catalogue().FindFormat(name); }
    std::vector<std::vector<std::string>> Everything()
    {
        std::vector<std::vector<std::string>> all;
        for (const OutputFormat* format : Catalogue().Formats())
            all.push_back(Contents(*format));
        return all;
    }
    // Every format as it is built in.
    bool AllBuiltIn()
    {
        for (const OutputFormat* format : Catalogue().Formats()) {
            if (Names(format->Presets()) != Names(format->MakeFactoryPresets()) ||
                format->DefaultPreset() != format->FactoryDefaultPreset()) {
                return false;
            }
        }
        return true;
    }

    // Shows the page of the format's category and chooses the format there.
    static CPresetsPage* ShowFormat(CPresetsSheet& sheet, const char* name)
    {
        for (int index = 0; index < sheet.PageCount(); ++index) {
            CPresetsPage* page = sheet.PageAt(index);
            if (QTreeWidgetItem* item = page->FormatItem(name)) {
                sheet.Tabs()->setCurrentIndex(index);
                page->FormatTree()->setCurrentItem(item);
                return page;
            }
        }
        ADD_FAILURE() << "no format " << name;
        return nullptr;
    }

    // Runs `sheet` with exec(). Once it is up, `steps` run from the event loop and end it
    // (Ok() or Cancel()); a message box they raise gets `answer` (or OK, when it has only that),
    // and its text is kept. A file dialog gets `chosenFile` typed into its folder, and its title
    // and the name it proposed are kept.
    int Drive(CPresetsSheet& sheet, const std::function<void()>& steps,
              QMessageBox::StandardButton answer = QMessageBox::No)
    {
        test::ModalAnswerer answerer([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                questions.push_back(box->text());
                QAbstractButton* button = box->button(answer);
                (button != nullptr ? button : box->button(QMessageBox::Ok))->click();
                return true;
            }
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                fileDialogs.push_back(dialog->windowTitle() + " | " + name->text());
                const QFileInfo chosen(QString::fromStdString(chosenFile));
                dialog->setDirectory(chosen.absolutePath());
                name->setText(chosen.fileName());
                static_cast<QDialog*>(dialog)->accept();
                return true;
            }
            if (modal != &sheet)
                return false;
            // A step that fails an assertion returns early: the sheet is then closed for it.
            QMetaObject::invokeMethod(
                &sheet,
                [&] {
                    steps();
                    if (sheet.isVisible())
                        sheet.reject();
                },
                Qt::QueuedConnection);
            return true;
        });
        return sheet.exec();
    }
    static void Ok(CPresetsSheet& sheet) { sheet.Buttons()->button(QDialogButtonBox::Ok)->click(); }
    static void Cancel(CPresetsSheet& sheet)
    {
        sheet.Buttons()->button(QDialogButtonBox::Cancel)->click();
    }

    test::TestApp m_app;
    QStringList questions;
    std::string chosenFile;
    QStringList fileDialogs;
};

TEST_F(PresetsSheetTest, ShowsOnePagePerCategoryWithItsFormatsAndPresets)
{
    CPresetsSheet sheet(Catalogue());
    EXPECT_EQ(sheet.windowTitle(), "Presets");
    ASSERT_EQ(sheet.PageCount(), 5);
    const QStringList titles = {"Videos", "Audios", "Devices", "Flash", "Modern"};
    for (int i = 0; i < sheet.PageCount(); ++i)
        EXPECT_EQ(sheet.Tabs()->tabText(i), titles[i]);
    EXPECT_EQ(sheet.Buttons()->button(QDialogButtonBox::Apply), nullptr);
    EXPECT_EQ(sheet.ResetAllButton()->text(), "Reset All");
    EXPECT_EQ(sheet.ResetAllButton()->font(), UiResources::Instance().NormalFont());

    CPresetsPage* page = sheet.PageAt(0);
    EXPECT_EQ(page->FormatTree()->topLevelItem(0)->text(0), "MP4 (.mp4)");
    EXPECT_EQ(page->FormatTree()->topLevelItemCount(),
              static_cast<int>(Catalogue().Groups()[0]->Formats().size()));
    // The list stays empty until a format is chosen.
    EXPECT_EQ(page->PresetList()->topLevelItemCount(), 0);
    EXPECT_FALSE(page->PresetList()->isEnabled());

    QTreeWidget* list = page->PresetList();
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    EXPECT_EQ(list->headerItem()->text(1), "Settings");
    EXPECT_EQ(list->columnWidth(0), 160);
    EXPECT_EQ(list->columnWidth(1), 820);
    EXPECT_FALSE(list->header()->sectionsClickable());
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);

    const std::pair<QPushButton*, const char*> tips[] = {
        {page->AddButton(), "Add New Preset"},
        {page->DeleteButton(), "Delete Selected Preset(s)"},
        {page->EditButton(), "Edit Selected Preset"},
        {page->DefaultButton(), "Set as Default"},
        {page->FavoriteButton(), "Add to or Remove from Favorites"},
        {page->ResetButton(), "Load Default Presets"},
    };
    for (const auto& [button, tip] : tips)
        EXPECT_EQ(button->toolTip(), tip) << button->text().toStdString();

    // A format shows copies of its presets: name, summary, heart, and the default in bold.
    const OutputFormat& flv = Format("FLV");
    page = ShowFormat(sheet, "FLV");
    list = page->PresetList();
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(flv.Presets().size()));
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        const Preset& preset = *flv.Presets()[static_cast<std::size_t>(row)];
        EXPECT_NE(page->RowPreset(row), &preset);
        EXPECT_EQ(list->topLevelItem(row)->text(1).toStdString(), SettingsSummary(preset));
        EXPECT_EQ(RowHasHeart(*page, row), preset.IsFavorite());
        EXPECT_EQ(RowIsBold(*page, row), row == flv.DefaultPreset());
    }
}

class NoActions : public AfterRunActions {
public:
    bool OpenFolder(const std::string&) override { return true; }
    bool PowerOff() override { return true; }
};

// The page and format the sheet shows, as "<tab> / <format>", and how many rows it lists.
std::pair<QString, int> Opened(const CPresetsSheet& sheet)
{
    const auto* page = qobject_cast<const CPresetsPage*>(sheet.Tabs()->currentWidget());
    const QTreeWidgetItem* item = page->FormatTree()->currentItem();
    return {sheet.Tabs()->tabText(sheet.Tabs()->currentIndex()) + " / " +
                (item != nullptr ? item->text(0) : QStringLiteral("(none)")),
            page->PresetList()->isEnabled() ? page->PresetList()->topLevelItemCount() : -1};
}

// The wizard's "Presets" opens the manager on the format the output page shows, chosen on a
// category tab or through a favourite, with that format's presets listed.
TEST_F(PresetsSheetTest, OpensOnTheFormatTheOutputPageShows)
{
    NoActions actions;
    CConvertWizard wizard(m_app.App(), actions);
    CConvertStep2* output = wizard.OutputPage();
    const auto run = [&] {
        std::pair<QString, int> opened;
        test::ModalAnswerer answerer([&](QWidget* modal) {
            auto* sheet = qobject_cast<CPresetsSheet*>(modal);
            if (sheet == nullptr)
                return false;
            opened = Opened(*sheet);
            QMetaObject::invokeMethod(sheet, &QDialog::reject, Qt::QueuedConnection);
            return true;
        });
        wizard.PresetsLink()->click();
        return opened;
    };

    // A category tab: Devices, "Mobile Phone - 3GP".
    QTabWidget* tabs = output->Tabs();
    for (int index = 0; index < tabs->count(); ++index) {
        if (tabs->tabText(index) == "Devices")
            tabs->setCurrentIndex(index);
    }
    output->FormatList()->setCurrentIndex(
        output->FormatList()->findText("Mobile Phone - 3GP\t", Qt::MatchStartsWith));
    ASSERT_EQ(&output->CurrentPreset()->format(), &Format("Mobile Phone - 3GP"));
    EXPECT_EQ(run(), std::pair(QStringLiteral("Devices / Mobile Phone - 3GP (.3gp)"),
                               static_cast<int>(Format("Mobile Phone - 3GP").Presets().size())));

    // The favourites tab: FLV's "Medium Quality" opens FLV on the Flash page.
    tabs->setCurrentIndex(CConvertStep2::kFavoritesTab);
    output->FavoriteList()->setCurrentIndex(
        output->FavoriteList()->findText("FLV (.flv)\tMedium Quality"));
    ASSERT_NE(output->CurrentPreset(), nullptr);
    ASSERT_EQ(&output->CurrentPreset()->format(), &Format("FLV"));
    EXPECT_EQ(run(), std::pair(QStringLiteral("Flash / FLV (.flv)"),
                               static_cast<int>(Format("FLV").Presets().size())));

    // Without a format to open on, the sheet stays on its first page with none chosen.
    CPresetsSheet sheet(Catalogue());
    sheet.SetStartFormat(nullptr);
    EXPECT_EQ(Opened(sheet), std::pair(QStringLiteral("Videos / (none)"), -1));
    sheet.SetStartFormat(&Format("FLAC"));
    EXPECT_EQ(Opened(sheet), std::pair(QStringLiteral("Modern / FLAC (.flac)"),
                                       static_cast<int>(Format("FLAC").Presets().size())));
}

TEST_F(PresetsSheetTest, CancelLeavesTheCatalogueAndOkCommitsWhatThePagesDid)
{
    const auto before = Everything();
    const Preset* untouched = Format("WAV").Presets()[0].get();
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CPresetsSheet sheet(Catalogue());
        sheet.SetPresetEditor(Renamer("Renamed"));
        const int result = Drive(sheet, [&] {
            CPresetsPage* page = ShowFormat(sheet, "MP4");
            SelectRows(*page, {1});
            page->EditButton()->click();
            SelectRows(*page, {0});
            page->DeleteButton()->click();
            ShowFormat(sheet, "MP3");  // seen, not changed
            ok ? Ok(sheet) : Cancel(sheet);
        });
        EXPECT_EQ(result, ok ? QDialog::Accepted : QDialog::Rejected);
    }
    // Cancel changed nothing; OK changed MP4 alone, and WAV, never chosen, keeps its own
    // preset objects.
    auto expected = before;
    const std::size_t mp4 = 0;
    ASSERT_EQ(Catalogue().Formats()[mp4], &Format("MP4"));
    std::vector<std::string>& lines = expected[mp4];  // the default, then one line a preset
    const std::string& second = lines[2];
    lines[2] = "Renamed" + second.substr(second.find(" | "));  // summary and heart kept
    lines.erase(lines.begin() + 1);                            // the deleted first preset
    const int oldDefault = std::stoi(lines[0].substr(8));
    lines[0] = "default " + std::to_string(oldDefault > 0 ? oldDefault - 1 : 0);
    EXPECT_EQ(Everything(), expected);
    EXPECT_EQ(Format("WAV").Presets()[0].get(), untouched);
}

TEST_F(PresetsSheetTest, ResetShowsTheBuiltInPresetsAndReachesTheCatalogueOnlyWithOk)
{
    // The user's FLV presets: two of the built-in ones, the second the default.
    OutputFormat& flv = Format("FLV");
    flv.Presets().erase(flv.Presets().begin(), flv.Presets().begin() + 4);
    flv.SetDefaultPreset(1);
    const auto users = Contents(flv);
    const std::vector<std::string> builtIn = Names(flv.MakeFactoryPresets());
    ASSERT_EQ(builtIn.size(), 6u);

    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        CPresetsSheet sheet(Catalogue());
        Drive(sheet, [&] {
            CPresetsPage* page = ShowFormat(sheet, "FLV");
            ASSERT_EQ(RowNames(*page).size(), 2);
            page->ResetButton()->click();
            QStringList expected;
            for (const std::string& name : builtIn)
                expected.push_back(QString::fromStdString(name));
            EXPECT_EQ(RowNames(*page), expected);
            EXPECT_EQ(page->DefaultRow(), 2);
            EXPECT_EQ(RowNames(*page)[2], "Medium Quality");
            EXPECT_TRUE(RowIsBold(*page, 2));
            EXPECT_FALSE(RowIsBold(*page, 1));
            EXPECT_TRUE(questions.isEmpty());  // nothing asked
            ok ? Ok(sheet) : Cancel(sheet);
        });
        if (!ok) {
            EXPECT_EQ(Contents(flv), users);
        }
    }
    EXPECT_EQ(Names(flv.Presets()), builtIn);
    EXPECT_EQ(flv.DefaultPreset(), 2);
}

TEST_F(PresetsSheetTest, AddCopiesTheSelectedOrDefaultPresetAsNewPreset)
{
    OutputFormat& phone = Format("Mobile Phone - 3GP");
    const Preset& optimal = *phone.Presets()[static_cast<std::size_t>(phone.DefaultPreset())];
    ASSERT_EQ(optimal.settings().name.str(), "Optimal Quality");
    ASSERT_TRUE(optimal.IsFavorite());
    const std::size_t count = phone.Presets().size();

    std::vector<PresetSettings> given;
    bool answer = true;
    CPresetsSheet sheet(Catalogue());
    sheet.SetPresetEditor([&](Preset& preset, QWidget* parent) {
        EXPECT_EQ(parent, sheet.PageAt(2));
        given.push_back(preset.settings());
        return answer;
    });
    Drive(sheet, [&] {
        CPresetsPage* page = ShowFormat(sheet, "Mobile Phone - 3GP");
        // No row selected: the default preset, at the end, without its heart.
        page->AddButton()->click();
        ASSERT_EQ(given.size(), 1u);
        EXPECT_EQ(given[0].name.str(), "New Preset");
        const int last = static_cast<int>(count);
        ASSERT_EQ(RowNames(*page).size(), last + 1);
        EXPECT_EQ(RowNames(*page)[last], "New Preset");
        EXPECT_TRUE(SettingsEqual(*page->RowPreset(last), optimal));
        EXPECT_FALSE(RowHasHeart(*page, last));
        EXPECT_TRUE(page->PresetList()->topLevelItem(last)->isSelected());

        // A selected row: its copy goes right after it.
        SelectRows(*page, {3});
        page->AddButton()->click();
        EXPECT_EQ(given.back().name.str(), "New Preset");
        EXPECT_EQ(RowNames(*page)[4], "New Preset");
        EXPECT_TRUE(SettingsEqual(*page->RowPreset(4), *phone.Presets()[3]));
        EXPECT_EQ(page->PresetList()->selectedItems().size(), 1);
        EXPECT_TRUE(page->PresetList()->topLevelItem(4)->isSelected());

        // Cancelled in the editor: no row.
        answer = false;
        page->AddButton()->click();
        EXPECT_EQ(RowNames(*page).size(), last + 2);
        Ok(sheet);
    });
    EXPECT_EQ(given.size(), 3u);
    ASSERT_EQ(phone.Presets().size(), count + 2);
    EXPECT_EQ(phone.Presets()[count + 1]->settings().name.str(), "New Preset");
    EXPECT_FALSE(phone.Presets()[count + 1]->IsFavorite());
    EXPECT_TRUE(phone.Presets()[0]->IsFavorite());
}

TEST_F(PresetsSheetTest, AddAndEditChangeNothingWithoutAnEditorOrWhenItIsCancelled)
{
    const auto before = Everything();
    // Changes the preset it is given, then reports Cancel.
    const PresetEditor cancelled = [](Preset& preset, QWidget* parent) {
        Renamer("Cancelled")(preset, parent);
        return false;
    };
    for (const PresetEditor& editor : {PresetEditor(), cancelled}) {
        CPresetsSheet sheet(Catalogue());
        sheet.SetPresetEditor(editor);
        Drive(sheet, [&] {
            CPresetsPage* page = ShowFormat(sheet, "FLV");
            page->AddButton()->click();
            SelectRows(*page, {0});
            page->EditButton()->click();
            QTreeWidget* list = page->PresetList();
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                               list->visualItemRect(list->topLevelItem(1)).center());
            EXPECT_EQ(RowNames(*page).size(), 6);
            EXPECT_FALSE(RowNames(*page).contains("Cancelled"));
            Ok(sheet);
        });
    }
    EXPECT_EQ(Everything(), before);
}

TEST_F(PresetsSheetTest, TheDefaultRowFollowsItsPreset)
{
    CPresetsSheet sheet(Catalogue());
    sheet.SetPresetEditor(Renamer("Added"));
    Drive(sheet, [&] {
        CPresetsPage* page = ShowFormat(sheet, "FLV");
        EXPECT_EQ(page->DefaultRow(), 2);
        // Move Down carries the bold mark with the preset.
        SelectRows(*page, {2});
        page->MoveDownButton()->click();
        EXPECT_EQ(RowNames(*page)[3], "Medium Quality");
        EXPECT_EQ(page->DefaultRow(), 3);
        EXPECT_TRUE(RowIsBold(*page, 3));
        EXPECT_FALSE(RowIsBold(*page, 2));
        EXPECT_TRUE(page->PresetList()->topLevelItem(3)->isSelected());
        // A row added above it and rows deleted above it leave it on its preset.
        SelectRows(*page, {0});
        page->AddButton()->click();  // row 1
        EXPECT_EQ(RowNames(*page)[4], "Medium Quality");
        EXPECT_EQ(page->DefaultRow(), 4);
        SelectRows(*page, {0, 2});
        page->DeleteButton()->click();
        EXPECT_EQ(RowNames(*page),
                  (QStringList{"Added", "High Quality", "Medium Quality", "DV Small", "DV Large"}));
        EXPECT_EQ(page->DefaultRow(), 2);
        EXPECT_TRUE(RowIsBold(*page, 2));
        // Deleted, it hands the mark to the row that takes its place.
        SelectRows(*page, {2});
        page->DeleteButton()->click();
        EXPECT_EQ(RowNames(*page)[2], "DV Small");
        EXPECT_TRUE(RowIsBold(*page, 2));
        // Default on the last row, then that row deleted: the new last row.
        SelectRows(*page, {3});
        page->DefaultButton()->click();
        EXPECT_TRUE(RowIsBold(*page, 3));
        page->DeleteButton()->click();
        EXPECT_EQ(page->DefaultRow(), 2);
        Ok(sheet);
    });
    const OutputFormat& flv = Format("FLV");
    EXPECT_EQ(Names(flv.Presets()),
              (std::vector<std::string>{"Added", "High Quality", "DV Small"}));
    EXPECT_EQ(flv.DefaultPreset(), 2);
}

TEST_F(PresetsSheetTest, HeartsMarkFavoritesThatSurviveEditsAndReachTheCatalogue)
{
    OutputFormat& flv = Format("FLV");
    ASSERT_TRUE(flv.Presets()[2]->IsFavorite());
    ASSERT_FALSE(flv.Presets()[0]->IsFavorite());
    ASSERT_FALSE(flv.Presets()[1]->IsFavorite());
    CPresetsSheet sheet(Catalogue());
    sheet.SetPresetEditor(Renamer("Edited"));
    Drive(sheet, [&] {
        CPresetsPage* page = ShowFormat(sheet, "FLV");
        QTreeWidget* list = page->PresetList();
        // The edited favourite keeps its heart though the editor cleared the preset's flags.
        SelectRows(*page, {2});
        page->EditButton()->click();
        EXPECT_EQ(RowNames(*page)[2], "Edited");
        EXPECT_TRUE(RowHasHeart(*page, 2));

        // A click on a row's heart place toggles it; so does Favorite.
        const QModelIndex index = list->model()->index(0, 0);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = list->visualRect(index);
        option.features =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
        option.text = RowNames(*page)[0];
        const QRect heart =
            list->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, list);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, heart.center());
        EXPECT_TRUE(RowHasHeart(*page, 0));
        SelectRows(*page, {1});
        page->FavoriteButton()->click();
        EXPECT_TRUE(RowHasHeart(*page, 1));
        page->FavoriteButton()->click();
        EXPECT_FALSE(RowHasHeart(*page, 1));
        Ok(sheet);
    });
    EXPECT_EQ(flv.Presets()[2]->settings().name.str(), "Edited");
    EXPECT_TRUE(flv.Presets()[2]->IsFavorite());
    EXPECT_TRUE(flv.Presets()[0]->IsFavorite());
    EXPECT_FALSE(flv.Presets()[1]->IsFavorite());
}

TEST_F(PresetsSheetTest, EachFormatKeepsItsWorkWhileTheUserMovesBetweenFormats)
{
    CPresetsSheet sheet(Catalogue());
    sheet.SetPresetEditor(Renamer("Mine"));
    Drive(sheet, [&] {
        CPresetsPage* page = ShowFormat(sheet, "FLV");
        SelectRows(*page, {0});
        page->EditButton()->click();
        page->FavoriteButton()->click();
        page->MoveDownButton()->click();  // "Mine" to row 1; the default stays on row 2
        ShowFormat(sheet, "SWF");
        SelectRows(*page, {0});
        page->DeleteButton()->click();
        ShowFormat(sheet, "MP3");  // another page
        page = ShowFormat(sheet, "FLV");
        EXPECT_EQ(RowNames(*page)[1], "Mine");
        EXPECT_TRUE(RowHasHeart(*page, 1));
        EXPECT_EQ(page->DefaultRow(), 2);
        Ok(sheet);
    });
    EXPECT_EQ(Format("FLV").Presets()[1]->settings().name.str(), "Mine");
    EXPECT_TRUE(Format("FLV").Presets()[1]->IsFavorite());
    EXPECT_EQ(Format("SWF").Presets().size(), Format("SWF").MakeFactoryPresets().size() - 1);
}

TEST_F(PresetsSheetTest, ResetAllAsksFirstAndCancelDoesNotUndoIt)
{
    // The user's own presets in two categories.
    Format("MP3").Presets().pop_back();
    Format("FLV").SetDefaultPreset(0);
    const auto users = Everything();
    ASSERT_FALSE(AllBuiltIn());

    {
        CPresetsSheet sheet(Catalogue());
        Drive(
            sheet,
            [&] {
                CPresetsPage* page = ShowFormat(sheet, "FLV");
                sheet.ResetAllButton()->click();
                EXPECT_EQ(questions, QStringList{"Reset all presets to the built-in ones? Your "
                                                 "own presets will be lost."});
                // No: the page still shows the user's presets, and OK keeps them.
                EXPECT_EQ(page->FormatTree()->currentItem(), page->FormatItem("FLV"));
                EXPECT_EQ(page->DefaultRow(), 0);
                Ok(sheet);
            },
            QMessageBox::No);
        EXPECT_FALSE(sheet.PresetsReset());
        EXPECT_EQ(Everything(), users);
    }

    questions.clear();
    CPresetsSheet sheet(Catalogue());
    Drive(
        sheet,
        [&] {
            CPresetsPage* page = ShowFormat(sheet, "FLV");
            sheet.ResetAllButton()->click();
            EXPECT_EQ(questions.size(), 1);
            // Yes: at once, in the catalogue; the pages show their formats anew, none chosen.
            EXPECT_TRUE(AllBuiltIn());
            EXPECT_EQ(page->FormatTree()->currentItem(), nullptr);
            EXPECT_EQ(page->PresetList()->topLevelItemCount(), 0);
            EXPECT_FALSE(page->AddButton()->isEnabled());
            Cancel(sheet);
        },
        QMessageBox::Yes);
    EXPECT_TRUE(sheet.PresetsReset());
    EXPECT_TRUE(AllBuiltIn());
}

// What a presets file holds for one format, read by the store's own loader into a catalogue of
// its own: "name" per preset, with " | favourite" for a heart, then "default N".
std::vector<std::string> FileContents(const MediaCatalogue& like, const std::string& path,
                                      const char* format)
{
    MediaCatalogue catalogue(like.FactoryName());
    catalogue.BuildCatalogue(PresetStoreLocation{path, {}, true});
    EXPECT_EQ(catalogue.StoreCheck().result, PresetLoadResult::Loaded) << path;
    const OutputFormat* read = catalogue.FindFormat(format);
    if (read == nullptr) {
        ADD_FAILURE() << "no format " << format;
        return {};
    }
    std::vector<std::string> lines;
    for (const auto& preset : read->Presets())
        lines.push_back(preset->settings().name.str() +
                        (preset->IsFavorite() ? " | favourite" : ""));
    lines.push_back("default " + std::to_string(read->DefaultPreset()));
    return lines;
}

// The same for a page's rows, as the user sees them.
std::vector<std::string> RowContents(const CPresetsPage& page, const std::vector<int>& rows)
{
    std::vector<std::string> lines;
    int defaultAt = 0;
    for (const int row : rows) {
        if (row == page.DefaultRow())
            defaultAt = static_cast<int>(lines.size());
        lines.push_back(RowNames(page)[row].toStdString() +
                        (RowHasHeart(page, row) ? " | favourite" : ""));
    }
    lines.push_back("default " + std::to_string(defaultAt));
    return lines;
}

TEST_F(PresetsSheetTest, ExportWritesTheRowsAsThePageShowsThem)
{
    const auto before = Everything();
    test::TempDir target;
    std::vector<std::string> all;
    std::vector<std::string> chosen;
    CPresetsSheet sheet(Catalogue());
    Drive(sheet, [&] {
        CPresetsPage* page = ShowFormat(sheet, "FLV");
        // Unsaved work: a heart on the first row, which then moves down one.
        SelectRows(*page, {0});
        page->FavoriteButton()->click();
        page->MoveDownButton()->click();
        EXPECT_EQ(page->DefaultRow(), 2);

        // With no row selected, the whole list; a name without extension gets ".xml".
        SelectRows(*page, {});
        chosenFile = target.File("all");
        page->ExportButton()->click();
        all = RowContents(*page, {0, 1, 2, 3, 4, 5});
        // With rows selected, just those, in list order; the default is not among them.
        SelectRows(*page, {3, 1});
        chosenFile = target.File("chosen presets.xml");
        page->ExportButton()->click();
        chosen = RowContents(*page, {1, 3});
        Cancel(sheet);
    });
    EXPECT_EQ(fileDialogs, (QStringList{"Export Presets | FLV Presets.xml",
                                        "Export Presets | FLV Presets.xml"}));
    EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
    EXPECT_EQ(FileContents(Catalogue(), target.File("all.xml"), "FLV"), all);
    EXPECT_EQ(FileContents(Catalogue(), target.File("chosen presets.xml"), "FLV"), chosen);
    EXPECT_EQ(chosen.back(), "default 0");
    // Exporting is no change to the presets.
    EXPECT_EQ(Everything(), before);
}

TEST_F(PresetsSheetTest, ImportAppendsToEveryCategoryAndOnlyOkKeepsIt)
{
    // A file a user sent: two FLV presets (one a favourite there) and one MP3 preset.
    test::TempDir files;
    const std::string sent = files.File("sent presets.xml");
    OutputFormat& flv = Format("FLV");
    OutputFormat& mp3 = Format("MP3");
    const ExportList lists[] = {
        {&flv, {flv.Presets()[0].get(), flv.Presets()[2].get()}, 1},
        {&mp3, {mp3.Presets()[0].get()}, 0},
    };
    ASSERT_EQ(ExportPresets(Catalogue(), sent, lists).result, PresetWriteResult::Written);
    const std::string broken = files.Write("broken presets.xml", "<Presets><Factory");
    const std::string mp3First = mp3.Presets()[0]->settings().name.str();
    const auto mp3Before = Contents(mp3);
    const auto before = Everything();

    // Cancel drops what was imported.
    {
        CPresetsSheet sheet(Catalogue());
        Drive(sheet, [&] {
            CPresetsPage* page = ShowFormat(sheet, "FLV");
            const int defaultRow = page->DefaultRow();
            chosenFile = sent;
            page->ImportButton()->click();
            EXPECT_EQ(questions, QStringList{"Imported 3 presets."});
            const QStringList rows = RowNames(*page);
            EXPECT_EQ(rows.size(), 8);
            EXPECT_EQ(rows.mid(6), (QStringList{"Modem Quality (2)", "Medium Quality (2)"}));
            EXPECT_FALSE(RowHasHeart(*page, 7));
            EXPECT_EQ(page->DefaultRow(), defaultRow);
            Cancel(sheet);
        });
        EXPECT_EQ(fileDialogs, QStringList{"Import Presets | "});
        EXPECT_EQ(Everything(), before);
    }

    // OK keeps it, in the MP3 page that was never opened too. Names are made unique against
    // the rows the page shows, so a deleted row's name is free again; a refused file changes
    // nothing and is named.
    questions.clear();
    CPresetsSheet sheet(Catalogue());
    Drive(sheet, [&] {
        CPresetsPage* page = ShowFormat(sheet, "FLV");
        SelectRows(*page, {0});
        page->DeleteButton()->click();
        chosenFile = broken;
        page->ImportButton()->click();
        EXPECT_EQ(questions.size(), 1);
        EXPECT_TRUE(questions.value(0).startsWith("Cannot import presets from '" +
                                                  QString::fromStdString(broken) + "'"))
            << questions.value(0).toStdString();
        EXPECT_EQ(RowNames(*page).size(), 5);
        chosenFile = sent;
        page->ImportButton()->click();
        EXPECT_EQ(RowNames(*page).mid(5), (QStringList{"Modem Quality", "Medium Quality (2)"}));
        Ok(sheet);
    });
    ASSERT_EQ(flv.Presets().size(), 7u);
    EXPECT_EQ(flv.Presets()[5]->settings().name.str(), "Modem Quality");
    EXPECT_EQ(flv.Presets()[6]->settings().name.str(), "Medium Quality (2)");
    EXPECT_FALSE(flv.Presets()[6]->IsFavorite());
    auto mp3Now = Contents(mp3);
    ASSERT_EQ(mp3Now.size(), mp3Before.size() + 1);
    EXPECT_EQ(mp3Now.back().substr(0, mp3First.size() + 7), mp3First + " (2) | ");
    mp3Now.pop_back();
    EXPECT_EQ(mp3Now, mp3Before);
    // FLV's default is the same preset, one row up.
    EXPECT_EQ(flv.DefaultPreset(), 1);
}

// The store in use holds every format's presets: Export over it would keep only the exported
// ones. It is refused, after the file dialog's own question, and the store is left as it is.
TEST_F(PresetsSheetTest, ExportOntoThePresetStoreInUseIsRefused)
{
    ASSERT_TRUE(Catalogue().SavePresets());
    const std::string store = Catalogue().StoreLocation().userPath;
    const test::Node before = test::Look(store);
    CPresetsSheet sheet(Catalogue());
    // The file dialog is ended from the event loop, so that its question about the file that
    // exists comes up where the answerer can answer it.
    test::ModalAnswerer answerer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            questions.push_back(box->text());
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            (yes != nullptr ? yes : box->button(QMessageBox::Ok))->click();
            return true;
        }
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            const QFileInfo chosen(QString::fromStdString(store));
            dialog->setDirectory(chosen.absolutePath());
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                ->setText(chosen.fileName());
            QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
            return true;
        }
        if (modal != &sheet)
            return false;
        QMetaObject::invokeMethod(
            &sheet,
            [&] {
                ShowFormat(sheet, "FLV")->ExportButton()->click();
                Cancel(sheet);
            },
            Qt::QueuedConnection);
        return true;
    });
    sheet.exec();
    ASSERT_EQ(questions.size(), 2) << questions.join('\n').toStdString();
    EXPECT_EQ(questions.back().toStdString(), "Will not export the presets to '" + store +
                                                  "': it is the preset store in use ('" + store +
                                                  "'); it is left as it is.");
    EXPECT_EQ(test::Look(store), before);
}

// Import goes through the same rules as the command line's: what a list cannot show in a
// name is replaced, and the box says so.
TEST_F(PresetsSheetTest, ImportReplacesWhatANameCannotShowAndSaysSo)
{
    test::TempDir files;
    const std::string sent = files.Write(
        "odd.xml",
        "<Presets><Factory Name=\"Korvane Drennick\"><Group Name=\"Audios\"><Format Name=\"MP3\">"
        "<Preset Name=\"tab&#9;bell&#7;\" Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"0\" "
        "SampleRate=\"0\" BitRate=\"128000\" Disable=\"0\"/></Preset><Preset Name=\"\" "
        "Favorite=\"0\"><Audio Format=\"mp3\" Channels=\"0\" SampleRate=\"0\" "
        "BitRate=\"160000\" Disable=\"0\"/></Preset></Format></Group></Factory></Presets>");
    CPresetsSheet sheet(Catalogue());
    Drive(sheet, [&] {
        CPresetsPage* page = ShowFormat(sheet, "MP3");
        chosenFile = sent;
        page->ImportButton()->click();
        EXPECT_EQ(RowNames(*page).mid(4), (QStringList{"tab bell ", "Imported Preset"}));
        Ok(sheet);
    });
    EXPECT_EQ(questions, QStringList{"Imported 2 presets (2 renamed: their names were empty or "
                                     "held control characters or bytes that are not UTF-8)."});
    EXPECT_EQ(Format("MP3").Presets().back()->settings().name.str(), "Imported Preset");
}

TEST_F(PresetsSheetTest, ButtonsAreEnabledByTheFormatAndTheSelectedRows)
{
    // A format without presets.
    Format("SWF").Presets().clear();
    FormatGroup& flash = *Catalogue().Groups()[3];
    struct Case {
        const char* what;
        const char* format;  // none chosen when null
        std::vector<int> rows;
        // Add and Reset, then Edit, Delete, Default and Favorite, then Move Up, Move Down,
        // then Export (Import is always enabled).
        bool add, edit, up, down, exportable;
    };
    const Case cases[] = {
        {"no format", nullptr, {}, false, false, false, false, false},
        {"no row", "FLV", {}, true, false, false, false, true},
        {"first row", "FLV", {0}, true, true, false, true, true},
        {"middle row", "FLV", {2}, true, true, true, true, true},
        {"last row", "FLV", {5}, true, true, true, false, true},
        {"first and last rows", "FLV", {0, 5}, true, true, false, true, true},
        {"last and middle rows", "FLV", {5, 3}, true, true, true, true, true},
        {"empty format", "SWF", {}, true, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPresetsPage page(flash);
        if (c.format != nullptr)
            page.FormatTree()->setCurrentItem(page.FormatItem(c.format));
        SelectRows(page, c.rows);
        EXPECT_EQ(page.AddButton()->isEnabled(), c.add);
        EXPECT_EQ(page.ResetButton()->isEnabled(), c.add);
        for (QPushButton* button : {page.EditButton(), page.DeleteButton(), page.DefaultButton(),
                                    page.FavoriteButton()}) {
            EXPECT_EQ(button->isEnabled(), c.edit) << button->text().toStdString();
        }
        EXPECT_EQ(page.MoveUpButton()->isEnabled(), c.up);
        EXPECT_EQ(page.MoveDownButton()->isEnabled(), c.down);
        EXPECT_EQ(page.ExportButton()->isEnabled(), c.exportable);
        EXPECT_TRUE(page.ImportButton()->isEnabled());
    }
}

}  // namespace
}  // namespace pellumar
