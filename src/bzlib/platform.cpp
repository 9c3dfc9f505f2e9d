#include "platform.h"

#include "BZInit.h"
#include "bzlib_Logging.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLibraryInfo>
#include <QLockFile>
#include <QMessageBox>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QToolTip>
#include <QTranslator>
#include <QWidget>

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

TBoxErgebnis standardBox(TBoxArt art, const QString &text, TBoxKnoepfe knoepfe) {
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        return knoepfe == TBoxKnoepfe::Ok ? TBoxErgebnis::Ok : TBoxErgebnis::Abbrechen;
    }
    QMessageBox box;
    box.setWindowTitle(QCoreApplication::applicationName());
    box.setText(text);
    box.setIcon(art == TBoxArt::Frage         ? QMessageBox::Question
                : art == TBoxArt::Information ? QMessageBox::Information
                                              : QMessageBox::NoIcon);
    if (knoepfe == TBoxKnoepfe::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return TBoxErgebnis::Ok;
    }
    box.setStandardButtons(QMessageBox::Abort | QMessageBox::Ignore);
    return box.exec() == QMessageBox::Ignore ? TBoxErgebnis::Ignorieren : TBoxErgebnis::Abbrechen;
}

} // namespace

TBoxErgebnis Meldungsbox(TBoxArt art, const QString &text, TBoxKnoepfe knoepfe) {
    // Once the program ends nobody may be there to answer (a stop from a service manager, the
    // end of the session): the text goes to the day log and the box is taken as dismissed.
    if (Programmende) {
        LogText(QStringLiteral("Meldung"), text);
        return knoepfe == TBoxKnoepfe::Ok ? TBoxErgebnis::Ok : TBoxErgebnis::Abbrechen;
    }
    return handler() ? handler()(art, text, knoepfe) : standardBox(art, text, knoepfe);
}

void SetMeldungsboxHandler(TMeldungsboxHandler h) {
    handler() = std::move(h);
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

QColor SystemFarbe(int index) {
    const QPalette pal = QGuiApplication::instance() ? QGuiApplication::palette() : QPalette();
    switch (index) {
    case 5: // clWindow
        return pal.color(QPalette::Base);
    case 8: // clWindowText
    case 7: // clMenuText
        return pal.color(QPalette::Text);
    case 13: // clHighlight
        return pal.color(QPalette::Highlight);
    case 14: // clHighlightText
        return pal.color(QPalette::HighlightedText);
    case 17: // clGrayText
        return pal.color(QPalette::PlaceholderText);
    case 18: // clBtnText
        return pal.color(QPalette::ButtonText);
    case 23: // clInfoText
        return pal.color(QPalette::ToolTipText);
    case 24: // clInfoBk
        return pal.color(QPalette::ToolTipBase);
    default: // clBtnFace and the rest of the frame colours
        return pal.color(QPalette::Button);
    }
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
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return {};
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

namespace {

// Shows a widget's own tool tip for the chosen time; widgets with their own duration and
// item tool tips of views (the widget has no tool tip of its own) keep the toolkit's way.
class TTooltipFilter : public QObject {
public:
    using QObject::QObject;
    int dauer = -1;

    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() != QEvent::ToolTip || dauer < 0) return false;
        auto *widget = qobject_cast<QWidget *>(object);
        if (!widget || widget->toolTip().isEmpty() || widget->toolTipDuration() >= 0) return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        QToolTip::showText(help->globalPos(), widget->toolTip(), widget, QRect(), dauer);
        return true;
    }
};

QPointer<TTooltipFilter> &tooltipFilter() {
    static QPointer<TTooltipFilter> filter;
    return filter;
}

} // namespace

void SetzeTooltipDauer(int millisekunden) {
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app) return;
    if (!tooltipFilter()) {
        tooltipFilter() = new TTooltipFilter(app);
        app->installEventFilter(tooltipFilter());
    }
    tooltipFilter()->dauer = millisekunden;
}

int TooltipDauer() {
    return tooltipFilter() ? tooltipFilter()->dauer : -1;
}

namespace {

class TMausradFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *object, QEvent *event) override {
        if (event->type() != QEvent::Polish && event->type() != QEvent::Wheel) return false;
        if (!qobject_cast<QAbstractSpinBox *>(object) && !qobject_cast<QComboBox *>(object))
            return false;
        auto *feld = static_cast<QWidget *>(object);
        if (event->type() == QEvent::Polish) {
            // The wheel would otherwise give the field the focus first, and then its value.
            if (feld->focusPolicy() == Qt::WheelFocus) feld->setFocusPolicy(Qt::StrongFocus);
            return false;
        }
        if (feld->hasFocus()) return false;
        // Handled here but not accepted: the toolkit hands the wheel on to the parent.
        event->ignore();
        return true;
    }
};

} // namespace

void MausradNurMitFokus() {
    static QPointer<TMausradFilter> filter;
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app || filter) return;
    filter = new TMausradFilter(app);
    app->installEventFilter(filter);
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
