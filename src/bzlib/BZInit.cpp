#include "BZInit.h"

#include "BZLIB_FIL.h"
#include "BZLIB_INI.h"
#include "BZLIB_STR.h"
#include "bzlib_Logging.h"
#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

#include <exception>

namespace {

const QString sPath = QStringLiteral("PATH");
const QString sProgramm = QStringLiteral("PROGRAMM");
const QString sExterne = QStringLiteral("ExterneProgramme");

bool stopp(const QString &text) {
    Meldungsbox(TBoxArt::Frage, text, TBoxKnoepfe::Ok);
    return false;
}

QString sep() {
    return QString(QDir::separator());
}

// Folders are created where the path is local; network paths ("\\server") only on Windows
// are left alone.
bool lokalerPfad(const QString &pfad) {
#ifdef Q_OS_WIN
    return !pfad.contains(QLatin1String("\\\\")) && pfad.contains(QLatin1Char('\\'));
#else
    return pfad.contains(QLatin1Char('/'));
#endif
}

// A drive root ("C:\\", "/") as working directory: the program's own folder is used instead.
bool wurzel(const QString &pfad) {
#ifdef Q_OS_WIN
    return pfad.size() < 4;
#else
    return QDir(pfad).isRoot();
#endif
}

bool programmname() {
    const QString exe = QCoreApplication::applicationFilePath();
    AppName = Bezeichner(QFileInfo(exe).completeBaseName());
    if (AppName.isEmpty()) return stopp(QStringLiteral("Fehler in Programmname"));
    SetGlobalValue(QStringLiteral("PROGRAMM.AppName"), QDir::toNativeSeparators(exe));
    return true;
}

// With parameters any number of copies may run; without, a running copy stops this one.
bool einzelstart() {
    const TSperre sperre = EinzelstartSperren(AppName);
    if (sperre == TSperre::Fehler) return stopp(QStringLiteral("Fehler Apphandle"));
    if (sperre == TSperre::Belegt && Programmparameter.isEmpty()) {
        Meldungsbox(TBoxArt::Schlicht,
                    AppName + QStringLiteral(" läuft bereits auf diesem Rechner"), TBoxKnoepfe::Ok);
        return false;
    }
    return true;
}

void formate() {
    Formate() = TFormate();
    Formate().DecimalSeparator = QLatin1Char(',');
    ShortDateFormat = QStringLiteral("dd.MM.yyyy");
    ShortTimeFormat = QStringLiteral("HH:mm:ss");
}

bool anwendungsordner() {
    QString pfad = QDir::toNativeSeparators(QDir::currentPath());
    if (wurzel(pfad)) pfad = QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    while (pfad.size() > 1 && pfad.endsWith(sep()))
        pfad.chop(1);
    if (pfad.isEmpty() || !QFileInfo(pfad).isDir())
        return stopp(QStringLiteral("Fehler : AppPath=") + pfad);
    AppPath = pfad;
    VERADAPath = AppPath.left(std::max<qsizetype>(AppPath.lastIndexOf(sep()), 0));
    if (VERADAPath.size() < 2) VERADAPath = AppPath;
    if (AppPath.contains(QLatin1String("Desktop")))
        return stopp(QStringLiteral("Startpfad (Desktop) nicht erlaubt"));
    return true;
}

bool konfigurationsordner() {
    Configpath = AppPath + sep() + QStringLiteral("Config");
    if (lokalerPfad(Configpath) && !QDir().mkpath(Configpath))
        return stopp(QStringLiteral("Fehler Configpath"));
    SetGlobalValue(QStringLiteral("PATH.Configpath"), Configpath);
    SetGlobalValue(QStringLiteral("PATH.AppPath"), AppPath);
    SetGlobalValue(QStringLiteral("PATH.VERADAPath"), VERADAPath);
    return true;
}

// Why a file could not be opened, in the operator's words where the cause is a common one.
QString dateiFehlergrund(const QFile &datei) {
    const QFileInfo info(datei.fileName());
    if (info.isDir()) return QStringLiteral("ist ein Ordner, keine Datei");
    if (!info.isReadable()) return QStringLiteral("keine Leseberechtigung");
    return datei.errorString();
}

// The technician needs the file and the cause to mend it.
QString iniFehler(const QString &grund) {
    return QStringLiteral("Fehler in IniFile ") + IniFileName + QStringLiteral(": ") + grund;
}

bool einstellungsdatei() {
    IniFileName = Configpath + sep() + QStringLiteral("MORVALDE.INI");
    IniFreigeben();
    QFile datei(IniFileName);
    if (!datei.exists()) {
        const TBoxErgebnis antwort = Meldungsbox(
            TBoxArt::Frage, QStringLiteral("INI-File nicht gefunden. Programm wird beendet."),
            TBoxKnoepfe::AbbrechenIgnorieren);
        if (antwort != TBoxErgebnis::Ignorieren) return false;
    } else if (!datei.open(QIODevice::ReadOnly)) {
        return stopp(iniFehler(dateiFehlergrund(datei)));
    }
    IniOpen();
    if (!IniIstOffen()) return stopp(iniFehler(QStringLiteral("Inhalt nicht lesbar")));
    return true;
}

// The folders of section "PATH" in reading order; a default is a base folder plus a name
// (no name: the program's name). A folder without a global stays in the settings file for the
// technician; nothing in this program uses it.
enum class TBasis { App, Verada, Commonfile };

struct TPfadSchluessel {
    const char *key;
    TBasis basis;
    const char *ordner;
    QString *global;
};

const TPfadSchluessel pfadSchluessel[] = {
    {"Datapath", TBasis::App, "Data", &Datapath},
    {"Exportpath", TBasis::App, "Export", &Exportpath},
    {"CommonfilePath", TBasis::Verada, "Gemeinsame Dateien", &CommonfilePath},
    {"CommonAppPath", TBasis::Commonfile, nullptr, &CommonAppPath},
    {"Reportspath", TBasis::App, "Reports", nullptr},
    {"Scriptspath", TBasis::App, "Scripts", nullptr},
    {"Temppath", TBasis::App, "Temp", nullptr},
    {"Defaultspath", TBasis::App, "Defaults", nullptr},
    {"Resourcepath", TBasis::App, "Resource", nullptr},
    {"Ramdiskpath", TBasis::App, "Data", nullptr},
    {"Archivpath", TBasis::App, "Archiv", nullptr},
};
const TPfadSchluessel &exportordner = pfadSchluessel[1];
// Read when the main window is built, not at the start.
const TPfadSchluessel importordner{"ImportPath", TBasis::App, "Import", nullptr};

QString pfadDefault(const TPfadSchluessel &p) {
    const QString basis = p.basis == TBasis::App      ? AppPath
                          : p.basis == TBasis::Verada ? VERADAPath
                                                      : CommonfilePath;
    return basis + sep() + (p.ordner ? QString::fromUtf8(p.ordner) : AppName);
}

QString pfadLesen(const TPfadSchluessel &p) {
    const QString pfad = IniReadExpanded(sPath, QLatin1String(p.key), pfadDefault(p));
    OrdnerAnlegen(pfad);
    if (p.global) *p.global = pfad;
    return pfad;
}

void pfadeLesen() {
    for (const TPfadSchluessel &p : pfadSchluessel)
        pfadLesen(p);
}

int zeichencode(QChar c) {
    return quint8(ToAnsi(QString(c)).at(0));
}

// A separator code from the settings; codes that name no usable character keep the old one.
QChar trennzeichen(int code, QChar bisher, bool tabErlaubt) {
    if ((code == 9 && tabErlaubt) || (code > 32 && code < 256 && !QChar(code).isDigit()))
        return FromAnsi(QByteArray(1, char(code))).at(0);
    return bisher;
}

// Keys read without a global are kept in the settings file, with their defaults, for the
// technician; nothing in this program uses them.
void programmSchluessel() {
    DebugModus = IniReadBool(sProgramm, QStringLiteral("DebugModus"), false);
    IniReadBool(sProgramm, QStringLiteral("DebugSQL"), false);
    COM_Logging = IniReadBool(sProgramm, QStringLiteral("COM_Logging"), true);
    IniReadInteger(sProgramm, QStringLiteral("Default_NKStellen"), 4);
    IniReadBool(sProgramm, QStringLiteral("Fullscreen"), true);
    const QSize bereich = Arbeitsbereich();
    IniReadInteger(sProgramm, QStringLiteral("Screen_Height_Max"), bereich.height());
    IniReadInteger(sProgramm, QStringLiteral("Screen_Width_Max"), bereich.width());
    TFormate &f = Formate();
    const int komma = IniReadInteger(sProgramm, QStringLiteral("CSV_Kommazeichen_Wert"),
                                     zeichencode(f.DecimalSeparator));
    f.DecimalSeparator = trennzeichen(komma, f.DecimalSeparator, false);
    const int trenn = IniReadInteger(sProgramm, QStringLiteral("CSV_Trennzeichen_Wert"),
                                     zeichencode(f.ListSeparator));
    f.ListSeparator = trennzeichen(trenn, f.ListSeparator, true);
    CSV_Dateierweiterung =
        QLatin1Char('.') +
        IniReadString(sProgramm, QStringLiteral("CSV_Dateierweiterung"), QStringLiteral("csv"));
    IniReadString(sProgramm, QStringLiteral("MyDatetimeFormat"),
                  QStringLiteral("DD.MM.YYYY hh:mm:ss"));
    IniReadBool(sProgramm, QStringLiteral("Testmodus"), false);
}

void externeProgramme() {
    Externe_Programme.clear();
    if (!IniReadBool(sProgramm, QStringLiteral("UseExterneProgramme"), false)) return;
    if (!IniSectionExists(sExterne)) {
        const QString office = QStringLiteral("C:\\Programme\\Microsoft Office\\Office");
        IniReadExpanded(sExterne, QStringLiteral("MS-Word"),
                        office + QStringLiteral("\\WINWORD.exe"));
        IniReadExpanded(sExterne, QStringLiteral("MS-Word_PATH"), office);
        IniReadExpanded(sExterne, QStringLiteral("MS-EXCEL"),
                        office + QStringLiteral("\\EXCEL.exe"));
        IniReadExpanded(sExterne, QStringLiteral("MS-EXCEL_PATH"), office);
    }
    Externe_Programme = IniSectionLines(sExterne);
}

QString ohneUnterstrich(const QString &text) {
    return text == QLatin1String("_") ? QString() : text;
}

void produkttexte() {
    IniReadString(sProgramm, QStringLiteral("Version"), QString());
    KundenInfo = ohneUnterstrich(
        IniReadString(sProgramm, QStringLiteral("KundenProgrammHeader"), QStringLiteral("_")));
    Projekt =
        ohneUnterstrich(IniReadString(sProgramm, QStringLiteral("Projekt"), QStringLiteral("_")));
    IniReadExpanded(sProgramm, QStringLiteral("OemLogo"), QString());
    const int hintdauer = IniReadInteger(sProgramm, QStringLiteral("Hintdauer"), 5000);
    if (hintdauer != 2500) SetzeTooltipDauer(hintdauer);

    const QString version = Produktversion();
    const QString produkname = Produktname().trimmed().isEmpty() ? AppName : Produktname();
    Buildinfo = QStringLiteral("build ") + version;
    // The main window's caption: product, version and, when configured, the customer's header.
    Produkinfo = produkname + QLatin1Char(' ') + version;
    if (!KundenInfo.isEmpty()) Produkinfo += QLatin1Char(' ') + KundenInfo;
    SetGlobalValue(QStringLiteral("PROGRAMM.Buildinfo"), Buildinfo);
    SetGlobalValue(QStringLiteral("PROGRAMM.Produkinfo"), Produkinfo);
    SetGlobalValue(QStringLiteral("PROGRAMM.produkname"), produkname);
    SetGlobalValue(QStringLiteral("PROGRAMM.KundenInfo"), KundenInfo);
}

void systemordner() {
    for (const QString &name : SonderordnerNamen())
        SetGlobalValue(QStringLiteral("SystemPath.") + name, Sonderordner(name));
}

void wortpaare() {
    const QString s = QStringLiteral("String_Constants");
    TFormate &f = Formate();
    struct TWort {
        const char *key;
        const char *def;
        QString *wort;
    };
    const TWort woerter[] = {
        {"fail_String", "fail", &f.FailPass.Falsch},
        {"Pass_String", "pass", &f.FailPass.Wahr},
        {"Inaktiv_String", "inaktiv", &f.InaktivAktiv.Falsch},
        {"Aktiv_String", "aktiv", &f.InaktivAktiv.Wahr},
        {"False_String", "false", &f.FalseTrue.Falsch},
        {"True_String", "true", &f.FalseTrue.Wahr},
        {"Falsch_String", "nein", &f.NeinJa.Falsch},
        {"Wahr_String", "ja", &f.NeinJa.Wahr},
        {"aus_String", "aus", &f.AusEin.Falsch},
        {"ein_String", "ein", &f.AusEin.Wahr},
    };
    for (const TWort &w : woerter)
        *w.wort = IniReadString(s, QLatin1String(w.key), QLatin1String(w.def));
    const bool localized = IniReadBool(sProgramm, QStringLiteral("Localized_Boolean"), true);
    f.Localized_Boolean = localized;
}

// The first free archive name: Update_001.INI … Update_999.INI, then Update_1000.INI and on.
QString archivName(const QString &ordner) {
    for (int n = 1; n <= 999999; ++n) {
        const QString nummer = n <= 999 ? NullenLinks(n, 3) : QString::number(n);
        const QString name =
            ordner + sep() + QStringLiteral("Update_") + nummer + QStringLiteral(".INI");
        if (!QFileInfo::exists(name)) return name;
    }
    return {};
}

// The text of the update file (NUL bytes as blanks).
bool updateText(const QString &datei, QString &text) {
    QFile file(datei);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray data = file.readAll();
    data.replace('\0', ' ');
    text = FromAnsi(data);
    return true;
}

// "Section,Key": the section before the first comma after the first character.
bool teilen(QStringView text, QStringView &vorne, QStringView &hinten) {
    const qsizetype komma = text.indexOf(QLatin1Char(','), 1);
    if (komma < 1) return false;
    vorne = text.left(komma).trimmed();
    hinten = text.mid(komma + 1).trimmed();
    return !vorne.isEmpty();
}

void loescheSchluessel(QStringView rest) {
    QStringView sektion, key;
    if (teilen(rest, sektion, key) && !key.isEmpty())
        IniDeleteKey(sektion.toString(), key.toString());
}

// Moves a value to a new key in the same section. A missing old key or a new name equal to the
// old one would only destroy a value, so such a line changes nothing.
void benenneUm(QStringView rest) {
    QStringView sektion, keys, alt, neu;
    if (!teilen(rest, sektion, keys) || !teilen(keys, alt, neu)) return;
    bool vorhanden = false;
    const QString wert = IniValue(sektion.toString(), alt.toString(), &vorhanden);
    if (!vorhanden || neu.isEmpty() || neu.compare(alt, Qt::CaseInsensitive) == 0) return;
    IniSetValue(sektion.toString(), neu.toString(), wert);
    IniDeleteKey(sektion.toString(), alt.toString());
}

bool beginntMit(QStringView zeile, const char *wort) {
    return zeile.startsWith(QLatin1String(wort), Qt::CaseInsensitive);
}

void updateZeile(QStringView roh, QString &sektion) {
    QStringView zeile = roh.trimmed();
    if (zeile.isEmpty() || zeile.startsWith(QLatin1Char(';')) || beginntMit(zeile, "//")) return;
    if (const qsizetype kommentar = zeile.indexOf(QLatin1String("//")); kommentar >= 0)
        zeile = zeile.left(kommentar).trimmed();
    if (beginntMit(zeile, "DEL_SECTION")) {
        if (const QStringView name = zeile.mid(12).trimmed(); !name.isEmpty())
            IniDeleteSection(name.toString());
    } else if (beginntMit(zeile, "DEL_KEY")) {
        loescheSchluessel(zeile.mid(8).trimmed());
    } else if (beginntMit(zeile, "REN_KEY")) {
        benenneUm(zeile.mid(8).trimmed());
    } else if (zeile.startsWith(QLatin1Char('['))) {
        const qsizetype ende = zeile.indexOf(QLatin1Char(']'));
        sektion = ende > 0 ? zeile.mid(1, ende - 1).trimmed().toString() : QString();
    } else if (const qsizetype gleich = zeile.indexOf(QLatin1Char('=')); gleich >= 1) {
        // Trimmed like the settings file's own reader does, so the value reads back the same.
        if (!sektion.isEmpty())
            IniSetValue(sektion, zeile.left(gleich).trimmed().toString(),
                        zeile.mid(gleich + 1).trimmed().toString());
    }
}

// Every line in order; CR LF, LF and a lone CR all end a line.
void updateZeilen(QStringView text) {
    QString sektion;
    const char16_t *z = text.utf16();
    const qsizetype n = text.size();
    qsizetype anfang = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (z[i] != u'\n' && z[i] != u'\r') continue;
        updateZeile(text.mid(anfang, i - anfang), sektion);
        if (z[i] == u'\r' && i + 1 < n && z[i + 1] == u'\n') ++i;
        anfang = i + 1;
    }
    updateZeile(text.mid(anfang), sektion);
}

