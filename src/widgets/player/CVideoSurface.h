#pragma once

#include <QColor>
#include <QWidget>

namespace pellumar {

// The window the playback engine draws the video into: a native child window (its winId() is
// the handle handed to the engine) filled with the colour key, red 16, green 0, blue 16, that
// the engine draws its picture over. Mouse events go on to the parent.
//
// Made hidden; the video window places, shows and hides it.
//
// Threads: GUI thread only.
class CVideoSurface : public QWidget {
    Q_OBJECT

public:
    explicit CVideoSurface(QWidget* parent = nullptr);

    static QColor ColourKey() { return {16, 0, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace pellumar
