#include "BZLIB_INI.h"

#include "BZInit.h"
#include "BZLIB_STR.h"
#include "bzlib_Logging.h"
#include "platform.h"

#include <QFile>
#include <QMap>
#include <QSaveFile>
#include <QSet>

// 8-bit text as it stands in the file; the Windows-1252 conversion is ours.
#define SI_NO_CONVERSION
// The packaged header keeps the template bodies behind this switch; this is their only user.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <memory>

namespace {

std::unique_ptr<CSimpleIniA> g_ini;

// What the program knows of the file on disk, so that a flush keeps what was edited by hand
// meanwhile: the bytes as last read or written here, and the keys the program itself changed
// since then ("SECTION" + "\n" + upper-cased key; "SECTION\n" for a whole deleted section).
QByteArray g_basis;
QSet<QString> g_geaendert;

QString merkname(const QByteArray &section, const QByteArray &key) {
    return FromAnsi(section).toUpper() + QLatin1Char('\n') + FromAnsi(key).toUpper();
}

void geaendert(const QByteArray &section, const QByteArray &key) {
    g_geaendert.insert(merkname(section, key));
}

bool vomProgrammGeaendert(const char *section, const char *key) {
    const QByteArray s(section);
    return g_geaendert.contains(merkname(s, QByteArray(key))) ||
           g_geaendert.contains(merkname(s, QByteArray()));
}

struct TVarObject {
    QString name;
    QVariant value;
};

// Sorted by the upper-cased name: case-insensitive order, one entry per name. It starts with
// the fields of the user record.
QMap<QString, TVarObject> &globalTable() {
    static QMap<QString, TVarObject> table{
        {QStringLiteral("USER.NAME"), {QStringLiteral("USER.Name"), QString()}},
        {QStringLiteral("USER.FULLNAME"), {QStringLiteral("USER.Fullname"), QString()}},
        {QStringLiteral("USER.PROFIL"),
         {QStringLiteral("USER.Profil"), QStringLiteral("STANDARD")}},
    };
    return table;
}

std::unique_ptr<CSimpleIniA> neuesIniObjekt() {
    auto ini = std::make_unique<CSimpleIniA>(false, false, false);
    ini->SetSpaces(false);
    return ini;
}

QByteArray sektion(const QString &section) {
    return ToAnsi(section.toUpper());
}

// The value of a key, or nothing when the key (or the settings object) is missing.
bool lesen(const QString &section, const QString &key, QString &text) {
    IniOpen();
    if (!g_ini) return false;
    const char *v = g_ini->GetValue(sektion(section).constData(), ToAnsi(key).constData(), nullptr);
    if (!v) return false;
    text = FromAnsi(QByteArray(v));
    return true;
}

// Writes the text and flushes; an unchanged value is not written again, which keeps the
// whole-file rewrite off every read of a key that is already in the file.
void schreiben(const QString &section, const QString &key, const QString &text) {
    IniOpen();
    if (!g_ini) return;
    const QByteArray s = sektion(section);
    const QByteArray k = ToAnsi(key);
    const QByteArray v = ToAnsi(text);
    const char *alt = g_ini->GetValue(s.constData(), k.constData(), nullptr);
    if (alt && v == alt) return;
    g_ini->SetValue(s.constData(), k.constData(), v.constData());
    geaendert(s, k);
    IniFlush();
}

void merken(const QString &section, const QString &key, const QVariant &value) {
    SetGlobalValue(section.toUpper() + QLatin1Char('.') + key, value);
}

struct Farbname {
    const char *name;
    quint32 value;
};

const Farbname farbnamen[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
    {"clHotLight", 0xFF00001A},
    {"clGradientActiveCaption", 0xFF00001B},
    {"clGradientInactiveCaption", 0xFF00001C},
    {"clMenuHighlight", 0xFF00001D},
    {"clMenuBar", 0xFF00001E},
};

bool nurZahlzeichen(const QString &text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!(c.isDigit() || QStringLiteral("+,-.").contains(c)) || c.unicode() >= 128)
            return false;
    return true;
}

} // namespace

