#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;

namespace pellumar {

// A child window that shows one picture over a background colour.
//
// Where the picture goes (the picture rectangle) is laid out in Area(), the client area unless
// a subclass says otherwise, whenever the window's size or the picture changes:
//  - at actual size, at the area's top-left corner, or centred in the area (the centre flag,
//    on at first) but never left of or above its corner;
//  - otherwise stretched into the area keeping the picture's ratio, with the fitted side made
//    even, centred (as the player's video is fitted into its window).
// With "shrink large pictures" on, a picture shown at actual size that does not fit the area
// is fitted instead. Nothing is laid out without a picture.
//
// Threads: GUI thread only.
class CPictureWnd : public QWidget {
    Q_OBJECT

public:
    explicit CPictureWnd(QWidget* parent = nullptr);

    // Reads the picture in the file at `path`, recognised by its content whatever the file's
    // name says. On failure the window has no picture.
    // @retval true the picture is shown
    bool LoadFromFile(const QString& path);
    void SetPicture(QImage picture);
    // No picture, an empty picture rectangle.
    void Clear();

    bool HasPicture() const { return !m_picture.isNull(); }
    const QImage& Picture() const { return m_picture; }
    // The picture's own size; 0 x 0 without one.
    QSize PictureSize() const;
    // Where the picture is drawn, in the window's coordinates; empty without a picture.
    QRect PictureRect() const { return m_pictureRect; }

    void SetActualSize(bool actualSize);
    bool ActualSize() const { return m_actualSize; }
    void SetShrinkLarge(bool shrink);
    void SetCentered(bool centered);
    void SetBackgroundColor(const QColor& color);
    QColor BackgroundColor() const { return m_background; }
    // True when the picture is drawn smaller or larger than its own size.
    bool Scaled() const;
    // Lays the picture out for the window's size now. A shown window does so on every size
    // change by itself; a hidden one gets its size changes only when it is shown, so whoever
    // sizes it before that calls this.
    void Relayout();

protected:
    // The rectangle the picture may use.
    virtual QRect Area() const;
    // Computes the picture rectangle; subclasses add what follows it.
    virtual void LayOut();
    // Fills the window with the background colour and draws the picture over it.
    virtual void DrawContents(QPainter& painter);
    // Draws the picture into the picture rectangle, only within `clip`.
    void DrawPicture(QPainter& painter, const QRect& clip);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_picture;
    QImage m_shown;  // the picture at the picture rectangle's size, when scaled
    QColor m_background;
    bool m_centered = true;
    bool m_actualSize = false;
    bool m_shrinkLarge = false;
    QRect m_pictureRect;
};

}  // namespace pellumar
