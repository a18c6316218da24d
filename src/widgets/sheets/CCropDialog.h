#pragma once

#include <QDialog>
#include <QMargins>
#include <QRect>
#include <array>
#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

class QDialogButtonBox;
class QLineEdit;
class QPushButton;

namespace pellumar {

class CCropPictureWnd;
class CNumberSpin;
class ConversionEngine;

// "Crop Video": the four crop margins of one input file, set on a still picture of it.
//
// The engine writes the frame at one second (the first frame of a shorter file) into a
// temporary picture, which the dialog shows with the crop rectangle over it. The rectangle and
// the four margin fields always show the same margins: typing, the fields' arrows, a drag of
// the rectangle, Reset, "Detect" and a double click with Shift inside the rectangle (which
// makes it the whole picture) all change both. Typed margins are any integers; the arrows stay
// within the picture. OK refuses a field that holds no integer ("Please enter an integer.")
// and otherwise ends the dialog with the margins; the caller reads them from Margins().
//
// The picture is shown at its own size, centred, when it fits the screen's available area with
// the rest of the dialog; a larger one is scaled down to fit. Margins, fields and drags are
// always in the picture's (the source's) own pixels.
//
// The temporary picture is removed however the dialog ends (OK, Cancel, Escape, closing the
// window) and when it is destroyed. Without a picture (the engine could not write it, or it
// cannot be read) the dialog works on the numbers alone, with a 0 x 0 source size.
//
// Threads: GUI thread only; a border detector runs on a thread of the dialog's own.
class CCropDialog : public QDialog {
    Q_OBJECT

public:
    // The screen area the dialog may take; the parent's screen's available area by default.
    using ScreenAreaSource = std::function<QRect()>;
    // Finds the picture's black borders as margins in its pixels, or nothing when it cannot.
    // Runs on a worker thread; it should end soon after `stop` is set (the dialog sets it when
    // it ends and waits for the worker when it is destroyed).
    using BorderDetector = std::function<std::optional<QMargins>(const std::atomic<bool>& stop)>;

    enum Side { kLeft, kTop, kRight, kBottom };

    // Takes the snapshot of `inputPath` through `engine` and lays the dialog out for it.
    CCropDialog(ConversionEngine& engine, std::string inputPath, const QMargins& margins,
                QWidget* parent = nullptr, ScreenAreaSource screenArea = {});
    // Stops a detection and waits for it; removes the temporary picture.
    ~CCropDialog() override;

    // The margins (left, top, right, bottom) the dialog shows; after OK, the ones to store.
    QMargins Margins() const { return m_margins; }

    // Shows "Detect" with `detector` as its work, or hides it for none.
    void SetBorderDetector(BorderDetector detector);

    // Every margin 0.
    void Reset();
    // Starts the border detector; its margins are shown when it finds them.
    void Detect();
    bool Detecting() const { return m_detecting; }

    // Refuses a field that holds no integer; otherwise ends with the margins.
    void accept() override;
    void done(int result) override;

    // The dialog's parts, for tests.
    CCropPictureWnd* PictureWindow() const { return m_picture; }
    CNumberSpin* Field(Side side) const { return m_fields[side]; }
    QLineEdit* CroppedSizeEdit() const { return m_croppedSize; }
    QLineEdit* SourceSizeEdit() const { return m_sourceSize; }
    QPushButton* ResetButton() const { return m_reset; }
    QPushButton* DetectButton() const { return m_detect; }
    QDialogButtonBox* Buttons() const { return m_buttons; }
    // The temporary picture's path (empty when none could be made).
    const std::string& TempPicturePath() const { return m_tempPicture; }
    // The picture window's size before the picture is known ("the place").
    QSize PlaceSize() const;

private:
    void BuildControls();
    void TakeSnapshot(ConversionEngine& engine);
    // Sizes the picture window for the picture within `available`, scaling it down when the
    // dialog would not fit at the picture's own size.
    void FitInto(const QRect& available);
    // Writes `margins` into the four fields, then takes them as one change.
    void ShowMargins(const QMargins& margins);
    // The fields' numbers (0 for a field without one) become the margins and the rectangle.
    void OnFieldChanged();
    void UpdateCroppedSize();
    void OnDetected(std::optional<QMargins> margins);
    void StopDetecting();
    void RemoveTempPicture();

    std::string m_inputPath;
    std::string m_tempPicture;
    bool m_tempRemoved = false;
    QMargins m_margins;
    bool m_writingFields = false;

    BorderDetector m_detector;
    std::thread m_detectThread;
    std::atomic<bool> m_stopDetecting{false};
    bool m_detecting = false;

    CCropPictureWnd* m_picture = nullptr;
    std::array<CNumberSpin*, 4> m_fields{};
    QLineEdit* m_croppedSize = nullptr;
    QLineEdit* m_sourceSize = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_detect = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

}  // namespace pellumar
