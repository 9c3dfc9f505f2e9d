// ctest-label: integration
// Whole runs of the stand on a raw loopback socket: calibration curve, pre-run, recording and
// the records and events they leave; limits, ageing, stop and end, reconnects.
#include "StandTestclient.h"

#include <QtTest>

using standtest::Parameter;
using Felderliste = QList<QList<QByteArray>>;

// Each test slot starts its own stand and client, so no records, test key or fault carries over
// between slots; the _data slots only build rows.
class TstStandLauf : public QObject {
    Q_OBJECT

private slots:
    void calibrationCurveStepsFromStartTowardsEnd_data();
    void calibrationCurveStepsFromStartTowardsEnd();
    void calibrationPointsAreReproducibleWithTheSeed_data();
    void calibrationPointsAreReproducibleWithTheSeed();
    void preRunShowsHeatingDutsOnTheActiveString();
    void recordingEndsWithExpectedRecordsAndEvents();
    void exceededLimitStopsWithStopOnError();
    void failingDutPassesFivePercentWhileOthersCreep();
    void stopAndEndStoreTheirEventsAndRestartContinues_data();
    void stopAndEndStoreTheirEventsAndRestartContinues();
    void recordsSurviveReconnectAndAreHandedOutOnce();
    void fullRecordMemoryStopsWithoutOverwritingUnfetchedRecords();
};

namespace {

// QByteArray::toInt gives 0 for an empty or non-numeric field, so a missing field compares as 0
// instead of failing the test at this point.
int Int(const QByteArray &feld) {
    return feld.toInt();
}

// Fetches records until the stand has none left to hand out.
Felderliste AlleDatensaetze(TStandTestclient &c) {
    Felderliste liste;
    // The bound of 100000 ends the loop even if the stand never runs out of records.
    for (int n = 0; n < 100000; ++n) {
        const QByteArray d = c.Frage("D;");
        // DE108# is the stand's reply when nothing is left to hand out. An empty reply also ends
        // the loop, so a silent connection cannot keep it going.
        if (d == "DE108#" || d.isEmpty()) break;
        liste << TStandTestclient::Felder(d);
    }
    return liste;
}

// Starts a calibration curve and collects its points until the stand marks the last one.
Felderliste Eichkurve(TStandTestclient &c) {
    Felderliste punkte;
    if (c.Frage("E") != "E0#") return punkte;
    const bool fertig = Warten(
        [&] {
            // Status field 5 at 1 is taken to mean a point is waiting. Each call of the lambda
            // fetches at most one point with K;.
            if (c.Status(5) == "1") punkte << TStandTestclient::Felder(c.Frage("K;"));
            // Index 36, the 37th field, is the last-point flag. The wait ends once the newest
            // point carries 1.
            return !punkte.isEmpty() && punkte.last().value(36) == "1";
        },
        30000);
    // On a timeout the points already fetched are dropped, so callers see the empty list as a size
    // mismatch.
    return fertig ? punkte : Felderliste{};
}

// True only when the stand accepts the parameter message with P0#; any refusal code counts as
// false.
bool Registrieren(TStandTestclient &c, const QByteArray &parameter) {
    return c.Frage(parameter) == "P0#";
}

} // namespace