namespace {

std::unique_ptr<CSimpleIniA> geladen(const QByteArray &bytes) {
    auto ini = neuesIniObjekt();
    QByteArray data = bytes;
    data.replace('\0', ' ');
    if (!data.isEmpty() && ini->LoadData(data.constData(), size_t(data.size())) < 0) return {};
    return ini;
}

QString schluesselname(const char *section, const char *key) {
    return FromAnsi(QByteArray(section)) + QLatin1Char('/') + FromAnsi(QByteArray(key));
}

// Keys added, changed or deleted in the file since the program last read or wrote it are taken
// into the settings object, unless the program itself changed the same key meanwhile. Returns
// the names of the keys taken and of those where the program's value won.
void handaenderungenUebernehmen(QStringList &uebernommen, QStringList &ueberschrieben) {
    QFile file(IniFileName);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray platte = file.readAll();
    file.close();
    if (platte == g_basis) return;
    const auto alt = geladen(g_basis);
    const auto neu = geladen(platte);
    if (!alt || !neu) return;
    CSimpleIniA::TNamesDepend sektionen;
    neu->GetAllSections(sektionen);
    sektionen.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto &s : sektionen) {
        CSimpleIniA::TNamesDepend keys;
        neu->GetAllKeys(s.pItem, keys);
        keys.sort(CSimpleIniA::Entry::LoadOrder());
        for (const auto &k : keys) {
            const char *v = neu->GetValue(s.pItem, k.pItem, "");
            const char *vorher = alt->GetValue(s.pItem, k.pItem, nullptr);
            if (vorher && qstrcmp(vorher, v) == 0) continue;
            if (vomProgrammGeaendert(s.pItem, k.pItem)) {
                ueberschrieben << schluesselname(s.pItem, k.pItem);
                continue;
            }
            const char *jetzt = g_ini->GetValue(s.pItem, k.pItem, nullptr);
            if (jetzt && qstrcmp(jetzt, v) == 0) continue;
            g_ini->SetValue(s.pItem, k.pItem, v);
            uebernommen << schluesselname(s.pItem, k.pItem);
        }
    }
    alt->GetAllSections(sektionen);
    sektionen.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto &s : sektionen) {
        CSimpleIniA::TNamesDepend keys;
        alt->GetAllKeys(s.pItem, keys);
        keys.sort(CSimpleIniA::Entry::LoadOrder());
        for (const auto &k : keys) {
            if (neu->GetValue(s.pItem, k.pItem, nullptr)) continue;
            if (vomProgrammGeaendert(s.pItem, k.pItem)) {
                ueberschrieben << schluesselname(s.pItem, k.pItem);
                continue;
            }
            if (g_ini->Delete(s.pItem, k.pItem, true))
                uebernommen << schluesselname(s.pItem, k.pItem) + QStringLiteral(" (gelöscht)");
        }
    }
}

// A settings file that cannot be written (its folder gone, the disk full) is logged once until
// a write succeeds again; every write tries again.
bool g_schreibfehler = false;

void schreibfehlerMelden(const QString &grund) {
    if (g_schreibfehler) return;
    g_schreibfehler = true;
    LogText(QStringLiteral("INI"), QStringLiteral("Einstellungen nicht gespeichert: ") +
                                       IniFileName + QStringLiteral(" (") + grund +
                                       QLatin1Char(')'));
}

void mischenMelden(const QStringList &uebernommen, const QStringList &ueberschrieben) {
    // Key names only: a value may be a password.
    if (!uebernommen.isEmpty())
        LogText(QStringLiteral("INI"),
                QStringLiteral("Einstellungen: von Hand geändert, übernommen: ") +
                    uebernommen.join(QStringLiteral(", ")));
    if (!ueberschrieben.isEmpty())
        LogText(QStringLiteral("INI"),
                QStringLiteral("Einstellungen: von Hand geändert, Wert des Programms gilt: ") +
                    ueberschrieben.join(QStringLiteral(", ")));
}

} // namespace

