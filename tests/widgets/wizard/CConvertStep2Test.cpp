// The output settings page on the real catalogue: restoring the stored selection with its
// fallbacks, the tabs and lists, favourites, the output folder box and folder picker, Next
// without a preset, and what the page hands to the run and to the settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetText.h"
#include "support/GuiTest.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/ui/FolderComboBox.h"
#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/wizard/CConvertStep2.h"
#include "widgets/wizard/CPropertySheetEx2.h"

namespace pellumar {
namespace {

constexpr int kVideos = 1;
constexpr int kAudios = 2;
constexpr int kDevices = 3;
constexpr int kFlash = 4;

// Hands the first modal dialog of type T to `answer` (once), which must close it.
template <typename T>
class ModalAnswerer {
public:
    explicit ModalAnswerer(std::function<void(T*)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (dialog == nullptr || m_answered)
                return;
            m_answered = true;
            m_answer(dialog);
        });
        m_timer.start(10);
    }
    bool Answered() const { return m_answered; }

private:
    std::function<void(T*)> m_answer;
    bool m_answered = false;
    QTimer m_timer;
};

std::string Name(const Preset* preset)
{
    return preset == nullptr ? std::string("(none)") : preset->settings().name.str();
}

class ConvertStep2Test : public test::GuiTest {
protected:
    AppSettings& Settings() { return m_app.App().Settings(); }
    MediaCatalogue& Catalogue() { return m_app.App().Catalogue(); }
    OutputFormat& Format(int tab, int position)
    {
        return *Catalogue().Groups()[static_cast<std::size_t>(tab - 1)]->Formats()[position];
    }
    Preset* PresetOf(int tab, int format, int position)
    {
        return Format(tab, format).Presets()[static_cast<std::size_t>(position)].get();
    }
    // Every favourite in catalogue order, as the Favorites tab lists them.
    std::vector<Preset*> Favorites()
    {
        std::vector<Preset*> favorites;
        for (OutputFormat* format : Catalogue().Formats()) {
            for (const auto& preset : format->Presets()) {
                if (preset->IsFavorite())
                    favorites.push_back(preset.get());
            }
        }
        return favorites;
    }
    // Leaves only `keep` marked as a favourite (none when null).
    void KeepOnlyFavorite(const Preset* keep)
    {
        for (OutputFormat* format : Catalogue().Formats()) {
            for (const auto& preset : format->Presets())
                preset->SetFavorite(preset.get() == keep);
        }
    }

    // A wizard with the page and a page after it, the page active.
    CConvertStep2* Open()
    {
        m_sheet = std::make_unique<CPropertySheetEx2>();
        auto* page = new CConvertStep2(m_app.App());
        m_sheet->AddPage(page);
        m_sheet->AddPage(new CPropertyPageEx2("Next", "page"));
        m_sheet->SetActivePage(0);
        m_sheet->resize(780, 640);
        m_sheet->show();
        return page;
    }
    void Close() { m_sheet.reset(); }

    test::TestApp m_app;
    std::unique_ptr<CPropertySheetEx2> m_sheet;
};

