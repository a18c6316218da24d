#pragma once

#include <QTreeWidget>
#include <string>
#include <utility>
#include <vector>

namespace pellumar {

class MediaInfo;

// The "Information" list of the settings and properties pages: two columns, the name 160
// pixels wide and the value taking the rest, full-row selection, no editing. Every fifth row
// (4, 9, 14, ... counted from 0), which with four general rows and five rows per stream is each
// "Stream #i" row, is drawn in the bold font on the button-face colour.
//
// Threads: GUI thread only.
class CInformationList : public QTreeWidget {
    Q_OBJECT

public:
    static constexpr int kNameWidth = 160;

    explicit CInformationList(QWidget* parent = nullptr);

    // Replaces the rows with `rows` (name, value), in order.
    void SetRows(const std::vector<std::pair<std::string, std::string>>& rows);
    // Replaces the rows with the information rows of `info`, each stream's bit rate with its
    // unit ("127.916 kbps") as the other pages write it.
    void SetInfo(const MediaInfo& info);

    // True for the rows drawn as headings.
    static bool IsHeadingRow(int row) { return row % 5 == 4; }

    // The size at which every row shows and every value shows whole, with no scroll bar: the
    // name column and the widest value across, all the rows down, inside the list's frame.
    QSize ContentSize() const;
    // Whether the list asks its layout for its ContentSize (off by default: the list then asks
    // for the usual size of a list and scrolls). A window sized from its layout's hint, and
    // bounded by the screen, then shows every row and value whole when there is room.
    void SetSizedToContent(bool sized);
    QSize sizeHint() const override;

    // Whether the heading rows are drawn as headings (the default); takes effect with the next
    // rows. The replacement audio's list draws every row alike.
    void SetHeadingRowsDrawn(bool drawn) { m_headingRowsDrawn = drawn; }

private:
    bool m_headingRowsDrawn = true;
    bool m_sizedToContent = false;
};

}  // namespace pellumar
