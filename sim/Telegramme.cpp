// The stand's replies with values: status "Z", data record "D" and calibration data "K".
#include "Standmodell.h"

#include <charconv>

namespace sim {

namespace {

int Zehntel(double wert) {
    return qRound(wert * 10.0);
}

void Zahl(QByteArray &text, qint64 wert) {
    char ziffern[24];
    const auto ende = std::to_chars(ziffern, ziffern + sizeof ziffern, wert).ptr;
    text.append(ziffern, ende - ziffern);
}

void Feld(QByteArray &text, qint64 wert) {
    text += ',';
    Zahl(text, wert);
}

void StempelAnhaengen(QByteArray &text, const TStempel &s) {
    text.append(s.data(), qsizetype(s.size()));
}

// Five CAN nodes of ten characters each; "F" marks a node in fault.
QByteArray CanKnoten(const char *name, bool fehler) {
    return QByteArray(name).append(fehler ? " F" : " ok").leftJustified(10, ' ', true);
}

// The nine status fields of one DUT position.
void Werteblock(QByteArray &t, const TMesswerte &w) {
    for (int wert :
         {Zehntel(w.TEMP_MAX), Zehntel(w.TEMP_MIN), qRound(w.VF_ANFANG), qRound(w.VF_ENDE),
          qRound(w.VM_ANFANG), qRound(w.VM_ENDE), w.Bauteilstatus, Zehntel(w.IG), qRound(w.VG)})
        Feld(t, wert);
}

} // namespace

// Chiller fault, chiller ready, door locked, supply fuse OK, chiller fuse OK, compressed
// air OK, cooling water missing, key switch active: one digit each.
QByteArray TStandModell::Anlagenflags() const {
    const bool lauda = Fehler(Anlagenfehler::Lauda) || Fehler(Anlagenfehler::LaudaSicherung);
    const bool flags[8] = {
        Fehler(Anlagenfehler::Lauda),           !lauda && !Fehler(Anlagenfehler::Kuehlwasser),
        !Fehler(Anlagenfehler::Tuer),           !Fehler(Anlagenfehler::NetzteilSicherung),
        !Fehler(Anlagenfehler::LaudaSicherung), !Fehler(Anlagenfehler::Druckluft),
        Fehler(Anlagenfehler::Kuehlwasser),     !Fehler(Anlagenfehler::Schluessel)};
    QByteArray text;
    for (bool f : flags)
        text += f ? '1' : '0';
    return text;
}

QByteArray TStandModell::Statusantwort() const {
    int strang = 0, position = 0;
    AktiveStelle(strang, position);
    QByteArray t;
    t.reserve(1400);
    t += 'Z';
    StempelAnhaengen(t, Stempel());
    Feld(t, Anlagenstatus());
    Feld(t, art);
    Feld(t, par.AUFTRAGKEY);
    Feld(t, eichPunkte.empty() ? 0 : 1);
    Feld(t, strang);
    Feld(t, position);
    Feld(t, Fehlercode());
    Feld(t, fehlerNr > 0 ? fehlerOrt : 0);
    t += ',';
    t += CanKnoten("LS1", false) + CanKnoten("LS2", false) + CanKnoten("LS3", false) +
         CanKnoten("Kuehl", Fehler(Anlagenfehler::Lauda)) +
         CanKnoten("Mess", Fehler(Anlagenfehler::Stoerung));
    t += ',';
    t += Anlagenflags();
    Feld(t, art == Vorlauf ? vorlaufZyklen : (art == Eichkurve ? eichSchritt : zyklus));
    Feld(t, letzteNr);
    for (int i = 0; i < AnzahlPlaetze; ++i)
        Werteblock(t, par.Bestueckt(i) ? dut[i].werte : TMesswerte{});
    Feld(t, Zehntel(Ruecklauf()));
    Feld(t, Zehntel(kuehlIst));
    Feld(t, strang > 0 ? Zehntel(stromIst[strang - 1]) : 0);
    for (int s = 1; s <= 3; ++s)
        Feld(t, Zehntel(Strangtemperatur(s)));
    t += '#';
    return t;
}

QByteArray DatensatzText(const TDatensatz &d) {
    QByteArray t;
    t.reserve(160);
    t += 'D';
    Zahl(t, d.auftragkey);
    t += ',';
    StempelAnhaengen(t, d.zeit);
    for (int wert : {d.nummer, d.zyklus, d.ereignis, d.index, d.strang})
        Feld(t, wert);
    for (int wert : d.dut)
        Feld(t, wert);
    for (int wert : d.strangwerte)
        Feld(t, wert);
    t += '#';
    return t;
}

bool DatensatzLesen(const QByteArray &text, TDatensatz &d) {
    if (!text.startsWith('D') || !text.endsWith('#')) return false;
    const QList<QByteArray> f = Felder(text.mid(1, text.size() - 2));
    if (f.size() != 21 || f[1].size() != 12) return false;
    TDatensatz neu;
    std::copy_n(f[1].constData(), 12, neu.zeit.begin());
    int zahlen[20] = {}; // key, then the fields after the time stamp
    bool ok = GanzeZahl(f[0], zahlen[0]);
    for (int i = 2; ok && i < 21; ++i)
        ok = GanzeZahl(f[i], zahlen[i - 1]);
    if (!ok || zahlen[0] <= 0 || zahlen[1] <= 0) return false;
    neu.auftragkey = zahlen[0];
    neu.nummer = zahlen[1];
    neu.zyklus = zahlen[2];
    neu.ereignis = zahlen[3];
    neu.index = zahlen[4];
    neu.strang = zahlen[5];
    std::copy_n(zahlen + 6, 10, neu.dut.begin());
    std::copy_n(zahlen + 16, 4, neu.strangwerte.begin());
    d = neu;
    return true;
}

QByteArray TStandModell::Datenantwort() {
    if (par.AUFTRAGKEY <= 0) return "DE" + QByteArray::number(KeinVersuch) + '#';
    if (ausgegeben >= letzteNr || datensaetze.empty())
        return "DE" + QByteArray::number(KeineDaten) + '#';
    // Records older than the memory keeps are gone; hand out the oldest one still held.
    const int nummer = std::max(ausgegeben + 1, datensaetze.front().nummer);
    const size_t stelle = size_t(nummer - datensaetze.front().nummer);
    if (stelle >= datensaetze.size()) return "DE" + QByteArray::number(KeineDaten) + '#';
    ausgegeben = nummer;
    if (beobachter) beobachter->Ausgegeben(nummer);
    const QByteArray text = DatensatzText(datensaetze[stelle]);
    AlteVerwerfen();
    return text;
}

QByteArray TStandModell::Eichantwort() {
    if (par.AUFTRAGKEY <= 0) return "KE" + QByteArray::number(KeinVersuch) + '#';
    if (eichPunkte.empty()) return "KE" + QByteArray::number(KeineDaten) + '#';
    const TEichpunkt p = eichPunkte.front();
    eichPunkte.pop_front();
    QByteArray t = "K";
    for (int i = 0; i < AnzahlPlaetze; ++i) {
        if (i > 0) t += ',';
        Zahl(t, p.temperatur[i]);
        Feld(t, p.spannung[i]);
    }
    Feld(t, p.letzter ? 1 : 0);
    t += '#';
    return t;
}

} // namespace sim
