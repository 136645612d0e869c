// A picture from the program's resources, drawn at its own size from the
// control's top-left corner: a larger picture is cut at the right and bottom,
// never shrunk; the rest of the control shows the button face.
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

private:
    QImage m_image;
};

QString PngResourcePath(int number);
