// The settings file: one memory INI object over "MORVALDE.INI", typed reads with a default that is
// written back when missing, the named-value table and the "$" path macros.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariant>

// A colour as the settings file knows it: 00BBGGRR for plain colours, FF0000nn system colours.
using TColor = qint32;

// Window bounds as left, top, right, bottom (right and bottom exclusive).
struct TBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const TBounds &o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

void IniOpen();
void IniClose();
bool IniIstOffen();
void IniFreigeben(); // frees the object without writing (every change is on disk already)

QString IniReadString(const QString &section, const QString &key, const QString &def);
QString IniReadExpanded(const QString &section, const QString &key, const QString &def);
int IniReadInteger(const QString &section, const QString &key, int def);
double IniReadFloat(const QString &section, const QString &key, double def);
bool IniReadBool(const QString &section, const QString &key, bool def);
TColor IniReadColor(const QString &section, const QString &key, TColor def);

bool IniWriteString(const QString &section, const QString &key, const QString &value);
bool IniWriteInteger(const QString &section, const QString &key, int value);
bool IniWriteColor(const QString &section, const QString &key, TColor color);

TBounds LoadFormBounds(const QString &formName, const TBounds &current);
bool SaveFormBounds(const QString &formName, const TBounds &bounds);

// Settings held to a sane range when they are read. A value outside is not used: the nearer
// limit (or the default) takes its place for this run, the file keeps the technician's text, and
// one line (day log, kind "INI") names the key, the value read and the value used.
int IniReadIntegerBereich(const QString &section, const QString &key, int def, int min, int max);
void EinstellungBegrenztMelden(const QString &section, const QString &key, const QString &gelesen,
                               const QString &verwendet, const QString &grund);
// Bounds moved and shrunk onto the screen area `bereich`, never below `minimum`: a window that
// would lie off the screen, or be larger than it, comes back onto it. Bounds without width or
// height are replaced by `ersatz` (held to the area the same way).
TBounds BoundsImBereich(const TBounds &b, const QRect &bereich, const QSize &minimum,
                        const TBounds &ersatz);
// LoadFormBounds held to the screen area; a change is logged once with the key.
TBounds LoadFormBounds(const QString &formName, const TBounds &current, const QRect &bereich,
                       const QSize &minimum);

// Lower-level access for the update file, the snapshot and the grid layout.
bool IniSectionExists(const QString &section);
QStringList IniSectionLines(const QString &section); // "key=value" in file order
QString IniValue(const QString &section, const QString &key, bool *found = nullptr);
void IniSetValue(const QString &section, const QString &key, const QString &value);
void IniDeleteSection(const QString &section);
void IniDeleteKey(const QString &section, const QString &key);
// Writes through a temporary file and a rename; false when that failed. It first takes in what
// was edited by hand in the file since the program last read or wrote it (keys added, changed
// or deleted), except keys the program itself changed meanwhile: there the program's value
// wins. Both are logged (day log, kind "INI") with their key names.
bool IniFlush();
QByteArray IniInhalt(); // the bytes a flush writes
void IniReload();       // frees the object and loads it again from the file

// Keys whose value is a secret (their name holds "Passwort" or "Password") and the text that
// stands for such a value wherever the settings are shown or copied.
bool IstGeheimerSchluessel(const QString &key);
inline const QString Verdeckt = QStringLiteral("*****");
// The bytes a flush writes, with the value of every secret key replaced by Verdeckt.
QByteArray IniInhaltVerdeckt();

void SetGlobalValue(const QString &name, const QVariant &value);
QVariant GlobalValue(const QString &name); // invalid when the name is not in the table
void ClearGlobalValues();                  // empties the table and enters the three "USER." entries
// Replaces the "$" macros (names compared without regard to case). Where file names ignore case
// (Windows) the rest of the text is upper-cased as well; elsewhere it keeps its case, so that it
// still names the same file. The second form chooses the rule.
QString ExpandMacros(const QString &text);
QString ExpandMacros(const QString &text, bool grossschreiben);

QString ColorToString(TColor color);
bool StringToColor(const QString &text, TColor &color);
