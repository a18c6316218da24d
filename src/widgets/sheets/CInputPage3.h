#pragma once

#include <QMargins>
#include <array>

#include "widgets/sheets/CInputPage.h"
#include "widgets/sheets/CropChoice.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace pellumar {

class CNumberSpin;
class ConverterApp;

// The "Video" page of the settings sheet: whether the picture is cropped, the four margins in
// the source's pixels (typed, or stepped with arrows within the picture), the source's size
// and the size left after the crop, "Preview..." into the crop dialog, and Reset (every margin
// 0). A file without video shows empty sizes and disabled controls.
//
// The crop dialog's margins are taken, with the crop switched on, when one of them is above 0;
// when all are 0 the crop is switched off and the page's margins stay.
//
// Threads: GUI thread only.
class CInputPage3 : public CInputPage {
    Q_OBJECT

public:
    enum Side { kLeft, kTop, kRight, kBottom };

    CInputPage3(ConverterApp& app, QWidget* parent = nullptr);

    // Gives the crop dialog its "Detect" button; none (no button) at first.
    void SetBorderDetection(BorderDetection detection) { m_detection = std::move(detection); }

    // Refuses a margin field that holds no integer ("Please enter an integer.").
    bool Apply(QString& prompt) override;

    // Opens the crop dialog on the fields' margins (see the class comment).
    void Preview();
    // Every margin 0; the box keeps its state.
    void Reset();

    QCheckBox* CropBox() const { return m_cropBox; }
    CNumberSpin* Field(Side side) const { return m_fields[side]; }
    QLineEdit* CroppedSizeEdit() const { return m_croppedSize; }
    QLineEdit* SourceSizeEdit() const { return m_sourceSize; }
    QPushButton* PreviewButton() const { return m_preview; }
    QPushButton* ResetButton() const { return m_reset; }

protected:
    void Load() override;

private:
    void UpdateEnabling();
    void UpdateCroppedSize();
    void ShowMargins(const QMargins& margins);
    // The fields' numbers, 0 for a field without one.
    QMargins FieldMargins() const;

    ConverterApp& m_app;
    BorderDetection m_detection;
    bool m_hasVideo = false;
    int m_width = 0;
    int m_height = 0;

    QCheckBox* m_cropBox = nullptr;
    std::array<CNumberSpin*, 4> m_fields{};
    QLineEdit* m_croppedSize = nullptr;
    QLineEdit* m_sourceSize = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_reset = nullptr;
};

}  // namespace pellumar
