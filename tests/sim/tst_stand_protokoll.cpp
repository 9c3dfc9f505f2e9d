// ctest-label: integration
// The stand's replies on a raw loopback socket: formats, refusals by state, clock, framing of
// the input, and the one-connection rule.
#include "StandTestclient.h"

#include <QRandomGenerator>
#include <QtTest>

using standtest::Parameter;

// Each slot starts its own stand, most through standtest::Starten, and talks to it over one or
// more test clients.
class TstStandProtokoll : public QObject {
    Q_OBJECT

private slots:
    void statusReplyHas181FieldsInEveryMode_data();
    void statusReplyHas181FieldsInEveryMode();
    void everyCommandGetsTheReplyItsStateAllows_data();
    void everyCommandGetsTheReplyItsStateAllows();
    void clockCommandAndClockOffsetSetTheStandClock_data();
    void clockCommandAndClockOffsetSetTheStandClock();
    void commandsSplitAtAnyByteGiveTheSameReplies_data();
    void commandsSplitAtAnyByteGiveTheSameReplies();
    void oversizedAndBinaryInputIsAnsweredAndTheStandGoesOn();
    void randomBytesNeverStopTheStand();
    void newConnectionReplacesTheOldOneAndKeepsTheTest();
};

namespace {

// Runs the setup: commands are sent and their replies dropped; "!name" switches a plant
// fault on; "=mode" waits until the stand reports that operating mode.
void Vorbereiten(sim::TStandServer &stand, TStandTestclient &c, const QByteArrayList &schritte) {
    for (const QByteArray &s : schritte) {
        if (s.startsWith('!')) {
            sim::Anlagenfehler f;
            // An unknown fault name fails the setup instead of being skipped.
            QVERIFY(sim::AnlagenfehlerAusName(QString::fromLatin1(s.mid(1)), f));
            stand.Modell().SetzeFehler(f, true);
        } else if (s.startsWith('=')) {
            QVERIFY(c.WartenAufStatus(3, s.mid(1)));
        } else {
            // Only a non-empty reply is required; what the stand answered is not checked.
            QVERIFY(!c.Frage(s).isEmpty());
        }
    }
}

} // namespace

void TstStandProtokoll::statusReplyHas181FieldsInEveryMode_data() {
    QTest::addColumn<QByteArrayList>("schritte");
    QTest::addColumn<QByteArray>("modus");
    QTest::addColumn<QByteArray>("key");
    // Idle with no test registered reports mode 0 and key 0. Each later row adds one step and
    // moves the mode on, up to 3 for recording.
    QTest::newRow("idle, no test") << QByteArrayList{} << QByteArray("0") << QByteArray("0");
    QTest::newRow("test registered")
        << QByteArrayList{Parameter()} << QByteArray("0") << QByteArray("417");
    QTest::newRow("calibration curve")
        << QByteArrayList{Parameter(), "E"} << QByteArray("1") << QByteArray("417");
    QTest::newRow("pre-run") << QByteArrayList{Parameter(), "V;"} << QByteArray("2")
                             << QByteArray("417");
    QTest::newRow("recording") << QByteArrayList{Parameter(), "V;", "S;"} << QByteArray("3")
                               << QByteArray("417");
}

void TstStandProtokoll::statusReplyHas181FieldsInEveryMode() {
    QFETCH(QByteArrayList, schritte);
    QFETCH(QByteArray, modus);
    QFETCH(QByteArray, key);
    auto stand = standtest::Starten(1);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    Vorbereiten(*stand, c, schritte);
    const QByteArray z = c.Frage("Z;");
    QVERIFY(z.startsWith('Z'));
    QVERIFY(z.endsWith('#'));
    // A single # means the reply is exactly one message, ended by #.
    QCOMPARE(z.count('#'), 1);
    const QList<QByteArray> f = TStandTestclient::Felder(z);
    QCOMPARE(f.size(), 181);
    // Index 0 is the stand clock as yyMMddHHmmss, the 12 digits the clock test reads through
    // status field 1.
    QCOMPARE(f[0].size(), 12);
    QCOMPARE(f[2], modus);
    QCOMPARE(f[3], key);
    // Index 9 is 50 characters long and is the only field left out of the numeric check below.
    QCOMPARE(f[9].size(), 50);
    QVERIFY(!f[9].contains('F'));
    QCOMPARE(f[10].size(), 8);
    QCOMPARE(f[10], QByteArray("01111101")); // no chiller fault, ready, door locked, ...
    for (int i = 0; i < f.size(); ++i) {
        if (i == 9) continue;
        bool ok = false;
        f[i].toLongLong(&ok);
        // The message numbers fields from 1, the same numbering that Status uses.
        QVERIFY2(ok, qPrintable(QStringLiteral("field %1: %2").arg(i + 1).arg(f[i])));
    }
}

