// How the stand works through time: the chiller, the calibration steps, the load cycles of
// the strings, the limits and the records it stores while recording.
#include "Standmodell.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

constexpr double KuehlRampe = 0.5;        // K/s the chiller moves its temperature
constexpr double Umgebung = 25.0;         // °C without regulated cooling
constexpr int MaxZyklenProSchritt = 1000; // beyond that the stand cannot keep up with the speed
constexpr int MaxEichSchritte = 200;

int Zehntel(double wert) {
    return qRound(wert * 10.0);
}

} // namespace

void TStandModell::Fortschreiten(double sekunden) {
    if (!(sekunden > 0)) return;
    switch (art) {
    case Eichkurve:
        Eichen(sekunden);
        break;
    case Vorlauf:
    case Dauerversuch:
        Zyklen(sekunden);
        break;
    default:
        Ruhen(sekunden);
        break;
    }
}

double TStandModell::Kuehlziel() const {
    return par.AUFTRAGKEY > 0 && par.WASSERKUEHLUNG ? par.KUEHLTEMPERATUR : Umgebung;
}

void TStandModell::Kuehlen(double sekunden) {
    const double schritt = KuehlRampe * sekunden;
    if (std::abs(kuehlSoll - kuehlIst) <= schritt)
        kuehlIst = kuehlSoll;
    else
        kuehlIst += kuehlSoll > kuehlIst ? schritt : -schritt;
}

void TStandModell::Ruhen(double sekunden) {
    Kuehlen(sekunden);
    leistung = 0;
    stromIst = {};
    ++ruheMessung;
    for (int i = 0; i < AnzahlPlaetze; ++i) {
        if (!par.Bestueckt(i)) continue;
        dut[i].Ruhen(sekunden, kuehlIst);
        dut[i].RuhewerteMessen(par.GATESPANNUNG, testSeed, ruheMessung);
    }
}

// The chiller moves to the step's temperature, the DUTs settle, then one point is measured.
void TStandModell::Eichen(double sekunden) {
    const double halten = std::clamp(par.TAU_Eichkurve, 1, 3600) +
                          std::clamp(par.Zyklusdauer_Eichkurve, 1, 10000) * 10 / 1000.0;
    for (int n = 0; sekunden > 0 && art == Eichkurve && n < MaxEichSchritte; ++n) {
        const double rampe = std::abs(kuehlSoll - kuehlIst) / KuehlRampe;
        const double t = std::min(sekunden, rampe > 0 ? rampe : halten - eichWarten);
        Ruhen(t);
        if (rampe <= 0) eichWarten += t;
        sekunden -= t;
        if (rampe <= 0 && eichWarten >= halten - 1e-9) Eichpunkt();
    }
}

void TStandModell::Eichpunkt() {
    TEichpunkt p;
    ++ruheMessung;
    for (int i = 0; i < AnzahlPlaetze; ++i) {
        const double r = Rauschen(testSeed, 950, quint64(i), quint64(eichSchritt));
        p.temperatur[i] = Zehntel(par.Bestueckt(i) ? dut[i].tj + 0.05 * r : kuehlIst);
        p.spannung[i] = par.Bestueckt(i) ? qRound(dut[i].Messspannung(dut[i].tj) + 0.4 * r) : 0;
    }
    p.letzter = eichSchritt + 1 >= int(eichSchritte.size());
    eichPunkte.push_back(p);
    ++eichSchritt;
    eichWarten = 0;
    if (p.letzter) {
        art = Inaktiv;
        kuehlSoll = Kuehlziel();
    } else {
        kuehlSoll = eichSchritte[eichSchritt] / 10.0;
    }
}

double TStandModell::Lastdauer(int strang) const {
    const double l = par.LASTDAUER[strang - 1];
    return l > 0 ? std::max(0.1, l) : 1.0;
}

// The strings take their load one after the other; each string rests at least as long as
// it was loaded before its next load phase.
double TStandModell::Periode() const {
    double summe = 0, laengste = 0;
    for (int s = 1; s <= 3; ++s) {
        if (!par.StrangBestueckt(s)) continue;
        summe += Lastdauer(s);
        laengste = std::max(laengste, Lastdauer(s));
    }
    return summe > 0 ? std::max(summe, 2 * laengste) : 1.0;
}

