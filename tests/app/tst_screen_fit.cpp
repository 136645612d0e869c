// The main window on a real X server (Xvfb, 1280x800) at the scale the test
// is started with (QT_FONT_DPI, QT_SCALE_FACTOR): a window that fits the
// screen is the page itself; one that does not fit keeps within the screen
// and scrolls, with every control still reachable, and Tab goes round the
// template's controls in its order either way; artwork drawn for twice
// the size is used on a screen scaled by 2; and the window is an ordinary
// application window as the X server sees it.
#include <algorithm>
#include <map>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "controls/c_button_st.h"
#include "controls/field_colours.h"
#include "controls/png_image_ctrl.h"
#include "app/signal_monitor_window.h"
#include "app/window_placement.h"
#include "resources/dialog_templates.h"
#include "resources/profile_key.h"
#include "tests/app/dialog_fixture.h"

namespace {

// What the test's environment promises: "fits" or "scrolls" (HVX_EXPECT).
QString Expected() { return qEnvironmentVariable("HVX_EXPECT"); }

// Pixels of two images that differ by more than a rounding step.
int DifferingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return a.width() * a.height() + 1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2
                || std::abs(qBlue(p) - qBlue(q)) > 2)
                ++differing;
        }
    }
    return differing;
}

// The image as drawn over the button face, in device pixels.
QImage OverButtonFace(const QString& path)
{
    QImage art(path);
    art.setDevicePixelRatio(1);   // the loader reads "@2x" in the name as a ratio of 2
    QImage out(art.size(), QImage::Format_RGB32);
    out.fill(ButtonFaceColour());
    QPainter painter(&out);
    painter.drawImage(0, 0, art);
    return out;
}

}  // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { StoreComPort(QString()); }
    void windowFitsTheScreenOrScrolls();
    void everyControlCanBeScrolledIntoView();
    void tabGoesRoundTheTemplatesControlsInItsOrder();
    void placeBesideStaysOnTheScreen_data();
    void placeBesideStaysOnTheScreen();
    void signalMonitorOpensOnTheScreenAndWhereItWasLeft();
    void artworkIsDrawnAtTheScreensScale();
    void windowIsAnOrdinaryApplicationWindow();
};

void ScreenFitTest::windowFitsTheScreenOrScrolls()
{
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QRect available = dlg.screen()->availableGeometry();
    const QSize page = dlg.Page()->size();

    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());   // fixed size either way
    if (Expected() == QStringLiteral("fits")) {
        QVERIFY(!dlg.IsScrolling());
        QCOMPARE(dlg.size(), page);
        QCOMPARE(dlg.Page()->mapTo(&dlg, QPoint(0, 0)), QPoint(0, 0));
    } else {
        QCOMPARE(Expected(), QStringLiteral("scrolls"));
        QVERIFY2(page.width() > available.width() || page.height() > available.height(),
                 qPrintable(QStringLiteral("page %1x%2 on %3x%4").arg(page.width()).arg(page.height())
                                .arg(available.width()).arg(available.height())));
        QVERIFY(dlg.IsScrolling());
        QVERIFY2(dlg.frameGeometry().width() <= available.width()
                     && dlg.frameGeometry().height() <= available.height(),
                 qPrintable(QStringLiteral("window %1x%2").arg(dlg.frameGeometry().width())
                                .arg(dlg.frameGeometry().height())));
    }
}

void ScreenFitTest::everyControlCanBeScrolledIntoView()
{
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QScrollArea* area = dlg.ScrollArea();
    const QRect viewport(QPoint(0, 0), area->viewport()->size());
    for (const int number : {1001, 1094, 1017, 1085, 1070, 1097, 1096, 1093, 1015}) {
        // The scroll bars moved as far as they go towards the control.
        QWidget* control = dlg.Control(number);
        const QPoint onPage = control->mapTo(dlg.Page(), QPoint(0, 0));
        area->horizontalScrollBar()->setValue(onPage.x());
        area->verticalScrollBar()->setValue(onPage.y());
        // As much of it as the window can hold at once (a field may be wider than a small screen).
        const QRect shown(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
        const QRect visible = shown & viewport;
        QVERIFY2(visible.width() == std::min(shown.width(), viewport.width())
                     && visible.height() == std::min(shown.height(), viewport.height()),
                 qPrintable(QStringLiteral("control %1 out of reach: %2,%3 %4x%5 in %6x%7").arg(number)
                                .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())
                                .arg(viewport.width()).arg(viewport.height())));
    }
}

