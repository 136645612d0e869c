// Every text the panels can show, in the field that shows it, at the dialog
// font: either the whole text is visible, or its start is (a sign is never
// scrolled away) and the tooltip holds the whole text.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <set>

#include <QFontMetrics>
#include <QTest>

#include "controls/qx_edit.h"
#include "display/connection_text.h"
#include "display/firmware_text.h"
#include "display/number_text.h"
#include "display/satellite_text.h"
#include "display/statistics_text.h"
#include "display/status_text.h"
#include "tests/app/dialog_fixture.h"

namespace {

using Rule = std::function<std::wstring(std::uint32_t)>;

// Raw values that reach the extremes of every rule: the small codes of the
// code tables, the sign boundaries and marker values, and the powers of ten
// around them as signed and unsigned numbers.
std::vector<std::uint32_t> ExtremeValues()
{
    std::vector<std::uint32_t> values;
    for (std::uint32_t v = 0; v <= 40; ++v)
        values.push_back(v);
    for (std::int64_t p = 10; p <= 1000000000; p *= 10) {
        for (const std::int64_t v : {p - 1, p, -p + 1, -p, -p - 50})
            values.push_back(static_cast<std::uint32_t>(v));
    }
    for (const std::uint32_t v : {0x7FFFFFFFu, 0x80000000u, 0x80000001u, 0x80000002u, 0xFFFFFFFFu, 0xFFFFFFFEu})
        values.push_back(v);
    return values;
}

std::wstring Decimal(std::uint32_t v) { return DecimalText(static_cast<std::int32_t>(v)); }

struct FieldRules {
    int control;
    Rule rule;
};

// The display rule behind each value field that shows module values.
std::vector<FieldRules> FieldsWithRules()
{
    const auto version = [](std::int32_t divisor) {
        return [divisor](std::uint32_t v) { return VersionText(static_cast<std::int32_t>(v), divisor); };
    };
    const auto shortVersion = [](std::uint32_t v) { return ShortVersionText(static_cast<std::int32_t>(v)); };
    const auto ber = [](bool preLdpc) {
        // Both halves of the 64-bit ratio: large and small fractions, markers.
        return [preLdpc](std::uint32_t v) {
            return BitErrorRatioText((std::uint64_t{0xFFFFFFFFu} << 32) | v, preLdpc)
                   + L"|" + BitErrorRatioText(std::uint64_t{v}, preLdpc);
        };
    };
    return {
        {1005, shortVersion},
        {1006, version(10)},
        {1010, GroupedNumberUnsigned},
        {1011, [](std::uint32_t v) { return TypeLabelText(v, v) + L"|" + TypeLabelText(5170, v); }},
        {1026, version(100)},
        {1075, shortVersion},
        {1012, ProductionDateText},
        {1027, HexByteText},
        {1073, Decimal},
        {1015, Decimal},
        {1018, UnsignedText},
        {1035, Decimal},
        {1043, Decimal},
        {1039, Decimal},
        {1045, Decimal},
        {1013, Decimal},
        {1022, Decimal},
        {1024, Decimal},
        {1067, LockedText},
        {1048, StatusFrequencyText},
        {1049, StatusBandwidthText},
        {1046, ModulationText},
        {1066, CodeRateText},
        {1077, RollOffPercentText},
        {1063, FrameLengthText},
        {1064, PilotsText},
        {1065, SpectrumInversionText},
        {1068, StatusSymbolRateText},
        {1078, BitrateText},
        {1062, PowerLevelText},
        {1060, SignalRatioText},
        {1061, SignalRatioText},
        {1051, SignalRatioText},
        {1079, MarginText},
        {1080, MarginText},
        {1055, ber(false)},
        {1057, ber(false)},
        {1059, ber(false)},
        {1081, ber(true)},
        {1056, ber(false)},
        {1058, ber(false)},
        {1070, Decimal},
        {1089, [](std::uint32_t v) { return SatelliteStateText(v).value_or(L""); }},
        {1087, Decimal},
        {1088, Decimal},
        {1090, SatelliteFrequencyText},
        {1091, OrbitalPositionText},
        {1092, WestEastText},
        {1082, PolarizationText},
        {1084, SatelliteRollOffText},
        {1086, ModulationSystemText},
        {1095, [](std::uint32_t v) {
             std::wstring all;
             for (std::uint32_t system = 0; system <= 4; ++system)
                 all += ModulationTypeText(v, system) + L"|";
             all += ModulationTypeText(v, v);
             return all;
         }},
        {1083, SatelliteSymbolRateText},
        {1085, InnerFecText},
        {1071, [](std::uint32_t v) { return ModeFieldText(static_cast<std::int32_t>(v)); }},
    };
}

// Texts the connection check, "Store in FLASH" and the upgrade flow write
// into the status field, and the file field's shortened paths.
std::vector<std::wstring> StatusTexts()
{
    std::vector<std::wstring> texts{kNoHvx5170Text, kInvalidModeText, kModeOkText, kNoAnswerText,
                                    kStoredInFlashText};
    for (int result = -6; result <= 0; ++result)
        texts.push_back(OpenPortResultText(result));
    texts.push_back(ModeReadAttemptText(3));
    texts.push_back(ModeReadFailedText(3));
    for (std::uint32_t phase = 0; phase <= 5; ++phase) {
        for (const std::int32_t progress : {0, 100, -1, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max()})
            texts.push_back(FirmwareProgressText(phase, progress));
    }
    return texts;
}

std::vector<std::wstring> FilePaths()
{
    return {CompactFirmwarePath(L"/home/" + std::wstring(200, L'W') + L"/image.hvx"),
            CompactFirmwarePath(L"/" + std::wstring(200, L'W') + L".hvx"),
            CompactFirmwarePath(std::wstring(60, L'/') + L"a.hvx")};
}

void AddRows(int control, const std::vector<std::wstring>& texts)
{
    std::set<std::wstring> seen;
    for (const std::wstring& joined : texts) {
        // A rule may give several texts at once, joined by "|".
        std::size_t start = 0;
        while (start <= joined.size()) {
            std::size_t end = joined.find(L'|', start);
            if (end == std::wstring::npos)
                end = joined.size();
            const std::wstring text = joined.substr(start, end - start);
            if (!text.empty() && seen.insert(text).second)
                QTest::addRow("%d %s", control, qPrintable(QString::fromStdWString(text)))
                    << control << QString::fromStdWString(text);
            start = end + 1;
        }
    }
}

// Where the field draws its cursor, as it tells an input method.
QRect CursorRect(const QxEdit& edit)
{
    return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

// The x of the cursor in the field at the given position, as drawn.
int CursorX(QxEdit& edit, int position)
{
    edit.setCursorPosition(position);
    edit.grab();   // lays the text out again for the new cursor
    return CursorRect(edit).center().x();
}

}  // namespace

class ValueFitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        StoreComPort(QString());
        m_run = std::make_unique<DialogRun>();
        QVERIFY(m_run->WaitForFlows());
    }
    void cleanupTestCase() { m_run.reset(); }

    void wholeTextOrItsStartAndATooltip_data();
    void wholeTextOrItsStartAndATooltip();

