// The settings file and its update file. The input is split at its first two NUL bytes into
// MORVALDE.INI and UPDATE.INI (no such pair: all of it is the settings file), both are written
// into the Config folder of a clean application folder, the update is applied and archived as
// at program start, and typed reads run on the result. What a read gives must be what the next
// start reads again (the settings object reloaded from the file).
#include "Fuzzumgebung.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/BZLIB_STR.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void fehler(const char *was, const QString &mehr = {}) {
    std::fprintf(stderr, "%s %s\n", was, qPrintable(mehr));
    std::abort();
}

void schreibe(const QString &datei, const QByteArray &inhalt) {
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) fehler("cannot write", datei);
    f.write(inhalt);
}

QByteArray lies(const QString &datei) {
    QFile f(datei);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The named-value table as a start begins it: the macros of the two folders the start knows
// before it reads a setting.
void tabelleWieBeimStart() {
    ClearGlobalValues();
    SetGlobalValue(QStringLiteral("PATH.AppPath"), AppPath);
    SetGlobalValue(QStringLiteral("PATH.Configpath"), Configpath);
}

// Every global the settings code keeps between calls goes back to its state before a start.
void zuruecksetzen() {
    IniFreigeben();
    Formate() = TFormate();
    QDir(Configpath).removeRecursively();
    QDir().mkpath(Configpath);
    IniFileName = Configpath + QStringLiteral("/MORVALDE.INI");
    tabelleWieBeimStart();
}

QString gleitzahl(double w) {
    return std::isnan(w) ? QStringLiteral("nan") : QString::number(w, 'g', 17);
}

// The typed reads of a start, as one text.
QString lesen() {
    QStringList t;
    t << IniReadString(QStringLiteral("ZYR418"), QStringLiteral("Anlagenname"),
                       QStringLiteral("ZYR418"));
    t << IniReadExpanded(QStringLiteral("PATH"), QStringLiteral("Datapath"),
                         QStringLiteral("$AppPath/Data"));
    t << IniReadExpanded(QStringLiteral("PATH"), QStringLiteral("Exportpath"),
                         AppPath + QStringLiteral("/Export"));
    t << QString::number(
        IniReadInteger(QStringLiteral("programm"), QStringLiteral("Fehlermeldezeit"), 2000));
    t << QString::number(
        IniReadInteger(QStringLiteral("PROGRAMM"), QStringLiteral("CSV_Kommazeichen_Wert"), 44));
    t << gleitzahl(IniReadFloat(QStringLiteral("ZYR418"), QStringLiteral("Faktor"), 1.5));
    t << QString::number(
        IniReadBool(QStringLiteral("PROGRAMM"), QStringLiteral("COM_Logging"), true));
    t << QString::number(
        IniReadBool(QStringLiteral("PROGRAMM"), QStringLiteral("DebugModus"), false));
    t << QString::number(
        IniReadColor(QStringLiteral("FARBEN"), QStringLiteral("Hintergrund"), 0x00C0C0C0));
    t << QString::number(
        IniReadColor(QStringLiteral("FARBEN"), QStringLiteral("Text"), TColor(0xFF000008)));
    const TBounds b = LoadFormBounds(QStringLiteral("TFoMainErfassung"), TBounds{0, 0, 800, 600});
    t << QStringLiteral("%1,%2,%3,%4").arg(b.left).arg(b.top).arg(b.right).arg(b.bottom);
    t << ExpandMacros(QStringLiteral("$DATAPATH/x$APPPATH$$"));
    return t.join(QLatin1Char('|'));
}

// The archive copy of the update file, or empty.
QByteArray archiv() {
    return lies(Configpath + QStringLiteral("/UPDATES/Update_001.INI"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzumgebung::Instanz();
    const QByteArray eingabe(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype trenner = eingabe.indexOf(QByteArray("\0\0", 2));
    const QByteArray ini = trenner < 0 ? eingabe : eingabe.left(trenner);
    const bool mitUpdate = trenner >= 0;
    const QByteArray update = mitUpdate ? eingabe.mid(trenner + 2) : QByteArray();

    zuruecksetzen();
    schreibe(IniFileName, ini);
    const QString updatedatei = Configpath + QStringLiteral("/UPDATE.INI");
    if (mitUpdate) schreibe(updatedatei, update);

    ApplyUpdateIni();
    const bool archiviert = QFile::exists(Configpath + QStringLiteral("/UPDATES/Update_001.INI"));
    if (mitUpdate && archiviert == QFile::exists(updatedatei))
        fehler("update file must be either archived and removed, or left in place");
    static const QByteArray szdd("SZDD\x88\xF0\x27\x33", 8);
    if (archiviert && !update.startsWith(szdd) && archiv() != update)
        fehler("archive differs from the update file");

    IniOpen();
    if (!IniIstOffen()) fehler("settings not open");
    const QString erster = lesen();
    // The next start: the file read again, and the named-value table as a start begins it (a
    // value naming its own macro, "Datapath=$DATAPATH...", expands once the first read has
    // entered that macro, as the program's next start does not).
    IniReload();
    tabelleWieBeimStart();
    const QString zweiter = lesen();
    if (erster != zweiter) fehler("reads differ after reload:", erster + "\n   " + zweiter);
    IniFreigeben();
    QDir(Configpath).removeRecursively();
    return 0;
}
