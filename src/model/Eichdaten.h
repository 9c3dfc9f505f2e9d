// Calibration curves without widgets: the per-position tables of (temperature, voltage) points,
// the junction temperature tvj interpolated from them, the calibration file of a test and its
// import. The chart that draws the curves only reads the tables.
#pragma once

#include "model/Versuchskopf.h"

#include <QString>
#include <QStringList>

#include <functional>

// Inserts a point into the position's table, keeping it sorted by voltage; a point with the
// voltage of an existing one goes after it. A position outside 1..26, a point beyond
// MaxEichpunkte of a position and a point that is not plausible are dropped (false).
bool eichdaten_eintragen(TVersuchskopfDaten &Kopf, int Position, double Temperatur,
                         double Spannung);

// Junction temperature for a measuring voltage: piecewise linear between the points, the first
// and last segments extended beyond the ends. 0 while no calibration is present, for a position
// with fewer than two points, for a segment whose two points share one voltage, and for a
// voltage that is not a finite number: the result is always finite.
double tvj(const TVersuchskopfDaten &Kopf, int Position, double Spannung);

// Calibration is present when some currently fitted position has at least three points.
bool testeichdaten(const TVersuchskopfDaten &Kopf);

// The position is a DUT position and is fitted now or was fitted when the test was created.
bool btaktiv(const TVersuchskopfDaten &Kopf, int Position);

// Before a calibration run: every table empty, calibration not present, the list emptied.
void Eichkurve_Starten(TVersuchskopfDaten &Kopf, QStringList &Eichdatenliste);

// One line of the calibration file: "11;120,5;1834" (process decimal separator).
QString Eichzeile(int Position, double Temperatur, double Spannung);

// A point of a calibration reply: its line appended to the list, the point entered.
void Eichpunkt_Anhaengen(TVersuchskopfDaten &Kopf, QStringList &Eichdatenliste, int Position,
                         double Temperatur, double Spannung);

// The bounds of a calibration file. A calibration curve gives one line per DUT position and
// temperature step, at most MaxEichpunkte steps; a file beyond these bounds is no calibration
// file of this system and is not read at all.
constexpr int MaxEichzeilen = int(Pruefplaetze.size()) * MaxEichpunkte;
constexpr qint64 MaxEichdateigroesse = 4 * 1024 * 1024;

// A calibration point outside these bounds is no measurement: colder than absolute zero,
// hotter than any DUT survives, or a measuring voltage beyond 100 V either way.
constexpr double MinEichtemperatur = -273.1;  // °C
constexpr double MaxEichtemperatur = 1000.0;  // °C
constexpr double MaxEichspannungBetrag = 1e5; // mV
bool EichpunktPlausibel(double Temperatur, double Spannung);

// What became of a calibration file when it was read.
enum class TEichdateiZustand {
    Gelesen,       // read; bad lines, if any, were skipped and counted
    Fehlt,         // no file (or the test number gives no file name)
    Unlesbar,      // there, but not readable (a folder, no permission, a read error)
    ZuGross,       // more than MaxEichdateigroesse bytes
    ZuVieleZeilen, // more than MaxEichzeilen lines
    ZuVielePunkte, // more than MaxEichpunkte points for one position
};

struct TEichlesung {
    TEichdateiZustand Zustand = TEichdateiZustand::Fehlt;
    QString Datei;
    QString Grund;            // why an unreadable file could not be read
    qint64 Groesse = 0;       // bytes, for a file too big
    int Zeilen = 0;           // lines read
    int Punkte = 0;           // points entered into the tables
    int Uebersprungen = 0;    // lines skipped (blank lines are not counted)
    int ErsteFehlerzeile = 0; // number of the first skipped line, from 1
    QString ErsterFehler;     // why it was skipped
    int VollePosition = 0;    // the position given too many points
    bool Geladen() const { return Zustand == TEichdateiZustand::Gelesen; }
};

// Empties all 26 tables and enters the points of the list in order. A line is a point only when
// it is exactly position;temperature;voltage (a trailing ";" allowed), the position one of
// Pruefplaetze, both numbers in the written form (an optional "-", digits, optionally "." or ","
// and digits; no exponent, no "inf" or "nan") and the point plausible. Any other line that is
// not blank is skipped and counted. A position given more than MaxEichpunkte points leaves every
// table empty (ZuVielePunkte): such a curve cannot be kept whole.
TEichlesung Eichkurve_Erstellen(TVersuchskopfDaten &Kopf, const QStringList &Eichdatenliste);

// Datapath + "/" + Bezeichner(VERSUCHSNR) + "_Eichdaten.csv"; empty when the test number
// gives no identifier (such tests would otherwise share one file).
QString Eichdateiname(const QString &VERSUCHSNR);

// Reads the lines of a calibration file (Windows-1252, any line ends) within the bounds above.
// Unless the file was read, the list is empty.
TEichlesung EichdateiLesen(const QString &Dateiname, QStringList &Liste);

// EichdateiLesen, true when the file was read.
bool EichlisteLaden(const QString &Dateiname, QStringList &Liste);

// Writes the list as the test's calibration file: CR LF lines, Windows-1252, through a
// temporary file and a rename. False, and nothing written, for a blank test number or when
// the file cannot be written.
bool EichlisteSpeichern(const QString &VERSUCHSNR, const QStringList &Liste);

// Stores the test header (as an update of the loaded test).
using TKopfSpeichern = std::function<void(const TVersuchskopfDaten &)>;

// Loads a test's calibration file (the test's own when Dateiname is empty) into the list and
// the tables. KALIBRIERWERTE_VORHANDEN stays as stored: reading never gives or takes the
// calibration of a test, only a calibration curve and an import do. A file that is not read
// leaves list and tables empty; a file with bad lines gives the points of its good lines.
TEichlesung Eichdaten_Laden_und_Anzeigen(TVersuchskopfDaten &Kopf, QStringList &Eichdatenliste,
                                         const QString &Dateiname = QString());

// The operator's message about a load: a file not read, bad lines skipped, or a test stored as
// calibrated whose file is missing. Empty when there is nothing to tell.
QString Eichmeldung(const TEichlesung &Lesung, const TVersuchskopfDaten &Kopf);

// What an import of a calibration file would apply, worked out without touching the test.
struct TEichimport {
    bool ok = false;
    QString Fehler;             // why the file cannot be imported
    QStringList Eichdatenliste; // the lines as read; they become the test's calibration file
    std::array<TEichtabelle, MaxPosition + 1> Eichdaten{};
    bool KALIBRIERWERTE_VORHANDEN = false;
};

// Whether the operator must confirm an import first (calibration data exist already).
bool ImportBrauchtRueckfrage(const TVersuchskopfDaten &Kopf);

// Reads and checks a file to import against the fitting of the given test. The import is all or
// nothing: a file that is not read whole, or has a bad line, is refused with the reason.
TEichimport EichImportLesen(const TVersuchskopfDaten &Kopf, const QString &Dateiname);

// Applies a good import: list, tables and flag replaced, header stored (while a test is
// loaded), the lines written as the test's calibration file. A failed import changes nothing.
// The result is whether everything including the file was done.
bool EichImportAnwenden(TVersuchskopfDaten &Kopf, QStringList &Eichdatenliste,
                        const TEichimport &Import, const TKopfSpeichern &Speichern);