private:
    std::unique_ptr<DialogRun> m_run;
};

void ValueFitTest::wholeTextOrItsStartAndATooltip_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<QString>("text");
    const std::vector<std::uint32_t> values = ExtremeValues();
    for (const FieldRules& field : FieldsWithRules()) {
        std::vector<std::wstring> texts;
        for (const std::uint32_t v : values)
            texts.push_back(field.rule(v));
        AddRows(field.control, texts);
    }
    AddRows(1001, StatusTexts());
    AddRows(1096, FilePaths());
}

void ValueFitTest::wholeTextOrItsStartAndATooltip()
{
    QFETCH(int, control);
    QFETCH(QString, text);
    Hvx5170UtilDlg& dlg = m_run->dlg();
    QxEdit* edit = dlg.Edit(control);
    QVERIFY(edit != nullptr);
    dlg.SetValueText(control, text.toStdWString());
    edit->grab();

    // What the user sees first: where the text's first character is drawn.
    const bool startShown = edit->cursorPosition() == 0 && CursorRect(*edit).center().x() >= 0
                            && CursorRect(*edit).center().x() < edit->width();
    const QString tooltip = edit->toolTip();

    // The whole text is drawn when its two ends are a text's width apart
    // without scrolling in between.
    const int advance = QFontMetrics(edit->font()).horizontalAdvance(text);
    const int fromEnd = CursorX(*edit, int(text.size()));
    const int fromStart = CursorX(*edit, 0);
    const bool whole = fromEnd - fromStart >= advance - 1 && fromStart >= 0 && fromEnd <= edit->width();

    if (whole) {
        QVERIFY2(tooltip.isEmpty() || tooltip == text, qPrintable(tooltip));
    } else {
        QVERIFY2(startShown, "the start of the text is scrolled away");
        QCOMPARE(tooltip, text);
    }
}

QTEST_MAIN(ValueFitTest)
#include "tst_value_fit.moc"
