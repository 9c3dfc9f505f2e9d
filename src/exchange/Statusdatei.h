// The one-line status file for the plant supervisory system (ZDA): a short code worked out from
// the link, the stand's status and mode and the loaded test, rewritten whenever it changes.
#pragma once

#include "model/records.h"

#include <QString>

#include <optional>

// The states the supervisory system can tell apart; each has a configurable code.
enum class TZDAZustand {
    Offline,
    keine_Versuch,
    standby_idle,
    standby_stopped,
    standby_beendet,
    Working_aufzeichnung,
    Working_Vorlauf,
    Working_Kalibrierung,
    Nachlauf, // read with the others; no state of the stand leads to it
    Fail,
};

// The codes of section "ZDAStatus_Texte", one per state, in the order of TZDAZustand.
struct TZDAStatustexte {
    QString Offline;
    QString keine_Versuch;
    QString standby_idle;
    QString standby_stopped;
    QString standby_beendet;
    QString Working_aufzeichnung;
    QString Working_Vorlauf;
    QString Working_Kalibrierung;
    QString Nachlauf;
    QString Fail;

    const QString &Text(TZDAZustand zustand) const;
};

// What the decision looks at: the link, the last status reply and the loaded test's header.
struct TZDAEingaben {
    bool isonline = false;
    qint32 AnlagenAuftragskey = 0;
    quint8 Anlagenstatus = 0; // 0 Standby, 1 in Betrieb, 2 Störung
    quint8 Betriebsart = 0;   // 0 Inaktiv, 1 Eichkurve, 2 Vorlauf, 3 Dauerversuch
    bool VERSUCHSSTATUS = false;
    qint32 ANZAHLDATENSAETZE = 0;
};

TZDAEingaben ZDAEingaben(bool isonline, const TAnlagenzustand &Anlage, bool VERSUCHSSTATUS,
                         qint32 ANZAHLDATENSAETZE);

// The first matching row of the decision table; nothing for a plant status the table does not
// know (the code then stays as it was).
std::optional<TZDAZustand> ZDAZustand(const TZDAEingaben &e);

class TZDAStatusdatei {
public:
    // Reads the settings (missing keys are written back with their defaults) and creates the
    // folder of the status file; a folder that cannot be created is ignored.
    void LeseEinstellungen();

    // Works out the code and rewrites the file when it differs from the last one. The file is
    // replaced through a temporary file and a rename, so a reader never finds it empty. Every
    // file error is ignored, and the new code counts as written all the same.
    void Save_Status_For_ZDA(const TZDAEingaben &e);

    QString Anlagenname;
    QString ZDADateiname;
    TZDAStatustexte ZDAStatustexte;
    QString ZDAStatus;
    QString ZDAStatusAlt = QStringLiteral("xx"); // so that the first call always writes

private:
    static bool schreibe(const QString &dateiname, const QString &code);
};

// The status file's name when the settings name none: on Windows the plant's shared folder
// "c:\userdata\ZDA"; elsewhere that path means nothing, so a "ZDA" folder under AppPath.
QString ZDAStandardDateiname(const QString &anlagenname);
