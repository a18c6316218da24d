/*
 * Builds the wizard window and moves it between its pages. A button click asks the active page for
 * a target index; SetActivePage then notifies the old page, switches the stack, repaints the band
 * and notifies the new page. The index in m_active drives all of this, and the band reads it again
 * at each paint. Pages have to be added before one is activated.
 */
#include "widgets/wizard/CPropertySheetEx2.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "widgets/ui/UiResources.h"
#include "widgets/wizard/CPropertyPageEx2.h"

namespace pellumar {

namespace {

// Insets of the header texts inside the band.
constexpr int kHeaderLeft = 16;
constexpr int kHeaderTop = 6;
constexpr int kHeaderRight = 12;
constexpr int kHeaderBottom = 6;
constexpr int kHeaderMinHeight = 48;

// The white band with the active page's title and subtitle and a shadow line at its foot.
class BandWidget : public QWidget {
public:
    explicit BandWidget(CPropertySheetEx2* sheet) : QWidget(sheet), m_sheet(sheet)
    {
        const UiResources& ui = UiResources::Instance();
        // The band needs room for a bold and a normal line. With 16-pixel lines that is 6 + 32 + 6
        // + 4 = 48, so the minimum height rules until the fonts grow beyond that.
        const int lines =
            QFontMetrics(ui.BoldFont()).height() + QFontMetrics(ui.NormalFont()).height();
        setFixedHeight(std::max(kHeaderMinHeight, kHeaderTop + lines + kHeaderBottom + 4));
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, height() - 1, width(), height() - 1);

        const CPropertyPageEx2* page = m_sheet->ActivePage();
        // Before the first SetActivePage the index is -1 and no page is found, so just the empty
        // band is drawn.
        if (page == nullptr)
            return;
        const UiResources& ui = UiResources::Instance();
        // The extra pixel at the bottom keeps the text area clear of the shadow line.
        const QRect inside =
            rect().adjusted(kHeaderLeft, kHeaderTop, -kHeaderRight, -kHeaderBottom - 1);
        painter.setPen(Qt::black);
        painter.setFont(ui.BoldFont());
        const QFontMetrics boldMetrics(ui.BoldFont());
        painter.drawText(
            QRect(inside.left(), inside.top(), inside.width(), boldMetrics.height()),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            boldMetrics.elidedText(page->HeaderTitle(), Qt::ElideRight, inside.width()));
        painter.setFont(ui.NormalFont());
        const QFontMetrics metrics(ui.NormalFont());
        // The subtitle starts at half the height, or right below the title if that is lower. With
        // a 48-pixel band and a 16-pixel title this is max(24, 6 + 16) = 24.
        const int middle = std::max(height() / 2, inside.top() + boldMetrics.height());
        painter.drawText(
            QRect(inside.left(), middle, inside.width(), metrics.height()),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
            metrics.elidedText(page->HeaderSubtitle(), Qt::ElideRight, inside.width()));
    }

private:
    CPropertySheetEx2* m_sheet;
};

}  // namespace

CPropertySheetEx2::CPropertySheetEx2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setFont(UiResources::Instance().NormalFont());
    m_header = new BandWidget(this);
    m_stack = new QStackedWidget(this);

    m_back = new QPushButton(tr("< &Back"), this);
    m_next = new QPushButton(tr("&Next >"), this);
    m_next->setFont(UiResources::Instance().BoldFont());
    m_next->setDefault(true);
    m_close = new QPushButton(tr("Close"), this);
    // Push buttons in a dialog are auto-default, so a focused Back or Close would take over the
    // Enter key. With this off, Next stays the default button.
    for (QPushButton* button : {m_back, m_next, m_close})
        button->setAutoDefault(false);
    m_next->setDefault(true);

    m_buttonRow = new QHBoxLayout;
    m_buttonRow->setContentsMargins(11, 8, 11, 11);
    m_buttonRow->addStretch(1);
    m_buttonRow->addWidget(m_back);
    m_buttonRow->addWidget(m_next);
    m_buttonRow->addSpacing(8);
    m_buttonRow->addWidget(m_close);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(11, 11, 11, 8);
    body->addWidget(m_stack, 1);
    layout->addLayout(body, 1);
    layout->addWidget(line);
    layout->addLayout(m_buttonRow);

    connect(m_back, &QPushButton::clicked, this, &CPropertySheetEx2::Back);
    connect(m_next, &QPushButton::clicked, this, &CPropertySheetEx2::Next);
    // Close goes through the same reject() as Escape and the close box, so QueryClose is asked in
    // each case.
    connect(m_close, &QPushButton::clicked, this, &CPropertySheetEx2::reject);
}