TEST_F(ConvertStep2Test, FirstStartShowsTheDefaultCategoryAndAnEmptyFolder)
{
    CConvertStep2* page = Open();
    EXPECT_EQ(page->HeaderTitle(), "Output Settings");
    EXPECT_EQ(page->HeaderSubtitle(), "Select output folder and set output format");
    EXPECT_TRUE(m_sheet->BackButton()->isEnabled());
    EXPECT_TRUE(m_sheet->NextButton()->isEnabled());
    EXPECT_EQ(m_sheet->NextButton()->text(), "&Convert");

    QStringList tabs;
    for (int i = 0; i < page->Tabs()->count(); ++i)
        tabs << page->Tabs()->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Favorites", "Videos", "Audios", "Devices", "Flash", "Modern"}));
    EXPECT_EQ(page->Tabs()->currentIndex(), kVideos);
    EXPECT_TRUE(page->FolderBox()->currentText().isEmpty());
    EXPECT_EQ(page->FolderBox()->count(), 0);

    // The first format with its default preset, and the lists a category tab shows.
    EXPECT_TRUE(page->FormatList()->isVisible());
    EXPECT_TRUE(page->PresetList()->isVisible());
    EXPECT_FALSE(page->FavoriteList()->isVisible());
    EXPECT_EQ(page->FormatList()->count(), 8);
    EXPECT_EQ(page->FormatList()->itemText(0), "MP4\t.mp4");
    EXPECT_EQ(page->FormatList()->itemText(7), "GIF\t.gif");
    QStringList presets;
    for (int i = 0; i < page->PresetList()->count(); ++i)
        presets << page->PresetList()->itemText(i);
    EXPECT_EQ(presets, QStringList({"MPEG-4 Format", "H.264 Format", "H.263 Format\t352 x 288",
                                    "XviD Format", "Custom"}));
    EXPECT_EQ(page->CurrentPreset(), PresetOf(kVideos, 0, 0));

    // The summary and the favourite button of that preset.
    const PresetDescription texts = DescribeSettings(*page->CurrentPreset());
    EXPECT_EQ(page->FormatSummary()->text().toStdString(), texts.format);
    EXPECT_EQ(page->VideoSummary()->text().toStdString(), texts.video);
    EXPECT_EQ(page->AudioSummary()->text().toStdString(), texts.audio);
    EXPECT_TRUE(page->FormatSummary()->isReadOnly());
    EXPECT_TRUE(page->VideoSummary()->isEnabled());
    EXPECT_TRUE(page->AudioLabel()->isEnabled());
    EXPECT_TRUE(page->AddFavoriteButton()->isHidden());
    EXPECT_FALSE(page->RemoveFavoriteButton()->isHidden());
    EXPECT_EQ(page->AddFavoriteButton()->toolTip(), "Add to Favorites");
    EXPECT_EQ(page->RemoveFavoriteButton()->toolTip(), "Remove from Favorites");
    EXPECT_EQ(page->FormatList()->toolTip(), "Select Output File Format");
    EXPECT_EQ(page->PresetList()->toolTip(), "Select Preset for Format Settings");
}

