#include "app/Datenantwort.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/bzlib_Logging.h"
#include "bzlib/bzlib_msg.h"
#include "data/udm418.h"
#include "link/Anlagentexte.h"
#include "link/Antwortfelder.h"
#include "link/StandLink.h"
#include "model/Eichdaten.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopedValueRollback>

#include <array>
#include <exception>

namespace {

// "1 Datensatz", "2 Datensätze": a count of records as the operator reads it.
QString datensaetze(qint64 n) {
    return n == 1 ? QStringLiteral("1 Datensatz") : QStringLiteral("%1 Datensätze").arg(n);
}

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
const QString TextAuftragUnbekannt = QStringLiteral("Auftrag unbekannt");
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
    // A failing step ends the reply; what was changed stays changed. The log tells what was
    // dropped, once per interval with the count of the others.
    try {
        datenantwort(Nutzdaten);
    } catch (const std::exception &e) {
        datenFehler(QString::fromLocal8Bit(e.what()), Nutzdaten);
    } catch (...) {
        datenFehler(QStringLiteral("unbekannter Fehler"), Nutzdaten);
    }
}

void TDatenantwort::datenantwort(const QString &nutzdaten) {
    // The whole reply is read and checked before anything changes: a reply that is refused
    // leaves the record, the counters and the header as they were.
    TMessdatensatz satz = M;
    qint32 nummer = 0;
    const QString grund = pruefen(nutzdaten, satz, nummer);
    if (!grund.isEmpty()) {
        antwortAbweisen(nutzdaten, grund);
        return;
    }
    M = satz;
    m_anlage.AnlagenAuftragskey = M.AUFTRAGKEY;
    const bool messwerte = M.BAUTEILNR > 0 || M.STRANG > 0;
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

namespace {

// Field n as a decimal integer that fits 32 bits; false for anything else (missing, empty,
// "inf", "nan", 2^31).
bool ganzzahl(const TAntwortfelder &f, int n, qint32 &wert) {
    bool ok = false;
    wert = f.Text(n).toInt(&ok);
    return ok;
}

// The time stamp "yymmddhhnnss": twelve digits of a real date and time.
bool zeitstempel(QStringView text, QDateTime &wert) {
    if (text.size() != 12) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    const auto teil = [&](int i) { return text.mid(i, 2).toInt(); };
    const QDate datum(2000 + teil(0), teil(2), teil(4));
    const QTime zeit(teil(6), teil(8), teil(10));
    if (!datum.isValid() || !zeit.isValid()) return false;
    wert = QDateTime(datum, zeit);
    return true;
}

constexpr int felderEreignis = 7;
constexpr int felderBauteil = 17;
constexpr int felderStrang = 21;
constexpr int maxBauteilindex = 18;

} // namespace

// Reads the reply into satz; the reason it is refused, or empty when it is taken.
QString TDatenantwort::pruefen(const QString &nutzdaten, TMessdatensatz &satz, qint32 &nummer) {
    const TAntwortfelder f(nutzdaten);
    if (f.Anzahl() < felderEreignis)
        return QStringLiteral("%1 Felder, ein Datensatz hat mindestens %2")
            .arg(f.Anzahl())
            .arg(felderEreignis);
    std::array<qint32, felderStrang + 1> z{};
    const auto keineZahl = [&](int n) {
        return QStringLiteral("Feld %1 ist keine Zahl: \"%2\"").arg(n).arg(f.Text(n).left(40));
    };
    for (int n : {1, 3, 4, 5, 6, 7})
        if (!ganzzahl(f, n, z[size_t(n)])) return keineZahl(n);
    const qint32 index = z[6];
    const qint32 strang = z[7];
    if (index < 0 || index > maxBauteilindex)
        return QStringLiteral("Bauteilindex %1 außerhalb 0..%2").arg(index).arg(maxBauteilindex);
    if (strang < 0) return QStringLiteral("Strang %1 ungültig").arg(strang);
    const int felder = strang > 0 ? felderStrang : index > 0 ? felderBauteil : felderEreignis;
    if (f.Anzahl() < felder)
        return QStringLiteral("%1 Felder, ein Datensatz dieser Art hat %2")
            .arg(f.Anzahl())
            .arg(felder);
    const int letztesWertfeld = strang > 0 ? felderStrang : felder;
    for (int n = felderEreignis + 1; n <= letztesWertfeld; ++n) {
        if (n <= felderBauteil && index == 0) continue; // no DUT: its fields are not read
        if (!ganzzahl(f, n, z[size_t(n)])) return keineZahl(n);
    }
    QDateTime zeitpunkt;
    if (!zeitstempel(f.Text(2), zeitpunkt))
        return QStringLiteral("Zeitpunkt ungültig: \"%1\"").arg(f.Text(2).left(40));
    const qint32 key = z[1];
    nummer = z[3];
    if (nummer < 1) return QStringLiteral("laufende Nummer %1 ungültig").arg(nummer);
    // The running number may raise the count only up to what the stand said it holds.
    const qint32 gezaehlt = key == V.AUFTRAGKEY ? V.ANZAHLDATENSAETZE : 0;
    if (nummer > gezaehlt && nummer > m_anlage.Datensaetze_Anlage)
        return QStringLiteral("laufende Nummer %1 über dem Zähler des Prüfstands (%2)")
            .arg(nummer)
            .arg(m_anlage.Datensaetze_Anlage);
    if (key < 0 || !auftragBekannt(key)) return TextAuftragUnbekannt;

    satz.AUFTRAGKEY = key;
    satz.ZEITPUNKT = zeitpunkt;
    satz.ZYKLUSNR = z[4];
    satz.EREIGNISNR = z[5];
    satz.EREIGNISTEXT = get_Ereignis_or_Fehler_text(satz.EREIGNISNR).left(breiteEreignistext);
    satz.BAUTEILNR = IndexZuPosition(index);
    satz.STRANG = strang;
    if (index > 0) {
        TBauteilwerte &w = satz.Werte;
        w.TEMP_MAX = z[8] / 10.0;
        w.TEMP_MIN = z[9] / 10.0;
        w.VF_ANFANG = z[10];
        w.VF_ENDE = z[11];
        w.VM_ANFANG = z[12];
        w.VM_ENDE = z[13];
        w.Bauteilstatus = low16(z[14]);
        w.IG = z[15] / 10.0;
        w.VG = z[16];
        w.FUNKTION = low16(z[17]);
    }
    if (strang > 0) {
        satz.SUMMENSTROM = z[18] / 10.0;
        satz.TEMP = z[19] / 10.0;
        satz.TEMPVorlauf = z[20] / 10.0;
        satz.TEMPRuecklauf = z[21] / 10.0;
    }
    return {};
}

// Key 0 (no test) is taken as it always was: nothing is stored. Another key must name a
// test of the database; a list read before the test was made is read anew once. When the
// database cannot be asked, the record is taken: it waits in the spool like any other.
bool TDatenantwort::auftragBekannt(qint32 key) {
    if (key == 0 || key == V.AUFTRAGKEY || !m_dm) return true;
    const auto inListe = [&] {
        for (const TAuftragsKeyID &a : m_dm->Auftragsliste)
            if (a.AUFTRAGKEY == key) return true;
        return false;
    };
    if (inListe()) return true;
    if (!m_dm->Verbunden() || !m_dm->LadeAuftragsliste()) return true;
    return inListe();
}

// A refused reply is written as it came, with its reason, to the file of refused records, and
// told: every reply in the day log and the message window, at most once per report interval
// (the ones in between are counted in the next line); a test key the database does not know
// once per key.
void TDatenantwort::antwortAbweisen(const QString &nutzdaten, const QString &grund) {
    const bool abgelegt = AntwortAblegen(AbgewieseneDatei(), grund, nutzdaten);
    ++m_abgewieseneAntworten;
    const QString wo = abgelegt ? QStringLiteral(", abgelegt in ") + AbgewieseneDatei()
                                : QStringLiteral(", nicht abgelegt (") + AbgewieseneDatei() +
                                      QStringLiteral(" nicht beschreibbar)");
    if (grund == TextAuftragUnbekannt) {
        const qint32 key = TAntwortfelder(nutzdaten).Int(1);
        if (m_unbekannteAuftraege.contains(key)) return;
        m_unbekannteAuftraege.insert(key);
        const QString text = QStringLiteral("Datensatz abgewiesen: %1 (Auftragkey %2)%3")
                                 .arg(grund)
                                 .arg(key)
                                 .arg(wo);
        log(text);
        meldung(text);
        return;
    }
    const qint64 jetzt = Zaehlerstand();
    if (m_letzteAbweisung >= 0 && jetzt - m_letzteAbweisung < m_e.Meldeabstand) {
        ++m_abweisungenUngemeldet;
        return;
    }
    m_letzteAbweisung = jetzt;
    QString text = QStringLiteral("Datenantwort abgewiesen: ") + grund + wo;
    if (m_abweisungenUngemeldet > 0)
        text += QStringLiteral(" (dazu %1 weitere seit der letzten Meldung)")
                    .arg(m_abweisungenUngemeldet);
    m_abweisungenUngemeldet = 0;
    log(text + QStringLiteral(": D") + nutzdaten.left(200));
    meldung(text);
}

void TDatenantwort::sperrschichttemperaturen() {
    M.Werte.TVM_ANFANG = tvj(V, M.BAUTEILNR, M.Werte.VM_ANFANG);
    M.Werte.TVM_ENDE = tvj(V, M.BAUTEILNR, M.Werte.VM_ENDE);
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
    // A record the database refuses for its values waits for its tries like any other, but
    // tells no outage; one the database takes nothing of does.
    if (m_dm && m_dm->LetzteFehlerart() == TFehlerart::Satz)
        m_naechsterVersuch = 0;
    else
        fehlschlag(Zaehlerstand());
    return ergebnis == SpeichernFehlgeschlagen ? TEinfuegen::Fehlgeschlagen : TEinfuegen::Gespoolt;
}

void TDatenantwort::spoolen(bool messwerte, bool versucht, qint32 datensatznummer) {
    TSpooleintrag e;
    e.Messwerte = messwerte;
    e.Versucht = versucht;
    e.Datensatznummer = datensatznummer;
    e.Satz = M;
    if (m_spool.Anhaengen(std::move(e))) {
        m_spoolFehler = false;
        return;
    }
    // The records wait in memory only: the operator learns it once, and how many; the count
    // goes on in the log with the waiting records.
    log(m_spool.LetzterFehler());
    if (m_spoolFehler) return;
    m_spoolFehler = true;
    meldung(spoolFehlerText());
}

QString TDatenantwort::spoolFehlerText() const {
    return QStringLiteral("Zwischenspeicher %1 kann nicht geschrieben werden: %2 nur "
                          "im Arbeitsspeicher - sie gehen verloren, wenn das Programm endet")
        .arg(m_spool.Datei(), datensaetze(m_spool.Anzahl()));
}

// ---- delivery of waiting records ----

void TDatenantwort::SpoolStart() {
    if (!m_spool.LetzterFehler().isEmpty()) log(m_spool.LetzterFehler());
    if (m_spool.Beschaedigt() > 0)
        log(QStringLiteral("Zwischenspeicher: %1 beschädigte Zeilen übergangen (%2.alt)")
                .arg(m_spool.Beschaedigt())
                .arg(m_spool.Datei()));
    if (m_spool.Leer()) {
        AbgewieseneNachliefern();
        return;
    }
    log(QStringLiteral("Zwischenspeicher: %1 aus dem letzten Lauf")
            .arg(datensaetze(m_spool.Anzahl())));
    m_neuVerbinden = !m_dm || !m_dm->Verbunden();
    nachliefern(true);
    if (m_spool.Leer()) AbgewieseneNachliefern();
}

// The records the database refused once are tried again at every start, after the spool has
// drained: a record whose equal row is in the table already counts as delivered, so none is
// stored twice. What the database refuses again stays in the file, as do the refused replies
// (kept for a look by hand) and records of a test the database does not know. A database that
// takes nothing ends the attempt; everything not delivered stays.
qsizetype TDatenantwort::AbgewieseneNachliefern() {
    QFile f(AbgewieseneDatei());
    if (!m_dm || !m_dm->Verbunden() || !m_spool.Leer() || !f.exists()) return 0;
    if (!f.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("Abgewiesene Datensätze nicht lesbar: ") + f.fileName());
        return 0;
    }
    QList<QByteArray> bleiben;
    qsizetype geliefert = 0;
    bool gestoert = false;
    while (!f.atEnd()) {
        const QByteArray zeile = f.readLine().trimmed();
        if (zeile.isEmpty()) continue;
        TSpooleintrag e;
        if (gestoert || !SpoolzeileLesen(zeile, e) || !auftragBekannt(e.Satz.AUFTRAGKEY)) {
            bleiben << zeile;
            continue;
        }
        const int anzahl = m_dm->GleicheMessdaten(e.Satz, e.Messwerte);
        bool ok = anzahl > 0;
        if (anzahl == 0)
            ok = (e.Messwerte ? m_dm->SpeichereMessdatensatz(e.Satz)
                              : m_dm->SpeichereEreignis(e.Satz)) == SpeichernErfolgreich;
        ok = ok && m_dm->ZaehlerNachziehen(e.Satz, e.Datensatznummer);
        if (ok) {
            ++geliefert;
            kopfImSpeicherNachziehen(e);
            continue;
        }
        gestoert = m_dm->LetzteFehlerart() != TFehlerart::Satz;
        bleiben << zeile;
    }
    f.close();
    if (geliefert == 0) return 0;
    bool geschrieben = true;
    if (bleiben.isEmpty()) {
        geschrieben = QFile::remove(f.fileName());
    } else {
        QSaveFile neu(f.fileName());
        const QByteArray daten = bleiben.join("\r\n") + "\r\n";
        geschrieben =
            neu.open(QIODevice::WriteOnly) && neu.write(daten) == daten.size() && neu.commit();
    }
    QString text = geliefert == 1
                       ? QStringLiteral("1 abgewiesener Datensatz nachgetragen")
                       : QStringLiteral("%1 abgewiesene Datensätze nachgetragen").arg(geliefert);
    if (!bleiben.isEmpty())
        text += QStringLiteral(", %1 Zeilen bleiben in %2").arg(bleiben.size()).arg(f.fileName());
    if (!geschrieben)
        text += QStringLiteral(" (Datei nicht erneuert: ") + f.fileName() +
                QStringLiteral(" - beim nächsten Start werden sie gefunden, nicht doppelt "
                               "gespeichert)");
    log(text);
    meldung(text);
    return geliefert;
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
    const qint64 jetzt = Zaehlerstand();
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
            fehlschlag(Zaehlerstand());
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
    // A record that waited while the database could not be asked may name a test it does not
    // have: it is put aside, never stored as a row of no test.
    if (!auftragBekannt(e.Satz.AUFTRAGKEY)) return unbekanntAblegen();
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
    // A missing table or procedure, an I/O error or a full disk is the database's fault, not
    // the record's: it waits in the spool, in order, however often it is tried.
    if (m_dm->LetzteFehlerart() != TFehlerart::Satz || !m_dm->Erreichbar()) {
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

TDatenantwort::TLieferung TDatenantwort::unbekanntAblegen() {
    const TSpooleintrag &e = m_spool.Kopf();
    if (!SpoolzeileAblegen(AbgewieseneDatei(), e)) return TLieferung::Fehler;
    if (!m_unbekannteAuftraege.contains(e.Satz.AUFTRAGKEY)) {
        m_unbekannteAuftraege.insert(e.Satz.AUFTRAGKEY);
        const QString text = QStringLiteral("Datensatz abgewiesen: %1 (Auftragkey %2), abgelegt "
                                            "in %3")
                                 .arg(TextAuftragUnbekannt)
                                 .arg(e.Satz.AUFTRAGKEY)
                                 .arg(AbgewieseneDatei());
        log(text);
        meldung(text);
    }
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
        const QString ursache =
            !m_dm ? QStringLiteral("keine Datenbank")
            : m_dm->LetzteFehlerart() == TFehlerart::Datenbank && !m_dm->LetzteUrsache().isEmpty()
                ? m_dm->LetzteUrsache()
                : m_dm->LetzterFehler();
        log(TextDatenbankGestoert + QStringLiteral(": ") + ursache);
        meldung(TextDatenbankGestoert + QStringLiteral("<BR>Ursache: ") + ursache);
    }
    wartendMelden(jetzt);
}

void TDatenantwort::wartendMelden(qint64 jetzt) {
    if (m_spool.Leer()) return;
    if (m_letzteMeldung >= 0 && jetzt - m_letzteMeldung < m_e.Meldeabstand) return;
    m_letzteMeldung = jetzt;
    log(QStringLiteral("Zwischenspeicher: %1 %2 auf die Datenbank (%3)")
            .arg(datensaetze(m_spool.Anzahl()),
                 m_spool.Anzahl() == 1 ? QStringLiteral("wartet") : QStringLiteral("warten"),
                 m_spool.Datei()) +
        (m_spoolFehler ? QStringLiteral(" - nur im Arbeitsspeicher") : QString()));
}

void TDatenantwort::erholt() {
    if (m_gestoert || m_nachgetragen > 0)
        log(QStringLiteral("Datenbank erreichbar: %1 aus dem Zwischenspeicher nachgetragen")
                .arg(datensaetze(m_nachgetragen)));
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
        eichFehler(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        eichFehler(QStringLiteral("Fehler beim Verarbeiten der Eichdaten"));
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

void TDatenantwort::datenFehler(const QString &grund, const QString &nutzdaten) {
    const QString zeile = m_datenFehler.Melden(
        QStringLiteral("Datensatz nicht verarbeitet (%1): D%2").arg(grund, nutzdaten.left(200)),
        Zaehlerstand());
    if (!zeile.isEmpty()) log(zeile);
}

// A calibration reply that fails every time is told once per interval, with the count of the
// ones kept quiet.
void TDatenantwort::eichFehler(const QString &text) {
    const QString zeile = m_eichFehler.Melden(text, Zaehlerstand());
    if (!zeile.isEmpty()) meldung(zeile);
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