void TstStandLauf::calibrationCurveStepsFromStartTowardsEnd_data() {
    // Example: 1200,100,200 means 120.0 °C down to 20.0 °C in steps of 10.0 K, which is 11
    // temperatures.
    QTest::addColumn<QByteArray>("bereich"); // TK_START, TK_INC, TK_END in tenths
    QTest::addColumn<QList<int>>("stufen");  // °C
    QTest::newRow("down") << QByteArray("1200,100,200")
                          << QList<int>{120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20};
    // 200,300,1000 gives 20, 50 and 80 °C. The next step, 110, would pass the end, so the last
    // step is shortened to land on 100.
    QTest::newRow("up, last step short")
        << QByteArray("200,300,1000") << QList<int>{20, 50, 80, 100};
    // With a step width of 0 the curve goes straight from start to end, giving two points.
    QTest::newRow("no step width") << QByteArray("500,0,800") << QList<int>{50, 80};
    // Start equal to end gives a single point. Its span of 0 K is skipped in the slope check
    // below.
    QTest::newRow("one temperature") << QByteArray("600,50,600") << QList<int>{60};
    // 200,10,2000 would need 181 temperatures. The expected list is 20 to 68, which is 49 steps,
    // then the end temperature 200, making 50 points.
    QList<int> fuenfzig;
    for (int t = 20; t < 69; ++t)
        fuenfzig << t;
    QTest::newRow("at most 50 steps") << QByteArray("200,10,2000") << (fuenfzig << 200);
}

void TstStandLauf::calibrationCurveStepsFromStartTowardsEnd() {
    QFETCH(QByteArray, bereich);
    QFETCH(QList<int>, stufen);
    auto stand = standtest::Starten(100000);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    // The row's range replaces the text ,1200,100,200, in the default parameter message; the rest
    // of the message stays as it is.
    QVERIFY(Registrieren(c, Parameter().replace(",1200,100,200,", "," + bereich + ",")));
    const Felderliste punkte = Eichkurve(c);
    QCOMPARE(punkte.size(), stufen.size());
    for (int k = 0; k < punkte.size(); ++k) {
        // 37 fields per point: 18 pairs of temperature and VM, one pair per position, then the
        // last-point flag.
        QCOMPARE(punkte[k].size(), 37);
        QCOMPARE(punkte[k][36], QByteArray(k + 1 == punkte.size() ? "1" : "0"));
        // Every position's temperature, in tenths of a degree, must lie within 0.5 K of the step.
        // For example, 120 °C allows 1195 to 1205.
        for (int i = 0; i < 18; ++i)
            QVERIFY(qAbs(Int(punkte[k][2 * i]) - stufen[k] * 10) <= 5);
    }
    // Negative for falling curves: for the down row it is 20 - 120 = -100.
    const double spanne = stufen.last() - stufen.first();
    for (int i = 0; i < 18; ++i) {
        const int erste = Int(punkte.first()[2 * i + 1]), letzte = Int(punkte.last()[2 * i + 1]);
        // Positions 7 to 18 hold no DUT, so their VM reads 0.
        if (i >= 6) { // not fitted: nothing measured
            QCOMPARE(letzte, 0);
            continue;
        }
        QVERIFY(letzte > 100 && letzte < 750);
        // Spans under 30 K skip the slope check. This includes the single temperature with span 0,
        // which would otherwise divide by zero. The 50 to 80 row, at exactly 30, is still checked.
        if (qAbs(spanne) < 30) continue;
        // Example for the down row: VM 300 at 120 °C and 500 at 20 °C gives (300 - 500) / -100 =
        // 2.0, inside 1.7 to 2.3.
        const double steigung = (erste - letzte) / spanne; // VM falls by about 2 mV/K
        QVERIFY2(steigung > 1.7 && steigung < 2.3, qPrintable(QString::number(steigung)));
    }
    QCOMPARE(c.Status(3), QByteArray("0")); // the calibration run is over
    QCOMPARE(c.Status(5), QByteArray("0"));
    // Once the last point has been fetched, no point waits, so K; gets the nothing-to-fetch code.
    QCOMPARE(c.Frage("K;"), QByteArray("KE108#"));
}

void TstStandLauf::calibrationPointsAreReproducibleWithTheSeed_data() {
    QTest::addColumn<quint64>("seedB");
    QTest::addColumn<bool>("gleich");
    QTest::newRow("same seed") << quint64(7) << true;
    QTest::newRow("other seed") << quint64(8) << false;
}