TEST_F(ConvertStep2Test, RestoresTheStoredSelectionOrFallsBackToTheDefaults)
{
    struct Case {
        const char* what;
        int group, format, preset;
        int defaultGroup;
        int tab;
        int expectFormat, expectPreset;  // on a category tab
    };
    // MP4 has four presets, so "Custom" stands at position 4; FLV's default preset is 2.
    const std::vector<Case> cases = {
        {"stored category", kAudios, 0, 2, 0, kAudios, 0, 2},
        {"stored device", kDevices, 7, 5, 0, kDevices, 7, 5},
        {"format out of range", kVideos, 8, 1, 0, kVideos, 0, 1},
        {"preset out of range", kVideos, 1, 7, 0, kVideos, 1, 0},
        {"stored Custom gives the default", kVideos, 0, 4, 0, kVideos, 0, 0},
        {"default category's tab", -1, -1, -1, 3, kFlash, 0, 2},
        {"group out of range", 6, 0, 1, 1, kAudios, 0, 1},  // 5 is "Modern"
        {"both out of range", 9, 0, 0, 7, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settings().group = c.group;
        Settings().format = c.format;
        Settings().preset = c.preset;
        Catalogue().SetDefaultGroup(c.defaultGroup);
        CConvertStep2* page = Open();
        EXPECT_EQ(page->Tabs()->currentIndex(), c.tab);
        if (c.tab != CConvertStep2::kFavoritesTab) {
            EXPECT_EQ(page->FormatList()->currentIndex(), c.expectFormat);
            EXPECT_EQ(page->PresetList()->currentIndex(), c.expectPreset);
            EXPECT_EQ(Name(page->CurrentPreset()),
                      Name(PresetOf(c.tab, c.expectFormat, c.expectPreset)));
            EXPECT_EQ(page->CurrentPreset(), PresetOf(c.tab, c.expectFormat, c.expectPreset));
        }
        Close();
    }
}

TEST_F(ConvertStep2Test, RestoresTheFavoritesPosition)
{
    const std::vector<Preset*> favorites = Favorites();
    ASSERT_GE(favorites.size(), 3u);
    struct Case {
        int stored;
        int shown;
    };
    for (const Case& c : std::vector<Case>{{2, 2}, {-1, 0}, {99, 0}}) {
        SCOPED_TRACE(c.stored);
        Settings().group = CConvertStep2::kFavoritesTab;
        Settings().preset = c.stored;
        Settings().presetName.clear();  // a store of the number alone
        CConvertStep2* page = Open();
        EXPECT_TRUE(page->FavoriteList()->isVisible());
        EXPECT_FALSE(page->FormatList()->isVisible());
        EXPECT_FALSE(page->PresetList()->isVisible());
        EXPECT_EQ(page->FavoriteList()->count(), static_cast<int>(favorites.size()));
        EXPECT_EQ(page->FavoriteList()->currentIndex(), c.shown);
        EXPECT_EQ(page->CurrentPreset(), favorites[static_cast<std::size_t>(c.shown)]);
        Close();
    }
    // The entry text: format name, extension, and the preset's text without columns.
    Settings().preset = 2;
    Settings().presetName.clear();
    CConvertStep2* page = Open();
    EXPECT_EQ(page->FavoriteList()->itemText(0), "MP4 (.mp4)\tMPEG-4 Format");
    EXPECT_EQ(page->FavoriteList()->currentText(), "MPEG1 (.mpg)\tAuto");
}

TEST_F(ConvertStep2Test, TabsKeepTheirChoicesInTheCatalogue)
{
    Settings().group = kVideos;
    CConvertStep2* page = Open();
    page->FormatList()->setCurrentIndex(2);  // MPEG1
    page->PresetList()->setCurrentIndex(1);
    EXPECT_EQ(page->CurrentPreset(), PresetOf(kVideos, 2, 1));

    page->Tabs()->setCurrentIndex(kAudios);
    EXPECT_EQ(page->FormatList()->itemText(0), "MP3\t.mp3");
    EXPECT_EQ(page->CurrentPreset()->format().DisplayName(), "MP3");
    page->Tabs()->setCurrentIndex(kVideos);
    EXPECT_TRUE(page->FormatList()->isVisible());
    EXPECT_EQ(page->FormatList()->currentIndex(), 2);
    EXPECT_EQ(page->PresetList()->currentIndex(), 1);
    EXPECT_EQ(page->CurrentPreset(), PresetOf(kVideos, 2, 1));

    // A format remembers its preset when another format was chosen in between.
    page->FormatList()->setCurrentIndex(0);
    page->FormatList()->setCurrentIndex(2);
    EXPECT_EQ(page->PresetList()->currentIndex(), 1);

    // The Favorites tab selects the remembered favourites position.
    Catalogue().SetCurrentFavorite(3);
    page->Tabs()->setCurrentIndex(CConvertStep2::kFavoritesTab);
    EXPECT_EQ(page->FavoriteList()->currentIndex(), 3);
    EXPECT_EQ(page->CurrentPreset(), Favorites()[3]);
    EXPECT_TRUE(page->FavoriteList()->isVisible());
    EXPECT_EQ(Catalogue().CurrentTab(), CConvertStep2::kFavoritesTab);

    // A remembered position that no longer exists gives the first favourite.
    page->Tabs()->setCurrentIndex(kVideos);
    Catalogue().SetCurrentFavorite(99);
    page->Tabs()->setCurrentIndex(CConvertStep2::kFavoritesTab);
    EXPECT_EQ(page->FavoriteList()->currentIndex(), 0);
    EXPECT_EQ(page->CurrentPreset(), Favorites()[0]);
}

// Replaces every preset of `format` by a copy, as the presets manager's OK does; `extra`
// copies of the last one are added at the end.
void ReplacePresets(OutputFormat& format, int extra)
{
    std::vector<std::unique_ptr<Preset>> copies;
    for (const auto& preset : format.Presets())
        copies.push_back(preset->Copy());
    for (int i = 0; i < extra; ++i)
        copies.push_back(format.Presets().back()->Copy());
    format.Presets() = std::move(copies);
}

TEST_F(ConvertStep2Test, ReloadPresetsShowsTheNewPresetsAndKeepsTheChoice)
{
    // A category tab: the chosen position stays; a chosen "Custom" stays "Custom".
    Settings().group = kVideos;
    CConvertStep2* page = Open();
    OutputFormat& mp4 = Format(kVideos, 0);
    page->PresetList()->setCurrentIndex(1);
    ReplacePresets(mp4, 0);
    page->ReloadPresets();
    EXPECT_EQ(page->PresetList()->currentIndex(), 1);
    EXPECT_EQ(page->CurrentPreset(), PresetOf(kVideos, 0, 1));

    const int custom = mp4.CustomPosition();
    page->PresetList()->setCurrentIndex(custom);
    ReplacePresets(mp4, 2);
    page->ReloadPresets();
    EXPECT_EQ(page->PresetList()->currentIndex(), custom + 2);
    EXPECT_EQ(page->PresetList()->itemText(custom + 2), "Custom");
    EXPECT_EQ(page->CurrentPreset(), &mp4.CustomPreset());

    // The Favorites tab lists the new favourites and chooses one of them.
    page->Tabs()->setCurrentIndex(CConvertStep2::kFavoritesTab);
    for (OutputFormat* format : Catalogue().Formats())
        ReplacePresets(*format, 0);
    page->ReloadPresets();
    const std::vector<Preset*> favorites = Favorites();
    ASSERT_EQ(page->FavoriteList()->count(), static_cast<int>(favorites.size()));
    for (int i = 0; i < page->FavoriteList()->count(); ++i)
        EXPECT_EQ(page->FavoriteList()->itemData(i).value<void*>(), favorites[i]);
    EXPECT_EQ(page->CurrentPreset(), favorites[page->FavoriteList()->currentIndex()]);
}

// Replaces the presets of `format` by copies in reverse order, as the presets manager's OK
// does after the user moved them.
void ReversePresets(OutputFormat& format)
{
    std::vector<std::unique_ptr<Preset>> copies;
    for (auto it = format.Presets().rbegin(); it != format.Presets().rend(); ++it)
        copies.push_back((*it)->Copy());
    format.Presets() = std::move(copies);
}

// A reorder in the presets manager moves the presets of a format the page does not show: the
// format still gives the preset that was chosen, not the one now at its position. Between
// runs of the program the settings keep the name beside the position, and a stored name that
// is listed wins; without one (an older store) or with one that is gone, the position counts.
TEST_F(ConvertStep2Test, TheChosenPresetIsRememberedByName)
{
    Settings().group = kVideos;
    CConvertStep2* page = Open();
    OutputFormat& mp4 = Format(kVideos, 0);
    page->FormatList()->setCurrentIndex(0);
    page->PresetList()->setCurrentIndex(2);
    ASSERT_EQ(Name(page->CurrentPreset()), "H.263 Format");
    page->FormatList()->setCurrentIndex(1);  // AVI
    ReversePresets(mp4);
    page->ReloadPresets();
    page->FormatList()->setCurrentIndex(0);
    EXPECT_EQ(page->PresetList()->currentIndex(), 1);
    EXPECT_EQ(Name(page->CurrentPreset()), "H.263 Format");
    Close();
    EXPECT_EQ(Settings().format, 0);
    EXPECT_EQ(Settings().preset, 1);
    EXPECT_EQ(Settings().presetName, "H.263 Format");

    struct Case {
        const char* name;
        int preset;
        std::string presetName;
        bool favorites;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"the name wins", 1, "H.263 Format", false, "H.263 Format"},
        {"no name stored", 1, "", false, "H.264 Format"},
        {"a name that is gone", 1, "Deleted", false, "H.264 Format"},
        {"a favourite by name", 3, "Auto", true, "Auto"},
    };
    ReversePresets(mp4);  // the next run of the program: "H.264 Format" second, "H.263" third
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Settings().group = c.favorites ? CConvertStep2::kFavoritesTab : kVideos;
        Settings().format = 0;
        Settings().preset = c.preset;
        Settings().presetName = c.presetName;
        page = Open();
        EXPECT_EQ(Name(page->CurrentPreset()), c.shown);
        if (c.favorites) {
            // The first favourite of that name, as the stored position holds another.
            const std::vector<Preset*> favorites = Favorites();
            int first = 0;
            while (first < static_cast<int>(favorites.size()) &&
                   Name(favorites[static_cast<std::size_t>(first)]) != c.presetName)
                ++first;
            EXPECT_NE(Name(favorites[3]), c.presetName);
            EXPECT_EQ(page->FavoriteList()->currentIndex(), first);
        }
        Close();
    }
}

