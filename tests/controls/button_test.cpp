// The icon push button as drawn and clicked: icon placement, pressed, hover
// and disabled looks, the plain push-button style, double clicks, and Enter
// in a dialog.
#include <QApplication>
#include <QDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "controls/c_button_st.h"
#include "resources/dialog_templates.h"

namespace {

// Renders the widget through its own painting, even when it was never shown. The fixed RGB32
// format makes every pixel opaque, so pixel() values compare directly with QColor::rgb() and whole
// images with each other.
QImage Shown(QWidget& w)
{
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Bounding box of the pixels that differ from the button face, inside the
// one-pixel edge.
QRect Content(const QImage& image, QColor face)
{
    // Starts as a null rectangle, which uniting ignores, so the first differing pixel becomes the
    // box and a blank image returns an empty one. Coordinates are relative to the image passed in,
    // which matters for cropped copies.
    QRect box;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (image.pixel(x, y) != face.rgb())
                box |= QRect(x, y, 1, 1);
    return box;
}

// Reads the Active group whatever state the widget is in, so the same face colour serves as
// reference for disabled and unfocused buttons too.
QColor Face(const QWidget& w) { return w.palette().color(QPalette::Active, QPalette::Button); }

// Pixel colours compared as RGB, whatever colour model the palette keeps them in.
QRgb Rgb(const QColor& c) { return c.rgb(); }

void SendMouse(QWidget& w, QEvent::Type type)
{
    // The centre lies inside the button, so a release there counts as a click.
    const QPointF at(w.width() / 2.0, w.height() / 2.0);
    // The last button argument is the state after the event: a release leaves none held, while a
    // press or double click has the left one down.
    QMouseEvent event(type, at, w.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

} // namespace

// Qt Test runs each slot on its own, and a slot ending in _data supplies the rows for the one it
// is named after. Every test builds its own widgets, so none depends on another having run.
class ButtonTest : public QObject {
    Q_OBJECT
private slots:
    void iconPlacement_data();
    void iconPlacement();
    void pressedShowsSunkenEdgeAndShiftsContent();
    void hoverShowsRaisedEdge();
    void disabledIsEmbossed();
    void plainStyleIsDrawnAsAPushButton();
    void doubleClickIsTwoPresses();
    void enterInADialogPressesNothing();
    void keyboardFocusShowsACue_data();
    void keyboardFocusShowsACue();
};

void ButtonTest::iconPlacement_data()
{
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("iconCentred");

    QTest::newRow("read button, icon alone") << int{kRefreshIcon} << QString() << true;
    QTest::newRow("write button, icon alone") << int{kPencilIcon} << QString() << true;
    QTest::newRow("select, folder beside caption") << int{kFolderIcon} << QStringLiteral("Select") << false;
}

void ButtonTest::iconPlacement()
{
    QFETCH(int, icon);
    QFETCH(QString, caption);
    QFETCH(bool, iconCentred);

    CButtonST button;
    button.setText(caption);
    button.resize(80, 24);
    button.SetIcon(icon);
    QVERIFY(button.HasIcon());

    const QImage shown = Shown(button);
    // For the 80 by 24 button a centred icon starts at x = 32 and y = 4; beside a caption it
    // starts at x = 3 instead.
    const QRect iconArea(iconCentred ? (80 - 16) / 2 : 3, (24 - 16) / 2, 16, 16);
    const QRect inIconArea = Content(shown.copy(iconArea), Face(button));
    // Content skips the crop's outermost pixels, so a 16 by 16 crop can yield at most 14 by 14.
    // Requiring 12 leaves room for transparent margins in the icon.
    QVERIFY2(inIconArea.width() >= 12 && inIconArea.height() >= 12, "icon not where expected");
    const QRect all = Content(shown, Face(button));
    if (iconCentred) {
        // The union equals the icon area only if nothing is drawn outside it.
        QCOMPARE(all.united(iconArea), iconArea);
    } else {
        // Nothing left of the icon; the caption drawn after icon + 3 pixels.
        QVERIFY(all.left() >= 3);
        // The caption area begins at 3 + 16 + 3 = 22 and takes the remaining 58 pixels.
        const QRect caption = Content(shown.copy(QRect(22, 0, 58, 24)), Face(button));
        QVERIFY(!caption.isEmpty());
        // Caption centred in what is right of the icon, give or take the glyphs' side bearings.
        const int leftGap = caption.left();
        // QRect::right() is the last column inside the box, hence the extra 1: a caption in
        // columns 10 to 47 has 10 free columns on the left and 57 - 47 = 10 on the right.
        const int rightGap = 58 - 1 - caption.right();
        QVERIFY2(std::abs(leftGap - rightGap) <= 3, qPrintable(QString("%1 vs %2").arg(leftGap).arg(rightGap)));
    }
}

void ButtonTest::pressedShowsSunkenEdgeAndShiftsContent()
{
    CButtonST button;
    button.setText(QStringLiteral("Select"));
    button.resize(80, 24);
    button.SetIcon(kFolderIcon);
    const QImage up = Shown(button);
    // Sets the pressed look directly, without mouse events or a click.
    button.setDown(true);
    const QImage down = Shown(button);

    const QPalette& pal = button.palette();
    QCOMPARE(down.pixel(0, 0), Rgb(pal.color(QPalette::Dark)));
    QCOMPARE(down.pixel(0, 22), Rgb(pal.color(QPalette::Dark)));
    QCOMPARE(down.pixel(79, 0), Rgb(pal.color(QPalette::Light)));
    QCOMPARE(down.pixel(40, 23), Rgb(pal.color(QPalette::Light)));
    QCOMPARE(up.pixel(0, 0), Rgb(Face(button))); // flat when idle

    // Covers x 1 to 77 and y 1 to 21. Moved by one pixel it ends at x 78 and y 22, still inside
    // the edge lines at 79 and 23, so the comparison sees only shifted content.
    const QRect inner(1, 1, 77, 21);
    QCOMPARE(down.copy(inner.translated(1, 1)), up.copy(inner));
}

void ButtonTest::hoverShowsRaisedEdge()
{
    QWidget window;
    auto* button = new CButtonST(&window);
    button->SetIcon(kRefreshIcon);
    button->setGeometry(10, 10, 28, 24);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Sent by hand so that the test does not depend on where the real pointer is. The button sits
    // at (10, 10), so local (5, 5) is (15, 15) in the window.
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), button->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(button, &enter);
    QVERIFY(button->IsHovered());
    const QImage hovered = Shown(*button);
    const QPalette& pal = button->palette();
    // The reverse of the pressed edge: light at the top left, dark at the bottom right corner of
    // the 28 by 24 button.
    QCOMPARE(hovered.pixel(0, 0), Rgb(pal.color(QPalette::Light)));
    QCOMPARE(hovered.pixel(27, 23), Rgb(pal.color(QPalette::Dark)));

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    QVERIFY(!button->IsHovered());
    QCOMPARE(Shown(*button).pixel(0, 0), Rgb(Face(*button)));
}

void ButtonTest::disabledIsEmbossed()
{
    CButtonST button;
    button.setText(QStringLiteral("Select"));
    button.resize(80, 24);
    button.SetIcon(kFolderIcon);
    button.setEnabled(false);
    const QImage shown = Shown(button);

    // Only the face, the highlight and the shadow (and their blends at the
    // anti-aliased edges), never the folder's yellow or the caption's colour.
    const QColor light = button.palette().color(QPalette::Light);
    const QColor dark = button.palette().color(QPalette::Dark);
    bool sawDark = false;
    bool sawLight = false;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c(shown.pixel(x, y));
            // Greys have nearly equal red and blue, while yellow has far more red than blue. The
            // margin of 24 allows for slightly tinted palettes.
            QVERIFY2(std::abs(c.red() - c.blue()) <= 24, "coloured pixel in a disabled button");
            sawDark |= c.rgb() == dark.rgb();
            sawLight |= c.rgb() == light.rgb();
        }
    }
    QVERIFY(sawDark);
    // A highlight of the same colour as the face cannot be told from the background, so such a
    // palette passes as well.
    QVERIFY(sawLight || light.rgb() == Face(button).rgb());
}

