// Cost of one record on the history charts of a long test: 18 positions with N points per series,
// one record appended, Chartdatenrefresh and the replot of the five history charts. Printed for
// N = 10,000 and N = 100,000 with their ratio (the refresh must not grow with the history).
//
// With "--bilder DIR [--zyklen N] [--saetze M]" it instead renders the pages "Vorlauf",
// "Werteverlauf" and "Eichkurven" during a simulated test of N cycles with M records per
// position (defaults 3000 and 600) into DIR as PNG files.
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "charts/Chartanzeige.h"
#include "model/Eichdaten.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace {

const QDateTime start(QDate(2024, 3, 4), QTime(7, 30));

// Plausible values of a power-cycling test: the forward voltage of each DUT creeps up with the
// cycles, the temperatures swing with some noise.
struct TSimulation {
    std::mt19937 zufall{418};
    std::normal_distribution<double> rauschen{0, 1};

    TMessdatensatz satz(int position, int zyklus, int zyklen) {
        const double alter = double(zyklus) / zyklen;
        const double streuung = (position % 10) * 0.6 + position / 10 * 1.7;
        TMessdatensatz m;
        m.AUFTRAGKEY = 1;
        m.ZEITPUNKT = start.addSecs(qint64(zyklus) * 4);
        m.ZYKLUSNR = zyklus;
        m.BAUTEILNR = position;
        m.STRANG = StrangVonPosition(position);
        m.EREIGNISNR = 4;
        TBauteilwerte &w = m.Werte;
        w.TEMP_MAX = 118 + streuung + 6 * alter + rauschen(zufall);
        w.TEMP_MIN = 38 + streuung / 2 + 0.5 * rauschen(zufall);
        w.VF_ANFANG = 1480 + 8 * streuung + 2 * rauschen(zufall);
        w.VF_ENDE = (1390 + 8 * streuung) * (1 + (0.01 + streuung / 400) * alter * alter) +
                    rauschen(zufall);
        w.VM_ANFANG = 430 - streuung + rauschen(zufall);
        w.VM_ENDE = 395 - streuung - 6 * alter + rauschen(zufall);
        w.IG = 0.35 + 0.02 * streuung + 0.002 * rauschen(zufall);
        w.VG = 0;
        m.SUMMENSTROM = 200 + 3 * m.STRANG + 0.8 * rauschen(zufall);
        m.TEMP = 44 + m.STRANG + 0.3 * rauschen(zufall);
        return m;
    }

    void eichkurven(TVersuchskopfDaten &kopf) {
        for (int p : Pruefplaetze) {
            kopf.BELEGUNG_AKTUELL[size_t(p)] = true;
            for (int t = 20; t <= 160; t += 20)
                eichdaten_eintragen(kopf, p, t, 650 - 2.05 * t - (p % 10) - p / 10 * 4);
        }
        kopf.KALIBRIERWERTE_VORHANDEN = true;
    }

    void vorlauf(TChartanzeige &charts, const TVersuchskopfDaten &kopf, int minuten) {
        const int pruefling[] = {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16};
        for (int s = 0; s <= minuten * 12; ++s) {
            TAnlagenzustand a;
            a.Betriebsart = 2;
            a.Anlagenzeit = start.addSecs(s * 5);
            a.AktiverPruefling = pruefling[(s / 12) % 12];
            a.AktiverStrang = StrangVonPosition(a.AktiverPruefling);
            const double anlauf = 1 - std::exp(-s / 200.0);
            a.Iststrom = 200 * anlauf + rauschen(zufall);
            a.Strangtemperatur = {0, 25 + 18 * anlauf, 26 + 19 * anlauf, 25 + 20 * anlauf};
            TBauteilwerteArray werte{};
            for (int p : Pruefplaetze) {
                TBauteilwerte &w = werte[size_t(p)];
                w.TEMP_MAX = 25 + (95 + p % 10) * anlauf + rauschen(zufall);
                w.TEMP_MIN = 25 + (14 + p % 10) * anlauf;
                w.VF_ANFANG = 1500 - 60 * anlauf + p;
                w.VF_ENDE = 1420 - 40 * anlauf + p;
                w.VM_ANFANG = 600 - 150 * anlauf - p % 10;
                w.VM_ENDE = 600 - 200 * anlauf - p % 10;
                w.TVM_ANFANG = tvj(kopf, p, w.VM_ANFANG);
                w.TVM_ENDE = tvj(kopf, p, w.VM_ENDE);
                w.IG = 0.3 + 0.1 * anlauf;
            }
            charts.VorlaufpunkteAnhaengen(a, werte);
        }
    }
};

