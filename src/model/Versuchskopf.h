// The header of one test (one AUFTRAEGE row plus the calibration tables of every position) and
// the text forms in which its position arrays are stored.
#pragma once

#include "model/records.h"

#include <QDateTime>
#include <QString>

#include <array>

// Points of one calibration curve. The curve steps from start to end temperature, both 10..200 °C,
// in steps of at least 1 °C: at most 191 points, which all fit.
constexpr int MaxEichpunkte = 200;

// The calibration table of one position: points 1..Anzahl, ascending by Spannung.
struct TEichtabelle {
    qint32 Anzahl = 0;
    std::array<double, MaxEichpunkte + 1> Temperatur{}; // °C, index 1..MaxEichpunkte
    std::array<double, MaxEichpunkte + 1> Spannung{};   // mV at measuring current, same index
};

// Arrays indexed by position 1..26; only Pruefplaetze are used.
using TPositionsflags = std::array<bool, MaxPosition + 1>;
using TPositionsbytes = std::array<quint8, MaxPosition + 1>;

// Field names equal the AUFTRAEGE columns they mirror.
struct TVersuchskopfDaten {
    qint32 AUFTRAGKEY = 0; // 0 = no test loaded
    QString VERSUCHSNR;
    QString BAUTEILTYP;
    QString BEDIENER;
    QDateTime AENDERUNGSSTAND;
    bool VERSUCHSSTATUS = false; // the test has ended
    QString DATENPFAD;
    QString KOMMENTAR;
    qint32 GESAMTZYKLUSANZAHL = 0;
    QDateTime VERSUCHSSTART;
    qint32 ANZAHLZYKLENBISHER = 0;
    qint32 ANZAHLDATENSAETZE = 0;
    qint32 BAUTEILART = 0; // 1 Diode, 2 IGBT
    TPositionsflags BELEGUNG{};
    TPositionsflags BELEGUNG_AKTUELL{};
    TPositionsbytes TEMPZUORDNUNG{};
    bool WASSERKUEHLUNG = false;
    bool BELASTUNG_OHNEKUEHLUNG = false;
    qint32 KUEHLTEMPERATUR = 0;
    double LASTSTROM = 0;
    double MESSSTROM = 0;
    qint32 MESSVERZOEGERUNG = 0;
    double GATESPANNUNG = 0;
    double LASTDAUER_T01_06 = 0;
    double LASTDAUER_T11_16 = 0;
    double LASTDAUER_T21_26 = 0;
    bool GRENZEN_AKTIV = false;
    double OT_DELTA_I = 0;
    double OT_TC = 0;
    double OT_VM = 0;
    double OT_VGATE = 0;
    double OT_IGATE = 0;
    double OT_VMANSTIEGPROZ = 0;
    std::array<TEichtabelle, MaxPosition + 1> Eichdaten{};
    bool KALIBRIERWERTE_VORHANDEN = false;
    qint32 TK_START = 0;
    qint32 TK_INC = 0;
    qint32 TK_END = 0;
};

// Resets key, counters, status, dates (to Startdatum), comment, test number and every
// calibration table; with BelegungLoeschen also the positions (off) and the temperature
// assignment (each position to itself). Parameters, limits and texts like BAUTEILTYP survive,
// so a new test can start from the one shown before.
void InitVersuchskopf(TVersuchskopfDaten &Kopf, bool BelegungLoeschen);

// Position text: 18 characters "1"/"0", one per position of Pruefplaetze in ascending order.
QString Positionstext(const TPositionsflags &positionen);
// Character k sets its position when it is a yes character (1 J T Y j t y); anything else, and
// every position beyond the end of a shorter text, stays unset.
TPositionsflags PositionenAusText(const QString &text);

// Number list: for each position of Pruefplaetze the value in decimal followed by ",".
QString Nummernliste(const TPositionsbytes &werte);
// Field k (split at ",") of the list for the k-th position; an empty, missing or non-integer
// field, or one outside 0..255, gives 0.
TPositionsbytes NummernAusListe(const QString &text);
