/*
 * Fits the second column to the items and paints the closed box with the same split as the list.
 * Changes to the items, font or style run FitColumn, which sets the delegate's column. The popup
 * width, the size hint and paintEvent all read that column, so it has to be settled before
 * anything is measured.
 */
#include "widgets/ui/TwoColumnComboBox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <algorithm>

namespace pellumar {

namespace {

// Space kept free after the widest first column.
constexpr int kColumnGap = 8;
// Width of the box when it has no items.
constexpr int kEmptyContentWidth = 120;

}  // namespace

TwoColumnComboBox::TwoColumnComboBox(int column, TwoColumnDelegate::SecondColour colour,
                                     QWidget* parent)
    : QComboBox(parent),
      m_requested(column),
      m_delegate(new TwoColumnDelegate(column, colour, this))
{
    setItemDelegate(m_delegate);
    // The connections belong to the model present at construction, so fitting relies on the box
    // keeping that model.
    QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, &TwoColumnComboBox::FitColumn);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &TwoColumnComboBox::FitColumn);
    connect(items, &QAbstractItemModel::modelReset, this, &TwoColumnComboBox::FitColumn);
    connect(items, &QAbstractItemModel::dataChanged, this, &TwoColumnComboBox::FitColumn);
}

TwoColumnComboBox::~TwoColumnComboBox()
{
    // The model outlives this part of the box; its last signals must not reach it.
    model()->disconnect(this);
}

void TwoColumnComboBox::FitColumn()
{
    const QFontMetrics metrics = fontMetrics();
    // Starts from the requested column, not the current one, so the column moves back left once a
    // wide item is gone. With 60 requested, a first part 70 pixels wide gives 2 + 70 + 8 = 80.
    int column = m_requested;
    for (int row = 0; row < count(); ++row) {
        const auto [first, second] = TwoColumnDelegate::Split(itemText(row));
        // Items without a second part may run across the whole width, so they do not push the
        // column.
        if (!second.isEmpty()) {
            column = std::max(column, TwoColumnDelegate::kTextInset +
                                          metrics.horizontalAdvance(first) + kColumnGap);
        }
    }
    // Must come before ContentWidth(), whose measurements use the delegate's column.
    m_delegate->SetColumn(column);
    // Lets the popup be wider than the box, with room for the view's frame on both sides.
    view()->setMinimumWidth(ContentWidth() + 2 * view()->frameWidth());
    updateGeometry();
    update();
}

int TwoColumnComboBox::ContentWidth() const
{
    if (count() == 0)
        return kEmptyContentWidth;
    QStyleOptionViewItem option;
    option.initFrom(this);
    option.font = font();
    option.fontMetrics = fontMetrics();
    int width = 0;
    for (int row = 0; row < count(); ++row)
        width = std::max(width, m_delegate->sizeHint(option, model()->index(row, 0)).width());
    return width;
}

QSize TwoColumnComboBox::sizeHint() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Only the items' width is given; the style adds the frame and the arrow.
    const QSize content(ContentWidth(), fontMetrics().height());
    return style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, this);
}

QSize TwoColumnComboBox::minimumSizeHint() const
{
    // Stops a layout from shrinking the box below its widest item.
    return sizeHint();
}

void TwoColumnComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Taken out of the option so that the text is drawn only once, in columns, after the style has
    // drawn the frame and arrow.
    const QString text = option.currentText;
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The closed box is never drawn as selected, and its text takes the button colour because it
    // lies on the control itself.
    TwoColumnDelegate::PaintColumns(
        painter, field, text, m_delegate->Column(),
        TwoColumnDelegate::ColoursFor(palette(), false, isEnabled(), m_delegate->Colour(),
                                      QPalette::ButtonText));
}

void TwoColumnComboBox::changeEvent(QEvent* event)
{
    // The base class handles the change first, so the fit measures with the updated control.
    QComboBox::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitColumn();
}

}  // namespace pellumar
