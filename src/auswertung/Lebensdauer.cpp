#include "auswertung/Lebensdauer.h"

#include <cmath>

namespace {

constexpr int DZyklus = 4;
constexpr int StopOnError = 10;

bool endlichPositiv(double x) {
    return std::isfinite(x) && x > 0;
}

// A cycle point of a DUT, as the charts of a stored test take it.
bool istZyklussatz(const TMessdatensatz &s) {
    return s.EREIGNISNR == DZyklus && s.STRANG > 0;
}

} // namespace

bool IstGrenzabschaltung(int EREIGNISNR) {
    switch (EREIGNISNR) {
    case StopOnError:
    case 110: // Temp Overflow
    case 111: // VM Overflow
    case 112: // VF Overflow
    case 114: // VGate Overflow
    case 115: // IGate Overflow
        return true;
    default:
        return false;
    }
}

TLebensdauerAuswertung::TLebensdauerAuswertung(const TBelegung &Belegung,
                                               const TLebensdauerKriterien &Kriterien)
    : m_kriterien(Kriterien) {
    for (int p : Pruefplaetze) {
        m_belegung[p] = Belegung[p];
        m_platz[p].e.Position = p;
    }
}

void TLebensdauerAuswertung::Hinzufuegen(const TMessdatensatz &s) {
    if (!IstPruefplatz(s.BAUTEILNR) || !m_belegung[s.BAUTEILNR]) return;
    TPlatz &p = m_platz[s.BAUTEILNR];
    if (p.e.Status == TLebensdauerStatus::Lebensende) return;
    if (IstGrenzabschaltung(s.EREIGNISNR)) {
        // The stand's own judgement counts only when the record carries the device's values.
        if (endlichPositiv(s.Werte.VF_ENDE) || endlichPositiv(s.Werte.TEMP_MAX)) {
            p.e.Ereignis = s.EREIGNISNR;
            Lebensende(p, TAusfallkriterium::Abschaltung, s.ZYKLUSNR);
        }
        return;
    }
    if (istZyklussatz(s)) Messung(p, s);
}

void TLebensdauerAuswertung::Messung(TPlatz &p, const TMessdatensatz &s) {
    ++p.e.Messungen;
    p.e.Zyklus = s.ZYKLUSNR;
    VFPruefen(p, s.Werte.VF_ENDE, s.ZYKLUSNR);
    if (p.e.Status != TLebensdauerStatus::Lebensende) RthPruefen(p, s);
}

// The percentage of the "VF %" series: the first VF_ENDE is the reference (100 %); a
// percentage exists only while both the reference and the value are above 0.
void TLebensdauerAuswertung::VFPruefen(TPlatz &p, double VF_ENDE, qint32 zyklus) {
    double prozent = 0;
    if (!p.vfReferenzGesetzt) {
        p.vfReferenzGesetzt = true;
        p.vfReferenz = VF_ENDE;
        prozent = 100.0;
    } else if (p.vfReferenz > 0 && VF_ENDE > 0) {
        prozent = VF_ENDE * 100.0 / p.vfReferenz;
    }
    if (!(p.vfReferenz > 0) || !endlichPositiv(prozent)) return;
    p.e.VFBewertet = true;
    p.e.VFAnstieg = prozent - 100.0;
    if (p.e.VFAnstieg >= m_kriterien.VFAnstieg) Lebensende(p, TAusfallkriterium::VFAnstieg, zyklus);
}

void TLebensdauerAuswertung::RthPruefen(TPlatz &p, const TMessdatensatz &s) {
    const TBauteilwerte &w = s.Werte;
    const double hub = w.TVM_ENDE - w.TVM_ANFANG;
    const double leistung = s.SUMMENSTROM * (w.VF_ANFANG + w.VF_ENDE) / 2.0 / 1000.0; // W
    if (!endlichPositiv(hub) || !endlichPositiv(leistung) || !(w.VF_ANFANG > 0) || !(w.VF_ENDE > 0))
        return;
    const double rth = hub / leistung; // K/W
    if (!std::isfinite(rth)) return;
    if (p.referenzSaetze < RthReferenzSaetze) {
        ++p.referenzSaetze;
        p.rthSumme += rth;
        p.hubSumme += hub;
        return;
    }
    const double rthMittel = p.rthSumme / RthReferenzSaetze;
    const double hubMittel = p.hubSumme / RthReferenzSaetze;
    p.e.RthBewertet = true;
    p.e.RthAnstieg = (rth / rthMittel - 1.0) * 100.0;
    p.e.TempHubAnstieg = (hub / hubMittel - 1.0) * 100.0;
    if (p.e.RthAnstieg >= m_kriterien.RthAnstieg)
        Lebensende(p, TAusfallkriterium::RthAnstieg, s.ZYKLUSNR);
}

void TLebensdauerAuswertung::Lebensende(TPlatz &p, TAusfallkriterium k, qint32 zyklus) {
    p.e.Status = TLebensdauerStatus::Lebensende;
    p.e.Kriterium = k;
    p.e.Zyklus = zyklus;
}

QVector<TLebensdauerErgebnis> TLebensdauerAuswertung::Ergebnisse() const {
    QVector<TLebensdauerErgebnis> liste;
    for (int pos : Pruefplaetze) {
        if (!m_belegung[pos]) continue;
        TLebensdauerErgebnis e = m_platz[pos].e;
        if (e.Status != TLebensdauerStatus::Lebensende)
            e.Status = (e.VFBewertet || e.RthBewertet) ? TLebensdauerStatus::LaeuftNoch
                                                       : TLebensdauerStatus::KeineAuswertung;
        liste.append(e);
    }
    return liste;
}

QVector<TLebensdauerErgebnis> LebensdauerBestimmen(const QVector<TMessdatensatz> &Saetze,
                                                   const TBelegung &Belegung,
                                                   const TLebensdauerKriterien &Kriterien) {
    TLebensdauerAuswertung a(Belegung, Kriterien);
    for (const TMessdatensatz &s : Saetze)
        a.Hinzufuegen(s);
    return a.Ergebnisse();
}

QString LebensdauerText(const TLebensdauerErgebnis &e) {
    switch (e.Status) {
    case TLebensdauerStatus::Lebensende:
        return QString::number(e.Zyklus);
    case TLebensdauerStatus::LaeuftNoch:
        return QStringLiteral("läuft noch");
    default:
        return QStringLiteral("keine Auswertung");
    }
}

QString KriteriumText(TAusfallkriterium k) {
    switch (k) {
    case TAusfallkriterium::VFAnstieg:
        return QStringLiteral("VF-Anstieg");
    case TAusfallkriterium::RthAnstieg:
        return QStringLiteral("Rth-Anstieg");
    case TAusfallkriterium::Abschaltung:
        return QStringLiteral("Abschaltung Anlage");
    default:
        return QString();
    }
}