// The window starts with the focus on the port box, and each Tab press moves
// it to the next enabled control of the template's tab order that takes keys
// (the pictures do not), all the way round and back to the port box.
void ScreenFitTest::tabGoesRoundTheTemplatesControlsInItsOrder()
{
    constexpr int kPortBox = 1100;
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    QVERIFY(run.WaitForFlows());
    dlg.activateWindow();   // no window manager gives it the focus
    QVERIFY(QTest::qWaitForWindowActive(&dlg));

    const DialogTemplate& tpl = *FindDialogTemplate(kMainDialog);
    std::map<const QWidget*, int> numberOf;
    QList<int> round;
    for (const int number : tpl.tabOrder) {
        numberOf[dlg.Control(number)] = number;
        const auto c = std::find_if(tpl.controls.begin(), tpl.controls.end(),
                                    [number](const ControlTemplate& t) { return t.number == number && t.kind != ControlKind::Label; });
        QVERIFY(c != tpl.controls.end());
        if (c->kind != ControlKind::Picture && dlg.Control(number)->isEnabled())
            round << number;
    }
    std::rotate(round.begin(), std::find(round.begin(), round.end(), kPortBox), round.end());
    round << kPortBox;
    // The control that has the focus (the port box's edit part is the box); 0 for none.
    const auto focused = [&] {
        for (const QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
            if (const auto it = numberOf.find(w); it != numberOf.end())
                return it->second;
        }
        return 0;
    };

    QList<int> visited{focused()};
    while (visited.size() < round.size()) {
        QTest::keyClick(dlg.windowHandle(), Qt::Key_Tab);
        visited << focused();
    }
    QCOMPARE(visited, round);
}

void ScreenFitTest::placeBesideStaysOnTheScreen_data()
{
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("placed");
    // A 1280x768 area under a top panel of 32 pixels.
    QTest::newRow("room on the right") << QRect(0, 40, 600, 500) << QSize(640, 720) << QRect(600, 40, 640, 720);
    QTest::newRow("narrowed beside") << QRect(0, 40, 800, 500) << QSize(640, 720) << QRect(800, 40, 480, 720);
    QTest::newRow("room on the left only") << QRect(700, 40, 580, 500) << QSize(640, 720) << QRect(60, 40, 640, 720);
    QTest::newRow("too little room: over the right side")
        << QRect(100, 60, 1060, 700) << QSize(640, 720) << QRect(640, 60, 640, 720);
    QTest::newRow("too tall: as tall as the area") << QRect(0, 32, 600, 500) << QSize(640, 900)
                                                   << QRect(600, 32, 640, 768);
    QTest::newRow("main window low: moved up") << QRect(0, 400, 600, 300) << QSize(640, 720) << QRect(600, 80, 640, 720);
}

// The frame rectangle a companion window gets on a 1280x800 screen with a
// panel of 32 pixels at the top, for a window that needs 400x500.
void ScreenFitTest::placeBesideStaysOnTheScreen()
{
    QFETCH(QRect, main);
    QFETCH(QSize, wanted);
    QFETCH(QRect, placed);
    const QRect available(0, 32, 1280, 768);
    const QRect got = PlaceBeside(available, main, wanted, QSize(400, 500));
    QCOMPARE(got, placed);
    QVERIFY(available.contains(got));
}

// The monitor opens inside the available area, beside the main window when
// it can; moved and resized by the user, it opens there next time.
void ScreenFitTest::signalMonitorOpensOnTheScreenAndWhereItWasLeft()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(kProfileOrganisation),
              QString::fromLatin1(kProfileApplication))
        .remove(QLatin1String(SignalMonitorWindow::kGeometryKey));
    QRect left;
    {
        DialogRun run;
        Hvx5170UtilDlg& dlg = run.dlg();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        dlg.ShowSignalMonitor();
        SignalMonitorWindow* window = dlg.SignalMonitor();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect available = dlg.screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                           .arg(frame.width()).arg(frame.height())));
        const QRect main = dlg.frameGeometry();
        const int room = std::max(available.right() - main.right(), main.left() - available.left());
        if (room >= window->Contents().minimumSizeHint().width())
            QVERIFY(!frame.intersects(main));

        // (Below the title bar Qt keeps room for when it restores a place.)
        left = QRect(available.topLeft() + QPoint(20, 40), QSize(300, 200));
        window->setGeometry(left);
        QTRY_COMPARE(window->geometry(), left);
        window->close();
    }
    DialogRun run;
    QVERIFY(QTest::qWaitForWindowExposed(&run.dlg()));
    run.dlg().ShowSignalMonitor();
    QVERIFY(QTest::qWaitForWindowExposed(run.dlg().SignalMonitor()));
    QCOMPARE(run.dlg().SignalMonitor()->geometry(), left);
}