// The first stand always uses seed 7, so one row compares 7 with 7 and the other 7 with 8.
void TstStandLauf::calibrationPointsAreReproducibleWithTheSeed() {
    QFETCH(quint64, seedB);
    QFETCH(bool, gleich);
    Felderliste kurven[2];
    const quint64 seeds[2] = {7, seedB};
    for (int n = 0; n < 2; ++n) {
        auto stand = standtest::Starten(20000, 500, 0, seeds[n]);
        TStandTestclient c;
        QVERIFY(c.Verbinden(stand->Port()));
        QVERIFY(Registrieren(c, Parameter()));
        kurven[n] = Eichkurve(c);
        // 11 points: the default range of 120 down to 20 °C in 10 K steps.
        QCOMPARE(kurven[n].size(), 11);
    }
    // QList equality compares every field of every point. A single differing reading makes the
    // different-seed row pass.
    QCOMPARE(kurven[0] == kurven[1], gleich);
}

void TstStandLauf::preRunShowsHeatingDutsOnTheActiveString() {
    auto stand = standtest::Starten(50);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    QVERIFY(Registrieren(c, Parameter()));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
    // Status field 12 is the cycle count, the one that reaches the planned 100 in the recording
    // test. Field 177 is the coolant supply; 300 tenths is 30 °C.
    QVERIFY(Warten([&] { return Int(c.Status(12)) >= 3 && c.Status(177) == "300"; }, 20000));
    bool aktivGesehen = false;
    // Up to 200 Z replies, 20 ms apart, are read until one shows a string active (index 5 at 1).
    // Every reply read on the way is checked in full.
    for (int n = 0; n < 200 && !aktivGesehen; ++n) {
        const QList<QByteArray> f = TStandTestclient::Felder(c.Frage("Z;"));
        QCOMPARE(f[1], QByteArray("1")); // in Betrieb
        QCOMPARE(f[2], QByteArray("2")); // Vorlauf
        for (int k = 0; k < 18; ++k) {
            // Each of the 18 positions has a block of 9 fields starting at index 13. Position 1
            // uses 13 to 21 and position 18 uses 166 to 174, so the coolant value at 176 and the
            // current at 177 follow the blocks.
            const int b = 13 + 9 * k;
            if (k >= 6) {
                QCOMPARE(f[b + 6], QByteArray("0"));
                continue;
            }
            // Both values are in tenths, so 200 is 20 K.
            QVERIFY(Int(f[b]) > Int(f[b + 1]) + 200);  // heats by more than 20 K
            QVERIFY(Int(f[b + 3]) > Int(f[b + 2]));    // VF rises with the heat
            QVERIFY(Int(f[b + 5]) < Int(f[b + 4]));    // VM falls with it
            QCOMPARE(f[b + 6], QByteArray("1"));       // working
            QVERIFY(qAbs(Int(f[b + 8]) - 15000) < 20); // gate voltage
        }
        QVERIFY(qAbs(Int(f[176]) - 300) <= 2); // coolant supply at 30 °C
        if (f[5] == "1") {
            aktivGesehen = true;
            // Index 6 must name one of the six fitted positions.
            QVERIFY(Int(f[6]) >= 1 && Int(f[6]) <= 6);
            QVERIFY(qAbs(Int(f[177]) - 1500) <= 10); // 150 A on string 1
        }
        QTest::qWait(20);
    }
    QVERIFY(aktivGesehen);
}