void fuellen(TChartDaten &daten, int punkte) {
    TSimulation sim;
    InitChartdaten(daten);
    for (int p : Pruefplaetze)
        KanalReservieren(daten.Kanal[size_t(p)], punkte + 16);
    for (int z = 1; z <= punkte; ++z) {
        for (int p : Pruefplaetze) {
            const TMessdatensatz m = sim.satz(p, z, punkte);
            const TBauteilwerte &w = m.Werte;
            KanalpunktAnhaengen(daten.Kanal[size_t(p)], 0, w.TEMP_MAX, w.TEMP_MIN, w.VF_ANFANG,
                                w.VF_ENDE, w.VM_ANFANG, w.VM_ENDE, 100, 110, w.IG, w.VG,
                                ChartZeit(m.ZEITPUNKT), z);
        }
        for (int s = 1; s <= 3; ++s)
            StrangpunktAnhaengen(daten.Strang[size_t(s)], z, 200 + s, 44 + s, 0);
    }
}

// Median time of one record: append, refresh and replot of the visible history charts.
double eineRunde(int punkte) {
    TChartDaten daten;
    fuellen(daten, punkte);
    TVersuchskopfDaten kopf;
    kopf.OT_VMANSTIEGPROZ = 5;
    TChartanzeige charts(daten, kopf);
    TChartseite *seite = charts.SeiteWerteverlauf();
    seite->resize(1400, 900);
    seite->show();
    charts.Chartdatenrefresh();
    seite->Neuzeichnen();

    TSimulation sim;
    std::vector<double> zeiten;
    for (int runde = 0; runde < 21; ++runde) {
        const TMessdatensatz m = sim.satz(Pruefplaetze[size_t(runde % 18)], punkte + 1, punkte);
        QElapsedTimer uhr;
        uhr.start();
        charts.addNewvaluestoChart(m);
        seite->Neuzeichnen();
        zeiten.push_back(uhr.nsecsElapsed() / 1e6);
    }
    std::sort(zeiten.begin(), zeiten.end());
    return zeiten[zeiten.size() / 2];
}

int bilder(const QString &ordner, int zyklen, int saetze) {
    QDir().mkpath(ordner);
    TSimulation sim;
    TChartDaten daten;
    InitChartdaten(daten);
    TVersuchskopfDaten kopf;
    kopf.OT_VMANSTIEGPROZ = 5;
    sim.eichkurven(kopf);
    TChartanzeige charts(daten, kopf);
    const int schritt = qMax(1, zyklen / saetze);
    for (int z = 1; z <= zyklen; z += schritt)
        for (int p : Pruefplaetze)
            charts.addNewvaluestoChart(sim.satz(p, z, zyklen));
    sim.vorlauf(charts, kopf, 90);
    charts.Refresh_Eichkurven();

    bool ok = true;
    for (TChartseite *seite : charts.Seiten()) {
        seite->resize(1400, 900);
        seite->show();
        seite->Neuzeichnen();
        ok = seite->grab().save(ordner + QLatin1Char('/') + seite->objectName() + ".png") && ok;
        seite->hide();
    }
    std::printf("Seiten gespeichert in %s\n", qPrintable(ordner));
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    IniFileName = tmp.path() + QStringLiteral("/MORVALDE.INI");
    const QStringList args = app.arguments();
    const qsizetype b = args.indexOf(QStringLiteral("--bilder"));
    auto zahl = [&args](const char *name, int vorgabe) {
        const qsizetype i = args.indexOf(QLatin1String(name));
        return i > 0 && i + 1 < args.size() ? qMax(100, args[i + 1].toInt()) : vorgabe;
    };
    if (b > 0 && b + 1 < args.size())
        return bilder(args[b + 1], zahl("--zyklen", 3000), zahl("--saetze", 600));

    const double klein = eineRunde(10000);
    const double gross = eineRunde(100000);
    std::printf("Chartdatenrefresh + replot, 18 positions x 10,000 points:  %8.2f ms\n", klein);
    std::printf("Chartdatenrefresh + replot, 18 positions x 100,000 points: %8.2f ms "
                "(target < 50 ms)\n",
                gross);
    std::printf("ratio 100,000 / 10,000: %.2f (target <= 2)\n", gross / klein);
    return 0;
}
