#include "model/Chartdaten.h"

#include <cmath>

namespace {

template <typename F> void jedesKanalArray(TKanaldaten &k, F f) {
    for (TChartValues *a : {&k.ZEITPUNKT, &k.TEMP_MAX, &k.TEMP_MIN, &k.VF_ANFANG, &k.VF_ENDE,
                            &k.VF_PROZENT, &k.VM_ANFANG, &k.VM_ENDE, &k.TVM_ANFANG, &k.TVM_ENDE,
                            &k.IG, &k.VG, &k.ZYKLUSNR, &k.FUNKTION})
        f(*a);
}

template <typename F> void jedesStrangArray(TStrangDaten &s, F f) {
    for (TChartValues *a : {&s.ZEITPUNKT, &s.SUMMENSTROM, &s.TEMPERATUR, &s.ZYKLUSNR})
        f(*a);
}

void kuerzen(TChartValues &a, qint32 anzahl) {
    if (a.size() > anzahl) a.resize(anzahl);
    a.squeeze();
}

// VF_ENDE in percent of the position's reference; the first point becomes the reference.
double vfProzent(TKanaldaten &Kanal, double VF_ENDE) {
    if (std::isinf(Kanal.VF_REFERENZ) && Kanal.VF_REFERENZ > 0) {
        Kanal.VF_REFERENZ = VF_ENDE;
        return 100.0;
    }
    if (!(Kanal.VF_REFERENZ > 0 && VF_ENDE > 0)) return 0.0;
    const double p = VF_ENDE * 100.0 / Kanal.VF_REFERENZ;
    return std::isfinite(p) ? p : 0.0;
}

} // namespace

void InitChartdaten(TChartDaten &Chartdaten) {
    for (TKanaldaten &k : Chartdaten.Kanal)
        k = TKanaldaten();
    for (TStrangDaten &s : Chartdaten.Strang)
        s = TStrangDaten();
}

void KanalpunktAnhaengen(TKanaldaten &Kanal, qint16 FUNKTION, double TEMP_MAX, double TEMP_MIN,
                         double VF_ANFANG, double VF_ENDE, double VM_ANFANG, double VM_ENDE,
                         double TVM_ANFANG, double TVM_ENDE, double IG, double VG, double ZEITPUNKT,
                         qint32 ZYKLUSNR) {
    const double prozent = vfProzent(Kanal, VF_ENDE);
    Kanal.TEMP_MAX.append(TEMP_MAX);
    Kanal.TEMP_MIN.append(TEMP_MIN);
    Kanal.VF_ANFANG.append(VF_ANFANG);
    Kanal.VF_ENDE.append(VF_ENDE);
    Kanal.VF_PROZENT.append(prozent);
    Kanal.VM_ANFANG.append(VM_ANFANG);
    Kanal.VM_ENDE.append(VM_ENDE);
    Kanal.TVM_ANFANG.append(TVM_ANFANG);
    Kanal.TVM_ENDE.append(TVM_ENDE);
    Kanal.IG.append(IG);
    Kanal.VG.append(VG);
    Kanal.FUNKTION.append(double(FUNKTION));
    Kanal.ZEITPUNKT.append(ZEITPUNKT);
    Kanal.ZYKLUSNR.append(double(ZYKLUSNR));
    ++Kanal.Anzahl;
}

void StrangpunktAnhaengen(TStrangDaten &Strang, qint32 ZYKLUSNR, double SUMMENSTROM,
                          double TEMPERATUR, double ZEITPUNKT) {
    Strang.ZEITPUNKT.append(ZEITPUNKT);
    Strang.SUMMENSTROM.append(SUMMENSTROM);
    Strang.TEMPERATUR.append(TEMPERATUR);
    Strang.ZYKLUSNR.append(double(ZYKLUSNR));
    ++Strang.Anzahl;
}

void KanalReservieren(TKanaldaten &Kanal, qsizetype n) {
    jedesKanalArray(Kanal, [&](TChartValues &a) { a.reserve(Kanal.Anzahl + n); });
}

void StrangReservieren(TStrangDaten &Strang, qsizetype n) {
    jedesStrangArray(Strang, [&](TChartValues &a) { a.reserve(Strang.Anzahl + n); });
}

void ChartdatenKuerzen(TChartDaten &Chartdaten) {
    for (int p : Pruefplaetze) {
        TKanaldaten &k = Chartdaten.Kanal[p];
        jedesKanalArray(k, [&](TChartValues &a) { kuerzen(a, k.Anzahl); });
    }
    for (int s = 1; s <= 3; ++s) {
        TStrangDaten &st = Chartdaten.Strang[s];
        jedesStrangArray(st, [&](TChartValues &a) { kuerzen(a, st.Anzahl); });
    }
}
