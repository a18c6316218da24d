#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "core/engine/ConversionRun.h"
#include "widgets/wizard/CPropertyPageEx2.h"

class QCheckBox;
class QComboBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace pellumar {

class ConverterApp;
struct ConversionItem;
class FolderComboBox;
class FormatGroup;
class MediaCatalogue;
class OutputFormat;
class Preset;
class TwoColumnComboBox;

// The output settings page: where the converted files go (an output folder from the recent
// folders or the folder picker, or each input's own folder), whether existing files may be
// replaced, and the preset to convert with, chosen on a category tab (format, then preset) or
// from the flat list of favourite presets on the "Favorites" tab. A three-line summary shows
// the chosen preset; "+ Favorite" and "- Favorite" mark and unmark it. "Advanced..." (or a
// double click inside the "Settings" group) opens the format settings sheet; after its OK the
// page shows the tab, format and preset the catalogue then names.
//
// The choices live in the catalogue's selection memory (current tab, favourites position, each
// category's format, each format's preset) while the program runs; the page starts from the
// settings Group, Format, Preset and PresetName and writes them back when it is destroyed. The
// catalogue and the settings must outlive the page.
//
// While no choice was ever stored and the user has made none on the page, the page shows the
// first default each time it becomes active: the Audios tab with MP3 for a list of audio-only
// files, otherwise the catalogue's default tab.
//
// Threads: user-interface thread only.
class CConvertStep2 : public CPropertyPageEx2 {
    Q_OBJECT

public:
    // The tab of the favourite presets; tab i + 1 is the catalogue's category i.
    static constexpr int kFavoritesTab = 0;

    // The items of the input list, read when the page becomes active (for the first default).
    using ItemSource = std::function<std::vector<ConversionItem*>()>;

    explicit CConvertStep2(ConverterApp& app, ItemSource items = {}, QWidget* parent = nullptr);
    // Stores the selection in the settings: Group = the tab; on the Favorites tab Preset = the
    // favourites position; on a category tab Format and Preset = the list positions; and
    // PresetName = the chosen preset's name (empty for "Custom" or none).
    ~CConvertStep2() override;

    // Enables Back and Next, names Next "&Convert" and shows the first default while the user
    // has chosen nothing.
    void OnSetActive() override;
    // Without a current preset, says "You must select an output format." and stays; without
    // an output folder (only blanks typed, "Same as input folder" off), says "You must select
    // an output folder." and stays. An output folder that does not exist is offered to be
    // made (Yes makes it and goes on, No stays); one that cannot be made, or a path that is
    // no folder, is told with the reason and the page stays. With "Same as input folder" the
    // inputs' folders exist already.
    int OnWizardNext() override;

    // The run's choices.
    QString OutputFolder() const;
    bool SameAsInput() const;
    bool Overwrite() const;
    // The preset to convert with, or null when none is chosen.
    const Preset* CurrentPreset() const { return m_preset; }
    // The output folder (the box's text), the flags, the preset, the number of items converted
    // at once (the settings' simultaneous conversions) and the tag choice.
    RunSettings MakeRunSettings() const;

    // Lists the catalogue's presets again after their lists were replaced (by the presets
    // manager): the favourites list, and on a category tab the current format's presets. The
    // presets the page showed may be gone, so none of them is read again: the current preset
    // is chosen anew from the catalogue's selection memory, as when the tab is shown (a
    // position beyond the new list gives the format's default preset; a chosen "Custom" stays).
    void ReloadPresets();

