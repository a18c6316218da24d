#pragma once

#include <QColor>
#include <QSlider>

namespace pellumar {

// The player's volume slider: horizontal, 0..100, without ticks, on its own background colour.
//
// While the user drags it (the mouse held down on it) every mouse move reports the position
// through PositionTracking, whether it changed or not, so the player follows the drag.
// Changes by keyboard, wheel or a click beside the handle are reported only by QSlider's
// valueChanged. While dragging, a tooltip shows the value.
//
// Threads: GUI thread only.
class CVolumeSlider : public QSlider {
    Q_OBJECT

public:
    explicit CVolumeSlider(QWidget* parent = nullptr);

    // The colour the slider's background is filled with (0xECECEC at first).
    void SetBackgroundColor(const QColor& colour);
    QColor BackgroundColor() const { return m_background; }

Q_SIGNALS:
    void PositionTracking(int position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_background{236, 236, 236};
};

}  // namespace pellumar
