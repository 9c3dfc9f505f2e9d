// End of life per device from a test's records.
#include "auswertung/Lebensdauer.h"

#include <QtTest>

#include <cmath>

Q_DECLARE_METATYPE(TLebensdauerStatus)
Q_DECLARE_METATYPE(TAusfallkriterium)

namespace {

constexpr int Position = 12;
constexpr int Strang = 2;
constexpr double TVMAnfang = 40.0;

// A cycle record of one DUT: forward voltage at the end of the load phase (the start 20 mV
// below), the junction temperature swing, the string current.
TMessdatensatz Zyklussatz(int position, qint32 zyklus, double vfEnde, double hub, double strom) {
    TMessdatensatz s;
    s.AUFTRAGKEY = 7;
    s.ZEITPUNKT = QDateTime(QDate(2026, 3, 1), QTime(8, 0)).addSecs(zyklus);
    s.ZYKLUSNR = zyklus;
    s.BAUTEILNR = position;
    s.STRANG = StrangVonPosition(position);
    s.EREIGNISNR = 4;
    s.EREIGNISTEXT = QStringLiteral("DZyklus");
    s.Werte.VF_ENDE = vfEnde;
    s.Werte.VF_ANFANG = vfEnde > 20 ? vfEnde - 20 : vfEnde;
    s.Werte.TVM_ANFANG = hub > 0 ? TVMAnfang : 0;
    s.Werte.TVM_ENDE = hub > 0 ? TVMAnfang + hub : 0;
    s.Werte.TEMP_MIN = TVMAnfang;
    s.Werte.TEMP_MAX = TVMAnfang + hub;
    s.SUMMENSTROM = strom;
    return s;
}

TBelegung nur(std::initializer_list<int> positionen) {
    TBelegung b{};
    for (int p : positionen)
        b[p] = true;
    return b;
}

QList<double> mal(int n, double wert) {
    return QList<double>(n, wert);
}

} // namespace

class TstLebensdauer : public QObject {
    Q_OBJECT

private slots:
    void EinBauteil_data();
    void EinBauteil();
    void NurBestueckteNachPositionGeordnet();
    void NurZyklussaetzeZaehlen();
    void KriterienAusDenEinstellungenWirken();
    void TexteFuerDenBediener();
};

