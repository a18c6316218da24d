#include "widgets/ui/MessageBoxes.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

#include "core/base/AppIdentity.h"
#include "core/base/PathText.h"

namespace pellumar {

namespace {

// Puts a spacer as wide as the title into the box's layout each time the box is about to be
// shown or laid out again: QMessageBox sizes itself from its layout when it is shown and
// builds a new layout when some of its parts change, so a width set once would not hold.
class TitleWidthKeeper : public QObject {
public:
    explicit TitleWidthKeeper(QMessageBox& box) : QObject(&box), m_box(box)
    {
        box.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &m_box && (type == QEvent::Show || type == QEvent::WindowTitleChange ||
                                  type == QEvent::LayoutRequest))
            Keep();
        return false;
    }

private:
    void Keep()
    {
        auto* grid = qobject_cast<QGridLayout*>(m_box.layout());
        if (grid == nullptr)
            return;
        const int width = TitleWidth(m_box);
        if (grid != m_layout || m_spacer == nullptr || grid->indexOf(m_spacer) < 0) {
            // A new layout: the old spacer went with the old one.
            m_layout = grid;
            m_spacer = new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            grid->addItem(m_spacer, grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
        } else if (m_spacer->sizeHint().width() != width) {
            m_spacer->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            grid->invalidate();
        }
    }

    QMessageBox& m_box;
    QPointer<QGridLayout> m_layout;
    QSpacerItem* m_spacer = nullptr;  // owned by m_layout
};

}  // namespace

QString ProgramTitle()
{
    return ToQString(kPlainTitle);
}

int TitleWidth(const QMessageBox& box)
{
    // Window frames draw the title in a bold font, often larger than the dialog's, beside an
    // icon and three buttons.
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.2);
    const QFontMetrics metrics(font);
    const int button = std::max(box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box),
                                metrics.height() + 8);
    return metrics.horizontalAdvance(box.windowTitle()) + 5 * button;
}

void FitTitle(QMessageBox& box)
{
    static const char* const kFitted = "pellumarTitleFitted";
    if (box.property(kFitted).toBool())
        return;
    box.setProperty(kFitted, true);
    new TitleWidthKeeper(box);
}

void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& title)
{
    QMessageBox box(icon, title.isEmpty() ? ProgramTitle() : title, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    FitTitle(box);
    box.exec();
}

}  // namespace pellumar
