// Weibull evaluation of a batch: ranks, fit, and what is said when there is no fit.
#include "auswertung/Weibull.h"

#include <QtTest>

#include <cmath>
#include <random>

Q_DECLARE_METATYPE(TWeibullEinheit)

namespace {

QVector<TWeibullEinheit> ausfaelle(std::initializer_list<double> zyklen) {
    QVector<TWeibullEinheit> liste;
    for (double t : zyklen)
        liste.append({t, true});
    return liste;
}

bool nahe(double ist, double soll, double toleranz) {
    return std::abs(ist - soll) <= toleranz;
}

// A uniform number in (0, 1) from the engine's 64 bits: the engine's sequence is fixed by the
// C++ standard, the library's distributions are not.
double gleichverteilt(std::mt19937_64 &zufall) {
    return (double(zufall() >> 11) + 0.5) / 9007199254740992.0;
}

// Units drawn from a Weibull distribution; those beyond `ende` cycles are still running there.
QVector<TWeibullEinheit> gezogen(double beta, double eta, int n, double ende, quint64 seed) {
    std::mt19937_64 zufall(seed);
    QVector<TWeibullEinheit> liste;
    for (int i = 0; i < n; ++i) {
        const double t = eta * std::pow(-std::log(1.0 - gleichverteilt(zufall)), 1.0 / beta);
        liste.append(t <= ende ? TWeibullEinheit{t, true} : TWeibullEinheit{ende, false});
    }
    return liste;
}

} // namespace

class TstWeibull : public QObject {
    Q_OBJECT

private slots:
    void VeroeffentlichtesBeispielVollstaendig();
    void JohnsonRaengeMitAufhebungen();
    void GezogeneDatenErgebenIhreParameter_data();
    void GezogeneDatenErgebenIhreParameter();
    void ZuWenigeAusfaelle_data();
    void ZuWenigeAusfaelle();
    void AlleAusfaelleBeimSelbenZyklus();
    void EinheitenAusDerLebensdauer();
};

// Six units, all failed, at 16, 34, 53, 75, 93 and 120 hours: the rank regression example of the
// Weibull chapter of ReliaSoft's "Life Data Analysis Reference". It states beta = 1.4302,
// eta = 76.317 h and rho = 0.9956, fitted on Y with exact (beta-binomial) median ranks. Here the
// ranks are Benard's and the fit is on X; the same line by hand (sums of ln t and
// ln(-ln(1 - F)) for F = (i - 0.3) / 6.4) gives beta = 1.43966, eta = 76.1096, B10 = 15.9435,
// r = 0.995581. The published figures must hold within the difference of ranks and direction
// (beta 0.015, eta 0.5 h), the hand figures to the rounding of their last digit.
void TstWeibull::VeroeffentlichtesBeispielVollstaendig() {
    const TWeibullErgebnis e = WeibullAuswerten(ausfaelle({93, 34, 16, 120, 53, 75}));
    QVERIFY(e.Gueltig);
    QCOMPARE(e.Ausfaelle, 6);
    QCOMPARE(e.Einheiten, 6);
    QVERIFY(e.Meldung.isEmpty());
    QVERIFY2(nahe(e.Beta, 1.4302, 0.015), qPrintable(QString::number(e.Beta)));
    QVERIFY2(nahe(e.Eta, 76.317, 0.5), qPrintable(QString::number(e.Eta)));
    QVERIFY2(nahe(e.r, 0.9956, 0.00005), qPrintable(QString::number(e.r, 'f', 6)));
    QVERIFY(nahe(e.Beta, 1.43966, 0.00001));
    QVERIFY(nahe(e.Eta, 76.1096, 0.0001));
    QVERIFY(nahe(e.B10, 15.9435, 0.0001));
    QCOMPARE(e.Punkte.size(), 6);
    QCOMPARE(e.Punkte[0].Zyklen, 16.0);
    QVERIFY(nahe(e.Punkte[0].F, 0.109375, 1e-12));
    QVERIFY(nahe(e.Punkte[5].F, 0.890625, 1e-12));
}

// Failures at 5,100, 9,500, 22,000 and 40,000 cycles, one unit suspended at 15,000: the example
// that descriptions of Johnson's method use. Reverse ranks 5, 4, (3), 2, 1 give the adjusted
// ranks 1, 2, 3 1/3 and 4 2/3, Benard's ranks (r - 0.3) / 5.4; the fit on X by hand:
// beta = 1.17908, eta = 25,132.5, B10 = 3,726.94, r = 0.993799.
void TstWeibull::JohnsonRaengeMitAufhebungen() {
    QVector<TWeibullEinheit> einheiten = ausfaelle({40000, 5100, 22000, 9500});
    einheiten.append({15000, false});
    const TWeibullErgebnis e = WeibullAuswerten(einheiten);
    QVERIFY(e.Gueltig);
    QCOMPARE(e.Ausfaelle, 4);
    QCOMPARE(e.Einheiten, 5);
    const double raenge[] = {1.0, 2.0, 10.0 / 3.0, 14.0 / 3.0};
    for (int i = 0; i < 4; ++i) {
        QVERIFY(nahe(e.Punkte[i].Rang, raenge[i], 1e-12));
        QVERIFY(nahe(e.Punkte[i].F, (raenge[i] - 0.3) / 5.4, 1e-12));
    }
    QCOMPARE(e.Punkte[2].Zyklen, 22000.0);
    QVERIFY2(nahe(e.Beta, 1.17908, 0.00001), qPrintable(QString::number(e.Beta, 'f', 6)));
    QVERIFY2(nahe(e.Eta, 25132.5, 0.1), qPrintable(QString::number(e.Eta, 'f', 2)));
    QVERIFY(nahe(e.B10, 3726.94, 0.01));
    QVERIFY(nahe(e.r, 0.993799, 0.000001));
}

