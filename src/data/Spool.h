// A durable queue of received records that the database has not taken yet. Each record is one
// line of a text file in the data folder, written and forced onto the disk before the append
// returns; a delivered record is acknowledged by a line of its own, so nothing is rewritten on
// the way. The file survives a crash of the program: at the next start the records still
// waiting are read back in their order.
//
// Line format (ASCII, fields separated by ";", lines end in CR LF, version tag first):
//   ZS1;nr;M|E;versucht;lfdnr;key;zeit;zyklus;bauteil;strang;ereignis;text;<16 values>;crc
//   ZQ1;nr;crc                      (record nr is in the database)
// The text is percent-encoded Windows-1252, numbers are decimal with "." and up to 17
// significant digits, the time is ISO 8601 with milliseconds (local time), crc is the CRC-32
// of everything before ";crc" in hexadecimal. A line with a wrong checksum, a wrong field count
// or without its line end (torn by a crash while it was written) is skipped.
#pragma once

#include "model/records.h"

#include <QFile>
#include <QString>

#include <deque>

// Events 5 ("VersuchsEnde Dauer") and 6 ("VersuchsEnde User") end a test.
constexpr bool IstVersuchsende(qint32 EREIGNISNR) {
    return EREIGNISNR == 5 || EREIGNISNR == 6;
}

// One record waiting for the database.
struct TSpooleintrag {
    bool Messwerte = true;      // stored through INS_MESSDATENSATZ, otherwise INS_EREIGNIS
    bool Versucht = false;      // an insert was tried already, so it may have been committed
    qint32 Datensatznummer = 0; // the stand's running number of the record
    TMessdatensatz Satz;
    quint64 Nummer = 0; // the record's number in the file, given by Anhaengen
};

// The line of an entry (without the line end), and the entry of a line; false for a damaged
// line, a line of another kind or version.
QByteArray Spoolzeile(const TSpooleintrag &eintrag);
bool SpoolzeileLesen(const QByteArray &zeile, TSpooleintrag &eintrag);

// Appends the entry's line to a file (created when missing) and forces it onto the disk; the
// file of records the database refused.
bool SpoolzeileAblegen(const QString &datei, const TSpooleintrag &eintrag);

// Appends a data reply that was refused as it came, with the reason, to a file (created when
// missing) and forces it onto the disk. The line: ZA1;time of receipt (ISO 8601);reason;reply;crc
// with reason and reply percent-encoded UTF-8 (letters, digits and ",.-+" stay as they are).
bool AntwortAblegen(const QString &datei, const QString &grund, const QString &antwort);
// The reason and the reply of such a line; false for any other line.
bool AntwortzeileLesen(const QByteArray &zeile, QString &grund, QString &antwort);

class TSpool {
public:
    explicit TSpool(QString datei);
    ~TSpool();
    TSpool(const TSpool &) = delete;
    TSpool &operator=(const TSpool &) = delete;

    // Reads the file: the entries not yet acknowledged, in their order. A missing file is an
    // empty spool. Damaged lines are skipped and counted; when the file held any, or held
    // acknowledgements, it is written again with just the waiting entries. False when the file
    // exists but cannot be read.
    bool Laden();

    // Appends an entry durably (written and forced onto the disk); the entry gets its number.
    // When the file cannot be written the entry still waits in memory and the result is false;
    // the next append writes the whole file anew.
    bool Anhaengen(TSpooleintrag eintrag);

    bool Leer() const { return m_eintraege.empty(); }
    qsizetype Anzahl() const { return qsizetype(m_eintraege.size()); }
    // The oldest waiting entry; only while not Leer().
    const TSpooleintrag &Kopf() const { return m_eintraege.front(); }

    // The oldest entry is in the database: acknowledged durably and dropped. The file goes
    // when nothing waits any more. False when the acknowledgement could not be written (the
    // entry is dropped all the same; the file is written anew at the next chance).
    bool KopfErledigt();

    // Damaged or torn lines the last Laden skipped.
    int Beschaedigt() const { return m_beschaedigt; }
    QString Datei() const { return m_dateiname; }
    QString LetzterFehler() const { return m_fehler; }

private:
    bool oeffnen();
    bool schreiben(const QByteArray &zeile);
    bool neuSchreiben();
    void schliessen();
    bool entfernen();
    void fehler(const QString &text);
    void zeileVerarbeiten(const QByteArray &zeile);

    QString m_dateiname;
    QFile m_datei;
    std::deque<TSpooleintrag> m_eintraege;
    quint64 m_naechste = 1;
    qsizetype m_quittungen = 0; // acknowledgement lines in the file
    bool m_neuSchreiben = false;
    bool m_geladen = false;
    int m_beschaedigt = 0;
    QString m_fehler;
};