// Record k of a row is at cycle 100 * (k + 1). A limit record (event 112 with the device's
// values) follows record stopNach when it is 0 or more.
void TstLebensdauer::EinBauteil_data() {
    QTest::addColumn<QList<double>>("vfEnde");
    QTest::addColumn<QList<double>>("hub");
    QTest::addColumn<double>("strom");
    QTest::addColumn<int>("stopNach");
    QTest::addColumn<int>("stopEreignis");
    QTest::addColumn<TLebensdauerStatus>("status");
    QTest::addColumn<TAusfallkriterium>("kriterium");
    QTest::addColumn<int>("zyklus");
    QTest::addColumn<double>("vfAnstieg"); // NaN: none

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    using S = TLebensdauerStatus;
    using K = TAusfallkriterium;

    QTest::newRow("VF steigt am 4. Satz um 5 %")
        << QList<double>{1000, 1010, 1030, 1050, 1060} << mal(5, 50) << 100.0 << -1 << 0
        << S::Lebensende << K::VFAnstieg << 400 << 5.0;
    QTest::newRow("VF knapp unter 5 % läuft noch")
        << QList<double>{1000, 1020, 1049.9} << mal(3, 50) << 100.0 << -1 << 0 << S::LaeuftNoch
        << K::Keins << 300 << 4.99;
    QTest::newRow("VF fällt: kein Lebensende")
        << QList<double>{1000, 900, 800} << mal(3, 50) << 100.0 << -1 << 0 << S::LaeuftNoch
        << K::Keins << 300 << -20.0;
    QTest::newRow("VF 6 % am 2. Satz") << QList<double>{1000, 1060, 1010} << mal(3, 50) << 100.0
                                       << -1 << 0 << S::Lebensende << K::VFAnstieg << 200 << 6.0;
    QTest::newRow("späterer VF 0 zählt nicht als Wert")
        << QList<double>{1000, 0} << mal(2, 50) << 100.0 << -1 << 0 << S::LaeuftNoch << K::Keins
        << 200 << 0.0;
    QTest::newRow("erster VF 0 ohne Kalibrierung: keine Auswertung")
        << QList<double>{0, 1100, 1200} << mal(3, 0) << 100.0 << -1 << 0 << S::KeineAuswertung
        << K::Keins << 300 << nan;
    QTest::newRow("alle Werte 0: keine Auswertung")
        << mal(12, 0) << mal(12, 0) << 0.0 << -1 << 0 << S::KeineAuswertung << K::Keins << 1200
        << nan;
    QTest::newRow("erster VF 0, Rth bewertbar: läuft noch")
        << (QList<double>{0} + mal(11, 1000)) << mal(12, 50) << 100.0 << -1 << 0 << S::LaeuftNoch
        << K::Keins << 1200 << nan;
    QTest::newRow("Rth über 20 % nach den 10 Referenzsätzen")
        << mal(13, 1000) << (mal(10, 50) + QList<double>{55, 61, 50}) << 100.0 << -1 << 0
        << S::Lebensende << K::RthAnstieg << 1200 << 0.0;
    QTest::newRow("Rth +19,9 % läuft noch")
        << mal(12, 1000) << (mal(10, 50) + QList<double>{59.95, 59.9}) << 100.0 << -1 << 0
        << S::LaeuftNoch << K::Keins << 1200 << 0.0;
    QTest::newRow("Sprung in den Referenzsätzen beendet nichts")
        << mal(12, 1000) << (mal(3, 50) + QList<double>{80} + mal(6, 50) + QList<double>{60, 60})
        << 100.0 << -1 << 0 << S::LaeuftNoch << K::Keins << 1200 << 0.0;
    QTest::newRow("ohne Strom nur VF bewertet")
        << (mal(11, 1000) + QList<double>{1100}) << (mal(10, 50) + QList<double>{90, 90}) << 0.0
        << -1 << 0 << S::Lebensende << K::VFAnstieg << 1200 << 10.0;
    QTest::newRow("Anlage schaltet bei VF Overflow ab")
        << QList<double>{1000, 1010, 1020} << mal(3, 50) << 100.0 << 1 << 112 << S::Lebensende
        << K::Abschaltung << 200 << 1.0;
    QTest::newRow("Anlage schaltet bei Temp Overflow ab")
        << QList<double>{1000, 1010, 1020} << mal(3, 50) << 100.0 << 0 << 110 << S::Lebensende
        << K::Abschaltung << 100 << 0.0;
    QTest::newRow("Delta I gilt dem Strang, nicht dem Bauteil")
        << QList<double>{1000, 1010, 1020} << mal(3, 50) << 100.0 << 0 << 113 << S::LaeuftNoch
        << K::Keins << 300 << 2.0;
    QTest::newRow("erstes Kriterium zählt, spätere Sätze ändern nichts")
        << QList<double>{1000, 1070, 1000} << mal(3, 50) << 100.0 << 2 << 112 << S::Lebensende
        << K::VFAnstieg << 200 << 7.0;
    QTest::newRow("keine Sätze: keine Auswertung")
        << QList<double>{} << QList<double>{} << 100.0 << -1 << 0 << S::KeineAuswertung << K::Keins
        << 0 << nan;
}

void TstLebensdauer::EinBauteil() {
    QFETCH(QList<double>, vfEnde);
    QFETCH(QList<double>, hub);
    QFETCH(double, strom);
    QFETCH(int, stopNach);
    QFETCH(int, stopEreignis);
    QVector<TMessdatensatz> saetze;
    for (int k = 0; k < vfEnde.size(); ++k) {
        saetze.append(Zyklussatz(Position, 100 * (k + 1), vfEnde[k], hub[k], strom));
        if (k == stopNach) {
            TMessdatensatz stop = saetze.last();
            stop.EREIGNISNR = stopEreignis;
            stop.EREIGNISTEXT = QStringLiteral("VF Overflow");
            saetze.append(stop);
        }
    }
    const QVector<TLebensdauerErgebnis> e =
        LebensdauerBestimmen(saetze, nur({Position}), TLebensdauerKriterien());
    QCOMPARE(e.size(), 1);
    QCOMPARE(e[0].Position, Position);
    QTEST(e[0].Status, "status");
    QTEST(e[0].Kriterium, "kriterium");
    QTEST(int(e[0].Zyklus), "zyklus");
    QFETCH(double, vfAnstieg);
    if (std::isnan(vfAnstieg))
        QVERIFY(std::isnan(e[0].VFAnstieg));
    else
        QVERIFY2(std::abs(e[0].VFAnstieg - vfAnstieg) < 1e-9,
                 qPrintable(QString::number(e[0].VFAnstieg)));
    if (e[0].Kriterium == TAusfallkriterium::Abschaltung) QTEST(e[0].Ereignis, "stopEreignis");
}

