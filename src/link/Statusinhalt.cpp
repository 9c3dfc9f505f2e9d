#include "link/Statusinhalt.h"

#include "link/Anlagentexte.h"
#include "link/Antwortfelder.h"

#include <QStringList>

namespace {

// Fields of the status reply.
constexpr int FeldUhr = 1;
constexpr int FeldCan = 10;
constexpr int FeldFlags = 11;
constexpr int FeldErsterBlock = 14;
constexpr int Blockfelder = 9;
constexpr int FeldRuecklauf = 176;

TCanfarbe Canfarbe(QStringView can) {
    if (can.contains(u'F')) return TCanfarbe::Rot;
    if (can.contains(u'+') || can.contains(u'?')) return TCanfarbe::Gelb;
    return TCanfarbe::Weiss;
}

// The CAN field shows as five blocks of ten characters.
QString Canbloecke(QStringView can) {
    QStringList bloecke;
    for (int i = 0; i < 5; ++i)
        bloecke.append(can.mid(i * 10, 10).toString());
    return bloecke.join(QLatin1Char(' '));
}

void Kopf(const TAntwortfelder &f, const QDateTime &jetzt, TStatusinhalt &s) {
    TAnlagenzustand &a = s.Anlage;
    const QStringView uhr = f.Text(FeldUhr);
    const QStringView hhmmss = uhr.size() > 6 ? uhr.right(6) : uhr;
    s.Uhrzeit = hhmmss.left(2).toString() + QLatin1Char(':') + hhmmss.mid(2, 2).toString();
    a.Anlagenzeit = f.Zeitpunkt(FeldUhr);
    const qint64 abstand = qAbs(a.Anlagenzeit.msecsTo(jetzt));
    s.ZeitSenden = abstand / 60000 > 2;

    a.Anlagenstatus = getAnlagenstatus(f.Int(2));
    a.Betriebsart = getBetriebsart(f.Int(3));
    a.AnlagenAuftragskey = f.Int(4);
    a.VersuchAktiv = a.AnlagenAuftragskey > 0;
    s.EichdatenAnfordern = f.Int(5) == 1;
    a.AktiverStrang = f.Int(6);
    a.AktiverPruefling = f.Int(7);
    a.Fehlercode = f.Int(8);
    a.Fehlerort = f.Int(9);

    const QStringView can = f.Text(FeldCan);
    s.Canstatus = Canbloecke(can);
    s.Canfarbe = Canfarbe(can);
}

// Eight digits, each a flag; false at the first character that is no digit.
bool Flags(QStringView flags, TAnlagenzustand &a) {
    bool *const ziele[] = {&a.LaudaStoerung,    &a.LaudaBereit,    &a.SchutztuerVerriegelt,
                           &a.NetzteilSiOK,     &a.LaudaSiOK,      &a.DruckluftOK,
                           &a.KuehlwasserFehlt, &a.SchluesselAktiv};
    qsizetype i = 0;
    for (bool *ziel : ziele) {
        const QChar c = i < flags.size() ? flags.at(i) : QChar();
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        *ziel = c != QLatin1Char('0');
        ++i;
    }
    return true;
}

void Positionen(const TAntwortfelder &f, TBauteilwerteArray &werte) {
    for (int block = 1; block <= 18; ++block) {
        const int b = FeldErsterBlock + Blockfelder * (block - 1);
        TBauteilwerte &w = werte[size_t(IndexZuPosition(block))];
        w.TEMP_MAX = f.Zehntel(b);
        w.TEMP_MIN = f.Zehntel(b + 1);
        w.VF_ANFANG = f.Int(b + 2);
        w.VF_ENDE = f.Int(b + 3);
        w.VM_ANFANG = f.Int(b + 4);
        w.VM_ENDE = f.Int(b + 5);
        w.Bauteilstatus = qint16(quint16(f.Int(b + 6) & 0xFFFF));
        w.IG = f.Zehntel(b + 7);
        w.VG = f.Int(b + 8);
    }
}

} // namespace

TStatusinhalt StatusLesen(const QString &nutzdaten, const TAnlagenzustand &vorher,
                          const TBauteilwerteArray &werteVorher, const QDateTime &jetzt) {
    const TAntwortfelder f(nutzdaten);
    TStatusinhalt s;
    s.Anlage = vorher;
    s.Bauteilwerte = werteVorher;
    Kopf(f, jetzt, s);
    if (!Flags(f.Text(FeldFlags), s.Anlage)) return s;
    TAnlagenzustand &a = s.Anlage;
    a.Counter_Anlage = f.Int(12);
    a.Datensaetze_Anlage = f.Int(13);
    Positionen(f, s.Bauteilwerte);
    a.Temp_Ruecklauf = f.Zehntel(FeldRuecklauf);
    a.Temp_PKWVorlauf = f.Zehntel(FeldRuecklauf + 1);
    a.Iststrom = f.Zehntel(FeldRuecklauf + 2);
    for (int strang = 1; strang <= 3; ++strang)
        a.Strangtemperatur[size_t(strang)] = f.Zehntel(FeldRuecklauf + 2 + strang);
    s.Vollstaendig = true;
    return s;
}
