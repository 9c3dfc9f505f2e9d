// The operating-system and toolkit services the library needs, in one place: modal message
// boxes, system colours, the single-instance lock, special folders, the product version.
#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

enum class TBoxArt { Frage, Information, Schlicht };
enum class TBoxKnoepfe { Ok, AbbrechenIgnorieren };
enum class TBoxErgebnis { Ok, Abbrechen, Ignorieren };

// Shows a modal message box; with no widget application it only writes to stderr.
TBoxErgebnis Meldungsbox(TBoxArt art, const QString &text, TBoxKnoepfe knoepfe);

// Loads Qt's own German texts (standard buttons, file dialogs) from the toolkit's translations
// folder, or from "translations" beside the program; false when they are not found. Needs the
// application object; a second call changes nothing.
bool QtUebersetzungLaden();

// Replaces how message boxes are shown (for example, to answer them in a scripted run).
using TMeldungsboxHandler = std::function<TBoxErgebnis(TBoxArt, const QString &, TBoxKnoepfe)>;
void SetMeldungsboxHandler(TMeldungsboxHandler handler);

// The colour of a Windows system colour index (clBtnFace = 15 …) from the toolkit's palette.
QColor SystemFarbe(int index);

// Single-instance lock, a lock file named after the program in the temp folder. A lock left
// behind by a crashed copy is taken over; a running copy's lock is never taken.
enum class TSperre { Erhalten, Belegt, Fehler };
TSperre EinzelstartSperren(const QString &name);
bool EinzelstartGesperrt(); // this process holds the lock
void EinzelstartFreigeben();

// The special folders the settings macros know ("CommonFiles", "DesktopFolder", ...): the
// folder's full path, or empty where this system has no such folder.
QStringList SonderordnerNamen();
QString Sonderordner(const QString &name);

// File names that differ only in case name different files (Linux); false where they name the
// same file (Windows).
bool DateinamenUnterscheidenGrossKlein();

// The development environment's main window is open (Windows only; false elsewhere).
bool EntwicklungsumgebungLaeuft();

// Product texts of the executable: the version of this build, and the product name (empty
// where the executable carries none).
QString Produktversion();
QString Produktname();

// Size of the primary screen's work area; empty when there is no screen.
QSize Arbeitsbereich();

// How long tool tips stay visible, for every widget that sets no duration of its own.
// A negative value gives the toolkit's own rule back.
void SetzeTooltipDauer(int millisekunden);
int TooltipDauer();

// Number fields, spin boxes and combo boxes take the mouse wheel only while they have the
// keyboard focus (and no longer take the focus from the wheel): over an unfocused one the wheel
// scrolls what holds it, so scrolling a panel never changes a value. Installs an application-wide
// filter once; widgets created before the call are left as they are.
void MausradNurMitFokus();

// Windows-style attribute bits of a file (read-only 0x01, hidden 0x02, folder 0x10,
// normal 0x80 when none of these), and making a file writable for its owner.
quint16 DateiAttribute(const QString &fileName);
bool DateiBeschreibbarMachen(const QString &fileName);
