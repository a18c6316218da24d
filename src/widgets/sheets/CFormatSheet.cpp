#include "widgets/sheets/CFormatSheet.h"

#include <QTabWidget>

#include "core/base/PathText.h"
#include "core/catalog/MediaCatalogue.h"
#include "widgets/sheets/CFavoritePage.h"
#include "widgets/sheets/CFormatPage.h"

namespace pellumar {

namespace {

// The output page's tab of the favourites; category i is tab i + 1.
constexpr int kFavoritesTab = 0;

}  // namespace

CFormatSheet::CFormatSheet(MediaCatalogue& catalogue, QWidget* parent)
    : CPropertySheet2(parent), m_catalogue(catalogue)
{
    setWindowTitle(QStringLiteral("Format Settings"));
    if ((catalogue.Flags() & MediaCatalogue::kOffersFavorites) != 0) {
        m_favorites = new CFavoritePage(catalogue, this);
        AddPage(m_favorites, QStringLiteral("Favorites"));
    }
    int tab = kFavoritesTab + 1;
    for (const auto& group : catalogue.Groups()) {
        auto* page = new CFormatPage(catalogue, *group, tab++, m_favorites, this);
        m_formatPages.push_back(page);
        AddPage(page, ToQString(group->Name()));
    }

    Tabs()->setCurrentIndex(PageOfTab(catalogue.CurrentTab()));
    connect(Tabs(), &QTabWidget::currentChanged, this, &CFormatSheet::PageActivated);
    PageActivated(Tabs()->currentIndex());
}

int CFormatSheet::PageOfTab(int tab) const
{
    const int first = m_favorites != nullptr ? 1 : 0;  // the page of category 0
    const int pages = Tabs()->count();
    const auto inRange = [pages](int page) { return page >= 0 && page < pages; };
    if (tab == kFavoritesTab && m_favorites != nullptr)
        return 0;
    if (tab > kFavoritesTab && inRange(tab - 1 + first))
        return tab - 1 + first;
    const int fallback = m_catalogue.DefaultGroup() + first;
    if (fallback >= first && inRange(fallback))
        return fallback;
    return inRange(first) ? first : 0;
}

void CFormatSheet::PageActivated(int index)
{
    QWidget* page = Tabs()->widget(index);
    if (page == nullptr)
        return;
    if (page == m_favorites)
        m_favorites->OnSetActive();
    else
        static_cast<CFormatPage*>(page)->OnSetActive();
}

void CFormatSheet::accept()
{
    QWidget* page = Tabs()->currentWidget();
    if (page == m_favorites && m_favorites != nullptr)
        m_favorites->OnOK();
    else if (page != nullptr)
        static_cast<CFormatPage*>(page)->OnOK();
    CPropertySheet2::accept();
}

bool CFormatSheet::FavoritesChanged() const
{
    return m_favorites != nullptr && m_favorites->FavoritesChanged();
}

}  // namespace pellumar
