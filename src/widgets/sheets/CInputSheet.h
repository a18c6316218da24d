#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/engine/ConversionItem.h"
#include "widgets/sheets/CPropertySheet2.h"
#include "widgets/sheets/CropChoice.h"

namespace pellumar {

class CInputPage;
class ConverterApp;

// The settings of one input file: the pages Source, Clip, Video, Audio and Metadata, working on
// a copy of the row's item. OK has every page the user has opened apply its controls to the
// copy in page order; a page whose field holds no valid value keeps the sheet open on that page
// with the field's prompt. The host takes the copy over after OK when it differs from its item
// (ConversionItem::SettingsEqual). Cancel changes nothing.
//
// Threads: GUI thread only.
class CInputSheet : public CPropertySheet2 {
    Q_OBJECT

public:
    enum Page { kSourcePage, kClipPage, kVideoPage, kAudioPage, kMetadataPage };

    // Copies `item`; the sheet opens on `firstPage`. The title is "Settings - " and the file
    // name of the item's input.
    CInputSheet(ConverterApp& app, const ConversionItem& item, QWidget* parent = nullptr,
                Page firstPage = kSourcePage);
    ~CInputSheet() override;

    // The copy the pages work on; after OK it holds the settings the user made.
    const ConversionItem& Copy() const { return *m_copy; }
    CInputPage* PageAt(Page page) const;

    // Gives the crop dialog of the Video page its "Detect" button; none (no button) at first.
    void SetBorderDetection(BorderDetection detection);

    // Applies the opened pages; closes the sheet with OK only when every one applied.
    void accept() override;

private:
    std::unique_ptr<ConversionItem> m_copy;
    std::vector<CInputPage*> m_pages;  // in page order
    std::array<CInputPage*, 5> m_byId{};
};

}  // namespace pellumar
