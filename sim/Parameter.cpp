#include "Parameter.h"

#include <QList>

#include <tuple>

namespace sim {

namespace {

constexpr int FelderMindestens = 62; // the 63rd field after the last list entry is empty

// Field n (1-based) of the parameter message as an integer.
struct Leser {
    const QList<QByteArray> &felder;
    bool ok = true;

    int Int(int n) {
        int wert = 0;
        if (!GanzeZahl(felder.at(n - 1), wert)) ok = false;
        return wert;
    }
    double Zehntel(int n) { return Int(n) / 10.0; }
    bool Bool(int n) { return Int(n) != 0; }
};

bool ListenLesen(Leser &l, TStandParameter &p) {
    for (int i = 0; i < AnzahlPlaetze; ++i) {
        const QByteArray &art = l.felder.at(4 + i);
        if (art.size() != 1 || art[0] < '0' || art[0] > '2') return false;
        p.BAUTEILART[i] = art[0] - '0';
        p.TEMPZUORDNUNG[i] = l.Int(45 + i);
    }
    return l.ok;
}

// Every value of a registration except the counts of cycles and records done so far.
auto Kennwerte(const TStandParameter &p) {
    return std::tie(p.AUFTRAGKEY, p.WASSERKUEHLUNG, p.BELASTUNG_OHNEKUEHLUNG, p.KUEHLTEMPERATUR,
                    p.BAUTEILART, p.TEMPZUORDNUNG, p.LASTSTROM, p.MESSSTROM, p.MESSVERZOEGERUNG,
                    p.GATESPANNUNG, p.LASTDAUER, p.GESAMTZYKLUSANZAHL, p.GRENZEN_AKTIV,
                    p.OT_DELTA_I, p.OT_TC, p.OT_VM, p.OT_VGATE, p.OT_IGATE, p.OT_VMANSTIEGPROZ,
                    p.TK_START, p.TK_INC, p.TK_END, p.TAU_Eichkurve, p.Zyklusdauer_Eichkurve);
}

} // namespace

bool NurZaehlerAnders(const TStandParameter &a, const TStandParameter &b) {
    return Kennwerte(a) == Kennwerte(b);
}

bool TStandParameter::StrangBestueckt(int strang) const {
    for (int i = (strang - 1) * 6; i < strang * 6; ++i)
        if (Bestueckt(i)) return true;
    return false;
}

QList<QByteArray> Felder(const QByteArray &text) {
    return text.split(',');
}

bool GanzeZahl(const QByteArray &text, int &wert) {
    if (text.isEmpty() || text.size() > 11) return false;
    for (int i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!(c >= '0' && c <= '9') && !(c == '-' && i == 0 && text.size() > 1)) return false;
    }
    bool ok = false;
    wert = text.toInt(&ok);
    return ok;
}

bool ParameterLesen(const QByteArray &felder, TStandParameter &p) {
    const QList<QByteArray> f = Felder(felder);
    if (f.size() < FelderMindestens) return false;
    Leser l{f};
    TStandParameter neu;
    neu.AUFTRAGKEY = l.Int(1);
    neu.WASSERKUEHLUNG = l.Bool(2);
    neu.BELASTUNG_OHNEKUEHLUNG = l.Bool(3);
    neu.KUEHLTEMPERATUR = l.Zehntel(4);
    neu.LASTSTROM = l.Zehntel(23);
    neu.MESSSTROM = l.Int(24);
    neu.MESSVERZOEGERUNG = l.Int(25);
    neu.GATESPANNUNG = l.Int(26);
    for (int s = 0; s < 3; ++s)
        neu.LASTDAUER[s] = l.Zehntel(27 + s);
    neu.GESAMTZYKLUSANZAHL = l.Int(30);
    neu.ANZAHLZYKLENBISHER = l.Int(31);
    neu.ANZAHLDATENSAETZE = l.Int(32);
    neu.GRENZEN_AKTIV = l.Bool(33);
    neu.OT_DELTA_I = l.Int(34);
    neu.OT_TC = l.Zehntel(35);
    neu.OT_VM = l.Int(36);
    neu.OT_VGATE = l.Int(37);
    neu.OT_IGATE = l.Zehntel(38);
    neu.OT_VMANSTIEGPROZ = l.Int(39);
    neu.TK_START = l.Zehntel(40);
    neu.TK_INC = l.Zehntel(41);
    neu.TK_END = l.Zehntel(42);
    neu.TAU_Eichkurve = l.Int(43);
    neu.Zyklusdauer_Eichkurve = l.Int(44);
    if (!ListenLesen(l, neu) || !l.ok || neu.AUFTRAGKEY <= 0) return false;
    if (neu.ANZAHLZYKLENBISHER < 0 || neu.ANZAHLDATENSAETZE < 0 || neu.GESAMTZYKLUSANZAHL < 0)
        return false;
    p = neu;
    return true;
}

} // namespace sim