void ButtonTest::plainStyleIsDrawnAsAPushButton()
{
    CButtonST button;
    button.setText(QStringLiteral("Store in FLASH"));
    button.resize(119, 21);
    // Taken before the style changes, to show below that the two looks really differ; otherwise
    // matching the reference would prove nothing.
    const QImage ownerDrawn = Shown(button);
    button.SetPlainPushButtonStyle();

    QPushButton reference(QStringLiteral("Store in FLASH"));
    reference.resize(119, 21);
    QCOMPARE(Shown(button), Shown(reference));
    QVERIFY(ownerDrawn != Shown(reference));
}

void ButtonTest::doubleClickIsTwoPresses()
{
    CButtonST button;
    button.resize(28, 24);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);

    // What the window system delivers for a double click.
    SendMouse(button, QEvent::MouseButtonPress);
    SendMouse(button, QEvent::MouseButtonRelease);
    // Qt delivers the second press of a double click as this event type, so a button that ignored
    // it would report one click instead of two.
    SendMouse(button, QEvent::MouseButtonDblClick);
    SendMouse(button, QEvent::MouseButtonRelease);

    QCOMPARE(clicked.count(), 2);
}

void ButtonTest::keyboardFocusShowsACue_data()
{
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("cue");
    QTest::newRow("reached by Tab") << int(Qt::TabFocusReason) << true;
    QTest::newRow("reached by Shift+Tab") << int(Qt::BacktabFocusReason) << true;
    QTest::newRow("clicked with the mouse") << int(Qt::MouseFocusReason) << false;
}

