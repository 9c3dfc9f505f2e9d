// Cutting the reply to the last command out of the receive buffer, and the status reply.
#include "link/Anlagentexte.h"
#include "link/Antwortfelder.h"
#include "link/StandLink.h"

#include "bzlib/bzlib_msg.h"

#include <QDateTime>
#include <QRegularExpression>

#include <stdexcept>

namespace {

// Fields of the status reply.
constexpr int FeldUhr = 1;
constexpr int FeldCan = 10;
constexpr int FeldFlags = 11;
constexpr int FeldErsterBlock = 14;
constexpr int Blockfelder = 9;
constexpr int FeldRuecklauf = 176;

bool IstQuittung(QChar buchstabe) {
    return QStringView(u"ACEFMST").contains(buchstabe);
}

// Position of the last control character in the text, or -1.
qsizetype LetztesSteuerzeichen(QStringView text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return i;
    }
    return -1;
}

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

} // namespace

void TStandLink::Checkempfang() {
    QString &puffer = Empfangspuffer.Text();
    if (puffer.isEmpty()) return;
    if (puffer.at(0) == QLatin1Char('#')) puffer.remove(0, 1);
    if (ErwarteteAntwort.isNull()) return;
    qsizetype l = 0, h = 0;
    // Every pass that does not end the search removes text, so the loop ends.
    for (;;) {
        l = puffer.indexOf(ErwarteteAntwort);
        h = puffer.indexOf(QLatin1Char('#'));
        if (l < 0 || h < 0) return;
        if (l > h) {
            // Text up to a "#" in front of the letter belongs to no reply we wait for. A whole
            // data reply in it came after its time-out: the record did arrive and is stored all
            // the same.
            const QString vorne = puffer.left(l);
            puffer.remove(0, l);
            if (SpaeteDatenantworten(vorne)) {
                // Their handling may have let window messages run: look at the buffer afresh.
                Checkempfang();
                return;
            }
            h = puffer.indexOf(QLatin1Char('#'));
            if (h < 0) return; // the expected reply is still arriving
            l = 0;
        }
        // The stand's replies are text: a control character belongs to no reply, nor does
        // anything in front of it. Junk that happens to hold the letter and a "#" is thus not
        // taken for the reply, and the reply behind it still is.
        const qsizetype steuer = LetztesSteuerzeichen(QStringView(puffer).mid(l, h - l));
        if (steuer < 0) break;
        puffer.remove(0, l + steuer + 1);
    }
    ErwarteteAntwort = QChar();
    AntwortOffen = false;
    ++antworten_;
    const QString antwort = puffer.mid(l, h - l);
    puffer.remove(0, h + 1);
    if (antwort.size() < 2) return; // a bare letter is consumed without effect
    Antwortbehandeln(antwort.at(0), antwort.mid(1));
}

// The data replies ("D" + digits, signs and commas of at least seven fields + "#") in text that
// is no reply to the command outstanding, in the order they came; true when there was one.
bool TStandLink::SpaeteDatenantworten(const QString &text) {
    static const QRegularExpression datenantwort(QStringLiteral("D(-?\\d+(?:,-?\\d*){6,})#"));
    bool gefunden = false;
    for (auto it = datenantwort.globalMatch(text); it.hasNext();) {
        const QString nutzdaten = it.next().captured(1);
        Logzeile(1, QStringLiteral("Datensatz nach dem Timeout erhalten"));
        Antwortbehandeln(QLatin1Char('D'), nutzdaten);
        gefunden = true;
    }
    return gefunden;
}

void TStandLink::Antwortbehandeln(QChar buchstabe, QString nutzdaten) {
    const QChar marke = nutzdaten.at(0);
    const bool fehler =
        marke == QLatin1Char('?') || marke == QLatin1Char('E') || marke == QLatin1Char('F');
    if (marke == QLatin1Char('?')) {
        ErrInfo(QStringLiteral("Befehl ") + buchstabe + QStringLiteral(" unbekannt"));
    } else if (fehler) {
        nutzdaten.remove(0, 1);
        Anlage.Fehlercode = TAntwortfelder(nutzdaten).Int(1);
        ErrInfo(QStringLiteral("ZYR418 - ") + get_Ereignis_or_Fehler_text(Anlage.Fehlercode));
        Rufe(Hooks.CheckAnlagenanzeige);
    }
    if (IstQuittung(buchstabe)) {
        StatusAbfragen = true;
    } else if (fehler) {
        return;
    } else if (buchstabe == QLatin1Char('D')) {
        if (Hooks.Datenantwort) Hooks.Datenantwort(nutzdaten);
        // A status reply that came in while this record was outstanding asked for the next one
        // with the count before this record; decide again with the new count, so that no
        // request goes out for a record the stand does not hold.
        DatenanforderungPruefen();
    } else if (buchstabe == QLatin1Char('K')) {
        EichdatenAnfordern = false;
        if (Hooks.Eichantwort) Hooks.Eichantwort(nutzdaten);
    } else if (buchstabe == QLatin1Char('Z')) {
        Statusantwort(nutzdaten);
    }
}