void ScreenFitTest::artworkIsDrawnAtTheScreensScale()
{
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Drawings exist for scales 1 and 2 (the fractional scales' run leaves
    // this check out: no drawing is pixel for pixel there).
    const int scale = qRound(dlg.devicePixelRatioF());
    QVERIFY2(dlg.devicePixelRatioF() == qreal(scale) && (scale == 1 || scale == 2),
             qPrintable(QStringLiteral("scale %1").arg(dlg.devicePixelRatioF())));
    const QString drawing = scale == 2 ? QStringLiteral("@2x.png") : QStringLiteral(".png");

    // The logo, whole, at its top-left corner: the drawing for the scale pixel for pixel.
    PngImageCtrl* logo = dlg.Picture(1094);
    const QImage expectedLogo = OverButtonFace(QStringLiteral(":/png/134") + drawing);
    const QImage logoShown = logo->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(logoShown.devicePixelRatio(), qreal(scale));
    const QImage logoPart = logoShown.copy(QRect(QPoint(0, 0), expectedLogo.size().boundedTo(logoShown.size())));
    QCOMPARE(DifferingPixels(logoPart, expectedLogo.copy(logoPart.rect())), 0);

    // The refresh button's arrow, centred as at scale 1, from the drawing for the scale.
    CButtonST* refresh = dlg.Button(1099);
    QVERIFY(refresh->isEnabled());
    const QImage shown = refresh->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at((refresh->width() - 16) / 2 * scale, (refresh->height() - 16) / 2 * scale);
    const QImage expectedIcon = OverButtonFace(QStringLiteral(":/icons/129") + drawing);
    QCOMPARE(DifferingPixels(shown.copy(QRect(at, expectedIcon.size())), expectedIcon), 0);
}

void ScreenFitTest::windowIsAnOrdinaryApplicationWindow()
{
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(dlg.winId()),
                                          QStringLiteral("_NET_WM_WINDOW_TYPE"), QStringLiteral("WM_TRANSIENT_FOR"),
                                          QStringLiteral("_NET_WM_STATE"), QStringLiteral("_MOTIF_WM_HINTS")});
    QVERIFY(xprop.waitForFinished(10000));
    const QString properties = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    QVERIFY2(properties.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_NORMAL")), qPrintable(properties));
    QVERIFY2(!properties.contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")), qPrintable(properties));
    // No hidden owner window, which keeps a window off the task bar.
    QVERIFY2(properties.contains(QStringLiteral("WM_TRANSIENT_FOR:  not found")), qPrintable(properties));
    QVERIFY2(!properties.contains(QStringLiteral("_NET_WM_STATE_MODAL")), qPrintable(properties));
    // No maximise box: the Motif hints window managers read give the window
    // functions and decorations without maximise (flags, functions, decorations, …).
    const QRegularExpression motif(QStringLiteral("_MOTIF_WM_HINTS\\(_MOTIF_WM_HINTS\\) = (0x[0-9a-f]+), (0x[0-9a-f]+), (0x[0-9a-f]+)"));
    const QRegularExpressionMatch hints = motif.match(properties);
    QVERIFY2(hints.hasMatch(), qPrintable(properties));
    const auto number = [&](int i) { return hints.captured(i).toUInt(nullptr, 16); };
    constexpr unsigned kFunctionsGiven = 0x1, kDecorationsGiven = 0x2, kAll = 0x1;
    constexpr unsigned kMaximiseFunction = 0x10, kMaximiseDecoration = 0x40, kMinimiseDecoration = 0x20;
    QCOMPARE(number(1) & (kFunctionsGiven | kDecorationsGiven), kFunctionsGiven | kDecorationsGiven);
    QCOMPARE(number(2) & (kAll | kMaximiseFunction), 0u);
    QCOMPARE(number(3) & (kAll | kMaximiseDecoration), 0u);
    QCOMPARE(number(3) & kMinimiseDecoration, kMinimiseDecoration);
}

QTEST_MAIN(ScreenFitTest)
#include "tst_screen_fit.moc"