void TStandModell::Zyklen(double sekunden) {
    const double periode = Periode();
    zyklusZeit += sekunden;
    for (int n = 0; zyklusZeit >= periode && (art == Vorlauf || art == Dauerversuch); ++n) {
        if (n == MaxZyklenProSchritt) {
            zyklusZeit = 0;
            break;
        }
        zyklusZeit -= periode;
        ZyklusAbschliessen(periode);
    }
}

void TStandModell::ZyklusAbschliessen(double periode) {
    if (art == Vorlauf)
        ++vorlaufZyklen;
    else
        ++zyklus;
    leistung = 0;
    for (int s = 1; s <= 3; ++s)
        StrangBelasten(s, periode);
    Kuehlen(periode);
    if (art != Dauerversuch) {
        GrenzenPruefen();
        return;
    }
    const bool fertig = par.GESAMTZYKLUSANZAHL > 0 && zyklus >= par.GESAMTZYKLUSANZAHL;
    if (ersteRunde || zyklus % opt.datensatzAlle == 0 || fertig) RundeSpeichern();
    ersteRunde = false;
    if (art != Dauerversuch || GrenzenPruefen() || !fertig) return;
    Speichern(VersuchsEndeDauer, 0, 0);
    art = Inaktiv;
    kuehlSoll = Kuehlziel();
}

// One load phase of a string within the cycle: its current through its fitted DUTs.
void TStandModell::StrangBelasten(int s, double periode) {
    stromIst[s - 1] = 0;
    if (!par.StrangBestueckt(s)) return;
    const qint64 messung = art == Vorlauf ? (qint64(1) << 40) + vorlaufZyklen : zyklus;
    TLastphase l;
    l.dauer = Lastdauer(s);
    l.pause = periode - l.dauer;
    l.strom = par.LASTSTROM * (1 + 0.002 * Rauschen(testSeed, 970, quint64(s), messung));
    l.kuehlung = kuehlIst;
    l.verzoegerung = par.MESSVERZOEGERUNG * 1e-6;
    l.gatespannung = par.GATESPANNUNG;
    stromIst[s - 1] = l.strom;
    for (int i = (s - 1) * 6; i < s * 6; ++i) {
        if (!par.Bestueckt(i)) continue;
        // The DUTs age with the recorded cycles; a pre-run is short and does not count.
        if (art == Dauerversuch) dut[i].zyklen = zyklus;
        dut[i].Zyklus(l, testSeed, messung);
        const double vf = (dut[i].werte.VF_ANFANG + dut[i].werte.VF_ENDE) / 2;
        leistung += l.strom * vf / 1000.0 * l.dauer / periode;
    }
}

// The error number of the first value of a DUT past its limit; 0 when all are within.
// A limit of 0 is off.
int TStandModell::Grenzverletzung(const TPruefling &d) const {
    const TMesswerte &w = d.werte;
    if (par.OT_TC > 0 && w.TEMP_MAX > par.OT_TC) return TempOverflow;
    if (par.OT_VM > 0 && std::max(w.VM_ANFANG, w.VM_ENDE) > par.OT_VM) return VmOverflow;
    if (par.OT_VMANSTIEGPROZ > 0 && d.VfAnstiegProzent() > par.OT_VMANSTIEGPROZ) return VfOverflow;
    if (d.art == 2 && par.OT_VGATE > 0 && w.VG > par.OT_VGATE) return VGateOverflow;
    if (d.art == 2 && par.OT_IGATE > 0 && w.IG > par.OT_IGATE) return IGateOverflow;
    return 0;
}

// With limits active, the first value past its limit stops the test.
bool TStandModell::GrenzenPruefen() {
    if (!par.GRENZEN_AKTIV) return false;
    for (int i = 0; i < AnzahlPlaetze; ++i) {
        const int nummer = par.Bestueckt(i) ? Grenzverletzung(dut[i]) : 0;
        if (nummer > 0) {
            FehlerStopp(nummer, i + 1, i + 1, StrangVonIndex(i + 1));
            return true;
        }
    }
    for (int s = 1; s <= 3 && par.OT_DELTA_I > 0 && par.LASTSTROM > 0; ++s) {
        const double abweichung = std::abs(stromIst[s - 1] - par.LASTSTROM) / par.LASTSTROM;
        if (par.StrangBestueckt(s) && abweichung * 100 > par.OT_DELTA_I) {
            FehlerStopp(DeltaI, 100 + s, 0, s);
            return true;
        }
    }
    return false;
}

