// ctest-label: integration
// The record memory file of the zyr418-stand program: killed during a recording and started
// again with the same file, the stand goes on exactly where it was.
#include "StandTestclient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using standtest::Parameter;

class TstStandGedaechtnis : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void killedStandComesBackWithItsRecords_data();
    void killedStandComesBackWithItsRecords();
    void logOffEmptiesTheMemory();

private:
    QString programm;
};

namespace {

int Int(const QByteArray &feld) {
    return feld.toInt();
}

// The program with its operator connection; the lines it printed on start.
struct TStand {
    QProcess p;
    QStringList zeilen;
    TStandTestclient c;

    bool Starten(const QString &programm, const QStringList &argumente) {
        p.start(programm, QStringList{"--port", "0", "--speed", "500", "--record-every", "1",
                                      "--failing", "0", "--seed", "5"} +
                              argumente);
        QString port;
        Warten(
            [&] {
                while (port.isEmpty() && p.canReadLine()) {
                    zeilen << QString::fromLocal8Bit(p.readLine()).trimmed();
                    const auto m = QRegularExpression("^listening on 127\\.0\\.0\\.1:(\\d+)$")
                                       .match(zeilen.last());
                    if (m.hasMatch()) port = m.captured(1);
                }
                return !port.isEmpty() || p.state() == QProcess::NotRunning;
            },
            10000);
        return !port.isEmpty() && c.Verbinden(quint16(port.toUInt()));
    }

    void Toeten() {
        p.kill(); // SIGKILL: no chance to tidy up
        p.waitForFinished(10000);
    }

    ~TStand() {
        if (p.state() != QProcess::NotRunning) Toeten();
    }
};

// The logged fields of a record (number, key, cycle, event, index, string, time stamp).
QString Logform(const QList<QByteArray> &f) {
    return QStringLiteral("record %1 key=%2 cycle=%3 event=%4 index=%5 string=%6 time=%7")
        .arg(f[2], f[0], f[3], f[4], f[5], f[6], f[1]);
}

} // namespace

void TstStandGedaechtnis::initTestCase() {
    programm = QStringLiteral(ZYR_BIN_DIR "/zyr418-stand");
    QVERIFY2(QFileInfo::exists(programm), "build the zyr418-stand target first");
}

void TstStandGedaechtnis::killedStandComesBackWithItsRecords_data() {
    QTest::addColumn<QByteArray>("anhang"); // written to the file after the kill
    QTest::addColumn<QString>("meldung");   // expected besides the restore line
    QTest::newRow("killed") << QByteArray() << QString();
    QTest::newRow("torn last line") << QByteArray("record D417,2612130320") << QString();
    QTest::newRow("damaged lines") << QByteArray("handed x\nrecord D417,1#\nnonsense\n")
                                   << QStringLiteral("memory: 3 damaged lines ignored");
}

void TstStandGedaechtnis::killedStandComesBackWithItsRecords() {
    QFETCH(QByteArray, anhang);
    QFETCH(QString, meldung);
    QTemporaryDir dir;
    const QString gedaechtnis = dir.filePath("stand.mem"), log = dir.filePath("stand.log");
    QList<QByteArray> vorher; // handed out before the kill
    {
        TStand a;
        QVERIFY(a.Starten(programm, {"--memory", gedaechtnis, "--log", log}));
        QCOMPARE(a.c.Frage(Parameter()), QByteArray("P0#"));
        QCOMPARE(a.c.Frage("V;"), QByteArray("V0#"));
        QCOMPARE(a.c.Frage("S;"), QByteArray("S0#"));
        QVERIFY(Warten([&] { return Int(a.c.Status(13)) >= 30; }, 20000));
        for (int n = 1; n <= 7; ++n)
            vorher << a.c.Frage("D;");
        QCOMPARE(Int(TStandTestclient::Felder(vorher.last()).value(2)), 7);
        a.Toeten();
    }
    QFile f(gedaechtnis);
    QVERIFY(f.open(QIODevice::Append));
    f.write(anhang);
    f.close();

    TStand b;
    QVERIFY(b.Starten(programm, {"--memory", gedaechtnis}));
    const QString restauriert = b.zeilen.filter("memory: restored").value(0);
    const auto m =
        QRegularExpression("^memory: restored test 417, records (\\d+) \\(handed out 7\\)$")
            .match(restauriert);
    QVERIFY2(m.hasMatch(), qPrintable(b.zeilen.join('|')));
    QCOMPARE(b.zeilen.filter("damaged"), meldung.isEmpty() ? QStringList() : QStringList{meldung});
    const int neuester = m.captured(1).toInt();
    QVERIFY(neuester >= 30);
    QCOMPARE(Int(b.c.Status(13)), neuester);
    QCOMPARE(b.c.Status(3), QByteArray("0"));
    QCOMPARE(b.c.Status(4), QByteArray("417"));

    // Every record after the last one handed out, in order and as logged when it was stored.
    f.setFileName(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString protokoll = QString::fromLatin1(f.readAll());
    QList<QByteArray> letzter;
    for (int n = 8; n <= neuester; ++n) {
        letzter = TStandTestclient::Felder(b.c.Frage("D;"));
        QCOMPARE(Int(letzter.value(2)), n);
        QVERIFY2(protokoll.contains(Logform(letzter) + '\n'), qPrintable(Logform(letzter)));
    }
    QCOMPARE(b.c.Frage("D;"), QByteArray("DE108#"));
    QVERIFY(Int(b.c.Status(12)) >= Int(letzter.value(3)));
    // A record handed out before the kill is handed out once: a parameter message with a lower
    // count does not bring it back.
    QCOMPARE(b.c.Frage(Parameter(417, 50000, true, 50, 0, 3)), QByteArray("P0#"));
    QCOMPARE(b.c.Frage("D;"), QByteArray("DE108#"));
}

void TstStandGedaechtnis::logOffEmptiesTheMemory() {
    QTemporaryDir dir;
    const QString gedaechtnis = dir.filePath("stand.mem");
    {
        TStand a;
        QVERIFY(a.Starten(programm, {"--memory", gedaechtnis}));
        QCOMPARE(a.c.Frage(Parameter()), QByteArray("P0#"));
        QCOMPARE(a.c.Frage("V;"), QByteArray("V0#"));
        QCOMPARE(a.c.Frage("S;"), QByteArray("S0#"));
        QVERIFY(Warten([&] { return Int(a.c.Status(13)) >= 10; }, 20000));
        QCOMPARE(a.c.Frage("A;"), QByteArray("A0#"));
        QCOMPARE(a.c.Frage("M;"), QByteArray("M0#"));
        a.Toeten();
    }
    TStand b;
    QVERIFY(b.Starten(programm, {"--memory", gedaechtnis}));
    QCOMPARE(b.zeilen.filter("memory:"), QStringList());
    QCOMPARE(b.c.Status(4), QByteArray("0"));
    QCOMPARE(b.c.Status(13), QByteArray("0"));
    QCOMPARE(b.c.Frage("D;"), QByteArray("DE105#"));
}

QTEST_GUILESS_MAIN(TstStandGedaechtnis)
#include "tst_stand_gedaechtnis.moc"
