// The stand's record memory kept in a file, like a controller's battery-backed memory: every
// change of the registration and of the records is appended as one line, so that a stand
// killed and started again with the same file comes back with its registered test, its
// records, its hand-out pointer and its cycle count (and inactive).
//
// Lines: "register FIELDS" (an accepted "P"), "record D...#" (a stored record as "D" hands it
// out), "handed N", "cycle N", "logoff" and, heading a compacted file, "state BASE HANDED
// CYCLE".
#pragma once

#include "Standmodell.h"

#include <QFile>
#include <QStringList>

namespace sim {

class TGedaechtnis {
public:
    // Replays the file (if it exists) into the model, rewrites it compacted through a
    // temporary file and keeps it open for appending. Notes for the operator go to meldungen.
    bool Oeffnen(const QString &pfad, TStandModell &m, QStringList &meldungen, QString &fehler);
    bool Offen() const { return datei.isOpen(); }

    void Registriert(const QByteArray &felder);
    void Gespeichert(const TDatensatz &d);
    void Ausgegeben(int nummer);
    void Abgemeldet();
    void Zyklen(qint64 anzahl);

private:
    bool Einlesen(const QString &pfad, TStandModell &m, int &beschaedigt, QString &fehler);
    bool Zeile(const QByteArray &zeile, TStandModell &m);
    bool Verdichten(const QString &pfad, const TStandModell &m, QString &fehler);
    void Schreiben(const QByteArray &zeile);

    QFile datei;
    QByteArray registrierung; // fields of the last accepted "P"; empty: no test registered
};

} // namespace sim
