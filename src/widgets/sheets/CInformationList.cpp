#include "widgets/sheets/CInformationList.h"

#include <QHeaderView>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/base/ValueText.h"
#include "core/engine/InformationRows.h"
#include "core/engine/MediaInfo.h"
#include "widgets/ui/UiResources.h"

namespace pellumar {

CInformationList::CInformationList(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    // The two columns have no headings, so no header row is shown.
    setHeaderHidden(true);
    header()->setStretchLastSection(true);
    setColumnWidth(0, kNameWidth);
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAllColumnsShowFocus(true);
}

void CInformationList::SetRows(const std::vector<std::pair<std::string, std::string>>& rows)
{
    clear();
    const QBrush face = palette().brush(QPalette::Button);
    const QFont& bold = UiResources::Instance().BoldFont();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const auto& [name, value] : rows) {
        auto* item = new QTreeWidgetItem(
            QStringList{QString::fromStdString(name), QString::fromStdString(value)});
        if (m_headingRowsDrawn && IsHeadingRow(static_cast<int>(items.size()))) {
            for (int column = 0; column < 2; ++column) {
                item->setFont(column, bold);
                item->setBackground(column, face);
            }
        }
        items.push_back(item);
    }
    addTopLevelItems(items);
    if (topLevelItemCount() > 0)
        scrollToItem(topLevelItem(0));
    if (m_sizedToContent)
        updateGeometry();
}

QSize CInformationList::ContentSize() const
{
    const int frame = 2 * frameWidth();
    const int rows = topLevelItemCount();
    if (rows == 0)
        return QSize(frame + kNameWidth, frame);
    // Every row is as high as the first (uniform row heights); the value column is as wide as
    // its widest value with the delegate's margins.
    const int rowHeight = sizeHintForRow(0);
    const int valueWidth = std::max(0, sizeHintForColumn(1));
    return QSize(frame + kNameWidth + valueWidth, frame + rows * rowHeight);
}

void CInformationList::SetSizedToContent(bool sized)
{
    m_sizedToContent = sized;
    updateGeometry();
}

QSize CInformationList::sizeHint() const
{
    return m_sizedToContent ? ContentSize() : QTreeWidget::sizeHint();
}

void CInformationList::SetInfo(const MediaInfo& info)
{
    // Each stream's bit rate in the value text of the other pages ("127.916 kbps"), so that no
    // rate shows without its unit.
    std::vector<std::pair<std::string, std::string>> rows = InformationRows(info);
    const std::string heading = "Stream #";
    const KestrumStreamInfo* stream = nullptr;
    for (auto& [name, value] : rows) {
        if (name.starts_with(heading)) {
            stream = info.Stream(std::stoi(name.substr(heading.size())));
        } else if (stream != nullptr && name == "Bit Rate") {
            const std::int32_t rate =
                stream->type == KESTRUM_STREAM_VIDEO ? stream->value2 : stream->value1;
            value = FormatBitRate(rate, 3, true, false);
        }
    }
    SetRows(rows);
}

}  // namespace pellumar
