// The main window as the user sees it: template 102 bound control by control,
// texts that fit, keys that do nothing, field colours, the About box.
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTimer>

#include "app/about_dlg.h"
#include "controls/c_button_st.h"
#include "controls/field_colours.h"
#include "controls/png_image_ctrl.h"
#include "controls/qx_combo.h"
#include "controls/qx_edit.h"
#include "resources/dialog_templates.h"
#include "tests/app/dialog_fixture.h"

namespace {

// The lookup result is dereferenced at once, so the template for kMainDialog has to exist.
const DialogTemplate& MainTemplate() { return *FindDialogTemplate(kMainDialog); }

// The kinds that the dialog binds to CButtonST. A new button kind has to be added here too, or
// everyNumberedControlIsBoundToItsClass() would pass over it without a type check.
bool IsButtonKind(ControlKind kind)
{
    return kind == ControlKind::ReadButton || kind == ControlKind::WriteButton
           || kind == ControlKind::IconTextButton || kind == ControlKind::TextButton;
}

// Runs `check` on the next modal window that opens, then closes it.
void OnNextModal(std::function<void(QWidget*)> check)
{
    // A modal call blocks its caller, so the check can't follow it in the test; it has to be set
    // up before and run from inside the modal loop. The timer has no parent and deletes itself
    // once it has found a window.
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Both captures are copies because the lambda runs after OnNextModal() has returned.
    // References held inside `check` must still be valid then, which they are while the test is
    // blocked in the modal call.
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the check runs: the check or the closing may let events through, and
            // another tick would find the same window again.
            timer->stop();
            timer->deleteLater();
            check(modal);
            // Ends the modal loop, so the blocked call in the test returns.
            modal->close();
        }
    });
    timer->start();
}

}  // namespace

// The dialog template is the expected side in many of these tests: they walk its controls and
// compare each with the live widget of the same number or text. The others drive the dialog by
// keys and calls and read back colours, texts and boxes.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    // Without a stored port the start-up flow has no saved name to open, whatever an earlier test
    // left behind.
    void init() { StoreComPort(QString()); }

    void everyNumberedControlIsBoundToItsClass();
    void textsFitTheirRectangles();
    void fieldsLieInsideTheirGroupBoxes();
    void fieldAlignmentAndInitialStates();
    void tabOrderFollowsTheTemplate();
    void everyTabReachesAControlThatTakesKeys();
    void windowIsFixedWithoutMaximise();
    void titleCarriesTheVersion();
    void noButtonIsADefaultButton();
    void escapeAndEnterDoNothing_data();
    void escapeAndEnterDoNothing();
    void acceptingDoesNothing();
    void fieldColoursFollowTheirStates();
    void readNumberThroughTheView_data();
    void readNumberThroughTheView();
    void errorBoxNamesTheCode_data();
    void errorBoxNamesTheCode();
    void errorBoxIsAWarningWithOneButton();
    void aboutBoxFromContextMenuAndF1();
    void firmwareFileDialogHasItsTitle();
};

void MainWindowTest::everyNumberedControlIsBoundToItsClass()
{
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    int buttons = 0, edits = 0, combos = 0, pictures = 0;
    for (const ControlTemplate& c : MainTemplate().controls) {
        // Controls without a number can't be looked up, and group boxes have no accessor to
        // compare with.
        if (c.number == kNoNumber || c.kind == ControlKind::GroupBox)
            continue;
        QWidget* widget = dlg.Control(c.number);
        QVERIFY2(widget != nullptr, qPrintable(QString::number(c.number)));
        if (IsButtonKind(c.kind)) {
            QCOMPARE(dlg.Button(c.number), qobject_cast<CButtonST*>(widget));
            // Needed besides the comparison above: if the widget had the wrong class, both sides
            // could be null and still compare equal.
            QVERIFY(dlg.Button(c.number) != nullptr);
            ++buttons;
        } else if (c.kind == ControlKind::ValueField) {
            QCOMPARE(dlg.Edit(c.number), qobject_cast<QxEdit*>(widget));
            QVERIFY(dlg.Edit(c.number) != nullptr);
            ++edits;
        } else if (c.kind == ControlKind::ComboBox) {
            QCOMPARE(dlg.PortBox(), qobject_cast<QxCombo*>(widget));
            ++combos;
        } else if (c.kind == ControlKind::Picture) {
            QVERIFY(dlg.Picture(c.number) == qobject_cast<PngImageCtrl*>(widget));
            QVERIFY2(dlg.Picture(c.number)->HasImage(), "picture resource not loaded");
            ++pictures;
        }
    }
    // The totals guard the loop itself. A control dropped from the template would just not be
    // visited, and every check above would still pass.
    QCOMPARE(buttons, 20);
    QCOMPARE(edits, 57);
    QCOMPARE(combos, 1);
    QCOMPARE(pictures, 2);
    // Together with the list below, this pins which buttons carry an icon;
    // textsFitTheirRectangles() allows room for it according to HasIcon().
    for (const int iconButton : {1099, 1007, 1038, 1032})
        QVERIFY(dlg.Button(iconButton)->HasIcon());
    for (const int plainButton : {1030, 1097})
        QVERIFY(!dlg.Button(plainButton)->HasIcon());
}

