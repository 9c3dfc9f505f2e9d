#include "BZLIB_FIL.h"

#include "BZLIB_INI.h"
#include "BZLIB_STR.h"
#include "platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <mspack.h>

#include <cmath>

void Warte(quint16 millisekunden) {
    if (millisekunden > 0) WarteMikro(double(millisekunden) * 1000.0);
}

// Sleeps in a nested event loop until the deadline: events (sockets, timers, clicks) are
// handled as they arrive, and the thread idles in between instead of polling.
void WarteMikro(double mikrosekunden) {
    if (!(mikrosekunden > 0)) return;
    const qint64 ns = std::isfinite(mikrosekunden) && mikrosekunden < 9.0e15
                          ? qint64(mikrosekunden * 1000.0)
                          : std::numeric_limits<qint64>::max();
    const QDeadlineTimer ende(std::chrono::nanoseconds(ns), Qt::PreciseTimer);
    if (!QCoreApplication::instance()) {
        QThread::usleep(quint64(ende.remainingTimeNSecs() / 1000));
        return;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // The timer has whole milliseconds: the last part below one is slept away.
    while (!ende.hasExpired()) {
        const qint64 rest = ende.remainingTimeNSecs();
        if (rest < 1000000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            QThread::usleep(quint64(std::max<qint64>(ende.remainingTimeNSecs(), 0) / 1000));
            break;
        }
        timer.start(int(std::min<qint64>(rest / 1000000, std::numeric_limits<int>::max())));
        // An application that is quitting ends every event loop: the wait ends with it.
        if (loop.exec() != 0) break;
    }
}

namespace {

QString attributText(const QString &name) {
    return QStringLiteral("<BR>Attributs: ") + BitsAlsText(DateiAttribute(name));
}

} // namespace

bool LoescheDatei(const QString &fileName) {
    const QString name = ExpandMacros(fileName);
    if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
        return false; // nothing there to delete: no notices either
    if (QFile::remove(name)) return true;
    HinweisZeigen(name + QStringLiteral("<BR>konnte nicht gelöscht werden:(V1)") +
                  attributText(name));
    DateiBeschreibbarMachen(name);
    if (QFile::remove(name)) return true;
    HinweisZeigen(name + QStringLiteral("<BR>konnte nicht gelöscht werden(V2):") +
                  attributText(name));
    // The last attempt: writable once more (another program may have reset it), then delete.
    DateiBeschreibbarMachen(name);
    if (QFile::remove(name)) return true;
    HinweisZeigen(name + QStringLiteral("<BR>konnte nicht gelöscht werden(V3)"));
    return false;
}

namespace {

bool istSzdd(QFile &quelle) {
    static const QByteArray magic("SZDD\x88\xF0\x27\x33", 8);
    return quelle.peek(8) == magic;
}

// Copies through a temporary file and a rename: the target is either the whole copy or
// untouched.
bool kopieren(QFile &quelle, const QString &ziel) {
    QSaveFile out(ziel);
    if (!out.open(QIODevice::WriteOnly)) return false;
    char puffer[65536];
    for (;;) {
        const qint64 n = quelle.read(puffer, sizeof puffer);
        if (n < 0) {
            out.cancelWriting();
            return false;
        }
        if (n == 0) break;
        if (out.write(puffer, n) != n) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

// Expands an SZDD file with libmspack into a temporary file, then copies that to the target.
bool entpacken(const QString &quelle, const QString &ziel) {
    QTemporaryDir tmp;
    if (!tmp.isValid()) return false;
    const QString zwischen = tmp.filePath(QStringLiteral("entpackt"));
    msszdd_decompressor *lz = mspack_create_szdd_decompressor(nullptr);
    if (!lz) return false;
    const QByteArray ein = QFile::encodeName(quelle);
    const QByteArray aus = QFile::encodeName(zwischen);
    const int fehler = lz->decompress(lz, ein.constData(), aus.constData());
    mspack_destroy_szdd_decompressor(lz);
    if (fehler != MSPACK_ERR_OK) return false;
    QFile entpackt(zwischen);
    return entpackt.open(QIODevice::ReadOnly) && kopieren(entpackt, ziel);
}

} // namespace

bool KopiereDatei(const QString &source, const QString &target) {
    const QString von = ExpandMacros(source);
    const QString nach = ExpandMacros(target);
    QFile quelle(von);
    if (!quelle.open(QIODevice::ReadOnly)) return false;
    if (istSzdd(quelle)) {
        quelle.close();
        return entpacken(von, nach);
    }
    return kopieren(quelle, nach);
}