void TstStandLauf::recordingEndsWithExpectedRecordsAndEvents() {
    auto stand = standtest::Starten(5000, 10);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    // 100 cycles are planned. The stand's second start argument matches the every-10th-cycle
    // rounds counted below.
    QVERIFY(Registrieren(c, Parameter(417, 100)));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
    QCOMPARE(c.Frage("S;"), QByteArray("S0#"));
    QVERIFY(c.WartenAufStatus(3, "0"));
    QCOMPARE(c.Status(12), QByteArray("100"));
    const int gehalten = Int(c.Status(13));
    const Felderliste d = AlleDatensaetze(c);
    // Start, a round of six DUT records at cycle 1 and every 10th cycle, the planned end.
    QCOMPARE(d.size(), 1 + 11 * 6 + 1);
    // Status field 13, read before fetching, is the newest record number. It must equal the count,
    // because numbering starts at 1 with no gaps.
    QCOMPARE(gehalten, d.size());
    for (int n = 0; n < d.size(); ++n) {
        QCOMPARE(d[n].size(), 21);
        QCOMPARE(d[n][0], QByteArray("417"));
        // Field layout, as in the memory test's log form: 0 key, 1 time, 2 number, 3 cycle, 4
        // event, 5 position, 6 string.
        QCOMPARE(Int(d[n][2]), n + 1);
    }
    QCOMPARE(d.first()[4], QByteArray("2")); // Versuch Start
    QCOMPARE(d.first()[3], QByteArray("0"));
    QCOMPARE(d.last()[4], QByteArray("5")); // VersuchsEnde Dauer
    QCOMPARE(d.last()[3], QByteArray("100"));
    for (int n = 1; n < d.size() - 1; ++n) {
        // Records 1 to 6 form round 0 at cycle 1, records 7 to 12 round 1 at cycle 10, and records
        // 61 to 66 round 10 at cycle 100.
        const int runde = (n - 1) / 6;
        QCOMPARE(d[n][4], QByteArray("4"));
        QCOMPARE(Int(d[n][3]), runde == 0 ? 1 : runde * 10);
        QCOMPARE(Int(d[n][5]), (n - 1) % 6 + 1);
        QCOMPARE(d[n][6], QByteArray("1"));
        QVERIFY(qAbs(Int(d[n][17]) - 1500) <= 10); // string current
    }
}

void TstStandLauf::exceededLimitStopsWithStopOnError() {
    auto stand = standtest::Starten(20000, 50, 1);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    // Stop on error is set and the limit is 3 rather than the 50 used elsewhere. The run must stop
    // on an exceeded limit well before its 5000 planned cycles (checked on index 11).
    QVERIFY(Registrieren(c, Parameter(417, 5000, true, 3)));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
    QCOMPARE(c.Frage("S;"), QByteArray("S0#"));
    QVERIFY(c.WartenAufStatus(3, "0"));
    const QList<QByteArray> z = TStandTestclient::Felder(c.Frage("Z;"));
    // Index 1 is the operating state, index 7 the error code and index 8 the position that caused
    // it.
    QCOMPARE(z[1], QByteArray("2"));   // Störung
    QCOMPARE(z[7], QByteArray("112")); // VF Overflow
    const int ort = Int(z[8]);
    QVERIFY(ort >= 1 && ort <= 6);
    QVERIFY(Int(z[11]) < 5000);
    const Felderliste d = AlleDatensaetze(c);
    QVERIFY(d.size() >= 3);
    QCOMPARE(d.last()[4], QByteArray("10")); // Stop on Error
    // The record just before the Stop on Error event is the error record. It carries the same code
    // and position as the status reply.
    const QList<QByteArray> fehler = d[d.size() - 2];
    QCOMPARE(fehler[4], QByteArray("112"));
    QCOMPARE(Int(fehler[5]), ort);
    // Status field 8, the error code, and field 2, the state, both return to 0 after log-off.
    QCOMPARE(c.Frage("M;"), QByteArray("M0#")); // logging off clears the error
    QCOMPARE(c.Status(8), QByteArray("0"));
    QCOMPARE(c.Status(2), QByteArray("0"));
}

