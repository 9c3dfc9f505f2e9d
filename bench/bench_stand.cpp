// How fast the stand simulator answers on loopback, so that it never limits a test:
// the median "Z;" reply time (target under 1 ms) and the sustained "D;" rate (target over
// 5,000 records/s), next to the floor of a round trip that does no work ("X;" -> "X?#").
// The "D;" rate is measured once without and once with the record memory file (--memory).
// The stand runs in its own thread with its own event loop; the client waits blocking.
#include "StandServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray Parameter =
    "P417,1,0,300,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,2,1500,100,10,15000,6,6,6,0,0,0,0,10,1600,"
    "14000,16000,10,50,1200,100,200,100,100,1,2,3,4,5,6,1,2,3,4,5,6,1,2,3,4,5,6,;";

class TStandImThread {
public:
    explicit TStandImThread(const sim::TServerOptionen &o) {
        QObject::connect(&thread, &QThread::started, [this, o] {
            stand = new sim::TStandServer(o);
            QString fehler;
            if (!stand->Starten(fehler)) std::fprintf(stderr, "stand: %s\n", qPrintable(fehler));
            port = stand->Port();
            bereit.release();
        });
        thread.start();
        bereit.acquire();
    }
    ~TStandImThread() {
        QMetaObject::invokeMethod(stand, [this] {
            delete stand;
            QThread::currentThread()->quit();
        });
        thread.wait();
    }
    quint16 port = 0;

private:
    QThread thread;
    QSemaphore bereit;
    sim::TStandServer *stand = nullptr;
};

class TClient {
public:
    explicit TClient(quint16 port) {
        sock.connectToHost(QHostAddress::LocalHost, port);
        sock.waitForConnected(5000);
        sock.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    }
    QByteArray Frage(const QByteArray &befehl) {
        sock.write(befehl);
        sock.flush();
        while (!puffer.contains('#')) {
            if (!sock.waitForReadyRead(5000)) return {};
            puffer += sock.readAll();
        }
        const qsizetype ende = puffer.indexOf('#');
        const QByteArray antwort = puffer.left(ende + 1);
        puffer.remove(0, ende + 1);
        return antwort;
    }
    QByteArray Status(int feld) { return Frage("Z;").mid(1).split(',').value(feld - 1); }

private:
    QTcpSocket sock;
    QByteArray puffer;
};

// Median and 99th percentile of single round trips, in microseconds.
void Antwortzeit(TClient &c, const QByteArray &befehl, int anzahl, double &median, double &p99) {
    for (int i = 0; i < 200; ++i)
        c.Frage(befehl);
    std::vector<double> us;
    us.reserve(size_t(anzahl));
    QElapsedTimer t;
    for (int i = 0; i < anzahl; ++i) {
        t.start();
        c.Frage(befehl);
        us.push_back(t.nsecsElapsed() / 1000.0);
    }
    std::sort(us.begin(), us.end());
    median = us[us.size() / 2];
    p99 = us[us.size() * 99 / 100];
}

// Records of 18 DUTs every cycle, produced fast, then fetched one by one.
void Datenrate(sim::TServerOptionen o, double bodenMedian, const char *art) {
    o.geschwindigkeit = 20000;
    o.modell.datensatzAlle = 1;
    TStandImThread stand(o);
    TClient c(stand.port);
    c.Frage(Parameter);
    c.Frage("V;");
    c.Frage("S;");
    const int ziel = 30000;
    QElapsedTimer warten;
    warten.start();
    while (c.Status(13).toInt() < ziel && warten.elapsed() < 120000)
        QThread::msleep(5);
    c.Frage("A;");
    const int gehalten = c.Status(13).toInt();
    QElapsedTimer t;
    t.start();
    int geholt = 0;
    for (QByteArray d = c.Frage("D;"); d.size() > 1 && d[1] != 'E'; d = c.Frage("D;"))
        ++geholt;
    const double sekunden = t.nsecsElapsed() * 1e-9;
    std::printf("\"D;\" sustained%s: %d of %d records in %.3f s = %.0f records/s, %.1f us each "
                "(target: over 5000 records/s), %.2f x the floor\n",
                art, geholt, gehalten, sekunden, geholt / sekunden, sekunden * 1e6 / geholt,
                sekunden * 1e6 / geholt / bodenMedian);
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    sim::TServerOptionen o;
    o.port = 0;
    o.geschwindigkeit = 50; // as ./run starts it
    o.modell.ausfaelle = 0;
    double bodenMedian = 0, bodenP99 = 0, zMedian = 0, zP99 = 0;
    int zBytes = 0;
    {
        TStandImThread stand(o);
        TClient c(stand.port);
        Antwortzeit(c, "X;", 5000, bodenMedian, bodenP99);
        c.Frage(Parameter);
        c.Frage("V;");
        Antwortzeit(c, "Z;", 5000, zMedian, zP99);
        zBytes = int(c.Frage("Z;").size());
    }
    std::printf("loopback round trip doing no work (\"X;\"): median %.1f us, p99 %.1f us\n",
                bodenMedian, bodenP99);
    std::printf("\"Z;\" reply time during a pre-run at speed 50 (181 fields, %d bytes): median "
                "%.1f us, p99 %.1f us (target: median under 1000 us), %.2f x the floor\n",
                zBytes, zMedian, zP99, zMedian / bodenMedian);

    Datenrate(o, bodenMedian, "");
    QTemporaryDir dir;
    o.gedaechtnisdatei = dir.filePath("stand.mem");
    Datenrate(o, bodenMedian, " with --memory");
    return 0;
}
