// The data side of the chart pages: records into the chart data and the history series, status
// replies into the pre-run series, calibration tables into the calibration curves.
#include "bzlib/BZLIB_Eingabe.h"
#include "charts/Chartanzeige.h"
#include "model/Eichdaten.h"

#include <cmath>

namespace {

// The chart data field each history series shows.
TChartValues TKanaldaten::*const felder[GroessenAnzahl] = {
    &TKanaldaten::TEMP_MAX, &TKanaldaten::TEMP_MIN,  &TKanaldaten::VF_ANFANG,
    &TKanaldaten::VF_ENDE,  &TKanaldaten::VM_ANFANG, &TKanaldaten::TVM_ANFANG,
    &TKanaldaten::VM_ENDE,  &TKanaldaten::TVM_ENDE,  &TKanaldaten::VF_PROZENT,
    &TKanaldaten::IG,       &TKanaldaten::VG};

// The live value each pre-run series shows (none for the percentage).
double TBauteilwerte::*const liveWerte[GroessenAnzahl] = {
    &TBauteilwerte::TEMP_MAX, &TBauteilwerte::TEMP_MIN,  &TBauteilwerte::VF_ANFANG,
    &TBauteilwerte::VF_ENDE,  &TBauteilwerte::VM_ANFANG, &TBauteilwerte::TVM_ANFANG,
    &TBauteilwerte::VM_ENDE,  &TBauteilwerte::TVM_ENDE,  nullptr,
    &TBauteilwerte::IG,       &TBauteilwerte::VG};

} // namespace

void AssignSerie(TVerlaufsgraph *Serie, int Anzahl, const TChartValues &Y, const TChartValues &X) {
    if (Serie) Serie->Zeigen(X, Y, Anzahl);
}

void TChartanzeige::addNewvaluestoChart(const TMessdatensatz &M) {
    const double zeit = ChartZeit(M.ZEITPUNKT);
    bool angehaengt = true;
    if (M.BAUTEILNR > 0) {
        // A position the stand does not have is refused instead of written past the arrays.
        angehaengt = IstPruefplatz(M.BAUTEILNR);
        if (angehaengt) {
            const TBauteilwerte &w = M.Werte;
            const double tA = tvj(mVersuchskopf, M.BAUTEILNR, w.VM_ANFANG);
            const double tE = tvj(mVersuchskopf, M.BAUTEILNR, w.VM_ENDE);
            KanalpunktAnhaengen(mChartdaten.Kanal[M.BAUTEILNR], w.FUNKTION, w.TEMP_MAX, w.TEMP_MIN,
                                w.VF_ANFANG, w.VF_ENDE, w.VM_ANFANG, w.VM_ENDE, tA, tE, w.IG, w.VG,
                                zeit, M.ZYKLUSNR);
        }
    }
    if (angehaengt) Chartdatenrefresh();
    // The string point shows from the next refresh on.
    if (M.STRANG >= 1 && M.STRANG <= 3)
        StrangpunktAnhaengen(mChartdaten.Strang[M.STRANG], M.ZYKLUSNR, M.SUMMENSTROM, M.TEMP, zeit);
    neuzeichnen(Verlaufsdiagramme());
}

