#include "platform.h"

#include "BZInit.h"
#include "bzlib_Logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

TMeldungsboxHandler &handler() {
    static TMeldungsboxHandler h;
    return h;
}

TOberflaeche &oberflaeche() {
    static TOberflaeche o;
    return o;
}

int &tooltipDauer() {
    static int dauer = -1;
    return dauer;
}

} // namespace

TBoxErgebnis Meldungsbox(TBoxArt art, const QString &text, TBoxKnoepfe knoepfe) {
    // Once the program ends nobody may be there to answer (a stop from a service manager, the
    // end of the session): the text goes to the day log and the box is taken as dismissed.
    if (Programmende) {
        LogText(QStringLiteral("Meldung"), text);
        return knoepfe == TBoxKnoepfe::Ok ? TBoxErgebnis::Ok : TBoxErgebnis::Abbrechen;
    }
    if (handler()) return handler()(art, text, knoepfe);
    if (oberflaeche().Meldungsbox) return oberflaeche().Meldungsbox(art, text, knoepfe);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    return knoepfe == TBoxKnoepfe::Ok ? TBoxErgebnis::Ok : TBoxErgebnis::Abbrechen;
}

void SetMeldungsboxHandler(TMeldungsboxHandler h) {
    handler() = std::move(h);
}

void HinweisZeigen(const QString &text) {
    if (oberflaeche().Hinweis)
        oberflaeche().Hinweis(text);
    else
        LogText(QStringLiteral("DLG"), QStringLiteral("Hinweis ") + text);
}

void SetOberflaeche(TOberflaeche o) {
    oberflaeche() = std::move(o);
}

bool QtUebersetzungLaden() {
    static QPointer<QTranslator> geladen;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) return false;
    if (geladen) return true;
    auto *uebersetzung = new QTranslator(app);
    const QString name = QStringLiteral("qtbase_de");
    if (!uebersetzung->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        !uebersetzung->load(name, QCoreApplication::applicationDirPath() +
                                      QStringLiteral("/translations"))) {
        delete uebersetzung;
        return false;
    }
    QCoreApplication::installTranslator(uebersetzung);
    geladen = uebersetzung;
    return true;
}

namespace {

std::unique_ptr<QLockFile> &sperre() {
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

} // namespace

TSperre EinzelstartSperren(const QString &name) {
    if (name.isEmpty()) return TSperre::Fehler;
    auto lock = std::make_unique<QLockFile>(QDir::tempPath() + QLatin1Char('/') + name +
                                            QStringLiteral(".lock"));
    // Only a dead owner makes a lock stale; the program runs for weeks.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        sperre() = std::move(lock);
        return TSperre::Erhalten;
    }
    return lock->error() == QLockFile::LockFailedError ? TSperre::Belegt : TSperre::Fehler;
}

bool EinzelstartGesperrt() {
    return sperre() != nullptr;
}

void EinzelstartFreigeben() {
    sperre().reset();
}