void MainWindowTest::textsFitTheirRectangles()
{
    DialogRun run;
    for (QWidget* widget : run.dlg().findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // The text is measured as a single line in the label's own font. Two pixels of excess
            // height are tolerated: a font 15 pixels high passes in a label of 13.
            const QFontMetrics metrics(label->font());
            QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->width()
                         && metrics.height() <= label->height() + 2,
                     qPrintable(QStringLiteral("label \"%1\" is clipped").arg(label->text())));
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            // Where the caption goes is up to the widget style, so the style is asked for the
            // rectangle. The option has to name the label among its sub-controls for that.
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, group);
            const QFontMetrics metrics(group->font());
            // The caption must end inside the frame and also fit the room that the style gives it.
            QVERIFY2(title.right() < group->width() && metrics.horizontalAdvance(group->title()) <= title.width(),
                     qPrintable(QStringLiteral("caption \"%1\" is clipped").arg(group->title())));
            // A read button over the frame's corner covers only the caption's leading blanks.
            const QString caption = group->title();
            // The difference in length counts the blanks at both ends, so this holds for captions
            // padded in front only. "    Mode" has 8 characters, 4 after trimming, and left(4)
            // gives the blanks.
            const QString blanks = caption.left(caption.size() - caption.trimmed().size());
            // Moves the position from the group's coordinates into those of the dialog, where
            // button geometry is given. With the group at 10, its title at 8 and blanks 12 wide,
            // the first letter starts at 30.
            const int firstLetter = group->x() + title.left() + metrics.horizontalAdvance(blanks);
            for (CButtonST* button : run.dlg().findChildren<CButtonST*>()) {
                // Only buttons that overlap the group and begin above the caption's lower edge can
                // cover the caption; those further down are left out.
                if (button->geometry().intersects(group->geometry()) && button->y() < group->y() + title.bottom())
                    QVERIFY2(button->geometry().right() < firstLetter,
                             qPrintable(QStringLiteral("a button hides the start of \"%1\"").arg(caption)));
            }
        } else if (auto* button = qobject_cast<CButtonST*>(widget)) {
            const QFontMetrics metrics(button->font());
            // An icon takes 22 pixels from the text: a button 80 wide has 58 left for it.
            const int icon = button->HasIcon() ? 16 + 3 + 3 : 0;
            QVERIFY2(icon + metrics.horizontalAdvance(button->text()) <= button->width(),
                     qPrintable(QStringLiteral("button \"%1\" is clipped").arg(button->text())));
        }
    }
}