void TChartanzeige::Chartdatenrefresh() {
    ChartRefreshLaeuft = true;
    double xmax = 100;
    for (int p : Pruefplaetze) {
        const TKanaldaten &k = mChartdaten.Kanal[p];
        if (k.Anzahl > 0 && k.ZYKLUSNR.size() >= k.Anzahl && xmax < k.ZYKLUSNR[k.Anzahl - 1])
            xmax = std::round(k.ZYKLUSNR[k.Anzahl - 1]);
        for (int g = 0; g < GroessenAnzahl; ++g) {
            if (g == gVFProzent && !(k.VF_REFERENZ > 0))
                mSer[p][g]->Leeren();
            else
                AssignSerie(mSer[p][g], k.Anzahl, k.*felder[g], k.ZYKLUSNR);
        }
    }
    const double grenze = mVersuchskopf.OT_VMANSTIEGPROZ;
    if (grenze > 0) {
        GrenzwertY = {100 + grenze, 100 + grenze};
        GrenzwertX = {0, xmax};
    }
    SerGrenzwert->setData({GrenzwertX[0], GrenzwertX[1]}, {GrenzwertY[0], GrenzwertY[1]}, true);
    for (int s = 1; s <= 3; ++s) {
        const TStrangDaten &st = mChartdaten.Strang[s];
        AssignSerie(mSerStrom[s], st.Anzahl, st.SUMMENSTROM, st.ZYKLUSNR);
        AssignSerie(mSerTemp[s], st.Anzahl, st.TEMPERATUR, st.ZYKLUSNR);
    }
    neuzeichnen(Verlaufsdiagramme());
    ChartRefreshLaeuft = false;
}

void TChartanzeige::VorlaufpunkteAnhaengen(const TAnlagenzustand &Anlage,
                                           const TBauteilwerteArray &Bauteilwerte) {
    if (Anlage.Betriebsart != 1 && Anlage.Betriebsart != 2) return;
    if (!Anlage.Anlagenzeit.isValid()) return;
    const double x = ChartZeit(Anlage.Anlagenzeit);
    for (int p : Pruefplaetze) {
        // String 3 is measured as a whole; of strings 1 and 2 only the active DUT.
        if (p < 21 && p != Anlage.AktiverPruefling) continue;
        for (int g = 0; g < GroessenAnzahl; ++g)
            if (mVor[p][g]) mVor[p][g]->Anhaengen(x, Bauteilwerte[size_t(p)].*liveWerte[g]);
    }
    if (Anlage.AktiverStrang >= 1 && Anlage.AktiverStrang <= 3)
        mVorStrom[Anlage.AktiverStrang]->Anhaengen(x, Anlage.Iststrom);
    for (int s = 1; s <= 3; ++s)
        mVorTemp[s]->Anhaengen(x, Anlage.Strangtemperatur[size_t(s)]);
    zeitachsenSetzen(x);
    neuzeichnen(Vorlaufdiagramme());
}

void TChartanzeige::zeitachsenSetzen(double jetzt) {
    if (mVorTemp[3]->Anzahl() == 0) return;
    const double t0 = mVorTemp[3]->Punkt(0).key;
    const double ende = VorlaufEnde(t0, jetzt);
    for (TDiagramm *d : Vorlaufdiagramme())
        d->FesterBereich(d->xAxis, t0, ende);
}

void TChartanzeige::Vorlaufloeschen(bool Stumm) {
    if (!Stumm && !Frage(QStringLiteral("Vorlauf wirklich löschen ?"))) return;
    for (int p : Pruefplaetze)
        for (TVerlaufsgraph *g : mVor[p])
            if (g) g->Leeren();
    for (int s = 1; s <= 3; ++s) {
        mVorStrom[s]->Leeren();
        mVorTemp[s]->Leeren();
    }
    for (TDiagramm *d : Vorlaufdiagramme())
        d->Automatisch(d->xAxis, true);
    neuzeichnen(Vorlaufdiagramme(), true);
}

void TChartanzeige::Eichkurvenloeschen() {
    for (int p : Pruefplaetze)
        mEich[p]->data()->clear();
    Eichkurven->NeuzeichnenAnfordern(true);
}

void TChartanzeige::Refresh_Eichkurven() {
    for (int p : Pruefplaetze) {
        if (!btaktiv(mVersuchskopf, p)) continue;
        const TEichtabelle &t = mVersuchskopf.Eichdaten[size_t(p)];
        QVector<double> x, y;
        for (int k = 1; k <= qMin(t.Anzahl, MaxEichpunkte); ++k) {
            x.append(t.Temperatur[size_t(k)]);
            y.append(t.Spannung[size_t(k)]);
        }
        mEich[p]->setData(x, y);
    }
    Eichkurven->NeuzeichnenAnfordern(true);
}
