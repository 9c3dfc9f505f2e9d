#include "app/Datenantwort.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/bzlib_Logging.h"
#include "bzlib/bzlib_msg.h"
#include "charts/Eichdaten.h"
#include "data/udm418.h"
#include "link/Anlagentexte.h"
#include "link/Antwortfelder.h"
#include "link/StandLink.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopedValueRollback>

#include <exception>

namespace {

const QString sektion = QStringLiteral("ZYR418");
constexpr int breiteEreignistext = 80;
constexpr int eichplaetze = 18;
constexpr int feldEichkurveFertig = 37;
// Log lines without a kind letter, like the line of a failed cycle insert.
constexpr int logArt = 4;

qint16 low16(int wert) {
    return qint16(quint16(wert & 0xFFFF));
}

} // namespace

const QString TextDatenbankGestoert =
    QStringLiteral("Datenbank nimmt keine Messdaten an - Messdaten werden zwischengespeichert");
const QString TextEichdateiFehler = QStringLiteral("Eichdatei kann nicht geschrieben werden");

TSpooleinstellungen LeseSpooleinstellungen() {
    TSpooleinstellungen e;
    e.Datei = QDir(Datapath).filePath(QStringLiteral("ZYR418_Spool.txt"));
    e.Wiederholung =
        qMax(0, IniReadInteger(sektion, QStringLiteral("Spool_Wiederholung"), e.Wiederholung));
    e.Meldeabstand =
        qMax(0, IniReadInteger(sektion, QStringLiteral("Spool_Meldeabstand"), e.Meldeabstand));
    return e;
}

TDatenantwort::TDatenantwort(TVersuchskopfDaten &Versuchskopf, TMessdatensatz &Messdatensatz,
                             TAnlagenzustand &Anlage, QStringList &Eichdatenliste, TDM418 *DM,
                             TSpooleinstellungen Einstellungen)
    : V(Versuchskopf), M(Messdatensatz), m_anlage(Anlage), m_eichdatenliste(Eichdatenliste),
      m_dm(DM), m_e(std::move(Einstellungen)), m_spool(m_e.Datei) {
    m_spool.Laden();
    // A record left by a former run may have been committed just before that run ended.
    m_kopfUnsicher = !m_spool.Leer();
}

QString TDatenantwort::AbgewieseneDatei() const {
    const QFileInfo i(m_spool.Datei());
    return i.dir().filePath(i.completeBaseName() + QStringLiteral("_abgewiesen.txt"));
}

// ---- data reply ----

void TDatenantwort::Datenantwort(const QString &Nutzdaten) {
    try {
        datenantwort(Nutzdaten);
    } catch (...) {
        // A failing step ends the reply silently; what was changed stays changed.
    }
}

void TDatenantwort::datenantwort(const QString &nutzdaten) {
    const TAntwortfelder f(nutzdaten);
    bool messwerte = false;
    const qint32 nummer = kopfFelder(f);
    if (M.BAUTEILNR > 0) {
        bauteilFelder(f);
        messwerte = true;
    }
    if (M.STRANG > 0) {
        strangFelder(f);
        messwerte = true;
    }
    versuchWechseln();
    // After the switch, so the record's own test gets its calibration and its end.
    if (M.BAUTEILNR > 0) sperrschichttemperaturen();
    if (M.AUFTRAGKEY != 0) lueckeMelden(nummer);
    // A record at or below the count may be stored already (handed out again after a restart
    // of the stand). So may the one after the count when it is the first of its test since the
    // header was read: a program that ended between a record's insert and its header left the
    // header one behind.
    const bool ersterDesKopfs = M.AUFTRAGKEY != m_letzterKey;
    m_letzterKey = M.AUFTRAGKEY;
    const bool pruefen =
        M.AUFTRAGKEY != 0 &&
        (nummer <= V.ANZAHLDATENSAETZE || (ersterDesKopfs && nummer == V.ANZAHLDATENSAETZE + 1));
    const bool vorhanden = pruefen && schonGespeichert(messwerte);
    if (IstVersuchsende(M.EREIGNISNR)) V.VERSUCHSSTATUS = true;
    zaehlerFortschreiben(nummer);
    // The record before the header: a program ended between the two finds the header behind
    // its records, and a record handed out again is looked up instead of stored twice.
    const TEinfuegen ergebnis =
        vorhanden ? TEinfuegen::Nicht : speichern(messwerte, nummer, pruefen);
    if (m_dm) m_dm->SpeichereVersuchskopf(V, false);
    rufe(Hooks.Record2Anzeige);
    if (vorhanden) return; // its values are on the charts already
    if (Hooks.addNewvaluestoChart) Hooks.addNewvaluestoChart(M);
    if (messwerte && ergebnis == TEinfuegen::Fehlgeschlagen)
        log(QStringLiteral("Fehler beim Speichern von Zyklusdaten ") + V.VERSUCHSNR +
            QStringLiteral(" Z:") + QString::number(V.ANZAHLZYKLENBISHER));
}