TEST_F(ConvertStep2Test, CustomHidesTheFavoriteButtons)
{
    Settings().group = kVideos;
    CConvertStep2* page = Open();
    OutputFormat& mp4 = Format(kVideos, 0);
    ASSERT_EQ(page->PresetList()->itemText(4), "Custom");
    EXPECT_EQ(mp4.CustomPosition(), 4);

    page->PresetList()->setCurrentIndex(4);
    EXPECT_EQ(page->CurrentPreset(), &mp4.CustomPreset());
    EXPECT_TRUE(page->AddFavoriteButton()->isHidden());
    EXPECT_TRUE(page->RemoveFavoriteButton()->isHidden());
    EXPECT_FALSE(page->FormatSummary()->text().isEmpty());

    page->PresetList()->setCurrentIndex(1);  // not a favourite
    EXPECT_FALSE(page->AddFavoriteButton()->isHidden());
    EXPECT_TRUE(page->RemoveFavoriteButton()->isHidden());

    // An audio-only format greys the video line.
    page->Tabs()->setCurrentIndex(kAudios);
    EXPECT_FALSE(page->VideoLabel()->isEnabled());
    EXPECT_FALSE(page->VideoSummary()->isEnabled());
    EXPECT_TRUE(page->VideoSummary()->text().isEmpty());
    EXPECT_TRUE(page->AudioSummary()->isEnabled());
}

