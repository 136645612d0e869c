// The alignment tone: its pitch follows SNR within bounds the ear can use, and
// a machine without the sound device offers no tone and says why.
#include <QTest>

#include "app/alignment_tone.h"

class AlignmentToneTest : public QObject {
    Q_OBJECT
private slots:
    void pitchRisesWithSnrWithinBounds_data();
    void pitchRisesWithSnrWithinBounds();
    void noDeviceMeansNoToneAndAReason();
};

void AlignmentToneTest::pitchRisesWithSnrWithinBounds_data()
{
    QTest::addColumn<double>("snrDb");
    QTest::addColumn<double>("hz");
    QTest::newRow("no signal at all") << -3.0 << 200.0;
    QTest::newRow("0 dB") << 0.0 << 200.0;
    QTest::newRow("a fifth up per 2.5 dB") << 2.5 << 300.0;
    QTest::newRow("two fifths") << 5.0 << 450.0;
    QTest::newRow("a strong signal stays audible") << 40.0 << 2000.0;
}

void AlignmentToneTest::pitchRisesWithSnrWithinBounds()
{
    QFETCH(double, snrDb);
    QFETCH(double, hz);
    QCOMPARE(AlignmentTone::PitchFor(snrDb), hz);
    // A tenth of a dB more is never a lower note.
    QVERIFY(AlignmentTone::PitchFor(snrDb + 0.1) >= AlignmentTone::PitchFor(snrDb));
}

void AlignmentToneTest::noDeviceMeansNoToneAndAReason()
{
    AlignmentTone tone("hw:CARD=NoSuchCard");
    QVERIFY(!tone.Available());
    QVERIFY(QString::fromStdString(tone.Unavailable()).startsWith(QStringLiteral("no sound device: ")));
    tone.SetSnr(10.0);
    tone.SetOn(true);
    QVERIFY(!tone.IsOn());
}

QTEST_GUILESS_MAIN(AlignmentToneTest)
#include "tst_alignment_tone.moc"
