// The data module: the program's single database connection and every SQL statement it runs.
// Three named connections stand for the transactions TaRead (selects), TaWrite (header rows) and
// TAProc (the stored procedures); every operation runs in its own short transaction that is
// committed or rolled back before the call returns. Values are always bound as parameters.
#pragma once

#include "model/Chartdaten.h"
#include "model/Versuchskopf.h"
#include "model/records.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVector>

#include <functional>

// Where the database is and how to log in; read from the settings by DatenbankZugangLesen.
struct TDatenbankZugang {
    QString Datenbank; // a file (embedded engine) or "host:path" / "host/port:path" (server)
    QString Benutzer;
    QString Passwort;
    QString Rolle;
    QString ClientBibliothek; // "Firebird_DLL"; on Linux the driver loads libfbclient itself
};

// Reads section "Path" keys "ZYR418DB" and "Firebird_DLL", and section "ZYR418" keys
// "DB_Benutzer", "DB_Passwort" and "DB_Rolle"; missing keys are written back with their default.
TDatenbankZugang DatenbankZugangLesen();

// The database setting split into server and file: an empty host means the embedded engine.
struct TDatenbankOrt {
    QString Host;
    int Port = -1; // -1: the server's default port
    QString Pfad;
};
TDatenbankOrt DatenbankOrt(const QString &datenbank);

// One element of the order list.
struct TAuftragsKeyID {
    qint32 AUFTRAGKEY = 0;
    QString VERSUCHSNR;
};

// Column numbers of the rows QueryMessungLesen hands out; the query names its columns in this
// order (the table itself may keep them in any order, with more columns).
namespace Messung {
enum Spalte : int {
    AUFTRAGKEY,
    ZEITPUNKT,
    ZYKLUSNR,
    EREIGNIS,
    EREIGNISTEXT,
    STRANG,
    SUMMENSTROM,
    TEMPERATUR,
    BAUTEILNR,
    TEMP_MAX,
    TEMP_MIN,
    VF_ANFANG,
    VF_ENDE,
    VM_ANFANG,
    VM_ENDE,
    TVM_ANFANG,
    TVM_ENDE,
    IG,
    VG,
    FUNKTION,
    TEMP_RUECKLAUF,
    TEMP_VORLAUF,
    Spaltenzahl
};
} // namespace Messung

// What became of a new header row.
enum class TKopfNeu {
    Gespeichert,      // inserted, read back, the header is bound to it
    NichtGespeichert, // the insert failed (or no connection)
    NichtGelesen,     // inserted, but the row could not be read back
};

// Whose fault a failed insert or look-up of a record is. Satz: the database refuses this
// record (a value its columns or constraints cannot take); the same record will fail again,
// the next one may pass. Datenbank: the database takes nothing (a missing table or
// procedure, an I/O error, a full disk, a read-only file, no connection).
enum class TFehlerart { Keiner, Satz, Datenbank };

// The kind of a failure by the engine's SQL code (QSqlError::nativeErrorCode of the QIBASE
// driver). Anything not known as a refusal of the values is the database's.
TFehlerart Fehlerart(const QSqlError &e);
// The cause of a failure of the database in the operator's words.
QString Fehlerursache(const QSqlError &e);

// Results of SpeichereMessdatensatz and SpeichereEreignis.
constexpr qint32 SpeichernNichtAusgefuehrt = 0; // key 0, no connection, or preparing failed
constexpr qint32 SpeichernErfolgreich = 2;      // executed and committed
constexpr qint32 SpeichernFehlgeschlagen = 3;   // execution or commit failed, rolled back

class TDM418 {
public:
    explicit TDM418(TDatenbankZugang zugang);
    ~TDM418();
    TDM418(const TDM418 &) = delete;
    TDM418 &operator=(const TDM418 &) = delete;

    // Connects and loads the order list. A failure is shown once (Meldungsbox) and logged; the
    // module stays usable and every later operation fails softly.
    bool DataModuleCreate();
    // Closes every connection; safe to call twice.
    void DataModuleDestroy();
    bool Verbunden() const { return m_verbunden; }
    // The text of the last failure (never contains the password).
    QString LetzterFehler() const { return m_fehler; }
    // The kind and the cause of the last failed insert or look-up of a record.
    TFehlerart LetzteFehlerart() const { return m_fehlerart; }
    QString LetzteUrsache() const { return m_ursache; }