void IniOpen() {
    if (g_ini) return;
    auto ini = neuesIniObjekt();
    QFile file(IniFileName);
    if (!IniFileName.isEmpty() && file.exists()) {
        if (!file.open(QIODevice::ReadOnly)) {
            Meldungsbox(TBoxArt::Information,
                        QStringLiteral("Fehler beim Öffnen von ") + IniFileName, TBoxKnoepfe::Ok);
            return;
        }
        const QByteArray roh = file.readAll();
        // A NUL byte would end the parser early and the next flush would drop every entry
        // behind it.
        QByteArray data = roh;
        data.replace('\0', ' ');
        if (ini->LoadData(data.constData(), size_t(data.size())) < 0) {
            Meldungsbox(TBoxArt::Information,
                        QStringLiteral("Fehler beim Öffnen von ") + IniFileName, TBoxKnoepfe::Ok);
            return;
        }
        g_basis = roh;
    } else {
        g_basis.clear();
    }
    g_geaendert.clear();
    g_ini = std::move(ini);
}

// At the end of the program nobody may be there to answer a box: a settings file that cannot
// be written is logged, and the program ends all the same.
void IniClose() {
    if (!g_ini) return;
    if (!IniFlush())
        LogText(QStringLiteral("INI"), QStringLiteral("Fehler beim Schliessen von ") + IniFileName +
                                           QStringLiteral(": Einstellungen nicht gespeichert"));
    g_ini.reset();
}

bool IniIstOffen() {
    return g_ini != nullptr;
}

void IniFreigeben() {
    g_ini.reset();
    g_basis.clear();
    g_geaendert.clear();
}

void IniReload() {
    IniFreigeben();
    IniOpen();
}

QByteArray IniInhalt() {
    IniOpen();
    if (!g_ini) return {};
    std::string out;
    g_ini->Save(out, false);
    return QByteArray::fromStdString(out);
}

bool IstGeheimerSchluessel(const QString &key) {
    return key.contains(QLatin1String("passwort"), Qt::CaseInsensitive) ||
           key.contains(QLatin1String("password"), Qt::CaseInsensitive);
}

QByteArray IniInhaltVerdeckt() {
    const auto kopie = geladen(IniInhalt());
    if (!kopie) return {};
    CSimpleIniA::TNamesDepend sektionen;
    kopie->GetAllSections(sektionen);
    for (const auto &s : sektionen) {
        CSimpleIniA::TNamesDepend keys;
        kopie->GetAllKeys(s.pItem, keys);
        for (const auto &k : keys) {
            const char *v = kopie->GetValue(s.pItem, k.pItem, "");
            if (*v && IstGeheimerSchluessel(FromAnsi(QByteArray(k.pItem))))
                kopie->SetValue(s.pItem, k.pItem, ToAnsi(Verdeckt).constData());
        }
    }
    std::string out;
    kopie->Save(out, false);
    return QByteArray::fromStdString(out);
}

bool IniFlush() {
    if (!g_ini || IniFileName.isEmpty()) return false;
    QStringList uebernommen, ueberschrieben;
    handaenderungenUebernehmen(uebernommen, ueberschrieben);
    std::string out;
    if (g_ini->Save(out, false) < 0) return false;
    // Temporary file and rename: the old file stays whole until the new one is complete,
    // also when the process dies or the disk fills up mid-write.
    QSaveFile file(IniFileName);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && file.write(out.data(), qint64(out.size())) != qint64(out.size())) {
        file.cancelWriting();
        ok = false;
    }
    ok = ok && file.commit();
    if (!ok) {
        schreibfehlerMelden(file.errorString());
        return false;
    }
    g_schreibfehler = false;
    g_basis = QByteArray::fromStdString(out);
    g_geaendert.clear();
    mischenMelden(uebernommen, ueberschrieben);
    return true;
}

bool IniSectionExists(const QString &section) {
    IniOpen();
    return g_ini && g_ini->GetSection(sektion(section).constData()) != nullptr;
}

QStringList IniSectionLines(const QString &section) {
    IniOpen();
    QStringList lines;
    if (!g_ini) return lines;
    const QByteArray s = sektion(section);
    CSimpleIniA::TNamesDepend keys;
    g_ini->GetAllKeys(s.constData(), keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto &k : keys) {
        const char *v = g_ini->GetValue(s.constData(), k.pItem, "");
        lines << FromAnsi(QByteArray(k.pItem)) + QLatin1Char('=') + FromAnsi(QByteArray(v));
    }
    return lines;
}

