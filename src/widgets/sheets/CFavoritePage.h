#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pellumar {

class MediaCatalogue;
class Preset;
class TwoColumnComboBox;

// The "Favorites" page of the format settings: the list of every favourite preset of the
// catalogue (FillFavoriteList), the chosen one's codec values in read-only fields, and
// "Remove from Favorites". The list's position is the catalogue's favourites position at once.
//
// The favourite marks are changed here, for this page's button and for the format pages'
// buttons (SetFavorite), so that the list follows them; FavoritesChanged tells the output page
// afterwards that its own favourites list is out of date.
//
// Threads: GUI thread only. The catalogue must outlive the page.
class CFavoritePage : public QWidget {
    Q_OBJECT

public:
    explicit CFavoritePage(MediaCatalogue& catalogue, QWidget* parent = nullptr);

    // Marks or unmarks `preset`; when its mark changes, the list is filled again keeping the
    // current preset (the catalogue's position when it is gone) and the flag is set.
    void SetFavorite(Preset& preset, bool on);
    // True once a favourite mark has changed through this page or a format page.
    bool FavoritesChanged() const { return m_favoritesChanged; }
    // The selected favourite, or null.
    Preset* CurrentPreset() const { return m_preset; }

    // The page became the sheet's current one, or OK was pressed on it: the output page's
    // Favorites tab becomes the current tab.
    void OnSetActive();
    void OnOK();

    TwoColumnComboBox* List() const { return m_list; }
    QPushButton* RemoveButton() const { return m_remove; }
    QGroupBox* VideoGroup() const { return m_videoGroup; }
    QGroupBox* AudioGroup() const { return m_audioGroup; }
    // The eight read-only fields: video codec, size, frame rate, video bit rate, audio codec,
    // sample rate, audio bit rate, channels.
    QLineEdit* Field(int index) const { return m_fields[index]; }

    static constexpr int kFieldCount = 8;

private:
    // Fills the list, selecting `keep` when listed, else the catalogue's favourites position.
    void Fill(const Preset* keep);
    // Shows the selected favourite's values and remembers the position in the catalogue.
    void SelectionChanged();

    MediaCatalogue& m_catalogue;
    TwoColumnComboBox* m_list = nullptr;
    QGroupBox* m_videoGroup = nullptr;
    QGroupBox* m_audioGroup = nullptr;
    QLineEdit* m_fields[kFieldCount] = {};
    QLabel* m_labels[kFieldCount] = {};
    QPushButton* m_remove = nullptr;
    Preset* m_preset = nullptr;
    bool m_favoritesChanged = false;
};

}  // namespace pellumar