void TStandLink::Statusantwort(const QString &nutzdaten) {
    const TAntwortfelder f(nutzdaten);
    try {
        StatusAbfragen = false;
        LetzteAbfrage = Zaehlerstand();
        StatusKopf(f);
        const qint32 geladen = Hooks.VersuchskopfAuftragskey ? Hooks.VersuchskopfAuftragskey() : 0;
        if (Anlage.VersuchAktiv && Anlage.AnlagenAuftragskey != geladen)
            StandVersuchLaden(Anlage.AnlagenAuftragskey);
        StatusPositionen(f);
        Anlage.Temp_Ruecklauf = f.Zehntel(FeldRuecklauf);
        Anlage.Temp_PKWVorlauf = f.Zehntel(FeldRuecklauf + 1);
        Anlage.Iststrom = f.Zehntel(FeldRuecklauf + 2);
        for (int strang = 1; strang <= 3; ++strang)
            Anlage.Strangtemperatur[size_t(strang)] = f.Zehntel(FeldRuecklauf + 2 + strang);
        if (Anlage.Betriebsart == 1 || Anlage.Betriebsart == 2) Rufe(Hooks.VorlaufpunkteAnhaengen);
        Anlage.NeuerStatus = true;
        DatenanforderungPruefen();
    } catch (...) {
        // A malformed reply ends its processing; what was read so far stays.
    }
    Rufe(Hooks.CheckAnlagenanzeige);
}

void TStandLink::StatusKopf(const TAntwortfelder &f) {
    const QStringView uhr = f.Text(FeldUhr);
    const QStringView hhmmss = uhr.size() > 6 ? uhr.right(6) : uhr;
    uhrzeit_ = hhmmss.left(2).toString() + QLatin1Char(':') + hhmmss.mid(2, 2).toString();
    emit UhrzeitGeaendert(uhrzeit_);
    Anlage.Anlagenzeit = f.Zeitpunkt(FeldUhr);
    const qint64 abstand = qAbs(Anlage.Anlagenzeit.msecsTo(QDateTime::currentDateTime()));
    ZeitSenden = abstand / 60000 > 2;

    Anlage.Anlagenstatus = getAnlagenstatus(f.Int(2));
    Anlage.Betriebsart = getBetriebsart(f.Int(3));
    Anlage.AnlagenAuftragskey = f.Int(4);
    Anlage.VersuchAktiv = Anlage.AnlagenAuftragskey > 0;
    EichdatenAnfordern = f.Int(5) == 1;
    Anlage.AktiverStrang = f.Int(6);
    Anlage.AktiverPruefling = f.Int(7);
    Anlage.Fehlercode = f.Int(8);
    Anlage.Fehlerort = f.Int(9);

    const QStringView can = f.Text(FeldCan);
    canstatus_ = Canbloecke(can);
    canfarbe_ = Canfarbe(can);
    emit CanstatusGeaendert(canstatus_, canfarbe_);

    StatusFlags(f.Text(FeldFlags));
    Anlage.Counter_Anlage = f.Int(12);
    Anlage.Datensaetze_Anlage = f.Int(13);
}

void TStandLink::StatusFlags(QStringView flags) {
    bool *const ziele[] = {
        &Anlage.LaudaStoerung,    &Anlage.LaudaBereit,    &Anlage.SchutztuerVerriegelt,
        &Anlage.NetzteilSiOK,     &Anlage.LaudaSiOK,      &Anlage.DruckluftOK,
        &Anlage.KuehlwasserFehlt, &Anlage.SchluesselAktiv};
    qsizetype i = 0;
    for (bool *ziel : ziele) {
        const QChar c = i < flags.size() ? flags.at(i) : QChar();
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw std::invalid_argument("status flag is no digit");
        *ziel = c != QLatin1Char('0');
        ++i;
    }
}

void TStandLink::StatusPositionen(const TAntwortfelder &f) {
    for (int block = 1; block <= 18; ++block) {
        const int p = IndexZuPosition(block);
        const int b = FeldErsterBlock + Blockfelder * (block - 1);
        TBauteilwerte &w = Bauteilwerte[size_t(p)];
        w.TEMP_MAX = f.Zehntel(b);
        w.TEMP_MIN = f.Zehntel(b + 1);
        w.VF_ANFANG = f.Int(b + 2);
        w.VF_ENDE = f.Int(b + 3);
        w.VM_ANFANG = f.Int(b + 4);
        w.VM_ENDE = f.Int(b + 5);
        w.TVM_ANFANG = Hooks.tvj ? Hooks.tvj(p, w.VM_ANFANG) : 0;
        w.TVM_ENDE = Hooks.tvj ? Hooks.tvj(p, w.VM_ENDE) : 0;
        w.Bauteilstatus = qint16(quint16(f.Int(b + 6) & 0xFFFF));
        w.IG = f.Zehntel(b + 7);
        w.VG = f.Int(b + 8);
    }
}

// While the stand holds more records than the test's header counts, the next tick fetches one.
void TStandLink::DatenanforderungPruefen() {
    const qint32 gezaehlt = Hooks.VersuchskopfDatensaetze ? Hooks.VersuchskopfDatensaetze() : 0;
    DatenAnfordern = Anlage.AnlagenAuftragskey > 0 && Anlage.Datensaetze_Anlage > gezaehlt;
}