QString IniValue(const QString &section, const QString &key, bool *found) {
    QString text;
    const bool ok = lesen(section, key, text);
    if (found) *found = ok;
    return text;
}

void IniSetValue(const QString &section, const QString &key, const QString &value) {
    IniOpen();
    if (!g_ini) return;
    const QByteArray s = sektion(section);
    const QByteArray k = ToAnsi(key);
    g_ini->SetValue(s.constData(), k.constData(), ToAnsi(value).constData());
    geaendert(s, k);
}

void IniDeleteSection(const QString &section) {
    IniOpen();
    if (!g_ini) return;
    const QByteArray s = sektion(section);
    g_ini->Delete(s.constData(), nullptr);
    geaendert(s, QByteArray());
}

void IniDeleteKey(const QString &section, const QString &key) {
    IniOpen();
    if (!g_ini) return;
    const QByteArray s = sektion(section);
    const QByteArray k = ToAnsi(key);
    g_ini->Delete(s.constData(), k.constData(), true);
    geaendert(s, k);
}

QString IniReadString(const QString &section, const QString &key, const QString &def) {
    QString text = def;
    lesen(section, key, text);
    if (!text.isEmpty() && text.compare(def, Qt::CaseInsensitive) == 0)
        schreiben(section, key, text);
    merken(section, key, text);
    return text;
}

QString IniReadExpanded(const QString &section, const QString &key, const QString &def) {
    QString text = def;
    lesen(section, key, text);
    const QString result = ExpandMacros(text);
    // The expanded text is compared: a default that holds a macro differs and is not written.
    if (!result.isEmpty() && result.compare(def, Qt::CaseInsensitive) == 0)
        schreiben(section, key, text);
    merken(section, key, result);
    return result;
}

int IniReadInteger(const QString &section, const QString &key, int def) {
    const QString defText = QString::number(def);
    QString text = defText;
    lesen(section, key, text);
    bool ok = false;
    int result = text.trimmed().toInt(&ok);
    if (!ok) {
        result = def;
        text = defText;
    }
    if (text == defText) schreiben(section, key, text);
    merken(section, key, result);
    return result;
}

double IniReadFloat(const QString &section, const QString &key, double def) {
    const QString defText = FloatToStrGeneral(def);
    QString text = defText;
    lesen(section, key, text);
    double result = def;
    if (!ZahlAusText(text, result)) result = def;
    if (text == defText) schreiben(section, key, text);
    merken(section, key, result);
    return result;
}

bool IniReadBool(const QString &section, const QString &key, bool def) {
    const QString defText = BoolToText(def);
    QString text = defText;
    lesen(section, key, text);
    const bool result = TextToBool(text);
    if (text == defText) schreiben(section, key, text);
    merken(section, key, result);
    return result;
}

TColor IniReadColor(const QString &section, const QString &key, TColor def) {
    const QString defText = ColorToString(def);
    QString text = defText;
    lesen(section, key, text);
    if (nurZahlzeichen(text)) {
        // A number outside 32 bits names no colour; it is not cut down to one.
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (ok && n >= qint64(INT32_MIN) && n <= qint64(UINT32_MAX))
            text = ColorToString(TColor(quint32(n)));
    }
    TColor result = def;
    if (!StringToColor(text, result)) {
        result = def;
        text = defText;
    }
    if (text == defText) schreiben(section, key, text);
    merken(section, key, result);
    return result;
}

bool IniWriteString(const QString &section, const QString &key, const QString &value) {
    schreiben(section, key, value);
    return true;
}

bool IniWriteInteger(const QString &section, const QString &key, int value) {
    schreiben(section, key, QString::number(value));
    return true;
}

bool IniWriteColor(const QString &section, const QString &key, TColor color) {
    schreiben(section, key, ColorToString(color));
    return true;
}

static QString boundsText(const TBounds &b) {
    return QStringLiteral("%1,%2,%3,%4").arg(b.left).arg(b.top).arg(b.right).arg(b.bottom);
}

TBounds LoadFormBounds(const QString &formName, const TBounds &current) {
    const QString text =
        IniReadString(QStringLiteral("FORMS"), Bezeichner(formName) + QStringLiteral(".bounds"),
                      boundsText(current));
    return TBounds{KommaFeldInt(text, 1), KommaFeldInt(text, 2), KommaFeldInt(text, 3),
                   KommaFeldInt(text, 4)};
}