TEST_F(ConvertStep2Test, FavoriteButtonsOnACategoryTabKeepThePreset)
{
    Settings().group = kVideos;
    CConvertStep2* page = Open();
    page->PresetList()->setCurrentIndex(1);
    Preset* h264 = PresetOf(kVideos, 0, 1);
    ASSERT_EQ(page->CurrentPreset(), h264);
    const int before = page->FavoriteList()->count();

    page->AddFavoriteButton()->click();
    EXPECT_TRUE(h264->IsFavorite());
    EXPECT_TRUE(page->AddFavoriteButton()->isHidden());
    EXPECT_FALSE(page->RemoveFavoriteButton()->isHidden());
    EXPECT_EQ(page->FavoriteList()->count(), before + 1);
    EXPECT_EQ(page->FavoriteList()->itemText(1), "MP4 (.mp4)\tH.264 Format");
    EXPECT_EQ(page->CurrentPreset(), h264);

    // Removing it must not make a hidden favourite the preset to convert with.
    Catalogue().SetCurrentFavorite(5);
    page->RemoveFavoriteButton()->click();
    EXPECT_FALSE(h264->IsFavorite());
    EXPECT_EQ(page->FavoriteList()->count(), before);
    EXPECT_EQ(page->CurrentPreset(), h264);
    EXPECT_FALSE(page->AddFavoriteButton()->isHidden());

    // The Favorites tab lists the marks made here.
    page->AddFavoriteButton()->click();
    Catalogue().SetCurrentFavorite(1);
    page->Tabs()->setCurrentIndex(CConvertStep2::kFavoritesTab);
    EXPECT_EQ(page->CurrentPreset(), h264);
}

