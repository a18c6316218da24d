/*
 * Keeps the number fields and the crop rectangle in step over a still picture of the input. The
 * constructor builds the controls, has the engine write the picture and sizes the window for it,
 * and only then sets the arrow ranges and margins, which depend on the picture's size. Typed
 * values and those written by ShowMargins meet in OnFieldChanged, which stores a difference from
 * m_margins and hands it to the picture window; equal margins end the round trip. Border detection
 * runs on a worker thread that shares m_stopDetecting with the dialog and returns its result to
 * OnDetected through the event queue.
 */
#include "widgets/sheets/CCropDialog.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/base/PathText.h"
#include "core/base/ValueText.h"
#include "core/engine/MediaQueries.h"
#include "core/shell/TempName.h"
#include "widgets/sheets/CCropPictureWnd.h"
#include "widgets/sheets/CNumberSpin.h"
#include "widgets/ui/MessageBoxes.h"

namespace pellumar {

namespace {

// The frame the dialog shows (a file shorter than that gives its first frame).
constexpr int kSnapshotMs = 1000;
// The place of the picture window, in dialog units (a quarter of the font's average character
// width, an eighth of its height).
constexpr int kPlaceWidthUnits = 300;
constexpr int kPlaceHeightUnits = 206;
// What the window manager's frame and title bar take around the dialog on the screen.
const QSize kFrameRoom(16, 48);
// The arrows' ranges are 16-bit.
constexpr int kSpinLimit = 32767;
const QColor kPictureBackground(255, 0, 255);

// The fields in the order they are shown, with their labels.
struct FieldRow {
    CCropDialog::Side side;
    const char* label;
};
// The display order differs from the order of Side (left, top, right, bottom). m_fields is indexed
// by Side, so rows can be rearranged here without mixing up margins; accept() also checks the
// fields in this order.
constexpr FieldRow kFieldRows[] = {
    {CCropDialog::kLeft, "Left:"},
    {CCropDialog::kRight, "Right:"},
    {CCropDialog::kTop, "Top:"},
    {CCropDialog::kBottom, "Bottom:"},
};

int SideOf(const QMargins& margins, CCropDialog::Side side)
{
    switch (side) {
        case CCropDialog::kLeft:
            return margins.left();
        case CCropDialog::kTop:
            return margins.top();
        case CCropDialog::kRight:
            return margins.right();
        case CCropDialog::kBottom:
            return margins.bottom();
    }
    // Not reached for the four enumerators.
    return 0;
}

}  // namespace

CCropDialog::CCropDialog(ConversionEngine& engine, std::string inputPath, const QMargins& margins,
                         QWidget* parent, ScreenAreaSource screenArea)
    : QDialog(parent), m_inputPath(std::move(inputPath))
{
    setWindowTitle(QStringLiteral("Crop Video"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    BuildControls();

    m_picture->SetBackgroundColor(kPictureBackground);
    m_picture->SetActualSize(true);
    m_picture->SetShrinkLarge(true);
    TakeSnapshot(engine);

    // Without a screen the default yields an empty rectangle, which FitInto takes as no limit on
    // the size.
    if (!screenArea) {
        screenArea = [this] {
            QScreen* screen = parentWidget() != nullptr ? parentWidget()->screen()
                                                        : QGuiApplication::primaryScreen();
            return screen != nullptr ? screen->availableGeometry() : QRect();
        };
    }
    FitInto(screenArea());
    // The dialog is still hidden, and Qt holds back a hidden widget's resize event until it is
    // shown. The picture is laid out for its new size now, before margins are turned into window
    // positions.
    m_picture->Relayout();

    const QSize size = m_picture->PictureSize();
    for (const FieldRow& row : kFieldRows) {
        const bool across = row.side == kLeft || row.side == kRight;
        m_fields[row.side]->SetSpinRange(
            0, std::min(across ? size.width() : size.height(), kSpinLimit));
    }
    m_sourceSize->setText(
        QString::fromStdString(FormatPair(size.width(), size.height(), "%d x %d")));
    // Stored before the fields are written, so OnFieldChanged finds nothing new and returns early.
    // That is why the picture window and the cropped size are set explicitly here.
    m_margins = margins;
    m_picture->SetMargins(margins);
    ShowMargins(margins);
    UpdateCroppedSize();
    m_picture->SetTrackerEnabled(true);
}

CCropDialog::~CCropDialog()
{
    // The worker uses this object's stop flag and posts to it, so it must have ended before the
    // members go; destroying a joinable std::thread would also terminate the program.
    StopDetecting();
    if (m_detectThread.joinable())
        m_detectThread.join();
    RemoveTempPicture();
}

void CCropDialog::BuildControls()
{
    auto* fields = new QGridLayout;
    int row = 0;
    for (const FieldRow& field : kFieldRows) {
        auto* spin = new CNumberSpin(this);
        spin->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("-0000000")));
        m_fields[field.side] = spin;
        auto* label = new QLabel(QString::fromLatin1(field.label), this);
        label->setBuddy(spin);
        fields->addWidget(label, row, 0);
        fields->addWidget(spin, row, 1);
        connect(spin, &CNumberSpin::TextChanged, this, &CCropDialog::OnFieldChanged);
        ++row;
    }
    m_croppedSize = new QLineEdit(this);
    m_croppedSize->setObjectName(QStringLiteral("croppedSize"));
    m_sourceSize = new QLineEdit(this);
    m_sourceSize->setObjectName(QStringLiteral("sourceSize"));
    // Each entry takes two grid rows across both columns, its label above its edit: after the four
    // margin rows these are rows 4 and 5, then 6 and 7.
    const struct {
        const char* label;
        QLineEdit* edit;
    } sizes[] = {{"Cropped Size:", m_croppedSize}, {"Source Size:", m_sourceSize}};
    for (const auto& size : sizes) {
        size.edit->setReadOnly(true);
        size.edit->setFocusPolicy(Qt::NoFocus);
        fields->addWidget(new QLabel(QString::fromLatin1(size.label), this), row, 0, 1, 2);
        fields->addWidget(size.edit, row + 1, 0, 1, 2);
        row += 2;
    }

    m_detect = new QPushButton(QStringLiteral("Detect"), this);
    // A focused auto-default button would take Enter from OK; the same goes for Reset.
    m_detect->setAutoDefault(false);
    m_detect->hide();
    connect(m_detect, &QPushButton::clicked, this, &CCropDialog::Detect);
    m_reset = new QPushButton(QStringLiteral("Reset"), this);
    m_reset->setAutoDefault(false);
    connect(m_reset, &QPushButton::clicked, this, &CCropDialog::Reset);

    auto* side = new QVBoxLayout;
    side->addLayout(fields);
    side->addStretch(1);
    side->addWidget(m_detect);
    side->addWidget(m_reset);

    m_picture = new CCropPictureWnd(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    connect(m_picture, &CCropPictureWnd::MarginsChanged, this, &CCropDialog::ShowMargins);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &CCropDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &CCropDialog::reject);

    auto* layout = new QGridLayout(this);
    layout->addLayout(side, 0, 0);
    layout->addWidget(m_picture, 0, 1);
    layout->addWidget(m_buttons, 1, 0, 1, 2);
    // The dialog follows its layout's size hint, so fixing the picture window's size is enough to
    // resize the whole dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QSize CCropDialog::PlaceSize() const
{
    const QFontMetrics metrics(font());
    // Multiplying before dividing keeps the fraction: with an average width of 7 and a height of
    // 16 the place is 300 * 7 / 4 = 525 by 206 * 16 / 8 = 412 pixels.
    return QSize(kPlaceWidthUnits * metrics.averageCharWidth() / 4,
                 kPlaceHeightUnits * metrics.height() / 8);
}

void CCropDialog::TakeSnapshot(ConversionEngine& engine)
{
    // The name is kept in the member before the engine writes, so RemoveTempPicture can delete
    // whatever was written. An empty name leaves the dialog without a picture and nothing to
    // remove.
    m_tempPicture = MakeTempFileName(".tmp");
    if (m_tempPicture.empty())
        return;
    Snapshot(engine, m_inputPath, m_tempPicture, kSnapshotMs);
    m_picture->LoadFromFile(ToQString(m_tempPicture));
}

void CCropDialog::FitInto(const QRect& available)
{
    const QSize place = PlaceSize();
    // The place is set first because the layout's size hint below includes it; subtracting it
    // there leaves the share of the other controls. Without a picture this size stays.
    m_picture->setFixedSize(place);
    const QSize picture = m_picture->PictureSize();
    if (picture.isEmpty())
        return;
    const int handles = 2 * CCropPictureWnd::kHandleRoom;
    QSize wanted = picture + QSize(handles, handles);
    if (!available.isEmpty()) {
        // What the fields and buttons take beside and under the place.
        const QSize rest = layout()->totalSizeHint() - place;
        const QSize room = available.size() - rest - kFrameRoom;
        if (wanted.width() > room.width() || wanted.height() > room.height()) {
            // The handles keep their size, so they are taken off before scaling and added back
            // after. A 1920 x 1080 picture with 960 x 810 left for it scales by min(0.5, 0.75) =
            // 0.5 to 960 x 540. Negative room gives 0, not a negative size.
            const double scale =
                std::min(static_cast<double>(room.width() - handles) / picture.width(),
                         static_cast<double>(room.height() - handles) / picture.height());
            wanted = QSize(std::max(0, static_cast<int>(picture.width() * scale)),
                           std::max(0, static_cast<int>(picture.height() * scale))) +
                     QSize(handles, handles);
        }
    }
    // The place is also the lower limit, even when the scaled picture is smaller.
    m_picture->setFixedSize(wanted.expandedTo(place));
}

void CCropDialog::ShowMargins(const QMargins& margins)
{
    // Without the flag each write could be taken as a change of its own: going from all zeros to
    // left 10 and right 20 would pass through margins with only the left one set.
    m_writingFields = true;
    for (const FieldRow& row : kFieldRows)
        m_fields[row.side]->SetValue(SideOf(margins, row.side));
    m_writingFields = false;
    OnFieldChanged();
}

void CCropDialog::OnFieldChanged()
{
    if (m_writingFields)
        return;
    // A field that is blank or half typed counts as 0 while the user edits; only accept() insists
    // on a number.
    const QMargins typed(m_fields[kLeft]->ValueOrZero(), m_fields[kTop]->ValueOrZero(),
                         m_fields[kRight]->ValueOrZero(), m_fields[kBottom]->ValueOrZero());
    if (typed == m_margins)
        return;
    m_margins = typed;
    m_picture->SetMargins(typed);
    UpdateCroppedSize();
}

void CCropDialog::UpdateCroppedSize()
{
    const QSize size = m_picture->PictureSize();
    // The result is not clamped: a picture 100 wide with margins of 80 and 30 gives a width of
    // -10.
    const int width = size.width() - m_margins.right() - m_margins.left();
    const int height = size.height() - m_margins.bottom() - m_margins.top();
    m_croppedSize->setText(QString::fromStdString(FormatPair(width, height, "%d x %d")));
}

void CCropDialog::Reset()
{
    ShowMargins(QMargins());
}

void CCropDialog::SetBorderDetector(BorderDetector detector)
{
    m_detector = std::move(detector);
    m_detect->setVisible(static_cast<bool>(m_detector));
}

void CCropDialog::Detect()
{
    if (!m_detector || m_detecting)
        return;
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (m_detectThread.joinable())
        m_detectThread.join();
    m_detecting = true;
    // Cleared before the thread starts, since an earlier done() may have left it set, which would
    // stop the new run at once.
    m_stopDetecting = false;
    m_detect->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The worker has its own copy of the detector, so SetBorderDetector can replace m_detector
    // during a run. The queued call brings the result to the GUI thread, where the widgets may be
    // touched.
    m_detectThread = std::thread([this, detector = m_detector] {
        std::optional<QMargins> margins = detector(m_stopDetecting);
        // Dropped with the dialog when it is gone before this arrives.
        QMetaObject::invokeMethod(
            this, [this, margins] { OnDetected(margins); }, Qt::QueuedConnection);
    });
}

void CCropDialog::OnDetected(std::optional<QMargins> margins)
{
    // Posting this call was the worker's last step, so the wait is short.
    if (m_detectThread.joinable())
        m_detectThread.join();
    m_detecting = false;
    m_detect->setEnabled(true);
    unsetCursor();
    // A result that arrives after the dialog has ended changes no margins and shows no message.
    // The button and cursor are restored before this test, so they are right if the dialog is
    // shown again.
    if (m_stopDetecting || !isVisible())
        return;
    if (margins) {
        ShowMargins(*margins);
        return;
    }
    ShowMessage(this, QMessageBox::Warning,
                QStringLiteral("The black borders of \"%1\" could not be found.")
                    .arg(ToQString(FileNameOf(m_inputPath))));
}

void CCropDialog::StopDetecting()
{
    // Only asks the detector to stop and does not wait; the destructor does the waiting.
    m_stopDetecting = true;
}

void CCropDialog::accept()
{
    // Stops at the first field without an integer and selects its text for retyping; the dialog
    // stays open.
    for (const FieldRow& row : kFieldRows) {
        CNumberSpin* field = m_fields[row.side];
        if (field->Value())
            continue;
        ShowMessage(this, QMessageBox::Warning, QStringLiteral("Please enter an integer."));
        field->setFocus();
        field->selectAll();
        return;
    }
    // Makes sure Margins() holds what the fields show; does nothing when they already agree.
    OnFieldChanged();
    QDialog::accept();
}

// OK, Cancel, Escape and closing the window all come through here. The worker is only told to
// stop, so closing does not wait for it.
void CCropDialog::done(int result)
{
    StopDetecting();
    RemoveTempPicture();
    QDialog::done(result);
}

void CCropDialog::RemoveTempPicture()
{
    // Once only: the name may be another file's by the time the dialog is destroyed.
    if (m_tempPicture.empty() || m_tempRemoved)
        return;
    QFile::remove(ToQString(m_tempPicture));
    m_tempRemoved = true;
}

}  // namespace pellumar