void CPropertySheetEx2::AddPage(CPropertyPageEx2* page)
{
    // Adding a page does not activate it: m_active stays as it is, and OnSetActive runs only
    // through SetActivePage. The stack widget becomes the page's parent and so deletes it.
    page->m_sheet = this;
    m_pages.push_back(page);
    m_stack->addWidget(page);
}

int CPropertySheetEx2::PageIndex(const CPropertyPageEx2* page) const
{
    // Gives -1 for a page that was not added. The cast is there because the list holds non-const
    // pointers; the page is only compared.
    return static_cast<int>(m_pages.indexOf(const_cast<CPropertyPageEx2*>(page)));
}

void CPropertySheetEx2::SetActivePage(int index)
{
    if (index < 0 || index >= PageCount())
        return;
    // The old page is told while m_active still names it, so ActivePage() inside OnKillActive
    // returns that page. Passing the current index runs both notifications on the same page.
    if (CPropertyPageEx2* old = ActivePage())
        old->OnKillActive();
    m_active = index;
    m_stack->setCurrentIndex(index);
    m_header->update();
    // Runs after the index and the stack have changed, so the page can set the buttons as the
    // active one. The signal comes last, when those button states are in place.
    m_pages.at(index)->OnSetActive();
    Q_EMIT ActivePageChanged(index);
}

void CPropertySheetEx2::SetWizardButtons(bool backEnabled, bool nextEnabled)
{
    m_back->setEnabled(backEnabled);
    m_next->setEnabled(nextEnabled);
}

void CPropertySheetEx2::SetNextText(const QString& text)
{
    m_next->setText(text);
}

void CPropertySheetEx2::Next()
{
    CPropertyPageEx2* page = ActivePage();
    // The slot is public and can be called without a click, so the button's enabled state is
    // checked here too.
    if (page == nullptr || !m_next->isEnabled())
        return;
    const int target = page->OnWizardNext();
    // A target equal to the current page counts as staying, which spares the page a needless
    // OnKillActive and OnSetActive.
    if (target != CPropertyPageEx2::kStay && target != m_active)
        SetActivePage(target);
}

void CPropertySheetEx2::Back()
{
    CPropertyPageEx2* page = ActivePage();
    if (page == nullptr || !m_back->isEnabled())
        return;
    const int target = page->OnWizardBack();
    if (target != CPropertyPageEx2::kStay && target != m_active)
        SetActivePage(target);
}

void CPropertySheetEx2::reject()
{
    CPropertyPageEx2* page = ActivePage();
    // A refusal returns before anything has changed, so the page simply stays active.
    if (page != nullptr && !page->QueryClose())
        return;
    // A page that agreed to close gets the same leave notification as on a page change, before the
    // dialog ends.
    if (page != nullptr)
        page->OnKillActive();
    QDialog::reject();
}

// Presses that child widgets leave unhandled, such as those on the header band, reach this handler
// through the parent chain.
void CPropertySheetEx2::mousePressEvent(QMouseEvent* event)
{
    // The free area moves the window, as its title bar does.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr &&
        windowHandle()->startSystemMove()) {
        // Reached only when the platform took over the move; otherwise the press gets the dialog's
        // normal handling.
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

}  // namespace pellumar