void MainWindowTest::fieldsLieInsideTheirGroupBoxes()
{
    DialogRun run;
    const DialogTemplate& tpl = MainTemplate();
    // Points into the template's own list, which stays unchanged while the test runs.
    std::vector<const ControlTemplate*> groups;
    for (const ControlTemplate& c : tpl.controls) {
        if (c.kind == ControlKind::GroupBox)
            groups.push_back(&c);
    }
    for (const ControlTemplate& c : tpl.controls) {
        // Some buttons are not of a kind that implies a group box, so the four that must lie in
        // one are listed by number. The remaining controls are not checked.
        const bool inGroup = c.kind == ControlKind::ValueField || c.kind == ControlKind::Label
                             || c.kind == ControlKind::Legend || c.kind == ControlKind::WriteButton
                             || c.kind == ControlKind::ComboBox || c.number == 1093 || c.number == 1030
                             || c.number == 1032 || c.number == 1097;
        if (!inGroup)
            continue;
        // The group whose frame holds the control's top-left corner in the template.
        const ControlTemplate* owner = nullptr;
        for (const ControlTemplate* g : groups) {
            // The comparisons are strict, so a control that starts exactly on a frame's edge
            // belongs to no group. If frames overlap, the later one in the template wins.
            if (c.x > g->x && c.y > g->y && c.x < g->x + g->width && c.y < g->y + g->height)
                owner = g;
        }
        // Names the control in failure messages: by number if it has one, otherwise by its text.
        const QString what = c.number != kNoNumber ? QString::number(c.number) : QString::fromUtf8(c.text.data(), c.text.size());
        QVERIFY2(owner != nullptr, qPrintable(what + QStringLiteral(" lies in no group box")));
        QGroupBox* frame = nullptr;
        for (QGroupBox* box : run.dlg().findChildren<QGroupBox*>()) {
            // The widget is found by its caption, which therefore has to be unique among the group
            // boxes.
            if (box->title() == QString::fromUtf8(owner->text.data(), owner->text.size()))
                frame = box;
        }
        QVERIFY(frame != nullptr);
        QWidget* widget = c.number != kNoNumber ? run.dlg().Control(c.number) : nullptr;
        // Labels without a number are found by their text; among equal texts the last one found is
        // used.
        if (widget == nullptr) {
            for (QLabel* label : run.dlg().findChildren<QLabel*>()) {
                if (label->text() == QString::fromUtf8(c.text.data(), c.text.size()))
                    widget = label;
            }
        }
        QVERIFY(widget != nullptr);
        // Inside the frame's border, below its caption line.
        const QRect inner = frame->geometry().adjusted(1, frame->fontMetrics().height() / 2, -1, -1);
        // Stricter than the search for the owner, which looked at the top-left corner only: here
        // the whole widget has to lie inside.
        QVERIFY2(inner.contains(widget->geometry()),
                 qPrintable(what + QStringLiteral(" crosses the frame of ") + frame->title()));
    }
}

void MainWindowTest::fieldAlignmentAndInitialStates()
{
    DialogRun run;
    // The value fields that the user may edit; all others must refuse typing. A field that changes
    // sides in the program has to be moved here too.
    const QList<int> writable{1027, 1073, 1018, 1035, 1043, 1039, 1045, 1013, 1022, 1024};
    for (const ControlTemplate& c : MainTemplate().controls) {
        if (c.kind != ControlKind::ValueField)
            continue;
        QxEdit* edit = run.dlg().Edit(c.number);
        // The alignment also holds a vertical part, which would spoil the comparison if it were
        // not masked out.
        const Qt::Alignment horizontal = edit->alignment() & Qt::AlignHorizontal_Mask;
        QCOMPARE(horizontal, c.number == 1001 ? Qt::AlignLeft : Qt::AlignRight);
        QCOMPARE(edit->IsWritable(), writable.contains(c.number));
        QCOMPARE(edit->isReadOnly(), !writable.contains(c.number));
    }
}

void MainWindowTest::tabOrderFollowsTheTemplate()
{
    DialogRun run;
    const DialogTemplate& tpl = MainTemplate();
    QList<QWidget*> numbered;
    for (const int number : tpl.tabOrder)
        numbered << run.dlg().Control(number);
    // Checks each neighbouring pair of the template's order, starting with the second entry. The
    // step from the last control back to the first is not compared.
    for (qsizetype i = 1; i < numbered.size(); ++i) {
        // The next numbered control in the focus chain (the combo box's line
        // edit and other inner widgets are passed over).
        QWidget* chained = numbered[i - 1]->nextInFocusChain();
        // The focus chain is a ring, so the walk ends at the latest when it comes back to the
        // control it started from.
        while (chained != nullptr && !numbered.contains(chained))
            chained = chained->nextInFocusChain();
        QVERIFY2(chained == numbered[i], qPrintable(QStringLiteral("after %1 comes %2")
                                                        .arg(tpl.tabOrder[i - 1]).arg(tpl.tabOrder[i])));
    }
}

void MainWindowTest::everyTabReachesAControlThatTakesKeys()
{
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QVERIFY(QTest::qWaitForWindowActive(&run.dlg()));
    const auto order = MainTemplate().tabOrder;
    run.dlg().Control(order.front())->setFocus(Qt::TabFocusReason);
    // One press for each entry of the tab order. Stops that are passed over make the walk wrap
    // round and visit the first controls again.
    for (std::size_t press = 0; press < order.size(); ++press) {
        QWidget* before = QApplication::focusWidget();
        // The key goes to whatever has the focus now, which may be an inner widget and not the
        // numbered control itself.
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget* after = QApplication::focusWidget();
        QVERIFY2(after != before, "a Tab press that moves nowhere");
        // The pictures have nothing to do with the keyboard.
        QVERIFY(qobject_cast<PngImageCtrl*>(after) == nullptr);
    }
}