// Units drawn with a fixed seed from a known Weibull distribution; the fit must recover its
// parameters. The tolerances are about three standard deviations of rank regression at these
// numbers of failures (beta scatters more than eta; suspensions thin the failures).
void TstWeibull::GezogeneDatenErgebenIhreParameter_data() {
    QTest::addColumn<double>("beta");
    QTest::addColumn<double>("eta");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("ende");
    QTest::addColumn<double>("toleranzBeta"); // relative
    QTest::addColumn<double>("toleranzEta");  // relative
    const double offen = std::numeric_limits<double>::infinity();
    QTest::newRow("beta 2,5, eta 10.000, alle ausgefallen")
        << 2.5 << 10000.0 << 1000 << offen << 0.08 << 0.03;
    QTest::newRow("beta 1,2, eta 50.000, alle ausgefallen")
        << 1.2 << 50000.0 << 1000 << offen << 0.08 << 0.05;
    QTest::newRow("beta 3, eta 20.000, bei eta abgebrochen")
        << 3.0 << 20000.0 << 1000 << 20000.0 << 0.10 << 0.04;
    QTest::newRow("beta 2, eta 8.000, 18 Bauteile") << 2.0 << 8000.0 << 18 << offen << 0.45 << 0.25;
}

void TstWeibull::GezogeneDatenErgebenIhreParameter() {
    QFETCH(double, beta);
    QFETCH(double, eta);
    QFETCH(int, n);
    QFETCH(double, ende);
    QFETCH(double, toleranzBeta);
    QFETCH(double, toleranzEta);
    const TWeibullErgebnis e = WeibullAuswerten(gezogen(beta, eta, n, ende, 418));
    QVERIFY(e.Gueltig);
    QCOMPARE(e.Einheiten, n);
    const QString ist = QStringLiteral("beta %1 eta %2 r %3 Ausfälle %4")
                            .arg(e.Beta)
                            .arg(e.Eta)
                            .arg(e.r)
                            .arg(e.Ausfaelle);
    QVERIFY2(std::abs(e.Beta / beta - 1) <= toleranzBeta, qPrintable(ist));
    QVERIFY2(std::abs(e.Eta / eta - 1) <= toleranzEta, qPrintable(ist));
    const double b10 = eta * std::pow(-std::log(0.9), 1 / beta);
    QVERIFY2(std::abs(e.B10 / b10 - 1) <= 2 * toleranzBeta + toleranzEta, qPrintable(ist));
    QVERIFY(e.r > 0.9);
}

void TstWeibull::ZuWenigeAusfaelle_data() {
    QTest::addColumn<QVector<TWeibullEinheit>>("einheiten");
    QTest::addColumn<QString>("meldung");
    QTest::newRow("keine Einheit") << QVector<TWeibullEinheit>{}
                                   << QStringLiteral("Keine Weibull-Auswertung: dafür sind "
                                                     "mindestens 2 Ausfälle nötig, bisher 0.");
    QTest::newRow("ein Ausfall, drei laufen noch")
        << QVector<TWeibullEinheit>{{500, true}, {900, false}, {900, false}, {900, false}}
        << QStringLiteral("Keine Weibull-Auswertung: dafür sind mindestens 2 Ausfälle nötig, "
                          "bisher 1.");
    QTest::newRow("ein zweiter Ausfall ohne Zyklen zählt nicht")
        << QVector<TWeibullEinheit>{{500, true}, {0, true}, {-3, true}}
        << QStringLiteral("Keine Weibull-Auswertung: dafür sind mindestens 2 Ausfälle nötig, "
                          "bisher 1.");
}

void TstWeibull::ZuWenigeAusfaelle() {
    QFETCH(QVector<TWeibullEinheit>, einheiten);
    const TWeibullErgebnis e = WeibullAuswerten(einheiten);
    QVERIFY(!e.Gueltig);
    QVERIFY(std::isnan(e.Beta) && std::isnan(e.Eta) && std::isnan(e.B10));
    QTEST(e.Meldung, "meldung");
}

void TstWeibull::AlleAusfaelleBeimSelbenZyklus() {
    const TWeibullErgebnis e = WeibullAuswerten(ausfaelle({3000, 3000, 3000}));
    QVERIFY(!e.Gueltig);
    QCOMPARE(e.Ausfaelle, 3);
    QCOMPARE(e.Meldung,
             QStringLiteral("Keine Weibull-Auswertung: alle Ausfälle liegen beim selben Zyklus."));
}

void TstWeibull::EinheitenAusDerLebensdauer() {
    QVector<TLebensdauerErgebnis> ergebnisse(3);
    ergebnisse[0].Status = TLebensdauerStatus::Lebensende;
    ergebnisse[0].Zyklus = 4000;
    ergebnisse[1].Status = TLebensdauerStatus::KeineAuswertung;
    ergebnisse[1].Zyklus = 9000;
    ergebnisse[2].Status = TLebensdauerStatus::LaeuftNoch;
    ergebnisse[2].Zyklus = 9000;
    const QVector<TWeibullEinheit> e = WeibullEinheiten(ergebnisse);
    QCOMPARE(e.size(), 2);
    QVERIFY(e[0].Ausfall && e[0].Zyklen == 4000);
    QVERIFY(!e[1].Ausfall && e[1].Zyklen == 9000);
}

QTEST_GUILESS_MAIN(TstWeibull)
#include "tst_weibull.moc"