void TstLebensdauer::NurBestueckteNachPositionGeordnet() {
    QVector<TMessdatensatz> saetze;
    for (int k = 0; k < 3; ++k)
        for (int p : {25, 3, 12, 4}) // 4 is not fitted
            saetze.append(Zyklussatz(p, 100 * (k + 1), p == 3 && k == 2 ? 1100 : 1000, 50, 100));
    const QVector<TLebensdauerErgebnis> e =
        LebensdauerBestimmen(saetze, nur({3, 12, 25, 26}), TLebensdauerKriterien());
    QCOMPARE(e.size(), 4);
    QCOMPARE(e[0].Position, 3);
    QCOMPARE(e[0].Status, TLebensdauerStatus::Lebensende);
    QCOMPARE(e[0].Zyklus, 300);
    QCOMPARE(e[1].Position, 12);
    QCOMPARE(e[1].Status, TLebensdauerStatus::LaeuftNoch);
    QCOMPARE(e[1].Messungen, 3);
    QCOMPARE(e[2].Position, 25);
    QCOMPARE(e[3].Position, 26); // fitted, but no record
    QCOMPARE(e[3].Status, TLebensdauerStatus::KeineAuswertung);
}

// The charts of a stored test take a DUT point only from event 4 in a string; so does the
// evaluation: a start event or a change note that carries a DUT number is no measurement.
void TstLebensdauer::NurZyklussaetzeZaehlen() {
    QVector<TMessdatensatz> saetze;
    TMessdatensatz start = Zyklussatz(Position, 0, 900, 50, 100);
    start.EREIGNISNR = 2;
    saetze.append(start);
    saetze.append(Zyklussatz(Position, 100, 1000, 50, 100));
    TMessdatensatz notiz = Zyklussatz(Position, 150, 2000, 50, 100);
    notiz.EREIGNISNR = 0;
    saetze.append(notiz);
    TMessdatensatz ohneStrang = Zyklussatz(Position, 180, 2000, 50, 100);
    ohneStrang.STRANG = 0;
    saetze.append(ohneStrang);
    saetze.append(Zyklussatz(Position, 200, 1040, 50, 100));
    const TLebensdauerErgebnis e =
        LebensdauerBestimmen(saetze, nur({Position}), TLebensdauerKriterien()).value(0);
    QCOMPARE(e.Messungen, 2);
    QCOMPARE(e.Status, TLebensdauerStatus::LaeuftNoch);
    QCOMPARE(e.Zyklus, 200);
    QVERIFY(std::abs(e.VFAnstieg - 4.0) < 1e-9); // against the first cycle record, 1000 mV
}

void TstLebensdauer::KriterienAusDenEinstellungenWirken() {
    QVector<TMessdatensatz> saetze;
    const QList<double> hub = mal(10, 50) + QList<double>{62, 70};
    for (int k = 0; k < hub.size(); ++k)
        saetze.append(Zyklussatz(Position, 100 * (k + 1), k < 11 ? 1000 : 1080, hub[k], 100));
    TLebensdauerKriterien streng;
    streng.RthAnstieg = 10;
    const auto a = LebensdauerBestimmen(saetze, nur({Position}), streng).value(0);
    QCOMPARE(a.Kriterium, TAusfallkriterium::RthAnstieg);
    QCOMPARE(a.Zyklus, 1100);
    QVERIFY(std::abs(a.TempHubAnstieg - 24.0) < 1e-9);
    TLebensdauerKriterien weit;
    weit.RthAnstieg = 50;
    weit.VFAnstieg = 10;
    const auto b = LebensdauerBestimmen(saetze, nur({Position}), weit).value(0);
    QCOMPARE(b.Status, TLebensdauerStatus::LaeuftNoch);
    QVERIFY(b.RthBewertet);
    QVERIFY(std::abs(b.VFAnstieg - 8.0) < 1e-9);
}

void TstLebensdauer::TexteFuerDenBediener() {
    TLebensdauerErgebnis e;
    QCOMPARE(LebensdauerText(e), QStringLiteral("keine Auswertung"));
    e.Status = TLebensdauerStatus::LaeuftNoch;
    QCOMPARE(LebensdauerText(e), QStringLiteral("läuft noch"));
    e.Status = TLebensdauerStatus::Lebensende;
    e.Zyklus = 123456;
    QCOMPARE(LebensdauerText(e), QStringLiteral("123456"));
    QCOMPARE(KriteriumText(TAusfallkriterium::Abschaltung), QStringLiteral("Abschaltung Anlage"));
}

QTEST_GUILESS_MAIN(TstLebensdauer)
#include "tst_lebensdauer.moc"
