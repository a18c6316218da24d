#pragma once

#include "widgets/sheets/CPropertySheet2.h"

namespace pellumar {

class COutputPage1;
struct ConversionItem;

// The properties of one converted file: the "Output" page only, with the file's name as the
// title. The item is borrowed, not copied; nothing on the sheet changes it, so OK and Cancel
// mean the same. The sheet opens at the size that shows all of the page (every row and value
// of its list whole, with no scroll bar), bounded by the screen it opens on; on a smaller
// screen the list scrolls.
//
// Threads: GUI thread only.
class COutputSheet : public CPropertySheet2 {
    Q_OBJECT

public:
    // `item` must outlive the sheet.
    explicit COutputSheet(const ConversionItem& item, QWidget* parent = nullptr);

    COutputPage1* Page() const { return m_page; }

private:
    // The most the sheet may take of the host's screen (the primary one without a host).
    QSize Room() const;
    void FitToContent();

    COutputPage1* m_page = nullptr;
};

}  // namespace pellumar