void updateAnwenden(const QString &datei) {
    QString text;
    if (!updateText(datei, text)) return;
    const QString ordner = Configpath + sep() + QStringLiteral("UPDATES");
    if (!QDir().mkpath(ordner)) return;
    // Unarchived, the file stays where it is for the next start rather than being lost.
    const QString archiv = archivName(ordner);
    if (archiv.isEmpty() || !KopiereDatei(datei, archiv)) return;
    LoescheDatei(datei);
    IniReload();
    if (!IniIstOffen()) return;
    updateZeilen(text);
    IniFlush();
}

} // namespace

void ApplyUpdateIni() {
    const QString datei = Configpath + sep() + QStringLiteral("UPDATE.INI");
    if (Configpath.isEmpty() || !QFileInfo(datei).isFile()) return;
    // An update that fails leaves the settings as they are; the day log says so (once: the
    // update is applied only at the start).
    const QString text = QStringLiteral("UPDATE.INI nicht angewendet");
    try {
        updateAnwenden(datei);
    } catch (const std::exception &e) {
        LogText(QStringLiteral("INI"),
                text + QStringLiteral(": ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        LogText(QStringLiteral("INI"), text);
    }
}

void OrdnerAnlegen(const QString &pfad) {
    if (lokalerPfad(pfad)) QDir().mkpath(pfad); // a folder that cannot be made is not reported
}

QString ExportordnerLesen() {
    return pfadLesen(exportordner);
}

QString ImportordnerLesen() {
    return pfadLesen(importordner);
}

void ImportordnerSchreiben(const QString &ordner) {
    IniWriteString(sPath, QLatin1String(importordner.key), ordner);
}

qint64 Zaehlerstand() {
    // Far from 0, so that a time stamp still 0 (never set) lies further back than any time-out.
    constexpr qint64 Vorlauf = qint64(1) << 40;
    return Vorlauf + std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count();
}

bool PathInit() {
    try {
        pfadeLesen();
    } catch (const std::exception &) {
        return stopp(QStringLiteral("Fehler Verzeichnis kann nicht erstellt werden"));
    }
    try {
        programmSchluessel();
        externeProgramme();
    } catch (const std::exception &) {
        Meldungsbox(TBoxArt::Frage, QStringLiteral("Fehler PathInit"), TBoxKnoepfe::Ok);
    }
    produkttexte();
    systemordner();
    wortpaare();
    return true;
}

namespace {

bool einstellungen() {
    ApplyUpdateIni();
    IniOpen();
    return PathInit();
}

} // namespace

bool BZInit(const QStringList &arguments) {
    Zaehlerstand();
    Programmende = false;
    Startdatum = QDate::currentDate();
    Programmparameter = arguments;
    ClearGlobalValues();
    EntwicklungsumgebungAktiv = EntwicklungsumgebungLaeuft();
    const bool hatteSperre = EinzelstartGesperrt();
    if (!programmname() || !einzelstart()) return false;
    formate();
    if (!anwendungsordner() || !konfigurationsordner() || !einstellungsdatei() ||
        !einstellungen()) {
        IniFreigeben();
        if (!hatteSperre) EinzelstartFreigeben();
        return false;
    }
    IniClose();
    return true;
}

void BZEnde() {
    IniFreigeben();
    Externe_Programme.clear();
    ClearGlobalValues();
    EinzelstartFreigeben();
}