void MainWindowTest::windowIsFixedWithoutMaximise()
{
    DialogRun run;
    Hvx5170UtilDlg& dlg = run.dlg();
    // Equal limits are what keeps the user from resizing the window.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QVERIFY(!(dlg.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dlg.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(dlg.parentWidget() == nullptr);   // a window of its own, with a task-bar entry
    // An ordinary application window, not a modal dialog: desktops list it
    // on the task bar.
    QCOMPARE(dlg.windowType(), Qt::Window);
    QCOMPARE(dlg.windowModality(), Qt::NonModal);
    QVERIFY(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(dlg.windowFlags() & Qt::WindowTitleHint);
    QVERIFY(!dlg.windowIcon().isNull());
}

void MainWindowTest::titleCarriesTheVersion()
{
    DialogRun run;
    // The version is part of the text compared here and again in aboutBoxFromContextMenuAndF1(),
    // so a new version number has to be entered in both.
    QCOMPARE(run.dlg().windowTitle(),
             QStringLiteral("HVX-5170B Utility - View Status and Control Parameters v1.0.0.1"));
}

void MainWindowTest::noButtonIsADefaultButton()
{
    DialogRun run;
    for (QPushButton* button : run.dlg().findChildren<QPushButton*>()) {
        // In a QDialog a push button is autoDefault unless told otherwise, and Return pressed in a
        // field would then click one of them.
        QVERIFY(!button->autoDefault());
        QVERIFY(!button->isDefault());
    }
}

void MainWindowTest::escapeAndEnterDoNothing_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<int>("key");
    // Covers a read-only field, a writable one, the port box and two buttons. Five controls with
    // three keys each give 15 rows, named for example "1018 Escape".
    for (const int control : {1001, 1018, 1100, 1099, 1030}) {
        for (const int key : {int(Qt::Key_Escape), int(Qt::Key_Return), int(Qt::Key_Enter)}) {
            QTest::addRow("%d %s", control,
                          key == Qt::Key_Escape ? "Escape" : key == Qt::Key_Return ? "Return" : "Enter")
                << control << key;
        }
    }
}

void MainWindowTest::escapeAndEnterDoNothing()
{
    QFETCH(int, control);
    QFETCH(int, key);
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    QVERIFY(QTest::qWaitForWindowActive(&run.dlg()));
    // In an editable combo box the keys go to the inner line edit, so that is the target for 1100.
    QWidget* target = control == 1100 ? run.dlg().PortBox()->lineEdit() : run.dlg().Control(control);
    target->setFocus();
    // One spy for every button, set up before the key is sent. They are held by pointer because a
    // QObject can't be copied or moved within the vector.
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    for (CButtonST* button : run.dlg().findChildren<CButtonST*>())
        clicks.push_back(std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked));
    run.ClearTrace();

    QTest::keyClick(target, Qt::Key(key));
    // Whatever the key set going has run once an event posted after it has.
    bool delivered = false;
    QTimer::singleShot(0, &run.dlg(), [&delivered] { delivered = true; });
    QTRY_VERIFY(delivered);

    QVERIFY(run.dlg().isVisible());
    for (const auto& spy : clicks)
        QCOMPARE(spy->count(), 0);
    // For the port box this also shows that Return with nothing typed starts no open.
    QCOMPARE(run.StatusTexts(), QStringList());
}

void MainWindowTest::acceptingDoesNothing()
{
    DialogRun run;
    // QDialog's own accept() would hide the window.
    run.dlg().accept();
    QVERIFY(run.dlg().isVisible());
}