bool SaveFormBounds(const QString &formName, const TBounds &bounds) {
    return IniWriteString(QStringLiteral("FORMS"), Bezeichner(formName) + QStringLiteral(".bounds"),
                          boundsText(bounds));
}

void EinstellungBegrenztMelden(const QString &section, const QString &key, const QString &gelesen,
                               const QString &verwendet, const QString &grund) {
    // A value as long as a whole line of junk would not help anyone reading the log.
    constexpr qsizetype MaxWerttext = 80;
    const QString wert =
        gelesen.size() > MaxWerttext ? gelesen.left(MaxWerttext) + QStringLiteral("...") : gelesen;
    LogText(QStringLiteral("INI"), QStringLiteral("Einstellung %1/%2=%3 %4, verwendet: %5")
                                       .arg(section.toUpper(), key, wert, grund, verwendet));
}

int IniReadIntegerBereich(const QString &section, const QString &key, int def, int min, int max) {
    const int gelesen = IniReadInteger(section, key, def);
    const int wert = qBound(min, gelesen, max);
    if (wert != gelesen) {
        EinstellungBegrenztMelden(section, key, QString::number(gelesen), QString::number(wert),
                                  QStringLiteral("außerhalb %1..%2").arg(min).arg(max));
        merken(section, key, wert);
    }
    return wert;
}

namespace {

// One axis: the length held to minimum..max(minimum, room), then the start moved so that the
// whole length lies in the room where it fits, else at the room's start.
void achseBegrenzen(qint64 &start, qint64 &laenge, qint64 raumStart, qint64 raum, qint64 minimum) {
    laenge = qBound(minimum, laenge, qMax(minimum, raum));
    start = qBound(raumStart, start, qMax(raumStart, raumStart + raum - laenge));
}

} // namespace

TBounds BoundsImBereich(const TBounds &b, const QRect &bereich, const QSize &minimum,
                        const TBounds &ersatz) {
    // 64 bits: right minus left of two values near the integer limits must not overflow.
    qint64 links = b.left, oben = b.top;
    qint64 breite = qint64(b.right) - b.left, hoehe = qint64(b.bottom) - b.top;
    if (breite <= 0 || hoehe <= 0) {
        links = ersatz.left;
        oben = ersatz.top;
        breite = qMax<qint64>(1, qint64(ersatz.right) - ersatz.left);
        hoehe = qMax<qint64>(1, qint64(ersatz.bottom) - ersatz.top);
    }
    achseBegrenzen(links, breite, bereich.left(), bereich.width(), qMax(1, minimum.width()));
    achseBegrenzen(oben, hoehe, bereich.top(), bereich.height(), qMax(1, minimum.height()));
    return TBounds{int(links), int(oben), int(links + breite), int(oben + hoehe)};
}

TBounds LoadFormBounds(const QString &formName, const TBounds &current, const QRect &bereich,
                       const QSize &minimum) {
    const TBounds gelesen = LoadFormBounds(formName, current);
    const TBounds b = BoundsImBereich(gelesen, bereich, minimum, current);
    if (b == gelesen) return b;
    const bool leer =
        qint64(gelesen.right) <= gelesen.left || qint64(gelesen.bottom) <= gelesen.top;
    const QString grund =
        leer ? QStringLiteral("ohne Breite oder Höhe")
             : QStringLiteral("passt nicht auf den Bildschirm (%1)")
                   .arg(boundsText(TBounds{bereich.left(), bereich.top(), bereich.right() + 1,
                                           bereich.bottom() + 1}));
    EinstellungBegrenztMelden(QStringLiteral("FORMS"),
                              Bezeichner(formName) + QStringLiteral(".bounds"), boundsText(gelesen),
                              boundsText(b), grund);
    return b;
}

void SetGlobalValue(const QString &name, const QVariant &value) {
    globalTable().insert(name.toUpper(), TVarObject{name, value});
}

QVariant GlobalValue(const QString &name) {
    const auto it = globalTable().constFind(name.toUpper());
    return it == globalTable().cend() ? QVariant() : it->value;
}

