// The two-column drop-down list, drawn for real: where each part of an item's text lands in
// the closed box and in the list, and in which colour.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QImage>
#include <QPainter>
#include <QStyleOptionComboBox>

#include "support/GuiTest.h"
#include "widgets/ui/TwoColumnComboBox.h"

namespace pellumar {
namespace {

using Colour = TwoColumnDelegate::SecondColour;

const QColor kText(0, 0, 255);
const QColor kShadow(255, 0, 0);

bool IsInk(QRgb pixel, const QColor& colour)
{
    // Anti-aliased glyphs mix with the background; the strong channel tells the colour.
    const QColor c(pixel);
    if (colour == kText)
        return c.blue() > 160 && c.red() < 120 && c.green() < 120;
    return c.red() > 160 && c.blue() < 120 && c.green() < 120;
}

// The leftmost and rightmost x where `colour` is drawn, or (-1, -1).
std::pair<int, int> InkSpan(const QImage& image, const QColor& colour)
{
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (IsInk(image.pixel(x, y), colour)) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
        }
    }
    return {left, right};
}

class TwoColumnComboBoxTest : public test::GuiTest {
protected:
    static QPalette Colours()
    {
        QPalette palette;
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::ButtonText})
            palette.setColor(role, kText);
        palette.setColor(QPalette::Shadow, kShadow);
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Button, Qt::white);
        return palette;
    }

    // The closed box's edit field as drawn, its left edge at x 0.
    static QImage Field(TwoColumnComboBox& box)
    {
        box.resize(std::max(box.sizeHint().width(), 420), box.sizeHint().height());
        QImage image(box.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        box.render(&image);
        QStyleOptionComboBox option;
        option.initFrom(&box);
        option.editable = false;
        const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                        QStyle::SC_ComboBoxEditField, &box);
        return image.copy(field);
    }

    // One list item as the drop-down list draws it.
    static QImage Item(TwoColumnComboBox& box, int row, bool selected)
    {
        QStyleOptionViewItem option;
        option.initFrom(box.view());
        option.palette = box.palette();
        option.font = box.font();
        option.fontMetrics = box.fontMetrics();
        option.state =
            QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        const QModelIndex index = box.model()->index(row, 0);
        option.rect = QRect(QPoint(0, 0), box.Delegate()->sizeHint(option, index));
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        box.Delegate()->paint(&painter, option, index);
        return image;
    }
};

TEST_F(TwoColumnComboBoxTest, DrawsTheSecondColumnFromItsPositionInItsColour)
{
    struct Case {
        Colour colour;
        QColor second;
    };
    for (const Case& c : {Case{Colour::DarkShadow, kShadow}, Case{Colour::Text, kText}}) {
        TwoColumnComboBox box(240, c.colour);
        box.setPalette(Colours());
        box.addItem("Auto\t320 x 240");
        ASSERT_EQ(box.Column(), 240);

        for (const QImage& image : {Field(box), Item(box, 0, false)}) {
            const auto [firstLeft, firstRight] =
                InkSpan(image.copy(0, 0, 200, image.height()), kText);
            EXPECT_GE(firstLeft, TwoColumnDelegate::kTextInset);
            EXPECT_LT(firstLeft, 10);
            const auto [secondLeft, secondRight] =
                InkSpan(image.copy(200, 0, image.width() - 200, image.height()), c.second);
            EXPECT_GE(secondLeft + 200, 240);
            EXPECT_LT(secondLeft + 200, 250);
        }
    }
}

TEST_F(TwoColumnComboBoxTest, SelectedItemsUseTheHighlightColours)
{
    TwoColumnComboBox box(124, Colour::DarkShadow);
    QPalette palette = Colours();
    palette.setColor(QPalette::Highlight, Qt::black);
    palette.setColor(QPalette::HighlightedText, kText);
    box.setPalette(palette);
    box.addItem("MP4\t.mp4");
    const QImage image = Item(box, 0, true);
    EXPECT_EQ(InkSpan(image, kShadow).first, -1);
    EXPECT_GE(InkSpan(image, kText).second, 124);
    EXPECT_EQ(QColor(image.pixel(image.width() - 1, 0)), QColor(Qt::black));
}

TEST_F(TwoColumnComboBoxTest, SplitsAtTheFirstTabAndMakesRoomForALongFirstColumn)
{
    const auto [first, second] = TwoColumnDelegate::Split("Mobile Phone - 3GP (.3gp)\tA\tB");
    EXPECT_EQ(first, "Mobile Phone - 3GP (.3gp)");
    EXPECT_EQ(second, "A\tB");
    EXPECT_EQ(TwoColumnDelegate::Split("Custom").second, "");

    TwoColumnComboBox box(20, Colour::DarkShadow);
    box.setPalette(Colours());
    box.addItem("A long first column\t.ext");
    EXPECT_GT(box.Column(), box.fontMetrics().horizontalAdvance("A long first column"));
    const QImage image = Item(box, 0, false);
    EXPECT_GT(InkSpan(image, kShadow).first, InkSpan(image, kText).second);
    // The closed box asks for room for both columns.
    EXPECT_GT(box.sizeHint().width(), box.Column() + box.fontMetrics().horizontalAdvance(".ext"));

    box.clear();
    EXPECT_EQ(box.Column(), 20);
}

}  // namespace
}  // namespace pellumar