void TstStandProtokoll::everyCommandGetsTheReplyItsStateAllows_data() {
    QTest::addColumn<QByteArrayList>("schritte");
    QTest::addColumn<QByteArray>("befehl");
    QTest::addColumn<QByteArray>("antwort");
    const QByteArray p = Parameter();
    const QByteArrayList keiner;
    // In these rows, E105 means no test is registered, E106 malformed input, E107 a command the
    // current state refuses, E108 nothing to fetch and E104 an open door. An unknown letter is
    // echoed back followed by ?.
    QTest::newRow("unknown letter") << keiner << QByteArray("X;") << QByteArray("X?#");
    QTest::newRow("lower-case letter") << keiner << QByteArray("z;") << QByteArray("z?#");
    QTest::newRow("data without test") << keiner << QByteArray("D;") << QByteArray("DE105#");
    QTest::newRow("calibration data without test")
        << keiner << QByteArray("K;") << QByteArray("KE105#");
    QTest::newRow("calibration without test") << keiner << QByteArray("E") << QByteArray("EE105#");
    QTest::newRow("pre-run without test") << keiner << QByteArray("V;") << QByteArray("VE105#");
    QTest::newRow("recording without test") << keiner << QByteArray("S;") << QByteArray("SE105#");
    QTest::newRow("stop without test") << keiner << QByteArray("A;") << QByteArray("AE105#");
    QTest::newRow("end without test") << keiner << QByteArray("B;") << QByteArray("BE105#");
    QTest::newRow("log-off without test") << keiner << QByteArray("M;") << QByteArray("ME105#");
    QTest::newRow("parameters") << keiner << p << QByteArray("P0#");
    QTest::newRow("parameters, too few fields")
        << keiner << QByteArray("P1,2,3;") << QByteArray("PE106#");
    QTest::newRow("parameters, key 0") << keiner << Parameter(0) << QByteArray("PE106#");
    QTest::newRow("parameters, letter in a number")
        << keiner << Parameter().replace(",1500,", ",15x0,") << QByteArray("PE106#");
    QTest::newRow("recording outside the pre-run")
        << QByteArrayList{p} << QByteArray("S;") << QByteArray("SE107#");
    QTest::newRow("stop while inactive")
        << QByteArrayList{p} << QByteArray("A;") << QByteArray("AE107#");
    QTest::newRow("no records yet")
        << QByteArrayList{p} << QByteArray("D;") << QByteArray("DE108#");
    QTest::newRow("no calibration point yet")
        << QByteArrayList{p} << QByteArray("K;") << QByteArray("KE108#");
    QTest::newRow("pre-run") << QByteArrayList{p} << QByteArray("V;") << QByteArray("V0#");
    QTest::newRow("calibration curve") << QByteArrayList{p} << QByteArray("E") << QByteArray("E0#");
    QTest::newRow("second pre-run")
        << QByteArrayList{p, "V;"} << QByteArray("V;") << QByteArray("VE107#");
    QTest::newRow("recording from the pre-run")
        << QByteArrayList{p, "V;"} << QByteArray("S;") << QByteArray("S0#");
    QTest::newRow("other test during the pre-run")
        << QByteArrayList{p, "V;"} << Parameter(418) << QByteArray("PE107#");
    // Resending the same parameters is accepted in the pre-run, but while recording even identical
    // parameters are refused.
    QTest::newRow("same test during the pre-run")
        << QByteArrayList{p, "V;"} << p << QByteArray("P0#");
    QTest::newRow("same parameters while recording")
        << QByteArrayList{p, "V;", "S;"} << p << QByteArray("PE107#");
    QTest::newRow("other record count while recording")
        << QByteArrayList{p, "V;", "S;"} << Parameter(417, 50000, true, 50, 9, 3)
        << QByteArray("PE107#");
    QTest::newRow("changed limit while recording")
        << QByteArrayList{p, "V;", "S;"} << Parameter(417, 50000, true, 60) << QByteArray("PE107#");
    QTest::newRow("other planned cycles while recording")
        << QByteArrayList{p, "V;", "S;"} << Parameter(417, 60000) << QByteArray("PE107#");
    QTest::newRow("other test while recording")
        << QByteArrayList{p, "V;", "S;"} << Parameter(418) << QByteArray("PE107#");
    QTest::newRow("log-off while running")
        << QByteArrayList{p, "V;"} << QByteArray("M;") << QByteArray("ME107#");
    QTest::newRow("stop the pre-run")
        << QByteArrayList{p, "V;"} << QByteArray("A;") << QByteArray("A0#");
    QTest::newRow("end the recording")
        << QByteArrayList{p, "V;", "S;"} << QByteArray("B;") << QByteArray("B0#");
    QTest::newRow("log-off") << QByteArrayList{p} << QByteArray("M;") << QByteArray("M0#");
    QTest::newRow("pre-run with the door open")
        << QByteArrayList{p, "!door"} << QByteArray("V;") << QByteArray("VE104#");
    QTest::newRow("recording with the key off")
        << QByteArrayList{p, "V;", "!key"} << QByteArray("S;") << QByteArray("SE107#");
    // The clock needs all 12 digits, yyMMddHHmmss. Ten digits or an impossible date such as 31
    // February give E106.
    QTest::newRow("clock") << keiner << QByteArray("T240131083015;") << QByteArray("T0#");
    QTest::newRow("clock, no date") << keiner << QByteArray("T2401310830;") << QByteArray("TE106#");
    QTest::newRow("clock, 31 February")
        << keiner << QByteArray("T240231083015;") << QByteArray("TE106#");
}