qint32 TDatenantwort::kopfFelder(const TAntwortfelder &f) {
    M.AUFTRAGKEY = f.Int(1);
    m_anlage.AnlagenAuftragskey = M.AUFTRAGKEY;
    M.ZEITPUNKT = f.Zeitpunkt(2);
    const qint32 nummer = f.Int(3);
    M.ZYKLUSNR = f.Int(4);
    M.EREIGNISNR = f.Int(5);
    M.EREIGNISTEXT = get_Ereignis_or_Fehler_text(M.EREIGNISNR).left(breiteEreignistext);
    M.BAUTEILNR = IndexZuPosition(f.Int(6));
    M.STRANG = f.Int(7);
    return nummer;
}

void TDatenantwort::bauteilFelder(const TAntwortfelder &f) {
    TBauteilwerte &w = M.Werte;
    w.TEMP_MAX = f.Zehntel(8);
    w.TEMP_MIN = f.Zehntel(9);
    w.VF_ANFANG = f.Int(10);
    w.VF_ENDE = f.Int(11);
    w.VM_ANFANG = f.Int(12);
    w.VM_ENDE = f.Int(13);
    w.Bauteilstatus = low16(f.Int(14));
    w.IG = f.Zehntel(15);
    w.VG = f.Int(16);
    w.FUNKTION = low16(f.Int(17));
}

void TDatenantwort::sperrschichttemperaturen() {
    M.Werte.TVM_ANFANG = tvj(V, M.BAUTEILNR, M.Werte.VM_ANFANG);
    M.Werte.TVM_ENDE = tvj(V, M.BAUTEILNR, M.Werte.VM_ENDE);
}

void TDatenantwort::strangFelder(const TAntwortfelder &f) {
    M.SUMMENSTROM = f.Zehntel(18);
    M.TEMP = f.Zehntel(19);
    M.TEMPVorlauf = f.Zehntel(20);
    M.TEMPRuecklauf = f.Zehntel(21);
}

void TDatenantwort::versuchWechseln() {
    m_anlage.VersuchAktiv = m_anlage.AnlagenAuftragskey > 0;
    if (!m_anlage.VersuchAktiv || m_anlage.AnlagenAuftragskey == V.AUFTRAGKEY) return;
    // Waiting records first, so the test loads with the counters they carry.
    if (!m_spool.Leer()) nachliefern(true);
    if (Hooks.LadeVersuch) Hooks.LadeVersuch(m_anlage.AnlagenAuftragskey);
    rufe(Hooks.CheckAnlagenanzeige);
}

