// A picture from the program's resources, drawn at its own size from the
// control's top-left corner: a larger picture is cut at the right and bottom,
// never shrunk; the rest of the control shows the button face. On a screen
// scaled past 1 the double-size drawing "<number>@2x.png" takes its place
// where it exists, at the same size on screen.
#pragma once

#include <QImage>
#include <QWidget>

class PngImageCtrl : public QWidget {
    Q_OBJECT
public:
    explicit PngImageCtrl(QWidget* parent = nullptr);

    // Loads PNG resource ":/png/<number>.png". False, and the control left
    // empty, when there is no such resource or its bytes are not a PNG image.
    bool LoadPngResource(int number);

    bool HasImage() const { return !m_image.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

    // The image as drawn at the control's device pixel ratio.
    const QImage& ShownImage() const;

private:
    QImage m_image;
    QImage m_doubled;   // device pixel ratio 2, or null
};

QString PngResourcePath(int number);