void TstStandProtokoll::everyCommandGetsTheReplyItsStateAllows() {
    QFETCH(QByteArrayList, schritte);
    QFETCH(QByteArray, befehl);
    QFETCH(QByteArray, antwort);
    auto stand = standtest::Starten(1);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    Vorbereiten(*stand, c, schritte);
    QCOMPARE(c.Frage(befehl), antwort);
    // Every row ends by checking that the stand still answers a status request.
    QCOMPARE(c.Frage("Z;").left(1), QByteArray("Z")); // and it still answers
}

void TstStandProtokoll::clockCommandAndClockOffsetSetTheStandClock_data() {
    QTest::addColumn<qint64>("offsetS");
    QTest::addColumn<QByteArray>("befehl");
    QTest::addColumn<qint64>("erwartetS"); // stand clock minus PC clock afterwards
    QTest::newRow("offset option") << qint64(-7200) << QByteArray() << qint64(-7200);
    // Starting with an offset of -7200 s, the T command sets the stand to PC time plus 3600 s, and
    // the offset no longer counts.
    QTest::newRow("clock command") << qint64(-7200) << QByteArray("T") << qint64(3600);
}

void TstStandProtokoll::clockCommandAndClockOffsetSetTheStandClock() {
    QFETCH(qint64, offsetS);
    QFETCH(QByteArray, befehl);
    QFETCH(qint64, erwartetS);
    sim::TServerOptionen o;
    o.port = 0;
    o.modell.uhrOffsetMs = offsetS * 1000;
    sim::TStandServer stand(o);
    QString fehler;
    QVERIFY2(stand.Starten(fehler), qPrintable(fehler));
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand.Port()));
    if (!befehl.isEmpty()) {
        const QDateTime soll = QDateTime::currentDateTime().addSecs(erwartetS);
        QCOMPARE(c.Frage("T" + soll.toString("yyMMddHHmmss").toLatin1() + ";"), "T0#");
    }
    const QDateTime uhr =
        QDateTime::fromString(QString::fromLatin1("20" + c.Status(1)), "yyyyMMddHHmmss");
    QVERIFY(uhr.isValid());
    const qint64 abweichung = QDateTime::currentDateTime().secsTo(uhr) - erwartetS;
    // Allows up to 60 s of deviation.
    QVERIFY2(qAbs(abweichung) <= 60, qPrintable(QString::number(abweichung)));
}

