// The lifetime evaluation of a test with 1,000,000 records: end of life of 18 devices and the
// Weibull fit of the batch (target: under 1 s in Release), against the floor of one bare walk
// over the same records that reads the values the evaluation reads.
#include "auswertung/Lebensdauer.h"
#include "auswertung/Weibull.h"
#include "lebensdauer/Lebensdauerdaten.h"

#include "Benchausgabe.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>

namespace {

constexpr int Zeilen = 1000000;

// Rounds of 18 cycle records, 500 cycles apart; six devices wear out at different cycles.
QVector<TMessdatensatz> Saetze() {
    QVector<TMessdatensatz> v;
    v.reserve(Zeilen);
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
    for (int runde = 0; v.size() < Zeilen; ++runde) {
        const qint32 zyklus = 1 + 500 * runde;
        for (int k = 0; k < int(Pruefplaetze.size()) && v.size() < Zeilen; ++k) {
            const int p = Pruefplaetze[k];
            const double ende = k < 6 ? 4.0e6 * (k + 1) : 1e12;
            const double x = zyklus / ende;
            TMessdatensatz s;
            s.AUFTRAGKEY = 1;
            s.ZEITPUNKT = start.addSecs(zyklus);
            s.ZYKLUSNR = zyklus;
            s.BAUTEILNR = p;
            s.STRANG = StrangVonPosition(p);
            s.EREIGNISNR = 4;
            s.Werte.VF_ENDE = 1000 * (1 + 0.06 * x * x);
            s.Werte.VF_ANFANG = s.Werte.VF_ENDE - 20;
            s.Werte.TVM_ANFANG = 40;
            s.Werte.TVM_ENDE = 90 + 5 * x;
            s.SUMMENSTROM = 100;
            v.append(s);
        }
    }
    return v;
}

double ms(const QElapsedTimer &uhr) {
    return uhr.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QVector<TMessdatensatz> saetze = Saetze();
    TBelegung belegung{};
    for (int p : Pruefplaetze)
        belegung[p] = true;

    QElapsedTimer uhr;
    uhr.start();
    double summe = 0;
    for (const TMessdatensatz &s : saetze)
        summe += s.Werte.VF_ENDE + s.Werte.VF_ANFANG + s.Werte.TVM_ENDE + s.Werte.TVM_ANFANG +
                 s.SUMMENSTROM + s.ZYKLUSNR + s.EREIGNISNR + s.BAUTEILNR;
    const double boden = ms(uhr);

    uhr.restart();
    const QVector<TLebensdauerErgebnis> e =
        LebensdauerBestimmen(saetze, belegung, TLebensdauerKriterien());
    const double lebensdauer = ms(uhr);
    uhr.restart();
    const TWeibullErgebnis w = WeibullAuswerten(WeibullEinheiten(e));
    const double weibull = ms(uhr);

    // The page's path: the same records as the chart data of the loaded test, evaluated once in
    // full (a stored test just loaded) and then for one more round of records (a running test).
    TChartDaten chart;
    InitChartdaten(chart);
    for (const TMessdatensatz &s : saetze) {
        const TBauteilwerte &x = s.Werte;
        KanalpunktAnhaengen(chart.Kanal[s.BAUTEILNR], 1, 0, 0, x.VF_ANFANG, x.VF_ENDE, 0, 0,
                            x.TVM_ANFANG, x.TVM_ENDE, 0, 0, 0, s.ZYKLUSNR);
        StrangpunktAnhaengen(chart.Strang[s.STRANG], s.ZYKLUSNR, s.SUMMENSTROM, 30, 0);
    }
    TVersuchskopfDaten kopf;
    kopf.AUFTRAGKEY = 1;
    kopf.BELEGUNG = belegung;
    TLebensdauerdaten seite;
    uhr.restart();
    seite.Aktualisieren(chart, kopf, TLebensdauerKriterien());
    const double seiteVoll = ms(uhr);
    const qint32 letzter = qint32(saetze.last().ZYKLUSNR) + 500;
    for (int p : Pruefplaetze) {
        KanalpunktAnhaengen(chart.Kanal[p], 1, 0, 0, 980, 1000, 0, 0, 40, 90, 0, 0, 0, letzter);
        StrangpunktAnhaengen(chart.Strang[StrangVonPosition(p)], letzter, 100, 30, 0);
    }
    uhr.restart();
    seite.Aktualisieren(chart, kopf, TLebensdauerKriterien());
    const double seiteNeu = ms(uhr);

    int ende = 0;
    for (const TLebensdauerErgebnis &r : e)
        ende += r.Status == TLebensdauerStatus::Lebensende;
    ausgabe(QStringLiteral("records                      %1").arg(saetze.size()));
    ausgabe(QStringLiteral("end of life / positions      %1 / %2").arg(ende).arg(e.size()));
    ausgabe(QStringLiteral("Weibull beta, eta, B10       %1, %2, %3")
                .arg(w.Beta, 0, 'f', 3)
                .arg(w.Eta, 0, 'f', 0)
                .arg(w.B10, 0, 'f', 0));
    ausgabe(QStringLiteral("end of life, 1,000,000 rows  %1 ms (target < 1000 ms)")
                .arg(lebensdauer, 0, 'f', 1));
    ausgabe(QStringLiteral("Weibull fit                  %1 ms").arg(weibull, 0, 'f', 3));
    ausgabe(QStringLiteral("page, from chart data        %1 ms in full, %2 ms for 18 new points")
                .arg(seiteVoll, 0, 'f', 1)
                .arg(seiteNeu, 0, 'f', 3));
    ausgabe(QStringLiteral("floor: bare walk             %1 ms (ratio %2) [%3]")
                .arg(boden, 0, 'f', 1)
                .arg(lebensdauer / boden, 0, 'f', 1)
                .arg(std::fmod(summe, 7.0), 0, 'f', 1));
    return 0;
}
