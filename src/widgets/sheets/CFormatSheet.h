#pragma once

#include <vector>

#include "widgets/sheets/CPropertySheet2.h"

namespace pellumar {

class CFavoritePage;
class CFormatPage;
class MediaCatalogue;

// "Format Settings": the Favorites page when the catalogue offers favourites, then one format
// page per category in catalogue order, each titled with the category's name.
//
// The pages keep the output page's tab numbers in the catalogue's current tab: 0 for the
// Favorites page, i + 1 for category i, whether or not the sheet shows the Favorites page. The
// sheet starts on the page of the current tab; a current tab of -1, one out of range, or 0
// without a Favorites page starts on the catalogue's default category. The page that becomes
// current makes its tab the current tab, and on OK only the current page applies (see its
// OnOK). The caller reads FavoritesChanged after the sheet has ended.
//
// Threads: GUI thread only. The catalogue must outlive the sheet.
class CFormatSheet : public CPropertySheet2 {
    Q_OBJECT

public:
    explicit CFormatSheet(MediaCatalogue& catalogue, QWidget* parent = nullptr);

    void accept() override;

    // Null when the catalogue offers no favourites.
    CFavoritePage* FavoritePage() const { return m_favorites; }
    // The format pages, category i at index i.
    const std::vector<CFormatPage*>& FormatPages() const { return m_formatPages; }
    // True when a favourite mark changed while the sheet was open.
    bool FavoritesChanged() const;

private:
    // The sheet's page index that shows the output page's tab `tab`.
    int PageOfTab(int tab) const;
    void PageActivated(int index);

    MediaCatalogue& m_catalogue;
    CFavoritePage* m_favorites = nullptr;
    std::vector<CFormatPage*> m_formatPages;
};

}  // namespace pellumar
