// The operating-system services the library needs, in one place: the single-instance lock,
// special folders, the product version, file attributes; and the few things it asks of a user
// interface (message box, notice, screen size), which the widget part (platform_ui.h) installs.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

enum class TBoxArt { Frage, Information, Schlicht };
enum class TBoxKnoepfe { Ok, AbbrechenIgnorieren };
enum class TBoxErgebnis { Ok, Abbrechen, Ignorieren };

// Shows a modal message box; without a user interface installed it only writes to stderr.
TBoxErgebnis Meldungsbox(TBoxArt art, const QString &text, TBoxKnoepfe knoepfe);

// The notice with the single button "&Weiter"; without a user interface installed it is only
// logged (day log, kind "DLG").
void HinweisZeigen(const QString &text);

// Loads Qt's own German texts (standard buttons, file dialogs) from the toolkit's translations
// folder, or from "translations" beside the program; false when they are not found. Needs the
// application object; a second call changes nothing.
bool QtUebersetzungLaden();

// Replaces how message boxes are shown (for example, to answer them in a scripted run).
using TMeldungsboxHandler = std::function<TBoxErgebnis(TBoxArt, const QString &, TBoxKnoepfe)>;
void SetMeldungsboxHandler(TMeldungsboxHandler handler);

// What the library asks of a user interface. The widget part installs its own at the start
// (OberflaecheEinrichten); an empty member keeps the screenless behaviour described above.
struct TOberflaeche {
    TMeldungsboxHandler Meldungsbox;
    std::function<void(const QString &)> Hinweis;
    std::function<QSize()> Arbeitsbereich;
};
void SetOberflaeche(TOberflaeche oberflaeche);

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

// Size of the primary screen's work area; empty when there is no screen or no user interface.
QSize Arbeitsbereich();

// How long tool tips stay visible, for every widget that sets no duration of its own (the
// widget part applies it). A negative value gives the toolkit's own rule back.
void SetzeTooltipDauer(int millisekunden);
int TooltipDauer();

// Windows-style attribute bits of a file (read-only 0x01, hidden 0x02, folder 0x10,
// normal 0x80 when none of these), and making a file writable for its owner.
quint16 DateiAttribute(const QString &fileName);
bool DateiBeschreibbarMachen(const QString &fileName);
