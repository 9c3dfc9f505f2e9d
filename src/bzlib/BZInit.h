// The library's start-up: single-instance check, formats, folders, the settings file with its
// update file, the product texts; and the process-wide globals the program reads.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

inline QString AppName;
inline QString AppPath;
inline QString VERADAPath;
inline QString Configpath;
inline QString IniFileName;
inline QString Datapath;
inline QString Exportpath;
inline QString CommonfilePath;
inline QString CommonAppPath;

inline bool DebugModus = false;
inline bool COM_Logging = false;
inline QString CSV_Dateierweiterung = QStringLiteral(".csv");
inline QString Produkinfo;
inline QString Buildinfo;
inline QString KundenInfo;
inline QString Projekt;
inline bool Programmende = false;
inline QDate Startdatum;
inline bool EntwicklungsumgebungAktiv = false;
inline QStringList Externe_Programme;
// Command-line parameters without the program name; the first one names the day log.
inline QStringList Programmparameter;

// The program's one steady clock (waits, link timing, message intervals): milliseconds of a
// monotonic clock, far from 0, so that a time stamp never set (0) lies further back than any
// time-out.
qint64 Zaehlerstand();

// Process-wide date and time formats (toolkit format texts).
inline QString ShortDateFormat = QStringLiteral("dd.MM.yyyy");
inline QString ShortTimeFormat = QStringLiteral("HH:mm:ss");

// The start-up routine; arguments without the program name. False when the program must stop
// (the reason has been shown in a message box). Needs the application object.
bool BZInit(const QStringList &arguments);

// Frees what the start-up holds: the single-instance lock, the settings object, the tables.
void BZEnde();

// Creates a local folder with its missing parents (network paths are left alone); a folder that
// cannot be made is not reported.
void OrdnerAnlegen(const QString &pfad);

// The export folder (section "PATH", key "Exportpath") and the import folder of calibration data
// ("ImportPath") have their keys here only. Reading takes the default (a folder of that name
// beside the program) when the key is missing and creates a missing local folder;
// ExportordnerLesen also sets Exportpath. The start-up reads the export folder, the main window
// asks for both.
QString ExportordnerLesen();
QString ImportordnerLesen();
void ImportordnerSchreiben(const QString &ordner);

// Applies and archives Configpath/UPDATE.INI; an error ends it, with a line in the day log.
void ApplyUpdateIni();

// Folders, program keys, external programs, product texts, system folders and word pairs.
// False when a folder of section "PATH" failed (the program must stop).
bool PathInit();