TEST_F(ConvertStep2Test, RemovingOnTheFavoritesTabSelectsTheNextFavorite)
{
    const std::vector<Preset*> favorites = Favorites();
    ASSERT_GE(favorites.size(), 3u);
    Settings().group = CConvertStep2::kFavoritesTab;
    Settings().preset = 1;
    CConvertStep2* page = Open();
    ASSERT_EQ(page->CurrentPreset(), favorites[1]);

    page->RemoveFavoriteButton()->click();
    EXPECT_FALSE(favorites[1]->IsFavorite());
    EXPECT_EQ(page->FavoriteList()->count(), static_cast<int>(favorites.size()) - 1);
    EXPECT_EQ(page->FavoriteList()->currentIndex(), 1);
    EXPECT_EQ(page->CurrentPreset(), favorites[2]);
    EXPECT_FALSE(page->RemoveFavoriteButton()->isHidden());
    EXPECT_EQ(page->FormatSummary()->text().toStdString(), DescribeSettings(*favorites[2]).format);
}

TEST_F(ConvertStep2Test, RemovingTheLastFavoriteKeepsThePreset)
{
    Preset* only = PresetOf(kAudios, 0, 1);
    KeepOnlyFavorite(only);
    Settings().group = CConvertStep2::kFavoritesTab;
    Settings().preset = 0;
    CConvertStep2* page = Open();
    ASSERT_EQ(page->CurrentPreset(), only);

    page->RemoveFavoriteButton()->click();
    EXPECT_EQ(page->FavoriteList()->count(), 0);
    EXPECT_EQ(page->FavoriteList()->currentIndex(), -1);
    EXPECT_EQ(page->CurrentPreset(), only);
    EXPECT_FALSE(page->AddFavoriteButton()->isHidden());
    EXPECT_TRUE(page->RemoveFavoriteButton()->isHidden());

    // Marking it again lists and selects it.
    page->AddFavoriteButton()->click();
    EXPECT_EQ(page->FavoriteList()->count(), 1);
    EXPECT_EQ(page->FavoriteList()->currentIndex(), 0);
    EXPECT_EQ(page->CurrentPreset(), only);
    EXPECT_FALSE(page->RemoveFavoriteButton()->isHidden());
}

TEST_F(ConvertStep2Test, NextWithoutAPresetSaysSoAndStays)
{
    KeepOnlyFavorite(nullptr);
    Settings().group = CConvertStep2::kFavoritesTab;
    CConvertStep2* page = Open();
    ASSERT_EQ(page->CurrentPreset(), nullptr);
    EXPECT_TRUE(page->FormatSummary()->text().isEmpty());
    EXPECT_TRUE(page->AddFavoriteButton()->isHidden());
    EXPECT_TRUE(page->RemoveFavoriteButton()->isHidden());

    QString title;
    QString text;
    QList<QAbstractButton*> buttons;
    ModalAnswerer<QMessageBox> answer([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        buttons = box->buttons();
        box->button(QMessageBox::Ok)->click();
    });
    m_sheet->Next();
    EXPECT_TRUE(answer.Answered());
    EXPECT_EQ(title, "Korvane Drennick");
    EXPECT_EQ(text, "You must select an output format.");
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_EQ(m_sheet->ActiveIndex(), 0);

    // With a preset (and a folder), Next goes on.
    page->Tabs()->setCurrentIndex(kAudios);
    ASSERT_NE(page->CurrentPreset(), nullptr);
    page->FolderBox()->setEditText(QDir::tempPath());
    m_sheet->Next();
    EXPECT_EQ(m_sheet->ActiveIndex(), 1);
}

