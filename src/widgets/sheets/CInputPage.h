#pragma once

#include <QString>
#include <QWidget>

namespace pellumar {

struct ConversionItem;

// One page of the per-file settings sheet. It works on the sheet's copy of an item: it loads
// its controls from the copy when the copy is attached, and on OK the sheet has every page the
// user has opened apply its controls back, in page order. A page changes only its own fields
// and flag bits of the copy.
//
// Threads: GUI thread only.
class CInputPage : public QWidget {
    Q_OBJECT

public:
    explicit CInputPage(QWidget* parent = nullptr) : QWidget(parent) {}

    // Attaches `item` (the sheet's copy, outliving the page) and loads the page from it.
    void SetItem(ConversionItem* item)
    {
        m_item = item;
        if (m_item != nullptr)
            Load();
    }

    // Attaches `item` without loading: the sheet lets a page apply to a trial copy.
    void SetItemQuietly(ConversionItem* item) { m_item = item; }

    // Whether the page has been shown since it was made: only opened pages apply.
    bool Opened() const { return m_opened; }
    void MarkOpened() { m_opened = true; }

    // Reads the controls into the copy.
    // @retval false a field holds no valid value; `prompt` says what the field wants, nothing
    //               of the page has been applied
    virtual bool Apply(QString& prompt) = 0;

protected:
    ConversionItem* Item() const { return m_item; }
    // Fills the controls from the attached item.
    virtual void Load() = 0;

private:
    ConversionItem* m_item = nullptr;
    bool m_opened = false;
};

}  // namespace pellumar