void TstStandLauf::failingDutPassesFivePercentWhileOthersCreep() {
    auto stand = standtest::Starten(20000, 100, 1);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    // Stop on error is off, so the run reaches its planned 3000 cycles although one DUT fails.
    QVERIFY(Registrieren(c, Parameter(417, 3000, false)));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
    QCOMPARE(c.Frage("S;"), QByteArray("S0#"));
    QVERIFY(c.WartenAufStatus(3, "0"));
    QMap<int, QList<QList<QByteArray>>> proDut;
    for (const QList<QByteArray> &f : AlleDatensaetze(c))
        if (f[4] == "4") proDut[Int(f[5])] << f;
    QCOMPARE(proDut.size(), 6);
    int ausgefallen = 0;
    for (const auto &reihe : proDut) {
        // The relative change of field 10 from a DUT's second record to its last. For example,
        // 1000 to 1060 gives 0.06, which counts as failed.
        const double anstieg = double(Int(reihe.last()[10])) / Int(reihe[1][10]) - 1;
        if (anstieg > 0.05) {
            ++ausgefallen;
            QCOMPARE(reihe.last()[13], QByteArray("0")); // status word: failed
        } else {
            QVERIFY2(anstieg > -0.01 && anstieg < 0.02, qPrintable(QString::number(anstieg)));
            QCOMPARE(reihe.last()[13], QByteArray("1"));
        }
    }
    // Exactly one of the six positions fails. The others stay within -1 % to +2 % and keep status
    // word 1.
    QCOMPARE(ausgefallen, 1);
}

void TstStandLauf::stopAndEndStoreTheirEventsAndRestartContinues_data() {
    QTest::addColumn<QByteArray>("befehl");
    QTest::addColumn<QByteArray>("ereignis");
    QTest::newRow("stop") << QByteArray("A;") << QByteArray("8");
    QTest::newRow("end") << QByteArray("B;") << QByteArray("6");
}

void TstStandLauf::stopAndEndStoreTheirEventsAndRestartContinues() {
    QFETCH(QByteArray, befehl);
    QFETCH(QByteArray, ereignis);
    auto stand = standtest::Starten(2000, 5);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    QVERIFY(Registrieren(c, Parameter(417, 0)));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
    QCOMPARE(c.Frage("S;"), QByteArray("S0#"));
    QVERIFY(Warten([&] { return Int(c.Status(12)) >= 3; }, 20000));
    // The reply is the command letter followed by 0#, so A0# for stop and B0# for end.
    QCOMPARE(c.Frage(befehl), befehl.left(1) + "0#");
    QCOMPARE(c.Status(3), QByteArray("0"));
    const Felderliste vorher = AlleDatensaetze(c);
    // The stop or end event is the last record stored before the run halted.
    QCOMPARE(vorher.last()[4], ereignis);
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
    QCOMPARE(c.Frage("S;"), QByteArray("S0#"));
    // Starting again with V; and S; stores a continue event first. Its number is one past the stop
    // or end record, and it keeps the same cycle, so the run resumes where it halted.
    const QList<QByteArray> weiter = TStandTestclient::Felder(c.Frage("D;"));
    QCOMPARE(weiter.value(4), QByteArray("9")); // User Cont
    QCOMPARE(Int(weiter.value(2)), Int(vorher.last()[2]) + 1);
    QCOMPARE(weiter.value(3), vorher.last()[3]);
}

