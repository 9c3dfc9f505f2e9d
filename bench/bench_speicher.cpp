// Memory of the built operator program (Release) holding a long test: a database file with a test
// of N measurement rows (default 1,000,000), and a peer on 127.0.0.1 that answers the program's
// status polls like a stand, first without a test, then naming that test, which the program then
// loads (header, chart data, charts). Printed: the resident memory idle (connected, no test
// loaded), the peak (VmHWM) while it loads and holds the test, the resident memory after, and
// the growth beside the goal "peak < 200 MB above idle".
// `bench_speicher [ROWS]`.
#include "Bedienprogramm.h"
#include "Benchausgabe.h"
#include "Messdatenfueller.h"
#include "Pruefversuch.h"
#include "Statusantwort.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <cstdio>
#include <functional>

namespace {

// A stand in mode 3 that holds no records of its own: every status poll is answered with the
// test key of the moment (0: none), every other command acknowledged.
class Ruhestand : public QObject {
public:
    qint32 key = 0;
    int abfragen = 0;       // status polls answered
    int abfragenMitKey = 0; // of them with the key

    Ruhestand() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server_.nextPendingConnection()) {
                if (client_) client_->abort();
                client_ = s;
                eingang_.clear();
                connect(s, &QTcpSocket::readyRead, this, [this, s] { lesen(s); });
            }
        });
    }

    quint16 port() const { return server_.serverPort(); }

private:
    void lesen(QTcpSocket *s) {
        if (s != client_) return;
        eingang_ += s->readAll();
        for (qsizetype ende; (ende = eingang_.indexOf(';')) >= 0;) {
            const QByteArray befehl = eingang_.left(ende + 1);
            eingang_.remove(0, ende + 1);
            if (befehl == "Z;") {
                ++abfragen;
                if (key != 0) ++abfragenMitKey;
                s->write(Statusantwort().setze(3, 3).setze(4, key).setze(13, 0).bytes());
            } else {
                s->write(befehl.left(1) + "0#");
            }
        }
        if (eingang_.size() > 4096) eingang_.clear();
    }

    QTcpServer server_;
    QPointer<QTcpSocket> client_;
    QByteArray eingang_;
};

// Runs the peer until the condition holds, measuring the program every 200 ms; false after the
// time.
bool warten(int ms, Bedienprogramm &programm, const std::function<bool()> &bedingung) {
    const qint64 ende = jetzt() + ms;
    qint64 naechste = 0;
    while (jetzt() < ende) {
        if (jetzt() >= naechste) {
            programm.messen();
            if (bedingung()) return true;
            naechste = jetzt() + 200;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::usleep(500);
    }
    return bedingung();
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication anwendung(argc, argv);
    const int zeilen = argc > 1 ? qMax(1, atoi(argv[1])) : 1000000;

    TempAppPath app;
    TempDatabase db;
    if (!db.isValid()) {
        ausgabe(QStringLiteral("database: ") + db.fehler());
        return 1;
    }
    QList<int> alle;
    for (int p : Pruefplaetze)
        alle << p;
    TVersuchskopfDaten kopf = Pruefversuchskopf(QStringLiteral("SPEICHER"), alle, 0);
    qint32 key = PruefversuchAnlegen(db.zugang(), kopf);
    db.trennen();
    if (key <= 0 || !MessdatenFuellen(db.pfad(), key, zeilen)) {
        ausgabe(QStringLiteral("cannot store the test"));
        return 1;
    }

    Ruhestand stand;
    app.schreibeIni("[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=" + QByteArray::number(stand.port()) +
                    "\r\nFrequenz_Z=200\r\nTimeout=2000\r\n[PATH]\r\nZYR418DB=" +
                    db.pfad().toLocal8Bit() + "\r\n[PROGRAMM]\r\nShowMaximized=nein\r\n");
    Bedienprogramm programm(app.appPath());
    if (!programm.starten()) {
        ausgabe(QStringLiteral("the operator program does not start"));
        return 1;
    }

    // Idle: connected and polling, no test loaded; settled for a few seconds.
    if (!warten(60000, programm, [&] { return stand.abfragen >= 10; })) {
        ausgabe(QStringLiteral("the program does not poll"));
        return 1;
    }
    const int bisher = stand.abfragen;
    warten(60000, programm, [&] { return stand.abfragen >= bisher + 15; });
    programm.messen();
    const long idleKb = programm.rssKb();

    // The stand names the test: the program loads it while handling that reply, so the poll
    // after the next one comes once it holds the test.
    const qint64 laden = jetzt();
    stand.key = key;
    if (!warten(600000, programm, [&] { return stand.abfragenMitKey >= 3; })) {
        ausgabe(QStringLiteral("the program did not load the test"));
        return 1;
    }
    const qint64 ladeMs = jetzt() - laden;
    // Holding the test for a while.
    const int geladen = stand.abfragen;
    warten(60000, programm, [&] { return stand.abfragen >= geladen + 25; });
    programm.messen();
    const long nachherKb = programm.rssKb();
    const long spitzeKb = programm.spitzeMb() * 1024;
    const int exitcode = programm.beenden();

    const long wachstum = spitzeKb - idleKb;
    ausgabe(QStringLiteral("memory benchmark: operator program (Release) loading a test of %1 rows "
                           "named by a peer on 127.0.0.1, embedded database file")
                .arg(zeilen));
    const auto zeile = [](const QString &was, const QString &wert, const QString &goal) {
        ausgabe(QStringLiteral("%1 %2 %3").arg(was, -48).arg(wert, -14).arg(goal));
    };
    zeile(QStringLiteral("idle RSS (connected, no test loaded)"), mb(idleKb), QString());
    zeile(QStringLiteral("peak RSS (VmHWM) loading and holding the test"), mb(spitzeKb), QString());
    zeile(QStringLiteral("RSS holding the test"), mb(nachherKb), QString());
    zeile(QStringLiteral("growth: peak - idle"), mb(wachstum),
          QStringLiteral("< 200 MB  ") +
              (wachstum < 200 * 1024 ? QStringLiteral("ok") : QStringLiteral("MISSED")));
    zeile(QStringLiteral("growth held: RSS holding - idle"), mb(nachherKb - idleKb), QString());
    zeile(QStringLiteral("test named until loaded"), QStringLiteral("%1 s").arg(ladeMs / 1000.0),
          QString());
    zeile(QStringLiteral("exit code"), QString::number(exitcode), QString());
    return 0;
}
