// The picture control: loading from the resource system and drawing at the
// picture's own size from the top-left corner.
#include <QImage>
#include <QtTest>

#include "controls/field_colours.h"
#include "controls/png_image_ctrl.h"
#include "resources/dialog_templates.h"

namespace {

// Fixture 900: 40 x 20, left half red, right half blue (tests/controls/fixtures).
constexpr int kHalves = 900;
constexpr int kGarbage = 901;
constexpr int kJpeg = 902;

QImage Shown(PngImageCtrl& control, QSize size)
{
    control.resize(size);
    return control.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class PictureTest : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void failedLoadEmptiesALoadedControl();
    void largerPictureIsCutNotScaled();
    void smallerPictureSitsTopLeftOnTheButtonFace();
};

void PictureTest::load_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QSize>("size");

    QTest::newRow("module picture") << kModulePicture << true << QSize(283, 114);
    QTest::newRow("logo") << kLogoPicture << true << QSize(156, 54);
    QTest::newRow("no such resource") << 999 << false << QSize();
    QTest::newRow("bytes that are no image") << kGarbage << false << QSize();
    QTest::newRow("an image of another type") << kJpeg << false << QSize();
}

void PictureTest::load()
{
    QFETCH(int, number);
    QFETCH(bool, loaded);
    QFETCH(QSize, size);

    PngImageCtrl control;
    QCOMPARE(control.LoadPngResource(number), loaded);
    QCOMPARE(control.HasImage(), loaded);
    if (loaded)
        QCOMPARE(control.sizeHint(), size);
}

void PictureTest::failedLoadEmptiesALoadedControl()
{
    PngImageCtrl control;
    QVERIFY(control.LoadPngResource(kHalves));
    QVERIFY(!control.LoadPngResource(kGarbage));
    QVERIFY(!control.HasImage());

    const QImage shown = Shown(control, QSize(40, 20));
    QCOMPARE(QColor(shown.pixel(5, 5)), ButtonFaceColour());
}

void PictureTest::largerPictureIsCutNotScaled()
{
    PngImageCtrl control;
    QVERIFY(control.LoadPngResource(kHalves));
    const QImage shown = Shown(control, QSize(30, 10));

    // At natural size the blue half starts at x 20; shrunk to 30 it would start at 15.
    QCOMPARE(QColor(shown.pixel(17, 5)), QColor(Qt::red));
    QCOMPARE(QColor(shown.pixel(25, 9)), QColor(Qt::blue));
    QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::red));
}

void PictureTest::smallerPictureSitsTopLeftOnTheButtonFace()
{
    PngImageCtrl control;
    QVERIFY(control.LoadPngResource(kHalves));
    const QImage shown = Shown(control, QSize(60, 30));

    QCOMPARE(QColor(shown.pixel(0, 0)), QColor(Qt::red));
    QCOMPARE(QColor(shown.pixel(39, 19)), QColor(Qt::blue));
    QCOMPARE(QColor(shown.pixel(40, 5)), ButtonFaceColour());
    QCOMPARE(QColor(shown.pixel(5, 20)), ButtonFaceColour());
    QCOMPARE(QColor(shown.pixel(59, 29)), ButtonFaceColour());
}

QTEST_MAIN(PictureTest)
#include "picture_test.moc"