void ClearGlobalValues() {
    globalTable().clear();
    SetGlobalValue(QStringLiteral("USER.Name"), QString());
    SetGlobalValue(QStringLiteral("USER.Fullname"), QString());
    SetGlobalValue(QStringLiteral("USER.Profil"), QStringLiteral("STANDARD"));
}

namespace {

// The text during macro expansion, in pieces: the caller's text (upper-cased where file names
// ignore case) and the values put in for macros, which keep their case and are never searched
// again.
struct TStueck {
    QString text;
    bool eingesetzt;
};

// A longer macro that also matches at this place wins ($WINDOWSTEMP is not $WINDOWS + TEMP).
bool laengererMakroPasst(const QString &text, int pos, const QString &makro,
                         const QStringList &makros) {
    for (const QString &m : makros)
        if (m.size() > makro.size() && m.startsWith(makro) &&
            QStringView(text).mid(pos).startsWith(m, Qt::CaseInsensitive))
            return true;
    return false;
}

QList<TStueck> einsetzen(const QList<TStueck> &stuecke, const QString &makro, const QString &wert,
                         const QStringList &makros) {
    QList<TStueck> neu;
    for (const TStueck &s : stuecke) {
        if (s.eingesetzt) {
            neu << s;
            continue;
        }
        int von = 0;
        for (int p = s.text.indexOf(makro, 0, Qt::CaseInsensitive); p >= 0;
             p = s.text.indexOf(makro, p + 1, Qt::CaseInsensitive)) {
            if (p < von || laengererMakroPasst(s.text, p, makro, makros)) continue;
            neu << TStueck{s.text.mid(von, p - von), false} << TStueck{wert, true};
            von = p + int(makro.size());
        }
        neu << TStueck{s.text.mid(von), false};
    }
    return neu;
}

bool offenesDollar(const QList<TStueck> &stuecke) {
    for (const TStueck &s : stuecke)
        if (!s.eingesetzt && s.text.contains(QLatin1Char('$'))) return true;
    return false;
}

// The macro of a table entry: "$" + the name after its first "PATH." (upper case), or empty.
QString makroVon(const QString &upperName) {
    const int i = upperName.indexOf(QLatin1String("PATH."));
    if (i < 0 || upperName.size() == i + 5) return {};
    return QLatin1Char('$') + upperName.mid(i + 5).left(256);
}

} // namespace

QString ExpandMacros(const QString &text) {
    return ExpandMacros(text, !DateinamenUnterscheidenGrossKlein());
}

QString ExpandMacros(const QString &text, bool grossschreiben) {
    if (!text.contains(QLatin1Char('$'))) return text;
    QStringList makros;
    for (auto it = globalTable().cbegin(); it != globalTable().cend(); ++it)
        if (const QString m = makroVon(it.key()); !m.isEmpty()) makros << m;
    if (makros.isEmpty()) return text;
    QList<TStueck> stuecke{{grossschreiben ? text.toUpper() : text, false}};
    for (auto it = globalTable().cbegin(); it != globalTable().cend(); ++it) {
        const QString makro = makroVon(it.key());
        if (makro.isEmpty()) continue;
        stuecke = einsetzen(stuecke, makro, it->value.toString(), makros);
        if (!offenesDollar(stuecke)) break;
    }
    QString result;
    for (const TStueck &s : stuecke)
        result += s.text;
    return result;
}

QString ColorToString(TColor color) {
    for (const Farbname &f : farbnamen)
        if (f.value == quint32(color)) return QLatin1String(f.name);
    return QLatin1Char('$') +
           QStringLiteral("%1").arg(quint32(color), 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString &text, TColor &color) {
    const QString t = text.trimmed();
    for (const Farbname &f : farbnamen) {
        if (t.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) {
            color = TColor(f.value);
            return true;
        }
    }
    bool ok = false;
    qint64 n = 0;
    if (t.startsWith(QLatin1Char('$')))
        n = t.mid(1).toLongLong(&ok, 16);
    else
        n = t.toLongLong(&ok, 10);
    if (!ok || n > 0xFFFFFFFFLL || n < qint64(INT32_MIN)) return false;
    color = TColor(quint32(n));
    return true;
}
