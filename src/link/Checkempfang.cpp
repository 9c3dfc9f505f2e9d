// Cutting the reply to the last command out of the receive buffer, and the status reply.
#include "link/Anlagentexte.h"
#include "link/Antwortfelder.h"
#include "link/StandLink.h"

#include "bzlib/BZInit.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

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

} // namespace

void TStandLink::Checkempfang() {
    QString &puffer = m_empfangspuffer.Text();
    if (puffer.isEmpty()) return;
    if (puffer.at(0) == QLatin1Char('#')) puffer.remove(0, 1);
    if (m_erwarteteAntwort.isNull()) return;
    qsizetype l = 0, h = 0;
    // Every pass that does not end the search removes text, so the loop ends.
    for (;;) {
        l = puffer.indexOf(m_erwarteteAntwort);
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
    m_erwarteteAntwort = QChar();
    m_antwortOffen = false;
    ++m_antworten;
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
        emit Meldung(QStringLiteral("Befehl ") + buchstabe + QStringLiteral(" unbekannt"));
    } else if (fehler) {
        nutzdaten.remove(0, 1);
        Anlage.Fehlercode = TAntwortfelder(nutzdaten).Int(1);
        emit Meldung(QStringLiteral("ZYR418 - ") + get_Ereignis_or_Fehler_text(Anlage.Fehlercode));
        Rufe(Hooks.CheckAnlagenanzeige);
    }
    if (IstQuittung(buchstabe)) {
        m_statusAbfragen = true;
    } else if (fehler) {
        return;
    } else if (buchstabe == QLatin1Char('D')) {
        if (Hooks.Datenantwort) Hooks.Datenantwort(nutzdaten);
        // A status reply that came in while this record was outstanding asked for the next one
        // with the count before this record; decide again with the new count, so that no
        // request goes out for a record the stand does not hold.
        DatenanforderungPruefen();
    } else if (buchstabe == QLatin1Char('K')) {
        m_eichdatenAnfordern = false;
        if (Hooks.Eichantwort) Hooks.Eichantwort(nutzdaten);
    } else if (buchstabe == QLatin1Char('Z')) {
        Statusantwort(nutzdaten);
    }
}

void TStandLink::Statusantwort(const QString &nutzdaten) {
    m_statusAbfragen = false;
    m_letzteAbfrage = Zaehlerstand();
    const TStatusinhalt s =
        StatusLesen(nutzdaten, Anlage, Bauteilwerte, QDateTime::currentDateTime());
    StatusUebernehmen(s);
    if (!s.Vollstaendig) {
        // A malformed reply ends its processing; what was read so far stays.
        Verworfen(m_statusfehler,
                  QStringLiteral("Statusantwort unvollständig übernommen (Statusbits fehlerhaft)"));
    } else {
        try {
            StatusRest(s);
        } catch (const std::exception &e) {
            Verworfen(m_statusfehler, QStringLiteral("Statusantwort nicht zu Ende verarbeitet: ") +
                                          QString::fromLocal8Bit(e.what()));
        } catch (...) {
            Verworfen(m_statusfehler, QStringLiteral("Statusantwort nicht zu Ende verarbeitet"));
        }
    }
    Rufe(Hooks.CheckAnlagenanzeige);
}

// The test the stand names, then the DUT values and the rest of a well-formed status reply.
void TStandLink::StatusRest(const TStatusinhalt &s) {
    const qint32 geladen = Hooks.VersuchskopfAuftragskey ? Hooks.VersuchskopfAuftragskey() : 0;
    if (Anlage.VersuchAktiv && Anlage.AnlagenAuftragskey != geladen)
        StandVersuchLaden(Anlage.AnlagenAuftragskey);
    // The DUT values and what follows them are taken after the test the stand names has
    // been made current: the junction temperatures come from its calibration.
    for (int p : Pruefplaetze) {
        TBauteilwerte &w = Bauteilwerte[size_t(p)];
        const TBauteilwerte &n = s.Bauteilwerte[size_t(p)];
        w.TEMP_MAX = n.TEMP_MAX;
        w.TEMP_MIN = n.TEMP_MIN;
        w.VF_ANFANG = n.VF_ANFANG;
        w.VF_ENDE = n.VF_ENDE;
        w.VM_ANFANG = n.VM_ANFANG;
        w.VM_ENDE = n.VM_ENDE;
        w.Bauteilstatus = n.Bauteilstatus;
        w.IG = n.IG;
        w.VG = n.VG;
        w.TVM_ANFANG = Hooks.tvj ? Hooks.tvj(p, w.VM_ANFANG) : 0;
        w.TVM_ENDE = Hooks.tvj ? Hooks.tvj(p, w.VM_ENDE) : 0;
    }
    Anlage.Temp_Ruecklauf = s.Anlage.Temp_Ruecklauf;
    Anlage.Temp_PKWVorlauf = s.Anlage.Temp_PKWVorlauf;
    Anlage.Iststrom = s.Anlage.Iststrom;
    Anlage.Strangtemperatur = s.Anlage.Strangtemperatur;
    if (Anlage.Betriebsart == 1 || Anlage.Betriebsart == 2) Rufe(Hooks.VorlaufpunkteAnhaengen);
    Anlage.NeuerStatus = true;
    DatenanforderungPruefen();
}

// The head of the status reply: the plant state up to the record count, clock and CAN status.
void TStandLink::StatusUebernehmen(const TStatusinhalt &s) {
    m_uhrzeit = s.Uhrzeit;
    m_zeitSenden = s.ZeitSenden;
    m_eichdatenAnfordern = s.EichdatenAnfordern;
    m_canstatus = s.Canstatus;
    m_canfarbe = s.Canfarbe;
    // The tail (temperatures, current) follows once the DUT values are in; until then it
    // keeps the values of the last reply.
    TAnlagenzustand kopf = s.Anlage;
    kopf.Temp_Ruecklauf = Anlage.Temp_Ruecklauf;
    kopf.Temp_PKWVorlauf = Anlage.Temp_PKWVorlauf;
    kopf.Iststrom = Anlage.Iststrom;
    kopf.Strangtemperatur = Anlage.Strangtemperatur;
    kopf.NeuerStatus = Anlage.NeuerStatus;
    Anlage = kopf;
    emit UhrzeitGeaendert(m_uhrzeit);
    emit CanstatusGeaendert(m_canstatus, m_canfarbe);
}

// While the stand holds more records than the test's header counts, the next tick fetches one.
void TStandLink::DatenanforderungPruefen() {
    const qint32 gezaehlt = Hooks.VersuchskopfDatensaetze ? Hooks.VersuchskopfDatensaetze() : 0;
    m_datenAnfordern = Anlage.AnlagenAuftragskey > 0 && Anlage.Datensaetze_Anlage > gezaehlt;
}