void ButtonTest::keyboardFocusShowsACue()
{
    QFETCH(int, reason);
    QFETCH(bool, cue);
    QWidget window;
    // Away from the pointer's corner, so that no hover edge comes and goes.
    auto* other = new QPushButton(QStringLiteral("other"), &window);
    auto* button = new CButtonST(&window);
    button->setGeometry(60, 40, 21, 18);
    button->SetIcon(kRefreshIcon);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Puts the focus elsewhere first, so the baseline image is certain to be without a cue. The
    // window must already be active for hasFocus() to hold later.
    other->setFocus();
    const QImage unfocused = Shown(*button);

    button->setFocus(Qt::FocusReason(reason));
    QVERIFY(button->hasFocus());
    // Works in both directions: keyboard reasons must change the picture, and a mouse click must
    // leave it identical to the baseline.
    QCOMPARE(Shown(*button) != unfocused, cue);

    // The cue goes with the focus.
    other->setFocus(Qt::TabFocusReason);
    QCOMPARE(Shown(*button), unfocused);
}

void ButtonTest::enterInADialogPressesNothing()
{
    QDialog dialog;
    // Having a dialog as parent matters: push buttons there are auto-default unless told
    // otherwise, and Enter would click them.
    auto* button = new CButtonST(&dialog);
    button->setText(QStringLiteral("Upgrade"));
    button->SetPlainPushButtonStyle();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QSignalSpy accepted(&dialog, &QDialog::accepted);
    dialog.show();
    button->setFocus();

    // Return is the main key and Enter the keypad one; Qt reports them as different keys, so both
    // are tried.
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);

    QCOMPARE(clicked.count(), 0);
    QVERIFY(!button->autoDefault());
    QVERIFY(!button->isDefault());
    // The dialog must not close either, as it would if the key press reached a default button that
    // accepts it.
    QCOMPARE(accepted.count(), 0);
}

QTEST_MAIN(ButtonTest)
#include "button_test.moc"