// The stand stops, keeps the error until the next start or log-off and, while recording,
// stores the offending values under the error number followed by "Stop on Error".
void TStandModell::FehlerStopp(int nummer, int ort, int index, int strang) {
    fehlerNr = nummer;
    fehlerOrt = ort;
    if (art == Dauerversuch) {
        Speichern(nummer, index, strang);
        Speichern(StopOnError, 0, 0);
    }
    art = Inaktiv;
    kuehlSoll = Kuehlziel();
}

void TStandModell::RundeSpeichern() {
    for (int i = 0; i < AnzahlPlaetze && art == Dauerversuch; ++i)
        if (par.Bestueckt(i)) Speichern(DZyklus, i + 1, StrangVonIndex(i + 1));
}

void TStandModell::Speichern(int ereignis, int index, int strang) {
    if (letzteNr - ausgegeben >= opt.maxOffen) {
        // Memory full: a real controller refuses to overwrite what was not fetched yet.
        fehlerNr = FehlerSpeichern;
        fehlerOrt = 0;
        art = Inaktiv;
        return;
    }
    TDatensatz d;
    d.zeit = Stempel();
    d.auftragkey = par.AUFTRAGKEY;
    d.nummer = ++letzteNr;
    d.zyklus = int(zyklus);
    d.ereignis = ereignis;
    d.index = index;
    d.strang = strang;
    if (index > 0) {
        const TMesswerte &w = dut[index - 1].werte;
        d.dut = {Zehntel(w.TEMP_MAX), Zehntel(w.TEMP_MIN), qRound(w.VF_ANFANG), qRound(w.VF_ENDE),
                 qRound(w.VM_ANFANG), qRound(w.VM_ENDE),   w.Bauteilstatus,     Zehntel(w.IG),
                 qRound(w.VG),        w.FUNKTION};
    }
    if (strang > 0) {
        d.strangwerte = {Zehntel(stromIst[strang - 1]), Zehntel(Strangtemperatur(strang)),
                         Zehntel(kuehlIst), Zehntel(Ruecklauf())};
    }
    datensaetze.push_back(d);
    AlteVerwerfen();
    if (beobachter) beobachter->Gespeichert(d);
}

// Handed-out records are kept a while for a repeated parameter transfer, then dropped.
// A record handed out is handed out once: the stand keeps only those still to come.
void TStandModell::AlteVerwerfen() {
    while (!datensaetze.empty() && datensaetze.front().nummer <= ausgegeben)
        datensaetze.pop_front();
}

void TStandModell::DatensaetzeLeeren(int basis) {
    datensaetze.clear();
    letzteNr = ausgegeben = basis;
}

// The heat sink of a string runs at about a third of its DUTs' mean rise over the coolant.
double TStandModell::Strangtemperatur(int strang) const {
    double summe = 0;
    int anzahl = 0;
    for (int i = (strang - 1) * 6; i < strang * 6; ++i) {
        if (!par.Bestueckt(i)) continue;
        const TMesswerte &w = dut[i].werte;
        const bool zyklisch = art == Vorlauf || art == Dauerversuch;
        summe += (zyklisch ? (w.TEMP_MAX + w.TEMP_MIN) / 2 : dut[i].tj) - kuehlIst;
        ++anzahl;
    }
    return kuehlIst + (anzahl > 0 ? 0.3 * summe / anzahl : 0);
}

double TStandModell::Ruecklauf() const {
    return kuehlIst + 0.002 * leistung;
}

// The string in its load phase and the DUT being measured, from the time within the cycle.
void TStandModell::AktiveStelle(int &strang, int &position) const {
    strang = position = 0;
    if (art != Vorlauf && art != Dauerversuch) return;
    double beginn = 0;
    for (int s = 1; s <= 3; ++s) {
        if (!par.StrangBestueckt(s)) continue;
        const double l = Lastdauer(s);
        if (zyklusZeit < beginn + l) {
            std::vector<int> plaetze;
            for (int i = (s - 1) * 6; i < s * 6; ++i)
                if (par.Bestueckt(i)) plaetze.push_back(i + 1);
            const int k = std::clamp(int((zyklusZeit - beginn) / l * int(plaetze.size())), 0,
                                     int(plaetze.size()) - 1);
            strang = s;
            position = PositionVonIndex(plaetze[k]);
            return;
        }
        beginn += l;
    }
}

} // namespace sim