// The stand numbers its records without gaps and hands each out once. A record beyond the next
// number means that the ones between were handed out and never arrived (a reply lost with a
// broken connection, or taken by a program that ended hard). The record itself is stored like
// any other; the loss is told once, since the count passes the gap with this record.
void TDatenantwort::lueckeMelden(qint32 datensatznummer) {
    const qint32 von = V.ANZAHLDATENSAETZE + 1;
    const qint32 bis = datensatznummer - 1;
    if (bis < von) return;
    const QString bereich = von == bis ? QStringLiteral("Datensatz %1").arg(von)
                                       : QStringLiteral("Datensätze %1 bis %2").arg(von).arg(bis);
    const QString text = bereich + QStringLiteral(" beim Stand abgeholt, aber nicht erhalten "
                                                  "(Auftrag %1)")
                                       .arg(V.VERSUCHSNR);
    log(text);
    // Written at once: the report must outlast a program that ends hard soon after.
    LogFlush();
    meldung(text);
}

// Whether an equal row of the record is in the database already (then it is not stored again).
bool TDatenantwort::schonGespeichert(bool messwerte) {
    if (!m_dm || !m_spool.Leer()) return false;
    return m_dm->GleicheMessdaten(M, messwerte) > 0;
}

void TDatenantwort::zaehlerFortschreiben(qint32 datensatznummer) {
    V.ANZAHLZYKLENBISHER = M.ZYKLUSNR;
    // The count as it stands before this record: the record that arrives while it is 1 (the
    // second one of a fresh test) marks the start of recording.
    if (V.ANZAHLDATENSAETZE == 1) V.VERSUCHSSTART = M.ZEITPUNKT;
    if (V.ANZAHLDATENSAETZE < datensatznummer) V.ANZAHLDATENSAETZE = datensatznummer;
}

// Stores the record, or puts it into the spool when the database does not take it or earlier
// records still wait there. Fehlgeschlagen only when an insert ran and failed.
TDatenantwort::TEinfuegen TDatenantwort::speichern(bool messwerte, qint32 datensatznummer,
                                                   bool pruefen) {
    if (M.AUFTRAGKEY == 0) return TEinfuegen::Nicht; // no test: nothing is stored
    if (!m_spool.Leer()) {
        // A record that may be stored already is looked for when it is delivered.
        spoolen(messwerte, pruefen, datensatznummer);
        return TEinfuegen::Gespoolt;
    }
    qint32 ergebnis = SpeichernNichtAusgefuehrt;
    if (m_dm) ergebnis = messwerte ? m_dm->SpeichereMessdatensatz(M) : m_dm->SpeichereEreignis(M);
    if (ergebnis == SpeichernErfolgreich) return TEinfuegen::Gespeichert;
    spoolen(messwerte, pruefen || ergebnis == SpeichernFehlgeschlagen, datensatznummer);
    fehlschlag(TStandLink::Zaehlerstand());
    return ergebnis == SpeichernFehlgeschlagen ? TEinfuegen::Fehlgeschlagen : TEinfuegen::Gespoolt;
}

void TDatenantwort::spoolen(bool messwerte, bool versucht, qint32 datensatznummer) {
    TSpooleintrag e;
    e.Messwerte = messwerte;
    e.Versucht = versucht;
    e.Datensatznummer = datensatznummer;
    e.Satz = M;
    if (!m_spool.Anhaengen(std::move(e))) log(m_spool.LetzterFehler());
}

// ---- delivery of waiting records ----

void TDatenantwort::SpoolStart() {
    if (!m_spool.LetzterFehler().isEmpty()) log(m_spool.LetzterFehler());
    if (m_spool.Beschaedigt() > 0)
        log(QStringLiteral("Zwischenspeicher: %1 beschädigte Zeilen übergangen (%2.alt)")
                .arg(m_spool.Beschaedigt())
                .arg(m_spool.Datei()));
    if (m_spool.Leer()) return;
    log(QStringLiteral("Zwischenspeicher: %1 Datensätze aus dem letzten Lauf")
            .arg(m_spool.Anzahl()));
    m_neuVerbinden = !m_dm || !m_dm->Verbunden();
    nachliefern(true);
}

void TDatenantwort::SpoolNachliefern() {
    // While the program ends, waiting records stay in the file for the next start.
    if (m_spool.Leer() || Programmende) return;
    nachliefern(false);
}

