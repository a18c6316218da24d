#pragma once

#include <QWidget>

class QPushButton;

namespace pellumar {

class CCodecPanel;
class CFavoritePage;
class FormatGroup;
class MediaCatalogue;
class OutputFormat;
class Preset;
class TwoColumnComboBox;

// One category's page of the format settings: the category's formats, the chosen format's
// presets and "Custom", and the codec controls (CCodecPanel) loaded from the chosen preset.
//
// The page works on the catalogue's own objects. Choosing a format or a preset is written to
// the catalogue's selection memory at once (the category's format, the format's preset), also
// when the sheet is cancelled later. Editing the controls selects the first stored preset whose
// settings equal the edited ones, or "Custom", without loading it; only OnOK writes the edited
// settings, into the format's Custom preset.
//
// "Add to Favorites" and "Remove from Favorites" share one place and act on the preset the
// preset list shows, through the Favorites page; they are hidden when the catalogue offers no
// favourites (there is no Favorites page then) and disabled for "Custom".
//
// Threads: GUI thread only. The catalogue, the category and the Favorites page must outlive
// the page.
class CFormatPage : public QWidget {
    Q_OBJECT

public:
    // `tab` is the output page's tab of the category; `favorites` is null when the catalogue
    // offers no favourites.
    CFormatPage(MediaCatalogue& catalogue, FormatGroup& group, int tab, CFavoritePage* favorites,
                QWidget* parent = nullptr);

    // The page became the sheet's current one: its tab becomes the current tab.
    void OnSetActive();
    // OK while this page is the current one: the format's Custom preset takes the edited
    // settings (its name stays), and the page's tab becomes the current tab.
    void OnOK();

    int Tab() const { return m_tab; }
    OutputFormat* CurrentFormat() const { return m_format; }
    // The preset the controls were loaded from (the editing does not change it).
    Preset* CurrentPreset() const { return m_preset; }

    TwoColumnComboBox* FormatList() const { return m_formats; }
    TwoColumnComboBox* PresetList() const { return m_presets; }
    CCodecPanel* Panel() const { return m_panel; }
    QPushButton* AddFavoriteButton() const { return m_addFavorite; }
    QPushButton* RemoveFavoriteButton() const { return m_removeFavorite; }

private:
    void BuildControls();
    // Lists the category's formats and chooses the remembered one (the default when out of
    // range), then its presets.
    void FillFormats();
    // Lists the format's presets and "Custom" and chooses the remembered one (the default when
    // out of range), then loads the controls from it.
    void FillPresets();
    void FormatChosen(int position);
    void PresetChosen(int position);
    void LoadControls();
    // Selects the stored preset the edited settings equal, or "Custom".
    void MatchSettings();
    void UpdateFavoriteButtons();
    void SetFavorite(bool on);
    // The preset the preset list shows, or null.
    Preset* ListedChoice() const;

    MediaCatalogue& m_catalogue;
    FormatGroup& m_group;
    const int m_tab;
    CFavoritePage* m_favorites;

    TwoColumnComboBox* m_formats = nullptr;
    TwoColumnComboBox* m_presets = nullptr;
    CCodecPanel* m_panel = nullptr;
    QPushButton* m_addFavorite = nullptr;
    QPushButton* m_removeFavorite = nullptr;

    OutputFormat* m_format = nullptr;
    Preset* m_preset = nullptr;
    int m_formatPosition = -1;
    int m_presetPosition = -1;
};

}  // namespace pellumar