    // The page's parts, for tests.
    FolderComboBox* FolderBox() const { return m_folder; }
    QPushButton* BrowseButton() const { return m_browse; }
    QCheckBox* SameAsInputBox() const { return m_sameAsInput; }
    QCheckBox* OverwriteBox() const { return m_overwrite; }
    QCheckBox* KeepStructureBox() const { return m_keepStructure; }
    QComboBox* LoudnessBox() const { return m_loudness; }
    QCheckBox* LoudnessAlbumBox() const { return m_loudnessAlbum; }
    QTabWidget* Tabs() const { return m_tabs; }
    TwoColumnComboBox* FavoriteList() const { return m_favorites; }
    TwoColumnComboBox* FormatList() const { return m_formats; }
    TwoColumnComboBox* PresetList() const { return m_presets; }
    QPushButton* AddFavoriteButton() const { return m_addFavorite; }
    QPushButton* RemoveFavoriteButton() const { return m_removeFavorite; }
    QLineEdit* FormatSummary() const { return m_formatText; }
    QLineEdit* VideoSummary() const { return m_videoText; }
    QLineEdit* AudioSummary() const { return m_audioText; }
    QLabel* VideoLabel() const { return m_videoLabel; }
    QLabel* AudioLabel() const { return m_audioLabel; }
    QPushButton* AdvancedButton() const { return m_advanced; }

protected:
    // A double click inside the "Settings" group runs the format settings sheet.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildFormatPane();
    void Restore();
    // The position in the filled preset list (category tab) or favourites list of the stored
    // choice: the entry whose preset has the stored name (the stored position when it has
    // it), else the stored position.
    int StoredPosition(const QComboBox* list) const;

    // The user chose something on the page: the first default no longer applies.
    void UserChose() { m_firstDefault = false; }
    // While the first default applies: the Audios tab with MP3 when every item of the list is
    // audio-only, else the tab the page started on.
    void ShowFirstDefault();
    bool ItemsAreAudioOnly() const;

    // Whether the run can write into the output folder: asks to make a missing one.
    bool OutputFolderReady();

    // Shows tab `tab` and selects what the catalogue remembers for it.
    void ApplyTab(int tab);
    // A choice in one of the three lists; positions that did not change are ignored.
    void FormatChosen(int position);
    void PresetChosen(int position);
    void FavoriteChosen(int position);

    void FillFormats();
    void FillPresets();
    // Lists every favourite preset in catalogue order and selects `keep` (or, when null, the
    // preset selected before) when it is still listed, else the remembered favourites
    // position. Selects only: applying the selection is the caller's business.
    void FillFavorites(const Preset* keep);
    // The format's default preset position, or 0 when that is out of range.
    int DefaultPresetPosition() const;

    // Shows the current preset's texts and the favourite button that fits it.
    void UpdateSummary();
    // Marks or unmarks the current preset as a favourite.
    void SetFavorite(bool on);

    // Runs the format settings sheet; after OK refills the favourites when they changed and
    // applies the catalogue's current tab.
    void RunFormatSheet();

    void UpdateFolderControls();
    void Browse();

    ConverterApp& m_app;
    MediaCatalogue& m_catalogue;
    ItemSource m_items;

    FolderComboBox* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    QCheckBox* m_sameAsInput = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QCheckBox* m_keepStructure = nullptr;
    QComboBox* m_loudness = nullptr;  // the target in LUFS as each entry's data; 0: off
    QCheckBox* m_loudnessAlbum = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_formatPane = nullptr;  // shown inside the current tab
    TwoColumnComboBox* m_favorites = nullptr;
    TwoColumnComboBox* m_formats = nullptr;
    TwoColumnComboBox* m_presets = nullptr;
    QPushButton* m_addFavorite = nullptr;
    QPushButton* m_removeFavorite = nullptr;
    QLineEdit* m_formatText = nullptr;
    QLineEdit* m_videoText = nullptr;
    QLineEdit* m_audioText = nullptr;
    QLabel* m_videoLabel = nullptr;
    QLabel* m_audioLabel = nullptr;
    QWidget* m_settingsGroup = nullptr;
    QPushButton* m_advanced = nullptr;

    int m_tab = -1;
    FormatGroup* m_group = nullptr;  // null on the Favorites tab
    OutputFormat* m_format = nullptr;
    Preset* m_preset = nullptr;
    int m_favoritePosition = -1;
    int m_formatPosition = -1;
    int m_presetPosition = -1;
    bool m_firstDefault = false;  // no choice stored, none made yet
    int m_firstTab = kFavoritesTab;
};

}  // namespace pellumar