void TDatenantwort::nachliefern(bool erzwingen) {
    // A hook that lets window messages run may bring the tick back in here.
    if (m_liefert) return;
    const QScopedValueRollback<bool> liefert(m_liefert, true);
    const qint64 jetzt = TStandLink::Zaehlerstand();
    if (!erzwingen && jetzt < m_naechsterVersuch) {
        wartendMelden(jetzt);
        return;
    }
    if (m_neuVerbinden) {
        if (!m_dm || !m_dm->Wiederverbinden()) {
            fehlschlag(jetzt);
            return;
        }
        m_neuVerbinden = false;
    }
    // A bounded slice per call, so the window stays responsive while a long spool drains.
    QElapsedTimer scheibe;
    scheibe.start();
    while (!m_spool.Leer()) {
        const TLieferung l = kopfLiefern();
        if (l == TLieferung::Fehler) {
            fehlschlag(TStandLink::Zaehlerstand());
            return;
        }
        if (l == TLieferung::Geliefert) ++m_nachgetragen;
        if (scheibe.elapsed() >= m_e.Zeitscheibe) break;
    }
    m_naechsterVersuch = 0;
    if (m_spool.Leer()) erholt();
}

TDatenantwort::TLieferung TDatenantwort::kopfLiefern() {
    if (!m_dm) return TLieferung::Fehler;
    const TSpooleintrag &e = m_spool.Kopf();
    bool vorhanden = false;
    if (e.Versucht || m_kopfUnsicher) {
        // Its insert may have been committed before the failure or crash: look first.
        const int anzahl = m_dm->GleicheMessdaten(e.Satz, e.Messwerte);
        if (anzahl < 0) return abweisungPruefen();
        vorhanden = anzahl > 0;
    }
    if (!vorhanden) {
        m_kopfUnsicher = true;
        const qint32 r =
            e.Messwerte ? m_dm->SpeichereMessdatensatz(e.Satz) : m_dm->SpeichereEreignis(e.Satz);
        if (r != SpeichernErfolgreich) return abweisungPruefen();
    }
    if (!m_dm->ZaehlerNachziehen(e.Satz, e.Datensatznummer)) return TLieferung::Fehler;
    kopfImSpeicherNachziehen(e);
    if (!m_spool.KopfErledigt()) log(m_spool.LetzterFehler());
    m_kopfUnsicher = false;
    m_abweisungen = 0;
    return TLieferung::Geliefert;
}

// The look-up or the insert failed. While the database answers otherwise, the record itself is
// refused (a value its columns cannot hold): after a few tries it is put aside in a file of its
// own, so it does not hold up the records behind it.
TDatenantwort::TLieferung TDatenantwort::abweisungPruefen() {
    if (!m_dm->Erreichbar()) {
        m_abweisungen = 0;
        return TLieferung::Fehler;
    }
    if (++m_abweisungen < m_e.Abweisungen) return TLieferung::Fehler;
    const TSpooleintrag &e = m_spool.Kopf();
    if (!SpoolzeileAblegen(AbgewieseneDatei(), e)) return TLieferung::Fehler;
    const QString text =
        QStringLiteral("Datensatz von der Datenbank abgewiesen, abgelegt in ") +
        AbgewieseneDatei() +
        QStringLiteral(" (Auftrag %1 Z:%2)").arg(e.Satz.AUFTRAGKEY).arg(e.Satz.ZYKLUSNR);
    log(text + QStringLiteral(": ") + m_dm->LetzterFehler());
    meldung(text);
    if (!m_spool.KopfErledigt()) log(m_spool.LetzterFehler());
    m_kopfUnsicher = false;
    m_abweisungen = 0;
    return TLieferung::Abgewiesen;
}

