// The stand's data record and calibration replies: a data reply becomes the main window's
// Messdatensatz, advances the test header's counters and is stored in the database; a
// calibration reply fills the calibration tables, the calibration list and the calibration
// file. Records the database cannot take wait in a durable spool in the data folder and are
// delivered, in order and exactly once, as soon as the database works again.
//
// The class holds no widget; what the main window does in between (loading a test, refreshing
// the panels and charts, logging) it reaches through the hooks.
#pragma once

#include "data/Spool.h"
#include "link/Drosselmeldung.h"
#include "model/Versuchskopf.h"
#include "model/records.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class TAntwortfelder;
class TDM418;

struct TDatenantwortHooks {
    std::function<void(qint32)> LadeVersuch;                         // make the key's test current
    std::function<void()> CheckAnlagenanzeige;                       // plant status panel
    std::function<void()> Record2Anzeige;                            // header panel
    std::function<void(const TMessdatensatz &)> addNewvaluestoChart; // history charts
    std::function<void()> Refresh_Eichkurven;                        // calibration chart
    std::function<void(int, const QString &)> Logzeile;              // day log and debug listing
    std::function<void(const QString &)> ErrInfo;                    // unset: the message window
    std::function<void()> EichdatenAnfordernLoeschen;                // the link's request flag
};

// Section "ZYR418" of the settings file; the spool file lies in the data folder.
struct TSpooleinstellungen {
    QString Datei;            // Datapath + "/ZYR418_Spool.txt"
    int Wiederholung = 2000;  // "Spool_Wiederholung": ms between attempts during an outage
    int Meldeabstand = 60000; // "Spool_Meldeabstand": ms between log lines on waiting records
    int Zeitscheibe = 50;     // ms one tick may spend delivering waiting records
    int Abweisungen = 3;      // failed inserts of a record while the database answers
};

// Reads the two keys (a missing key is written back with its default).
TSpooleinstellungen LeseSpooleinstellungen();

// The operator's message while records wait for the database.
extern const QString TextDatenbankGestoert;
// The reason of a record whose test key names no test of the database.
extern const QString TextAuftragUnbekannt;
// The operator's message when the calibration file cannot be written.
extern const QString TextEichdateiFehler;

class TDatenantwort {
public:
    TDatenantwort(TVersuchskopfDaten &Versuchskopf, TMessdatensatz &Messdatensatz,
                  TAnlagenzustand &Anlage, QStringList &Eichdatenliste, TDM418 *DM,
                  TSpooleinstellungen Einstellungen);

    TDatenantwortHooks Hooks;

    // The payload (after the letter) of a data reply "D" and of a calibration reply "K".
    void Datenantwort(const QString &Nutzdaten);
    void Eichantwort(const QString &Nutzdaten);

    // At program start, after the data module connected: reads a spool a former run left and
    // delivers what it can at once.
    void SpoolStart();
    // Tries the records of the refused-records file again (SpoolStart does at every start once
    // the spool has drained); none is stored twice. Returns how many were delivered.
    qsizetype AbgewieseneNachliefern();
    // From the connection tick: delivers waiting records when the database works again.
    // Returns at once while nothing waits.
    void SpoolNachliefern();

    qsizetype SpoolWartend() const { return m_spool.Anzahl(); }
    bool DatenbankGestoert() const { return m_gestoert; }
    QString SpoolDatei() const { return m_spool.Datei(); }
    // The file of records the database refused (kept for a look by hand).
    QString AbgewieseneDatei() const;
    // Data replies refused in this run (malformed, or of a test the database does not know).
    qsizetype AbgewieseneAntworten() const { return m_abgewieseneAntworten; }

private:
    enum class TLieferung { Geliefert, Abgewiesen, Fehler };
    // What became of a received record: not stored (no test, or stored already), stored,
    // put into the spool without an insert, or an insert that ran and failed (then spooled).
    enum class TEinfuegen { Nicht, Gespeichert, Gespoolt, Fehlgeschlagen };

    void datenantwort(const QString &nutzdaten);
    QString pruefen(const QString &nutzdaten, TMessdatensatz &satz, qint32 &nummer);
    bool auftragBekannt(qint32 key);
    void antwortAbweisen(const QString &nutzdaten, const QString &grund);
    void sperrschichttemperaturen();
    void versuchWechseln();
    void lueckeMelden(qint32 datensatznummer);
    bool schonGespeichert(bool messwerte);
    void zaehlerFortschreiben(qint32 datensatznummer);
    TEinfuegen speichern(bool messwerte, qint32 datensatznummer, bool pruefen);
    void spoolen(bool messwerte, bool versucht, qint32 datensatznummer);

    void nachliefern(bool erzwingen);
    TLieferung kopfLiefern();
    TLieferung abweisungPruefen();
    TLieferung unbekanntAblegen();
    void kopfImSpeicherNachziehen(const TSpooleintrag &e);
    void fehlschlag(qint64 jetzt);
    void wartendMelden(qint64 jetzt);
    void erholt();
    void eichdateiSchreiben();

    QString spoolFehlerText() const;
    void log(const QString &text);
    void datenFehler(const QString &grund, const QString &nutzdaten);
    void eichFehler(const QString &text);
    void meldung(const QString &text);
    void rufe(const std::function<void()> &hook);

    TVersuchskopfDaten &V;
    TMessdatensatz &M;
    TAnlagenzustand &m_anlage;
    QStringList &m_eichdatenliste;
    TDM418 *m_dm;
    TSpooleinstellungen m_e;
    TSpool m_spool;

    bool m_gestoert = false;       // the operator was told that the database is unreachable
    bool m_neuVerbinden = false;   // the next attempt opens the connections anew first
    bool m_kopfUnsicher = false;   // the head entry's insert may have been committed
    int m_abweisungen = 0;         // failed inserts of the head while the database answered
    qint64 m_naechsterVersuch = 0; // monotonic ms
    qint64 m_letzteMeldung = -1;
    TDrosselmeldung m_datenFehler;
    TDrosselmeldung m_eichFehler;
    qsizetype m_nachgetragen = 0; // delivered since the outage began
    bool m_eichdateiFehler = false;
    bool m_spoolFehler = false; // the spool file could not be written: records in memory only
    bool m_liefert = false;     // a delivery is running
    qint32 m_letzterKey = 0;    // test of the last data reply handled
    qsizetype m_abgewieseneAntworten = 0; // replies refused in this run
    qint64 m_letzteAbweisung = -1;        // monotonic ms of the last refusal told
    int m_abweisungenUngemeldet = 0;      // refusals since then, not told yet
    QSet<qint32> m_unbekannteAuftraege;   // unknown test keys told already
};
