#pragma once

#include <vector>

#include "widgets/sheets/CPropertySheet2.h"
#include "widgets/sheets/PresetEditor.h"

class QPushButton;

namespace pellumar {

class CPresetsPage;
class MediaCatalogue;
class OutputFormat;

// The presets manager: one page per category of the catalogue, titled with its name, OK and
// Cancel, and "Reset All" at the left of the buttons. OK commits what the user did on every
// page to the catalogue; Cancel drops it. Reset All, once confirmed, gives every format its
// built-in presets in the catalogue at once, and Cancel does not undo that.
//
// The pages' Import... and Export... run here. Export writes what the page's list shows (the
// selected rows, or the whole list) to a presets file. Import reads a presets file (one a user
// exported, or a whole Presets.xml) and appends its presets to the working lists of their
// formats on every page, opened or not, so that OK commits them and Cancel drops them; a box
// then tells how many were imported and why any were skipped.
//
// Whoever shows presets of the catalogue must show them again after OK, and also after Cancel
// when PresetsReset() says so: the presets it showed may be gone.
//
// Threads: GUI thread only. The catalogue must outlive the sheet and must not be in use by a
// conversion run while the sheet is open.
class CPresetsSheet : public CPropertySheet2 {
    Q_OBJECT

public:
    explicit CPresetsSheet(MediaCatalogue& catalogue, QWidget* parent = nullptr);

    // The editor the pages' Add and Edit run; without one they do nothing.
    void SetPresetEditor(const PresetEditor& editor);
    // Shows the page of `format`'s category with the format chosen, its presets listed. For
    // null, or a format of no page, the sheet stays on its first page with no format chosen.
    void SetStartFormat(const OutputFormat* format);

    int PageCount() const { return static_cast<int>(m_pages.size()); }
    CPresetsPage* PageAt(int index) const;
    QPushButton* ResetAllButton() const { return m_resetAll; }
    // True once Reset All has replaced the catalogue's presets, however the sheet ends.
    bool PresetsReset() const { return m_presetsReset; }

    // Asks "Reset all presets to the built-in ones? Your own presets will be lost."; on Yes
    // every page resets its category in the catalogue. No changes nothing.
    void ResetAll();
    // Asks for a presets file and imports it; a file that is refused is named in a message.
    void Import();
    // Asks for a file and writes the page's WorkingList() to it; a file that cannot be written,
    // or holds something other than presets, is named in a message and left as it is.
    void Export(CPresetsPage& page);

    // Every page commits its working copies, then the sheet closes with OK.
    void accept() override;

private:
    MediaCatalogue& m_catalogue;
    std::vector<CPresetsPage*> m_pages;
    QPushButton* m_resetAll = nullptr;
    bool m_presetsReset = false;
};

}  // namespace pellumar