namespace {

// A folder of the macro table: a standard location, the working directory, or none here.
enum : int { keiner = -1, aktuell = -2 };

struct TOrdner {
    const char *name;
    int ort;
    const char *windowsVariable; // the environment variable that names it on Windows
};

const TOrdner ordner[] = {
    {"CommonFiles", keiner, "CommonProgramFiles"},
    {"Current", aktuell, nullptr},
    {"ProgramFiles", keiner, "ProgramFiles"},
    {"Windows", keiner, "SystemRoot"},
    {"WindowsSystem", keiner, nullptr},
    {"WindowsTemp", QStandardPaths::TempLocation, nullptr},
    {"DesktopFolder", QStandardPaths::DesktopLocation, nullptr},
    {"ProgramsFolder", QStandardPaths::ApplicationsLocation, nullptr},
    {"PersonalFolder", QStandardPaths::DocumentsLocation, nullptr},
    {"FavoritesFolder", keiner, nullptr},
    {"StartupFolder", keiner, nullptr},
    {"RecentFolder", keiner, nullptr},
    {"SendToFolder", keiner, nullptr},
    {"StartmenuFolder", keiner, nullptr},
    {"DesktopDirectoryFolder", QStandardPaths::DesktopLocation, nullptr},
    {"NethoodFolder", keiner, nullptr},
    {"FontsFolder", QStandardPaths::FontsLocation, nullptr},
    {"CommonStartmenuFolder", keiner, nullptr},
    {"CommonProgramsFolder", keiner, nullptr},
    {"CommonStartupFolder", keiner, nullptr},
    {"CommonDesktopdirectoryFolder", keiner, nullptr},
    {"CommonAppdataFolder", keiner, "ProgramData"},
    {"AppdataFolder", QStandardPaths::GenericDataLocation, nullptr},
    {"PrinthoodFolder", keiner, nullptr},
    {"CommonFavoritesFolder", keiner, nullptr},
    {"TemplatesFolder", keiner, nullptr},
    {"InternetCacheFolder", QStandardPaths::GenericCacheLocation, nullptr},
    {"CookiesFolder", keiner, nullptr},
    {"HistoryFolder", keiner, nullptr},
    {"ProfileFolder", QStandardPaths::HomeLocation, nullptr},
};

QString ordnerPfad(const TOrdner &o) {
    QString pfad;
    if (o.ort == aktuell)
        pfad = QDir::currentPath();
    else if (o.ort >= 0)
        pfad = QStandardPaths::writableLocation(QStandardPaths::StandardLocation(o.ort));
#ifdef Q_OS_WIN
    if (o.windowsVariable) pfad = qEnvironmentVariable(o.windowsVariable);
    if (qstrcmp(o.name, "WindowsSystem") == 0)
        pfad = qEnvironmentVariable("SystemRoot") + QStringLiteral("\\System32");
#endif
    if (pfad.isEmpty() || !QFileInfo(pfad).isDir()) return {};
    return QDir::toNativeSeparators(QDir::cleanPath(pfad));
}

} // namespace

QStringList SonderordnerNamen() {
    QStringList namen;
    for (const TOrdner &o : ordner)
        namen << QLatin1String(o.name);
    return namen;
}

QString Sonderordner(const QString &name) {
    for (const TOrdner &o : ordner)
        if (name.compare(QLatin1String(o.name), Qt::CaseInsensitive) == 0) return ordnerPfad(o);
    return {};
}

bool DateinamenUnterscheidenGrossKlein() {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return false;
#else
    return true;
#endif
}

bool EntwicklungsumgebungLaeuft() {
#ifdef Q_OS_WIN
    return FindWindowW(L"TAppBuilder", nullptr) != nullptr;
#else
    return false;
#endif
}

QString Produktversion() {
    return QStringLiteral(ZYR_VERSION);
}

QString Produktname() {
    return {};
}

QSize Arbeitsbereich() {
    return oberflaeche().Arbeitsbereich ? oberflaeche().Arbeitsbereich() : QSize();
}

void SetzeTooltipDauer(int millisekunden) {
    tooltipDauer() = millisekunden;
}

int TooltipDauer() {
    return tooltipDauer();
}

quint16 DateiAttribute(const QString &fileName) {
    const QFileInfo info(fileName);
    if (!info.exists()) return 0xFFFF;
    quint16 bits = 0;
    if (!(info.permissions() & QFileDevice::WriteOwner)) bits |= 0x01;
    if (info.isHidden()) bits |= 0x02;
    if (info.isDir()) bits |= 0x10;
    return bits ? bits : quint16(0x80);
}

bool DateiBeschreibbarMachen(const QString &fileName) {
    QFile file(fileName);
    return file.setPermissions(file.permissions() | QFileDevice::WriteOwner |
                               QFileDevice::WriteUser);
}