// The loaded test's header learns what a delivered record of it tells, unless it knows more
// already (records of this run advanced it when they arrived).
void TDatenantwort::kopfImSpeicherNachziehen(const TSpooleintrag &e) {
    if (e.Satz.AUFTRAGKEY != V.AUFTRAGKEY || V.ANZAHLDATENSAETZE >= e.Datensatznummer) return;
    if (V.ANZAHLDATENSAETZE == 1) V.VERSUCHSSTART = e.Satz.ZEITPUNKT;
    V.ANZAHLZYKLENBISHER = e.Satz.ZYKLUSNR;
    V.ANZAHLDATENSAETZE = e.Datensatznummer;
    if (IstVersuchsende(e.Satz.EREIGNISNR)) V.VERSUCHSSTATUS = true;
    rufe(Hooks.Record2Anzeige);
}

void TDatenantwort::fehlschlag(qint64 jetzt) {
    m_naechsterVersuch = jetzt + m_e.Wiederholung;
    m_neuVerbinden = true;
    if (!m_gestoert) {
        m_gestoert = true;
        log(TextDatenbankGestoert + QStringLiteral(": ") +
            (m_dm ? m_dm->LetzterFehler() : QStringLiteral("keine Datenbank")));
        meldung(TextDatenbankGestoert);
    }
    wartendMelden(jetzt);
}

void TDatenantwort::wartendMelden(qint64 jetzt) {
    if (m_spool.Leer()) return;
    if (m_letzteMeldung >= 0 && jetzt - m_letzteMeldung < m_e.Meldeabstand) return;
    m_letzteMeldung = jetzt;
    log(QStringLiteral("Zwischenspeicher: %1 Datensätze warten auf die Datenbank (%2)")
            .arg(m_spool.Anzahl())
            .arg(m_spool.Datei()));
}

void TDatenantwort::erholt() {
    if (m_gestoert || m_nachgetragen > 0)
        log(QStringLiteral("Datenbank erreichbar: %1 Datensätze aus dem Zwischenspeicher "
                           "nachgetragen")
                .arg(m_nachgetragen));
    m_gestoert = false;
    m_nachgetragen = 0;
    m_naechsterVersuch = 0;
    m_letzteMeldung = -1;
}

// ---- calibration reply ----

void TDatenantwort::Eichantwort(const QString &Nutzdaten) {
    try {
        rufe(Hooks.EichdatenAnfordernLoeschen);
        const TAntwortfelder f(Nutzdaten);
        for (int i = 1; i <= eichplaetze; ++i)
            Eichpunkt_Anhaengen(V, m_eichdatenliste, IndexZuPosition(i), f.Zehntel(2 * i - 1),
                                f.Int(2 * i));
        rufe(Hooks.Refresh_Eichkurven);
        eichdateiSchreiben();
        if (f.Int(feldEichkurveFertig) != 1) return;
        V.KALIBRIERWERTE_VORHANDEN = true;
        if (m_dm) m_dm->SpeichereVersuchskopf(V, false);
        rufe(Hooks.Record2Anzeige);
    } catch (const std::exception &e) {
        meldung(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        meldung(QStringLiteral("Fehler beim Verarbeiten der Eichdaten"));
    }
}

// The points stay in memory when the file cannot be written; the operator is told once until
// a write succeeds again.
void TDatenantwort::eichdateiSchreiben() {
    const QString datei = Eichdateiname(V.VERSUCHSNR);
    if (V.VERSUCHSNR.trimmed().isEmpty() || datei.isEmpty()) return;
    if (EichlisteSpeichern(V.VERSUCHSNR, m_eichdatenliste)) {
        m_eichdateiFehler = false;
        return;
    }
    log(TextEichdateiFehler + QStringLiteral(": ") + datei);
    if (!m_eichdateiFehler) meldung(TextEichdateiFehler + QStringLiteral("<BR>") + datei);
    m_eichdateiFehler = true;
}

// ---- helpers ----

void TDatenantwort::log(const QString &text) {
    if (Hooks.Logzeile) Hooks.Logzeile(logArt, text);
}

void TDatenantwort::meldung(const QString &text) {
    if (Hooks.ErrInfo)
        Hooks.ErrInfo(text);
    else
        ErrInfo(text);
}

void TDatenantwort::rufe(const std::function<void()> &hook) {
    if (hook) hook();
}