    // Rebuilds Auftragsliste, ordered by the upper-cased test number; false on failure (then
    // the list stays as it was, and the log says so).
    bool LadeAuftragsliste();
    // Reads the header row of the key into Kopf (calibration tables untouched). A missing key
    // resets Kopf with InitVersuchskopf(Kopf, true) and returns false.
    bool LadeVersuchskopf(qint32 AUFTRAGKEY, TVersuchskopfDaten &Kopf);
    // The last LadeVersuchskopf failed in the database (the row could not be read, a column is
    // missing), not for want of the key; LetzterFehler tells why. The same fault of repeated
    // loads is logged once, until a load succeeds or the fault changes.
    bool KopfLesefehler() const { return !m_kopffehler.isEmpty(); }
    // Neu: NeuerVersuchskopf. Otherwise updates the row the last LadeVersuchskopf found (or
    // the last insert made); BELEGUNG and VERSUCHSSTATUSTEXT keep their stored values. Nothing
    // is written when the last load found no row or when that row is not Kopf's test
    // (Kopf.AUFTRAGKEY). True when the row was written.
    bool SpeichereVersuchskopf(TVersuchskopfDaten &Kopf, bool Neu);
    // Inserts a new row with a key from GEN_AUFTRAGKEY (Kopf.BELEGUNG := BELEGUNG_AKTUELL),
    // reads it back by that key (or, should the row have got another key, by its number) and
    // binds the header to the key that came back: Kopf.AUFTRAGKEY and the row later updates
    // go to. When the row cannot be read back, the header stays bound to the row it was on.
    TKopfNeu NeuerVersuchskopf(TVersuchskopfDaten &Kopf);
    // Whether a stored test has this number, without regard to case, as the database holds it
    // now: 1 yes, 0 no, -1 the database could not be asked.
    int VersuchsnrVergeben(const QString &Versuchsnr);
    // Fills the chart data from the test's rows; true when the test has at least one row.
    // Also makes the key the parameter of QueryMessung.
    bool LadeChartdaten(qint32 AUFTRAGKEY, TChartDaten &Chartdaten);
    qint32 SpeichereMessdatensatz(const TMessdatensatz &Satz);
    qint32 SpeichereEreignis(const TMessdatensatz &Satz);

    // QueryMessung: the 22 columns of Messung::Spalte FROM MESSDATEN where Auftragkey =
    // :Auftragkey order by Zeitpunkt, Zyklusnr, with the key of the last LadeChartdaten (0: none
    // yet, no rows).
    qint32 QueryMessungAuftragkey() const { return m_messungKey; }
    // Runs QueryMessung and hands every row to zeile (columns: Messung::Spalte; a NULL column
    // reads as a null QVariant) until zeile returns false; the query is finished and its
    // transaction committed before the call returns. False when the query failed.
    // With TZeitspalte::Millisekunden the column ZEITPUNKT holds the stored wall-clock time as
    // milliseconds since 1970-01-01 00:00:00 (a number): the driver then makes no local
    // date-time, with its time-zone look-up, of every row.
    enum class TZeitspalte { Zeitpunkt, Millisekunden };
    bool QueryMessungLesen(const std::function<bool(const QSqlQuery &)> &zeile,
                           TZeitspalte zeit = TZeitspalte::Zeitpunkt);

    // Delivery of records the database could not take at first (udm418_spool.cpp).
    // Opens the three connections anew after the database was unreachable (server restarted,
    // file away); the header row the module stands on stays the same. Shows no message; false
    // while the database cannot be reached (LetzterFehler tells why). An outage is logged once
    // at its first failed attempt and once when a connection succeeds again, with the number
    // of failed attempts.
    bool Wiederverbinden();
    // The database answers a trivial select on the connection of the stored procedures.
    bool Erreichbar();
    // How many MESSDATEN rows equal the record in every column the insert fills (for an event
    // row the first seven); -1 when the select failed.
    int GleicheMessdaten(const TMessdatensatz &Satz, bool Messwerte);
    // Advances the header row of the record's test the way the received record advances the
    // header, but only while the row counts fewer records than Datensatznummer: cycles,
    // count, start of recording (count 1 before) and the end of the test (events 5 and 6).
    // False when the update failed.
    bool ZaehlerNachziehen(const TMessdatensatz &Satz, qint32 Datensatznummer);

    QVector<TAuftragsKeyID> Auftragsliste;

private:
    enum Verbindung { TaRead, TaWrite, TAProc };
    QString verbindungsname(Verbindung v) const;
    bool verbinden(Verbindung v);
    // Opens all three; counts a failed attempt, and logs the end of an outage.
    bool verbindungenOeffnen();
    void fehler(const QString &text);
    qint32 speichereProzedur(const TMessdatensatz &Satz, bool messdatensatz);
    bool kopfEinfuegen(TVersuchskopfDaten &Kopf, qint32 &key);
    qint32 neuenKopfFinden(qint32 key, const QString &Versuchsnr);
    bool kopfAendern(const TVersuchskopfDaten &Kopf);
    bool chartdatenLesen(qint32 AUFTRAGKEY, TChartDaten &Chartdaten, qint64 &zeilen);

    TDatenbankZugang m_zugang;
    QString m_praefix;
    bool m_verbunden = false;
    int m_fehlversuche = 0; // failed attempts to connect since the last success
    QString m_fehler;
    TFehlerart m_fehlerart = TFehlerart::Keiner;
    QString m_ursache;
    void satzfehler(const QString &was, const QSqlError &e, bool vorbereitet);
    qint32 m_kopfKey = 0;    // the row the header dataset stands on; 0 = none
    QString m_kopffehler;    // the fault of the last header load; empty = none
    qint32 m_messungKey = 0; // parameter Auftragkey of QueryMessung
};

// The program's one instance, created at start right after the main window.
inline TDM418 *DM418 = nullptr;