// An empty output folder would send every output to "/": Next refuses it as it refuses a
// missing format, unless the outputs go to their inputs' folders.
TEST_F(ConvertStep2Test, NextWithoutAnOutputFolderSaysSoAndStays)
{
    const test::TempDir dir;
    const struct {
        QString folder;
        bool sameAsInput;
        bool refused;
    } cases[] = {
        {"", false, true},
        {"   ", false, true},
        {"", true, false},
        {QString::fromStdString(dir.Path()), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString() + (c.sameAsInput ? " (same as input)" : ""));
        CConvertStep2* page = Open();
        page->Tabs()->setCurrentIndex(kAudios);
        ASSERT_NE(page->CurrentPreset(), nullptr);
        page->SameAsInputBox()->setChecked(c.sameAsInput);
        page->FolderBox()->setEditText(c.folder);

        QString text;
        ModalAnswerer<QMessageBox> answer([&](QMessageBox* box) {
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        m_sheet->Next();
        EXPECT_EQ(answer.Answered(), c.refused);
        EXPECT_EQ(m_sheet->ActiveIndex(), c.refused ? 0 : 1);
        if (c.refused) {
            EXPECT_EQ(text, "You must select an output folder.");
        }
        Close();
    }
}

TEST_F(ConvertStep2Test, StoresTheSelectionWhenDestroyed)
{
    Settings().format = 6;
    CConvertStep2* page = Open();
    page->Tabs()->setCurrentIndex(kDevices);
    page->FormatList()->setCurrentIndex(7);
    page->PresetList()->setCurrentIndex(3);
    Close();
    EXPECT_EQ(Settings().group, kDevices);
    EXPECT_EQ(Settings().format, 7);
    EXPECT_EQ(Settings().preset, 3);

    page = Open();
    EXPECT_EQ(page->CurrentPreset(), PresetOf(kDevices, 7, 3));
    page->Tabs()->setCurrentIndex(CConvertStep2::kFavoritesTab);
    page->FavoriteList()->setCurrentIndex(4);
    Close();
    EXPECT_EQ(Settings().group, CConvertStep2::kFavoritesTab);
    EXPECT_EQ(Settings().preset, 4);
    EXPECT_EQ(Settings().format, 7);  // a category's position, untouched on the Favorites tab
}

TEST_F(ConvertStep2Test, SameAsInputFolderDisablesTheFolderChoice)
{
    Settings().sameAsInput = true;
    Settings().overwrite = true;
    CConvertStep2* page = Open();
    EXPECT_TRUE(page->SameAsInputBox()->isChecked());
    EXPECT_TRUE(page->OverwriteBox()->isChecked());
    EXPECT_FALSE(page->FolderBox()->isEnabled());
    EXPECT_FALSE(page->BrowseButton()->isEnabled());

    page->SameAsInputBox()->click();
    EXPECT_TRUE(page->FolderBox()->isEnabled());
    EXPECT_TRUE(page->BrowseButton()->isEnabled());
    page->SameAsInputBox()->click();
    EXPECT_FALSE(page->FolderBox()->isEnabled());
    EXPECT_FALSE(page->BrowseButton()->isEnabled());
}

TEST_F(ConvertStep2Test, ListsTheRecentFoldersWithTheFirstShown)
{
    const test::TempDir dir;
    const QString first = QString::fromStdString(dir.File("first"));
    const QString gone = QString::fromStdString(dir.File("gone"));
    const QString second = QString::fromStdString(dir.File("second"));
    ASSERT_TRUE(QDir().mkpath(first));
    ASSERT_TRUE(QDir().mkpath(second));
    Settings().recentFolders.Add(second.toStdString());
    Settings().recentFolders.Add(gone.toStdString());
    Settings().recentFolders.Add(first.toStdString());
    CConvertStep2* page = Open();
    FolderComboBox* box = page->FolderBox();
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(box->currentText(), first);
    EXPECT_EQ(box->itemText(1), gone);
    EXPECT_FALSE(box->itemIcon(0).isNull());
    EXPECT_TRUE(box->itemIcon(1).isNull());
    EXPECT_FALSE(box->itemIcon(2).isNull());
    EXPECT_NE(box->completer(), nullptr);

    // Dropping down re-reads the list and keeps the typed text.
    const QString third = QString::fromStdString(dir.File("third"));
    Settings().recentFolders.Add(third.toStdString());
    box->setEditText("typed");
    box->showPopup();
    box->hidePopup();
    EXPECT_EQ(box->count(), 4);
    EXPECT_EQ(box->itemText(0), third);
    EXPECT_EQ(box->currentText(), "typed");
}

TEST_F(ConvertStep2Test, BrowsePutsTheChosenFolderIntoTheBox)
{
    const test::TempDir dir;
    std::vector<QString> folders;
    for (const char* name : {"a", "b", "c", "new one"}) {
        folders.push_back(QString::fromStdString(dir.File(name)));
        ASSERT_TRUE(QDir().mkpath(folders.back()));
    }
    for (int i = 2; i >= 0; --i)
        Settings().recentFolders.Add(folders[static_cast<std::size_t>(i)].toStdString());
    CConvertStep2* page = Open();
    FolderComboBox* box = page->FolderBox();
    ASSERT_EQ(box->currentText(), folders[0]);

    const auto browse = [&](const QString& choose) {
        QString title;
        QString startedIn;
        ModalAnswerer<QFileDialog> answer([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            startedIn = dialog->directory().absolutePath();
            dialog->setDirectory(choose);
            static_cast<QDialog*>(dialog)->accept();
        });
        page->BrowseButton()->click();
        EXPECT_TRUE(answer.Answered());
        EXPECT_EQ(title, "Select output folder");
        return startedIn;
    };

    // A listed folder moves to the top and is selected.
    EXPECT_EQ(browse(folders[1]), folders[0]);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_EQ(box->currentText(), folders[1]);
    EXPECT_EQ(box->itemText(1), folders[0]);
    EXPECT_EQ(box->itemText(2), folders[2]);

    // Another folder becomes the text only; the recent list is the run's business.
    EXPECT_EQ(browse(folders[3]), folders[1]);
    EXPECT_EQ(box->currentText(), folders[3]);
    EXPECT_EQ(box->count(), 3);
    EXPECT_EQ(Settings().recentFolders.Entries().size(), 3u);
    EXPECT_EQ(page->OutputFolder(), folders[3]);
}

TEST_F(ConvertStep2Test, MakeRunSettingsCarriesThePageChoices)
{
    Settings().group = kAudios;
    CConvertStep2* page = Open();
    page->FolderBox()->setEditText("/tmp/out folder");
    page->OverwriteBox()->setChecked(true);
    RunSettings run = page->MakeRunSettings();
    EXPECT_EQ(run.outputFolder, "/tmp/out folder");
    EXPECT_FALSE(run.sameAsInput);
    EXPECT_TRUE(run.overwrite);
    EXPECT_EQ(run.preset, PresetOf(kAudios, 0, 0));
    EXPECT_EQ(run.jobs, kAutoJobs);  // the settings' "Simultaneous conversions:"
    EXPECT_TRUE(run.keepTags);       // and "Keep the source's tags"

    Settings().simultaneousConversions = 3;
    Settings().keepTags = false;
    page->SameAsInputBox()->setChecked(true);
    page->OverwriteBox()->setChecked(false);
    run = page->MakeRunSettings();
    EXPECT_TRUE(run.sameAsInput);
    EXPECT_FALSE(run.overwrite);
    EXPECT_EQ(run.jobs, 3);
    EXPECT_FALSE(run.keepTags);
}

}  // namespace
}  // namespace pellumar