void MainWindowTest::fieldColoursFollowTheirStates()
{
    DialogRun run;
    QVERIFY(run.WaitForFlows());
    Hvx5170UtilDlg& dlg = run.dlg();
    // Reads the colour from the live widget at each call, so the same lambda serves before and
    // after every change of state.
    const auto background = [&](int control) { return dlg.Edit(control)->palette().color(QPalette::Base); };
    // Depends on the desktop's palette, so it is read at run time and not written as a constant.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);

    // Writable field 1018 (frequency), read-only field 1005 (FPGA version),
    // both greyed while no module is known.
    QCOMPARE(background(1018), buttonFace);
    dlg.EnableField(1018, true);
    dlg.EnableField(1005, true);
    QCOMPARE(background(1018), field_colours::kNormal);
    QCOMPARE(background(1005), field_colours::kReadOnly);
    QCOMPARE(dlg.Edit(1018)->palette().color(QPalette::Text), field_colours::kText);

    // Typing, unlike SetValueText(), marks the field as edited.
    QTest::keyClicks(dlg.Edit(1018), QStringLiteral("12"));
    QCOMPARE(background(1018), field_colours::kEdited);

    dlg.EnableField(1018, false);
    QCOMPARE(background(1018), buttonFace);
    dlg.EnableField(1018, true);
    QCOMPARE(background(1018), field_colours::kEdited);   // the edited mark survives disabling

    // A value set by the program replaces the typed one and takes the edited mark away.
    dlg.SetValueText(1018, L"11750");
    QCOMPARE(background(1018), field_colours::kNormal);
    QCOMPARE(dlg.FieldText(1018), std::wstring(L"11750"));

    QTest::keyClicks(dlg.Edit(1005), QStringLiteral("9"));   // read-only: typing changes nothing
    QCOMPARE(dlg.FieldText(1005), std::wstring());
    dlg.SetValueText(1005, L"v7");
    // A read-only field goes back to its own colour after a new value, not to kNormal as a
    // writable one does.
    QCOMPARE(background(1005), field_colours::kReadOnly);
    dlg.EnableField(1005, false);
    QCOMPARE(background(1005), buttonFace);
    dlg.EnableField(1005, true);
    QCOMPARE(background(1005), field_colours::kReadOnly);
}

void MainWindowTest::readNumberThroughTheView_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("number");
    QTest::newRow("hex") << QStringLiteral("0x1F") << qint64(31);
    QTest::newRow("hex lower-case digits") << QStringLiteral("0x1f") << qint64(31);
    // Only a lower-case "0x" makes the number hexadecimal. Here the decimal reading takes the 0
    // and stops at the X.
    QTest::newRow("upper-case prefix") << QStringLiteral("0X1F") << qint64(0);
    // The prefix has to stand at the very start, so this is read as decimal too and gives 0,
    // although a blank before a decimal number does no harm.
    QTest::newRow("blank before hex") << QStringLiteral(" 0x1F") << qint64(0);
    QTest::newRow("thousands separator") << QStringLiteral("1,234") << qint64(1234);
    QTest::newRow("negative") << QStringLiteral("-5") << qint64(-5);
    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("blank before decimal") << QStringLiteral(" 42") << qint64(42);
    // Must come out positive: taken as a signed 32-bit value it would be -1.
    QTest::newRow("hex all ones unsigned") << QStringLiteral("0xFFFFFFFF") << qint64(4294967295);
    QTest::newRow("number then letters") << QStringLiteral("12abc") << qint64(12);
    QTest::newRow("letters") << QStringLiteral("abc") << qint64(0);
    // Too large a number stops at the upper limit and does not wrap round.
    QTest::newRow("beyond 64 bits") << QStringLiteral("99999999999999999999") << qint64(INT64_MAX);
    // 98 zeros, a 7 and 21 fives make 120 characters. The 7 is the 99th, so the result is 7;
    // reading one character more would give 75.
    QTest::newRow("120 characters read from the first 99")
        << QString(98, QLatin1Char('0')) + QStringLiteral("7") + QStringLiteral("5").repeated(21) << qint64(7);
}

void MainWindowTest::readNumberThroughTheView()
{
    QFETCH(QString, text);
    QFETCH(qint64, number);
    DialogRun run;
    QxEdit* field = run.dlg().Edit(1018);
    // Set explicitly so that the row with "1,234" does not depend on the locale of the machine.
    field->SetThousandsSeparator(QStringLiteral(","));
    field->SetValueText(text);
    QCOMPARE(run.dlg().ReadNumber(1018), number);
}

void MainWindowTest::errorBoxNamesTheCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("time-out") << int(HVX_E_TIME_OUT) << QStringLiteral("HVX_E_TIME_OUT");
    QTest::newRow("checksum") << int(HVX_E_INCORRECT_CHECKSUM) << QStringLiteral("HVX_E_INCORRECT_CHECKSUM");
    QTest::newRow("last named") << int(HVX_REPLY_IGNORED) << QStringLiteral("HVX_REPLY_IGNORED");
    // This code and the negative one below have no name of their own and share one fixed text,
    // which is compared exactly.
    QTest::newRow("value too wide") << int(kHvxValueTooWide) << QStringLiteral("UNKOWN");
    QTest::newRow("negative") << -1 << QStringLiteral("UNKOWN");
}

