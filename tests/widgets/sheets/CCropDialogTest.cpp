// The crop dialog on real clips through the real engine: the margins in the fields, the
// rectangle and the sizes; drags, Reset and Shift+double click; the fields' prompt; a picture
// scaled down to the screen; the temporary picture however the dialog ends; "Detect"; the
// picture is the clip's frame at one second (PSNR against each of its frames), or its first.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/engine/ConversionEngine.h"
#include "support/GuiTest.h"
#include "support/Media.h"
#include "support/ModalAnswerer.h"
#include "support/TempDir.h"
#include "support/TestApp.h"
#include "widgets/sheets/CCropDialog.h"
#include "widgets/sheets/CCropPictureWnd.h"
#include "widgets/sheets/CNumberSpin.h"

namespace pellumar {
namespace {

using Part = CCropTracker::Part;
using test::ModalAnswerer;

// Milliseconds. The waits that use it return as soon as their condition holds, so the full minute
// passes only when a detection does not end.
constexpr int kGuardMs = 60000;  // only a guard against a hang

// A screen on which every test picture fits at its own size.
QRect LargeScreen()
{
    // The largest clip used here is 1920 x 1080, so 640 pixels across and 520 down remain for the
    // fields, the buttons and the window frame.
    return QRect(0, 0, 2560, 1600);
}

// Returns the path of a silent clip; the callers check it for empty before they open a dialog on
// it.
std::string Clip(const std::string& name, int width, int height, double seconds)
{
    test::ClipSpec spec;
    spec.seconds = seconds;
    spec.width = width;
    spec.height = height;
    // Frames lie 200 ms apart, so frame n (counted from 0) is shown at n / 5 seconds, and a
    // picture taken slightly too late has a different number.
    spec.rate = "5";
    spec.audioStreams = 0;
    return test::CachedClip(name, spec);
}

// Delivers the event synchronously, so the caller can check its effect on the next line. `button`
// is the one that changed and `buttons` are those held after the event: a move has no `button`,
// and a release of the last button has no `buttons`.
void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

// Presses the left button on `part` of the rectangle, moves by `by` and lets go.
void Drag(CCropPictureWnd* picture, Part part, const QPoint& by)
{
    // Inside is grabbed at the centre of the rectangle, any other part at the centre of its
    // handle. The point is fixed before the press, because the rectangle moves during the drag and
    // the offsets must count from where it began.
    const QPoint from = part == Part::Inside ? picture->TrackerRect().normalized().center()
                                             : picture->Tracker().HandleRect(part).center();
    SendMouse(picture, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A stop halfway shows that the result depends on the whole distance from the press: adding up
    // the offsets of both moves would give one and a half times `by`.
    SendMouse(picture, QEvent::MouseMove, from + by / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(picture, QEvent::MouseMove, from + by, Qt::NoButton, Qt::LeftButton);
    SendMouse(picture, QEvent::MouseButtonRelease, from + by, Qt::LeftButton, Qt::NoButton);
}

// Sends the sequence Qt uses for a double click, in which the second press arrives as
// MouseButtonDblClick. The first press and release at the same point also form a drag of no
// length, which must leave the margins alone.
void DoubleClick(CCropPictureWnd* picture, const QPoint& at, Qt::KeyboardModifiers modifiers)
{
    SendMouse(picture, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    SendMouse(picture, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    SendMouse(picture, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    SendMouse(picture, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

// The number of the frame of `clip` that `picture` is: the one with the highest PSNR among all
// its frames, decoded by the ffmpeg program into `dir`; -1 when none comes near (40 dB).
int FrameShown(const QImage& picture, const std::string& clip, const test::TempDir& dir)
{
    // Passthrough writes the frames as they are, with none repeated or dropped to keep a rate, so
    // the file numbers follow the frame numbers. A failing ffmpeg also gives -1.
    if (test::RunProgram("ffmpeg", {"-v", "error", "-i", clip, "-fps_mode", "passthrough",
                                    dir.File("frame%03d.png")}) != 0)
        return -1;
    // Both pictures are brought to three bytes a pixel in the same order, so they can be compared
    // byte by byte.
    const QImage shown = picture.convertToFormat(QImage::Format_RGB888);
    int best = -1;
    // Starting at the threshold makes one comparison do both jobs: a frame must beat 40 dB (a mean
    // squared error of about 6.5) and the best one so far. On a tie the earlier frame stays.
    double bestPsnr = 40.0;
    for (int n = 0;; ++n) {
        // ffmpeg numbers its files from 1 while frames count from 0 here, so frame 5 is
        // frame006.png. The first file that does not load ends the loop.
        const QImage frame = QImage(QString::fromStdString(dir.File(
                                        QString::asprintf("frame%03d.png", n + 1).toStdString())))
                                 .convertToFormat(QImage::Format_RGB888);
        if (frame.isNull())
            break;
        // The byte loops below read `shown` with the dimensions of `frame`, so the sizes must
        // agree.
        if (frame.size() != shown.size())
            continue;
        double squares = 0;
        for (int y = 0; y < frame.height(); ++y) {
            const uchar* a = frame.constScanLine(y);
            const uchar* b = shown.constScanLine(y);
            // Stops after width * 3 bytes because scan lines may be padded. The bytes are promoted
            // to int before the subtraction, so a negative difference does not wrap.
            for (int x = 0; x < frame.width() * 3; ++x)
                squares += (a[x] - b[x]) * (a[x] - b[x]);
        }
        const double mse = squares / (frame.width() * frame.height() * 3.0);
        // Equal pictures would divide by zero. 1000 lies above what a real difference can reach: a
        // single byte off by one in a 640 x 480 picture gives about 108 dB.
        const double psnr = mse == 0 ? 1000.0 : 10 * std::log10(255.0 * 255.0 / mse);
        if (psnr > bestPsnr) {
            bestPsnr = psnr;
            best = n;
        }
    }
    return best;
}

// The picture rectangle moved in by `margins` given in window pixels.
QRect Inset(const QRect& picture, int left, int top, int right, int bottom)
{
    // Nothing is clamped: a negative margin reaches outside the picture, and margins larger than
    // the picture give a negative size, such as 640 - 700 = -60 for the width.
    return QRect(picture.left() + left, picture.top() + top, picture.width() - left - right,
                 picture.height() - top - bottom);
}

// Fixture that gives each test its own application and the 640 x 480 clip. The dialogs are opened
// on the application's engine and are locals of the test bodies, so they are gone before the
// fixture destroys `app`.
class CropDialogTest : public test::GuiTest {
protected:
    void SetUp() override
    {
        // Set anew before each test, because the string is static and some tests point it at
        // another clip.
        s_clip = Clip("crop-640x480-2s.mp4", 640, 480, 2.0);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so Engine() is not reached
        // while `app` is still null.
        ASSERT_FALSE(s_clip.empty());
        app = std::make_unique<test::TestApp>();
    }

    ConversionEngine& Engine() { return app->App().Engine(); }

    // Reads `s_clip` at the moment of the call, so a test chooses another clip by assigning it
    // first. `area` stands in for the real screen, which keeps the scaling independent of the
    // machine.
    std::unique_ptr<CCropDialog> Open(const QMargins& margins,
                                      CCropDialog::ScreenAreaSource area = LargeScreen)
    {
        return std::make_unique<CCropDialog>(Engine(), s_clip, margins, nullptr, area);
    }

    // The texts as they stand in the fields, in the order of QMargins' constructor: left, top,
    // right, bottom. Comparing text also catches a field that is empty or holds no number.
    static QStringList Fields(const CCropDialog& dialog)
    {
        QStringList texts;
        for (CCropDialog::Side side :
             {CCropDialog::kLeft, CCropDialog::kTop, CCropDialog::kRight, CCropDialog::kBottom})
            texts << dialog.Field(side)->Text();
        return texts;
    }

    // Writes the fields one after another, so the dialog passes through mixed states; the margins
    // are those of `m` only after the last line.
    static void SetFields(CCropDialog& dialog, const QMargins& m)
    {
        dialog.Field(CCropDialog::kLeft)->SetText(QString::number(m.left()));
        dialog.Field(CCropDialog::kTop)->SetText(QString::number(m.top()));
        dialog.Field(CCropDialog::kRight)->SetText(QString::number(m.right()));
        dialog.Field(CCropDialog::kBottom)->SetText(QString::number(m.bottom()));
    }

    static inline std::string s_clip;
    std::unique_ptr<test::TestApp> app;
};

TEST_F(CropDialogTest, MarginsShowInTheFieldsTheRectangleAndTheSizes)
{
    auto dialog = Open(QMargins(10, 20, 30, 40));
    EXPECT_EQ(dialog->windowTitle(), "Crop Video");
    QStringList labels;
    // The labels are gathered first and then searched, so the check does not depend on the order
    // in which findChildren returns them.
    for (const QLabel* label : dialog->findChildren<QLabel*>())
        labels << label->text();
    for (const char* text : {"Left:", "Right:", "Top:", "Bottom:", "Cropped Size:", "Source Size:"})
        EXPECT_TRUE(labels.contains(text)) << text;
    EXPECT_EQ(dialog->ResetButton()->text(), "Reset");
    EXPECT_TRUE(dialog->Buttons()->button(QDialogButtonBox::Ok)->isDefault());
    // No detector has been set yet, and without one the button is not offered.
    EXPECT_TRUE(dialog->DetectButton()->isHidden());

    // The picture at its own size, centred in a place larger than it, with room for handles.
    CCropPictureWnd* picture = dialog->PictureWindow();
    ASSERT_TRUE(picture->HasPicture());
    const QRect p = picture->PictureRect();
    EXPECT_EQ(p.size(), QSize(640, 480));
    EXPECT_FALSE(picture->Scaled());
    // 652 x 492 is the picture plus 6 pixels on each side. expandedTo takes the larger value in
    // each direction, so the window also fills a place that is bigger than that.
    EXPECT_EQ(picture->size(), QSize(652, 492).expandedTo(dialog->PlaceSize()));
    // QRect::center() is a whole pixel, so two centred rectangles may differ by one.
    EXPECT_LE(std::abs(p.center().x() - picture->rect().center().x()), 1);
    EXPECT_LE(std::abs(p.center().y() - picture->rect().center().y()), 1);

    EXPECT_EQ(Fields(*dialog), QStringList({"10", "20", "30", "40"}));
    EXPECT_EQ(dialog->SourceSizeEdit()->text(), "640 x 480");
    EXPECT_EQ(dialog->CroppedSizeEdit()->text(), "600 x 420");  // 640 - 10 - 30, 480 - 20 - 40
    // At scale 1 a source pixel is a window pixel, so the margins can be used directly as the
    // inset.
    EXPECT_EQ(picture->TrackerRect(), Inset(p, 10, 20, 30, 40));
    // The limit is the full width, not what the opposite margin leaves: with 30 on the right it is
    // still 640 and not 610.
    EXPECT_EQ(dialog->Field(CCropDialog::kLeft)->SpinMaximum(), 640);
    EXPECT_EQ(dialog->Field(CCropDialog::kRight)->SpinMaximum(), 640);
    EXPECT_EQ(dialog->Field(CCropDialog::kTop)->SpinMaximum(), 480);
    EXPECT_EQ(dialog->Field(CCropDialog::kBottom)->SpinMaximum(), 480);

    // Typed margins move the rectangle; they are not held to the picture.
    const struct {
        // The size is the picture less both margins, even below zero: 640 - 700 = -60, and a left
        // margin of -8 gives 640 + 8 = 648.
        QMargins typed;
        const char* cropped;
    } cases[] = {
        {QMargins(0, 0, 0, 0), "640 x 480"},
        {QMargins(100, 0, 0, 480), "540 x 0"},
        {QMargins(700, 0, 0, 0), "-60 x 480"},
        {QMargins(-8, 4, 0, 0), "648 x 476"},
    };
    for (const auto& c : cases) {
        SetFields(*dialog, c.typed);
        // The dialog and the picture window must report the same margins, and both must keep typed
        // values that lie outside the picture.
        EXPECT_EQ(dialog->Margins(), c.typed);
        EXPECT_EQ(picture->Margins(), c.typed);
        EXPECT_EQ(dialog->CroppedSizeEdit()->text(), c.cropped);
        EXPECT_EQ(picture->TrackerRect(),
                  Inset(p, c.typed.left(), c.typed.top(), c.typed.right(), c.typed.bottom()))
            << c.cropped;
    }
    // An empty field counts as 0; the arrows stay within the picture.
    dialog->Field(CCropDialog::kLeft)->SetText("");
    EXPECT_EQ(dialog->Margins().left(), 0);
    dialog->Field(CCropDialog::kLeft)->SetText("700");
    // SetText left 700 standing. The first Down lands on the maximum 640 rather than on 699, and
    // the second one then counts down to 639.
    QTest::keyClick(dialog->Field(CCropDialog::kLeft), Qt::Key_Down);
    EXPECT_EQ(dialog->Field(CCropDialog::kLeft)->Text(), "640");
    QTest::keyClick(dialog->Field(CCropDialog::kLeft), Qt::Key_Down);
    EXPECT_EQ(dialog->Margins().left(), 639);
}

TEST_F(CropDialogTest, DragsWriteTheFieldsStopAtThePictureEdgesAndOkReturnsThem)
{
    auto dialog = Open(QMargins());
    // Each step starts where the one before ended. After the second the rectangle is 640 - 50 -
    // 100 = 490 wide, so moving it to the left edge leaves 640 - 490 = 150 on the right. Its full
    // height gives it no room to move vertically. The top stops at 480 - 8 = 472, and the last
    // step takes it to 472 - 400 = 72.
    const struct {
        Part part;
        QPoint by;
        QMargins expected;
    } steps[] = {
        {Part::Left, {50, 0}, {50, 0, 0, 0}},
        {Part::Right, {-100, 7}, {50, 0, 100, 0}},
        // Moved against the left edge: it stops there with its size.
        {Part::Inside, {-300, -300}, {0, 0, 150, 0}},
        // Never smaller than 8 pixels.
        {Part::Top, {0, 1000}, {0, 472, 150, 0}},
        {Part::BottomRight, {1000, 1000}, {0, 472, 0, 0}},
        {Part::Left, {-1000, 0}, {0, 472, 0, 0}},
        {Part::TopLeft, {30, -400}, {30, 72, 0, 0}},
    };
    // Labels the failures with the step and proves that the steps ran: the checks sit in a
    // callback, and one that was not called would otherwise pass unnoticed.
    int checked = 0;
    // Must exist before exec(), which blocks until the dialog ends; the callback does its work
    // from within that call. It returns false for a window that is not its concern and true once
    // it has dealt with one.
    ModalAnswerer answer([&](QWidget* modal) {
        if (modal != dialog.get())
            return false;
        CCropPictureWnd* picture = dialog->PictureWindow();
        const QRect p = picture->PictureRect();
        for (const auto& step : steps) {
            Drag(picture, step.part, step.by);
            const QMargins& m = step.expected;
            // The margins, the field texts and the rectangle are compared separately, since a drag
            // has to update all three.
            EXPECT_EQ(dialog->Margins(), m) << checked;
            EXPECT_EQ(Fields(*dialog),
                      QStringList({QString::number(m.left()), QString::number(m.top()),
                                   QString::number(m.right()), QString::number(m.bottom())}))
                << checked;
            EXPECT_EQ(picture->TrackerRect(), Inset(p, m.left(), m.top(), m.right(), m.bottom()))
                << checked;
            ++checked;
        }
        // What the last step leaves: 640 - 30 = 610 and 480 - 72 = 408.
        EXPECT_EQ(dialog->CroppedSizeEdit()->text(), "610 x 408");
        dialog->Buttons()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(checked, 7);
    // The margins are still to be read after exec() has returned; that is how a caller gets them.
    EXPECT_EQ(dialog->Margins(), QMargins(30, 72, 0, 0));
}

TEST_F(CropDialogTest, ResetAndShiftDoubleClickMakeTheWholePictureAndWriteTheFields)
{
    auto dialog = Open(QMargins(10, 20, 30, 40));
    CCropPictureWnd* picture = dialog->PictureWindow();
    const QRect p = picture->PictureRect();
    dialog->ResetButton()->click();
    EXPECT_EQ(Fields(*dialog), QStringList({"0", "0", "0", "0"}));
    EXPECT_EQ(picture->TrackerRect(), p);
    EXPECT_EQ(dialog->CroppedSizeEdit()->text(), "640 x 480");

    // Margins are needed again, because after Reset the rectangle covers the whole picture and a
    // double click would have nothing to change.
    SetFields(*dialog, QMargins(10, 20, 30, 40));
    const QPoint inside = picture->TrackerRect().center();
    // Without Shift, or outside the rectangle (on the cut-off band), nothing happens.
    DoubleClick(picture, inside, Qt::NoModifier);
    // Three pixels in from the corner is on the picture but outside the rectangle, which starts 10
    // pixels in and 20 down.
    DoubleClick(picture, p.topLeft() + QPoint(3, 3), Qt::ShiftModifier);
    EXPECT_EQ(dialog->Margins(), QMargins(10, 20, 30, 40));

    ModalAnswerer answer([&](QWidget* modal) {
        if (modal != dialog.get())
            return false;
        DoubleClick(picture, inside, Qt::ShiftModifier);
        EXPECT_EQ(picture->TrackerRect(), p);
        EXPECT_EQ(Fields(*dialog), QStringList({"0", "0", "0", "0"}));
        dialog->Buttons()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(dialog->Margins(), QMargins());
}

TEST_F(CropDialogTest, AFieldWithoutAnIntegerKeepsTheDialogOpenWithThePrompt)
{
    auto dialog = Open(QMargins(2, 4, 6, 8));
    QString prompt;
    bool promptClosed = false;
    bool openAfterPrompt = false;
    // Runs in three stages. The dialog first gets a "-" in Top and a click on OK; then the message
    // box appears, is read and accepted; then the dialog comes round again, with `promptClosed`
    // set, and gets a valid number and a second OK.
    ModalAnswerer answer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            prompt = box->text();
            promptClosed = true;
            // Queued rather than called, so that the callback has returned before the box closes.
            QTimer::singleShot(0, box, &QMessageBox::accept);
            return true;
        }
        if (modal != dialog.get())
            return false;
        QPushButton* ok = dialog->Buttons()->button(QDialogButtonBox::Ok);
        if (!promptClosed) {
            // The callback may see the dialog again before the prompt is up. The "-" already in
            // the field then keeps it from queuing a second click.
            if (dialog->Field(CCropDialog::kTop)->Text() != "-") {
                dialog->Field(CCropDialog::kTop)->SetText("-");
                // The click opens the message box, which blocks until it is answered. Queuing it
                // lets this callback return, so that it can be called again for the box.
                QTimer::singleShot(0, ok, &QPushButton::click);
            }
            return false;
        }
        openAfterPrompt = dialog->isVisible();
        dialog->Field(CCropDialog::kTop)->SetText("12");
        QTimer::singleShot(0, ok, &QPushButton::click);
        return true;
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    EXPECT_EQ(prompt, "Please enter an integer.");
    EXPECT_TRUE(openAfterPrompt);
    // Only Top was retyped; the refused OK must not have changed the other three margins.
    EXPECT_EQ(dialog->Margins(), QMargins(2, 12, 6, 8));
}

TEST_F(CropDialogTest, ALargePictureIsScaledDownToTheScreenAndKeepsSourcePixels)
{
    s_clip = Clip("crop-1920x1080-2s.mp4", 1920, 1080, 2.0);
    ASSERT_FALSE(s_clip.empty());
    const QRect screen(0, 0, 1280, 800);
    // The callback refers to `screen`, which is declared before the dialog and so outlives it.
    auto dialog = Open(QMargins(), [&] { return screen; });
    CCropPictureWnd* picture = dialog->PictureWindow();
    ASSERT_TRUE(picture->HasPicture());
    EXPECT_EQ(picture->PictureSize(), QSize(1920, 1080));
    EXPECT_EQ(dialog->SourceSizeEdit()->text(), "1920 x 1080");
    EXPECT_EQ(dialog->Field(CCropDialog::kLeft)->SpinMaximum(), 1920);
    EXPECT_EQ(dialog->Field(CCropDialog::kBottom)->SpinMaximum(), 1080);

    // The whole dialog, with the window manager's frame, fits the screen's available area.
    EXPECT_LE(dialog->sizeHint().width() + 16, screen.width());
    EXPECT_LE(dialog->sizeHint().height() + 48, screen.height());
    const QRect p = picture->PictureRect();
    EXPECT_TRUE(picture->Scaled());
    EXPECT_LT(p.width(), 1920);
    // Width and height are whole pixels, so the ratio can be slightly off 16:9. For the same
    // reason the vertical scale is computed on its own below.
    EXPECT_NEAR(static_cast<double>(p.width()) / p.height(), 1920.0 / 1080.0, 0.01);
    const double scale = static_cast<double>(p.width()) / 1920;

    // Fields in the source's pixels, the rectangle by the scale. The top margin is one that
    // the way to window pixels and back would not keep: a drag of another side leaves it.
    const double scaleY = static_cast<double>(p.height()) / 1080;
    int top = 100;
    // Looks for a margin that rounding changes on the way to window pixels and back. At a scale of
    // 0.6, for example, 100 gives 60 and returns as 100, but 101 gives 61 and returns as 102, so
    // the loop would stop at 101.
    while (top < 200 && std::lround(std::lround(top * scaleY) / scaleY) == top)
        ++top;
    // Without such a margin the check after the drags would prove nothing, so the test fails here
    // instead.
    ASSERT_LT(top, 200);
    SetFields(*dialog, QMargins(192, top, 0, 0));
    EXPECT_EQ(dialog->CroppedSizeEdit()->text(), QString("1728 x %1").arg(1080 - top));
    EXPECT_EQ(picture->TrackerRect().left(), p.left() + std::lround(192 * scale));
    EXPECT_EQ(picture->TrackerRect().top(), p.top() + std::lround(top * scaleY));

    ModalAnswerer answer([&](QWidget* modal) {
        if (modal != dialog.get())
            return false;
        // 50 window pixels are 50 / scale source pixels; the right edge stays at the picture's.
        Drag(picture, Part::Left, QPoint(50, 0));
        // The right margin is already 0, so a pull 400 pixels further out must leave it there.
        Drag(picture, Part::Right, QPoint(400, 0));
        dialog->Buttons()->button(QDialogButtonBox::Ok)->click();
        return true;
    });
    EXPECT_EQ(dialog->exec(), QDialog::Accepted);
    // Taken from the dialog because rounding to window pixels makes the exact value depend on the
    // scale. The tolerance below is two window pixels, expressed in source pixels.
    const int left = dialog->Margins().left();
    EXPECT_NEAR(left, 192 + 50 / scale, 2.0 / scale);
    // `top` comes back exactly, which shows that a drag rewrites the sides it moves and does not
    // convert all four back from the rectangle.
    EXPECT_EQ(dialog->Margins(), QMargins(left, top, 0, 0));
    EXPECT_EQ(dialog->Field(CCropDialog::kLeft)->Text(), QString::number(left));
    EXPECT_EQ(dialog->Field(CCropDialog::kTop)->Text(), QString::number(top));

    // A screen with room for it shows the same picture at its own size.
    auto roomy = Open(QMargins());
    EXPECT_FALSE(roomy->PictureWindow()->Scaled());
    EXPECT_EQ(roomy->PictureWindow()->PictureRect().size(), QSize(1920, 1080));
}

TEST_F(CropDialogTest, TheTemporaryPictureGoesHoweverTheDialogEnds)
{
    const struct {
        const char* name;
        // Ends the running dialog in one particular way; it is called from inside exec().
        std::function<void(CCropDialog&)> end;
        int result;
    } ways[] = {
        {"OK", [](CCropDialog& d) { d.Buttons()->button(QDialogButtonBox::Ok)->click(); },
         QDialog::Accepted},
        {"Cancel", [](CCropDialog& d) { d.Buttons()->button(QDialogButtonBox::Cancel)->click(); },
         QDialog::Rejected},
        {"Escape", [](CCropDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
        {"Close", [](CCropDialog& d) { d.close(); }, QDialog::Rejected},
    };
    for (const auto& way : ways) {
        auto dialog = Open(QMargins(4, 4, 4, 4));
        // Fetched before the dialog runs, so the same path can be checked during exec() and after
        // it.
        const QString path = QString::fromStdString(dialog->TempPicturePath());
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("~VX")) << way.name;
        EXPECT_TRUE(path.endsWith(".tmp")) << way.name;
        // Stays false if the callback does not run. A missing or unreadable file gives a null
        // image, whose size is not 640 x 480, and fails the check as well.
        bool shown = false;
        ModalAnswerer answer([&](QWidget* modal) {
            if (modal != dialog.get())
                return false;
            // The snapshot is a picture while the dialog is open.
            shown = QImage(path).size() == QSize(640, 480);
            way.end(*dialog);
            return true;
        });
        EXPECT_EQ(dialog->exec(), way.result) << way.name;
        EXPECT_TRUE(shown) << way.name;
        // The dialog object still exists here, so the file must go when the dialog ends and not
        // wait for the destructor.
        EXPECT_FALSE(QFileInfo::exists(path)) << way.name;
        // Margins are compared only after OK; a rejected dialog has nothing to hand back.
        if (way.result == QDialog::Rejected)
            continue;
        EXPECT_EQ(dialog->Margins(), QMargins(4, 4, 4, 4));
    }

    // Destroyed while open.
    auto dialog = Open(QMargins());
    // Copied out because the dialog it is asked from is destroyed before the last check.
    const QString path = QString::fromStdString(dialog->TempPicturePath());
    dialog->show();
    EXPECT_TRUE(QFileInfo::exists(path));
    // Here neither OK nor Cancel has ended the dialog, so the destructor has to remove the file.
    dialog.reset();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(CropDialogTest, ThePictureIsTheClipsFrameAtOneSecond)
{
    // Five frames a second: the sixth frame, not one later in that second.
    auto dialog = Open(QMargins());
    ASSERT_TRUE(dialog->PictureWindow()->HasPicture());
    test::TempDir frames;
    // Frame 5 is shown at 5 / 5 = 1 second; frames 6 to 9 belong to the same second and would be
    // wrong.
    EXPECT_EQ(FrameShown(dialog->PictureWindow()->Picture(), s_clip, frames), 5);
}

TEST_F(CropDialogTest, AShortClipShowsItsFirstFrameAndAFileWithoutPictureOnlyNumbers)
{
    // Half a second at five frames a second holds no frame at one second, so the dialog has to
    // fall back to frame 0.
    s_clip = Clip("crop-320x240-half.mp4", 320, 240, 0.5);
    ASSERT_FALSE(s_clip.empty());
    auto shortClip = Open(QMargins());
    ASSERT_TRUE(shortClip->PictureWindow()->HasPicture());
    EXPECT_EQ(shortClip->SourceSizeEdit()->text(), "320 x 240");
    test::TempDir frames;
    EXPECT_EQ(FrameShown(shortClip->PictureWindow()->Picture(), s_clip, frames), 0);

    test::TempDir dir;
    // Plain text under a video's name: nothing can be decoded from it, yet the dialog must open
    // and its fields must work.
    s_clip = dir.Write("notes.mp4", "no media here");
    auto none = Open(QMargins(10, 0, 0, 0));
    const QString path = QString::fromStdString(none->TempPicturePath());
    EXPECT_FALSE(none->PictureWindow()->HasPicture());
    EXPECT_TRUE(none->PictureWindow()->PictureRect().isEmpty());
    EXPECT_EQ(none->SourceSizeEdit()->text(), "0 x 0");
    // With a source of 0 x 0 the formula stays the same: 0 - 10 - 0 = -10. The margins typed below
    // give 0 - 1 - 3 = -4 and 0 - 2 - 4 = -6.
    EXPECT_EQ(none->CroppedSizeEdit()->text(), "-10 x 0");
    EXPECT_EQ(none->Field(CCropDialog::kLeft)->SpinMaximum(), 0);
    SetFields(*none, QMargins(1, 2, 3, 4));
    EXPECT_EQ(none->Margins(), QMargins(1, 2, 3, 4));
    EXPECT_EQ(none->CroppedSizeEdit()->text(), "-4 x -6");
    none.reset();
    // Even when no picture could be made, no temporary file may remain.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(CropDialogTest, DetectShowsWhatTheDetectorFindsOrSaysItFoundNothing)
{
    auto dialog = Open(QMargins(1, 1, 1, 1));
    EXPECT_TRUE(dialog->DetectButton()->isHidden());
    // Atomic because the detector runs apart from the GUI thread, which reads the count
    // afterwards.
    std::atomic<int> calls{0};
    dialog->SetBorderDetector([&](const std::atomic<bool>& stop) -> std::optional<QMargins> {
        ++calls;
        if (stop)
            return std::nullopt;
        return QMargins(0, 60, 0, 60);
    });
    EXPECT_EQ(dialog->DetectButton()->text(), "Detect");
    EXPECT_FALSE(dialog->DetectButton()->isHidden());
    dialog->show();
    dialog->DetectButton()->click();
    // qWaitFor processes events while it waits, so the dialog can take in the result and leave its
    // detecting state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->Detecting(); }, kGuardMs));
    EXPECT_EQ(calls.load(), 1);
    // The detector's margins replace the four ones the dialog was opened with, which gives a
    // height of 480 - 60 - 60 = 360.
    EXPECT_EQ(Fields(*dialog), QStringList({"0", "60", "0", "60"}));
    EXPECT_EQ(dialog->CroppedSizeEdit()->text(), "640 x 360");
    const QRect p = dialog->PictureWindow()->PictureRect();
    EXPECT_EQ(dialog->PictureWindow()->TrackerRect(), Inset(p, 0, 60, 0, 60));
    EXPECT_TRUE(dialog->DetectButton()->isEnabled());

    // Nothing found: the margins stay and the user is told, with the file's name.
    dialog->hide();
    // Replaces the first detector. An empty optional means that no borders were found, as opposed
    // to margins of 0.
    dialog->SetBorderDetector([](const std::atomic<bool>&) { return std::optional<QMargins>(); });
    QString told;
    // `told` holds the progress. While it is empty a click on Detect is queued; during the
    // detection the callback waits; the message box fills it; the next sight of the dialog then
    // closes it.
    ModalAnswerer answer([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            told = box->text();
            QTimer::singleShot(0, box, &QMessageBox::accept);
            return true;
        }
        if (modal != dialog.get() || dialog->Detecting())
            return false;
        if (told.isEmpty()) {
            QTimer::singleShot(0, dialog->DetectButton(), &QPushButton::click);
            return false;
        }
        dialog->reject();
        return true;
    });
    dialog->exec();
    EXPECT_EQ(told, "The black borders of \"crop-640x480-2s.mp4\" could not be found.");
    // These are the margins of the first detection, which the failed one must not reset.
    EXPECT_EQ(dialog->Margins(), QMargins(0, 60, 0, 60));
}

TEST_F(CropDialogTest, ClosingWhileDetectingStopsTheDetectorAndDropsItsResult)
{
    // Both flags are declared outside the block because the detector writes to them; they have to
    // outlive the dialog that owns it.
    std::atomic<bool> sawStop{false};
    std::atomic<bool> started{false};
    {
        auto dialog = Open(QMargins(5, 5, 5, 5));
        dialog->SetBorderDetector([&](const std::atomic<bool>& stop) -> std::optional<QMargins> {
            started = true;
            // Ends only when asked to stop, so the detection is certain to be still running when
            // the dialog is rejected.
            while (!stop)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sawStop = true;
            // A result in spite of the stop, with values unlike the dialog's own 5, so that
            // applying it would show in the margins.
            return QMargins(50, 50, 50, 50);
        });
        ModalAnswerer answer([&](QWidget* modal) {
            if (modal != dialog.get())
                return false;
            // Clicked directly, since the detection does not block the caller; the next line can
            // check at once that the button is disabled while it runs.
            dialog->DetectButton()->click();
            EXPECT_FALSE(dialog->DetectButton()->isEnabled());
            QTimer::singleShot(0, dialog.get(), &QDialog::reject);
            return true;
        });
        EXPECT_EQ(dialog->exec(), QDialog::Rejected);
        // exec() may return before the detector has noticed the stop. Waiting here makes sure a
        // late result has had its chance to arrive before the margins are compared.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->Detecting(); }, kGuardMs));
        EXPECT_EQ(dialog->Margins(), QMargins(5, 5, 5, 5));
    }
    EXPECT_TRUE(started.load());
    // Tells a detector that ended through the stop flag from one that was merely left behind.
    EXPECT_TRUE(sawStop.load());
}

}  // namespace
}  // namespace pellumar