void TstStandProtokoll::commandsSplitAtAnyByteGiveTheSameReplies_data() {
    QTest::addColumn<int>("stueck");
    // 100000 is longer than the whole sequence, so that row sends everything in one piece.
    for (int n : {1, 2, 3, 7, 64, 100000})
        QTest::newRow(qPrintable(QStringLiteral("pieces of %1").arg(n))) << n;
}

void TstStandProtokoll::commandsSplitAtAnyByteGiveTheSameReplies() {
    QFETCH(int, stueck);
    auto stand = standtest::Starten(1);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    // Seven commands are sent. The line break and the lone semicolon give no reply. E; starts a
    // curve, A; stops it, M; logs off, so D; then finds no test, and key 0 makes the last
    // parameter message malformed.
    const QByteArray folge = "X;" + Parameter() + "\r\nE;A;;M;D;" + Parameter(0);
    for (qsizetype i = 0; i < folge.size(); i += stueck) {
        c.Senden(folge.mid(i, stueck));
        // Runs the event loop between pieces.
        QTest::qWait(0);
    }
    const QByteArrayList erwartet = {"X?#", "P0#", "E0#", "A0#", "M0#", "DE105#", "PE106#"};
    for (const QByteArray &e : erwartet)
        QCOMPARE(c.Naechste(), e);
}

void TstStandProtokoll::oversizedAndBinaryInputIsAnsweredAndTheStandGoesOn() {
    auto stand = standtest::Starten(1);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    c.Senden("P" + QByteArray(200000, '7')); // no end in sight: dropped while it comes
    // This completes the oversized message, which is refused as malformed. The stand then reads on
    // normally.
    QCOMPARE(c.Frage(",9;"), QByteArray("PE106#"));
    c.Senden(QByteArray("\x00\xff\x80;", 4));
    // The unknown letter is the NUL byte itself, echoed back, so the reply is 3 bytes long
    // including the NUL.
    QCOMPARE(c.Naechste(), QByteArray("\x00?#", 3));
    // A letter the stand does not know gets ? whatever follows it, even 5000 commas.
    QCOMPARE(c.Frage("Q" + QByteArray(5000, ',') + ";"), QByteArray("Q?#"));
    QCOMPARE(c.Frage(Parameter()), QByteArray("P0#"));
    QCOMPARE(c.Status(4), QByteArray("417"));
}

void TstStandProtokoll::randomBytesNeverStopTheStand() {
    auto stand = standtest::Starten(1000);
    TStandTestclient laerm;
    QVERIFY(laerm.Verbinden(stand->Port()));
    // The fixed seed sends the same 64 blocks of 16384 bytes, 1 MiB in all, on every run.
    QRandomGenerator zufall(418);
    for (int block = 0; block < 64; ++block) {
        QByteArray bytes(16384, 0);
        for (char &b : bytes)
            b = char(zufall.bounded(256));
        laerm.Senden(bytes);
        // The condition is never true, so this just runs the event loop for 5 ms.
        Warten([] { return false; }, 5); // let the stand work while the noise comes
    }
    // A second connection asks the questions. The next test shows that it replaces the noisy one.
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    QCOMPARE(TStandTestclient::Felder(c.Frage("Z;")).size(), 181);
    QCOMPARE(c.Frage(Parameter()), QByteArray("P0#"));
}

void TstStandProtokoll::newConnectionReplacesTheOldOneAndKeepsTheTest() {
    auto stand = standtest::Starten(1);
    TStandTestclient erster;
    QVERIFY(erster.Verbinden(stand->Port()));
    QCOMPARE(erster.Frage(Parameter()), QByteArray("P0#"));
    QCOMPARE(erster.Frage("V;"), QByteArray("V0#"));
    TStandTestclient zweiter;
    QVERIFY(zweiter.Verbinden(stand->Port()));
    // The stand closes the first connection once the second one arrives.
    QVERIFY(Warten([&] { return erster.sock.state() == QAbstractSocket::UnconnectedState; }, 5000));
    const QList<QByteArray> f = TStandTestclient::Felder(zweiter.Frage("Z;"));
    // Mode 2 (pre-run) and key 417 carry over to the new connection.
    QCOMPARE(f.value(2), QByteArray("2"));
    QCOMPARE(f.value(3), QByteArray("417"));
}

QTEST_GUILESS_MAIN(TstStandProtokoll)
#include "tst_stand_protokoll.moc"