void TstStandLauf::recordsSurviveReconnectAndAreHandedOutOnce() {
    auto stand = standtest::Starten(2000, 1);
    // The client is held by pointer so it can be replaced by a new connection further down.
    auto c = std::make_unique<TStandTestclient>();
    QVERIFY(c->Verbinden(stand->Port()));
    QVERIFY(Registrieren(*c, Parameter()));
    QCOMPARE(c->Frage("V;"), QByteArray("V0#"));
    QCOMPARE(c->Frage("S;"), QByteArray("S0#"));
    QVERIFY(Warten([&] { return Int(c->Status(13)) >= 20; }, 20000));
    // Recording is stopped, so no new records arrive and the numbers below stay predictable.
    QCOMPARE(c->Frage("A;"), QByteArray("A0#"));
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(Int(TStandTestclient::Felder(c->Frage("D;")).value(2)), n);
    // The new client is built before the assignment, so the old one is destroyed and its
    // connection closed before the new connection is made.
    c = std::make_unique<TStandTestclient>();
    QVERIFY(c->Verbinden(stand->Port()));
    QCOMPARE(c->Status(4), QByteArray("417"));
    // Records 1 to 3 went to the old connection and are not handed out again: numbering goes on at
    // 4.
    QCOMPARE(Int(TStandTestclient::Felder(c->Frage("D;")).value(2)), 4);
    // The operator station says it holds only two records: nothing is handed out again.
    QVERIFY(Registrieren(*c, Parameter(417, 50000, true, 50, 3, 2)));
    QCOMPARE(Int(TStandTestclient::Felder(c->Frage("D;")).value(2)), 5);
    // While records wait, a higher count changes nothing either.
    QVERIFY(Registrieren(*c, Parameter(417, 50000, true, 50, 3, 1000)));
    QCOMPARE(Int(TStandTestclient::Felder(c->Frage("D;")).value(2)), 6);
    const Felderliste rest = AlleDatensaetze(*c);
    QVERIFY(!rest.isEmpty());
    // The last record fetched is the newest one stored, the number in status field 13.
    QCOMPARE(Int(rest.last().value(2)), Int(c->Status(13)));
    // It holds more than the stand ever stored and none waits: numbering goes on after it.
    QVERIFY(Registrieren(*c, Parameter(417, 50000, true, 50, 3, 1000)));
    QCOMPARE(c->Status(13), QByteArray("1000"));
    QCOMPARE(c->Frage("D;"), QByteArray("DE108#"));
    QCOMPARE(c->Frage("V;"), QByteArray("V0#"));
    QCOMPARE(c->Frage("S;"), QByteArray("S0#"));
    QCOMPARE(TStandTestclient::Felder(c->Frage("D;")).value(2), QByteArray("1001"));
    QCOMPARE(c->Frage("A;"), QByteArray("A0#"));
    // Another test starts from its own record count.
    QVERIFY(Registrieren(*c, Parameter(418, 50000, true, 50, 0, 7)));
    QCOMPARE(c->Status(13), QByteArray("7"));
    QCOMPARE(c->Frage("D;"), QByteArray("DE108#"));
    // Log-off resets both the key and the record count to 0.
    QCOMPARE(c->Frage("M;"), QByteArray("M0#"));
    QCOMPARE(c->Status(4), QByteArray("0"));
    QCOMPARE(c->Status(13), QByteArray("0"));
}

void TstStandLauf::fullRecordMemoryStopsWithoutOverwritingUnfetchedRecords() {
    // The server is built directly so the model's limit of 20 unfetched records (maxOffen) can be
    // set.
    sim::TServerOptionen o;
    o.port = 0;
    o.geschwindigkeit = 2000;
    o.modell.datensatzAlle = 1;
    o.modell.ausfaelle = 0;
    o.modell.maxOffen = 20;
    sim::TStandServer stand(o);
    QString fehler;
    QVERIFY2(stand.Starten(fehler), qPrintable(fehler));
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand.Port()));
    QVERIFY(Registrieren(c, Parameter()));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
    QCOMPARE(c.Frage("S;"), QByteArray("S0#"));
    QVERIFY(c.WartenAufStatus(3, "0"));
    // With 20 records unfetched, the stand halts with error 101 instead of overwriting any of
    // them.
    QCOMPARE(c.Status(8), QByteArray("101")); // Fehler beim Speichern
    QCOMPARE(c.Status(13), QByteArray("20"));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
    // The pre-run is still allowed, but recording is refused with the same 101 while the memory is
    // full.
    QCOMPARE(c.Frage("S;"), QByteArray("SE101#"));
    const Felderliste d = AlleDatensaetze(c);
    QCOMPARE(d.size(), 20);
    // The first record kept is the start event, proof that nothing old was overwritten.
    QCOMPARE(d.first()[4], QByteArray("2"));
    QCOMPARE(c.Frage("S;"), QByteArray("S0#")); // room again once fetched
}

QTEST_GUILESS_MAIN(TstStandLauf)
#include "tst_stand_lauf.moc"