void MainWindowTest::errorBoxNamesTheCode()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    DialogRun run;
    run.dlg().ShowHandlerError(code);
    // The fixture's hook collects the text, so no window opens and the call returns without anyone
    // closing it.
    QCOMPARE(run.errorBoxes,
             QStringList{QStringLiteral("An error occurred during communication with the HVX-51xx device.\n"
                                        "HvxHandler error code: ")
                         + name});
}

void MainWindowTest::errorBoxIsAWarningWithOneButton()
{
    DialogRun run;
    run.dlg().m_messageBoxHook = nullptr;   // the real box, closed when it shows
    QString caption, text;
    bool warning = false;
    int buttons = 0;
    // Has to be set up before the error is shown, because ShowHandlerError() does not return until
    // the box is closed.
    OnNextModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        // A failure here leaves only the lambda. The variables then keep their starting values,
        // and the comparisons after the call fail as well.
        QVERIFY(box != nullptr);
        caption = box->windowTitle();
        text = box->text();
        warning = box->icon() == QMessageBox::Warning;
        buttons = int(box->buttons().size());
    });
    run.dlg().ShowHandlerError(HVX_E_TIME_OUT);
    QCOMPARE(caption, QCoreApplication::applicationName());
    QVERIFY(text.endsWith(QStringLiteral("\nHvxHandler error code: HVX_E_TIME_OUT")));
    QVERIFY(warning);
    QCOMPARE(buttons, 1);
}

void MainWindowTest::aboutBoxFromContextMenuAndF1()
{
    DialogRun run;
    QVERIFY(QTest::qWaitForWindowActive(&run.dlg()));

    // Created without a parent, so the test owns the menu and the unique_ptr deletes it.
    std::unique_ptr<QMenu> menu(run.dlg().CreateContextMenu(nullptr));
    // About, the signal monitor, then (after a separator) the settings files.
    QCOMPARE(menu->actions().size(), 5);
    QCOMPARE(menu->actions().front()->text(), QStringLiteral("&About Hvx5170BUtil..."));

    // The box opens window-modal and the call returns at once: no loop of its
    // own holds up a flow that is running.
    const auto shownAbout = [&run]() -> QString {
        AboutDlg* about = run.dlg().About();
        // Any condition not met gives an empty string, which can't equal the expected text, so the
        // comparison outside reports the failure.
        if (about == nullptr || !about->isVisible() || about->windowModality() != Qt::WindowModal)
            return QString();
        const QString seen = about->windowTitle() + QLatin1Char('|') + about->VersionLabel()->text();
        about->close();
        // Deferred deletion normally waits for the event loop. It is forced here so that the next
        // line can already see whether the closed box is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return run.dlg().About() == nullptr ? seen : QStringLiteral("not deleted once closed");
    };
    const QString expected = QStringLiteral("About Hvx5170BUtil|Hvx5170BUtil v1.0.0.1");

    QTest::keyClick(&run.dlg(), Qt::Key_F1);
    QCOMPARE(shownAbout(), expected);

    // Takes the menu's way to the same box; the earlier one has been deleted by then, so a new one
    // must open.
    menu->actions().front()->trigger();
    QCOMPARE(shownAbout(), expected);

    // A second F1 while the box is open raises it rather than opening another.
    QTest::keyClick(&run.dlg(), Qt::Key_F1);
    QTest::keyClick(&run.dlg(), Qt::Key_F1);
    // Counts the boxes that exist, so a second one hidden behind the first would be noticed too.
    QCOMPARE(run.dlg().findChildren<AboutDlg*>().size(), 1);
    QCOMPARE(shownAbout(), expected);
}

void MainWindowTest::firmwareFileDialogHasItsTitle()
{
    DialogRun run;
    run.dlg().m_fileDialogHook = nullptr;   // the real dialog, closed when it shows
    QString title;
    OnNextModal([&title](QWidget* modal) { title = modal->windowTitle(); });
    // The call blocks until the timer closes the dialog. Closing it without a choice counts as
    // cancelling and gives an empty path.
    QCOMPARE(run.dlg().ChooseFirmwareFile(), std::string());
    QCOMPARE(title, QStringLiteral("Open firmware file"));
}

// As with every test class defined in a source file, the moc file has to be included below for the
// Q_OBJECT class to link.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
