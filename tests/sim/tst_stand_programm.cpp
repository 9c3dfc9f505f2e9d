// ctest-label: integration
// The zyr418-stand program as tests and ./run start it: its port on stdout, the control
// channel, the command log, --help and bad options.
#include "StandTestclient.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Each slot runs the built zyr418-stand binary as its own process. initTestCase fails the whole
// class when the binary is missing.
class TstStandProgramm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startedProgramServesOperatorAndControlChannel();
    void helpExplainsEveryOption();
    void badOptionsStopTheProgram_data();
    void badOptionsStopTheProgram();

private:
    // Set in initTestCase before any other slot runs.
    QString programm;
};

namespace {

// Reads lines from the program's stdout until one matches; the first capture group.
QString ZeileLesen(QProcess &p, const QString &muster) {
    const QRegularExpression re(muster);
    QString gefunden;
    Warten(
        [&] {
            while (gefunden.isEmpty() && p.canReadLine()) { // the next line is for the next call
                const auto m = re.match(QString::fromLocal8Bit(p.readLine()).trimmed());
                if (m.hasMatch()) gefunden = m.captured(1);
            }
            return !gefunden.isEmpty() || p.state() == QProcess::NotRunning;
        },
        10000);
    return gefunden;
}

} // namespace

void TstStandProgramm::initTestCase() {
    programm = QStringLiteral(ZYR_BIN_DIR "/zyr418-stand");
    QVERIFY2(QFileInfo::exists(programm), "build the zyr418-stand target first");
}

void TstStandProgramm::startedProgramServesOperatorAndControlChannel() {
    QTemporaryDir dir;
    const QString log = dir.filePath("cmds.log");
    QProcess p;
    p.start(programm, {"--port", "0", "--control-port", "0", "--speed", "100", "--seed", "3",
                       "--log", log, "--fault", "door", "--hash-prefix"});
    // The listening line has to come before the control line on stdout. The first call would
    // otherwise consume the control line while searching.
    const QString port = ZeileLesen(p, "^listening on 127\\.0\\.0\\.1:(\\d+)$");
    QVERIFY(!port.isEmpty());
    const QString steuerport = ZeileLesen(p, "^control on 127\\.0\\.0\\.1:(\\d+)$");
    QVERIFY(!steuerport.isEmpty());

    TStandTestclient c;
    QVERIFY(c.Verbinden(quint16(port.toUInt())));
    const QByteArray z = c.Frage("Z;");
    QVERIFY(z.startsWith("#Z"));
    // With the hash prefix on, the reply starts with #Z. The mid call drops that first # and the
    // closing #. Index 10 holds the 8 flag characters that read 01111101 in the protocol test when
    // nothing is wrong.
    QCOMPARE(z.mid(1, z.size() - 2).split(',').value(10), QByteArray("01011101")); // door open

    QTcpSocket steuer;
    steuer.connectToHost(QHostAddress::LocalHost, quint16(steuerport.toUInt()));
    // Two commands, each answered by its own line ok, so 6 bytes means both replies have arrived.
    steuer.write("fault door off\nhash-prefix off\n");
    QVERIFY(Warten([&] { return steuer.bytesAvailable() >= 6; }, 5000));
    QCOMPARE(steuer.readAll(), QByteArray("ok\nok\n"));
    // With the hash prefix switched off, replies come back without the leading #.
    QCOMPARE(c.Frage(standtest::Parameter()), QByteArray("P0#"));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));

    // terminate rather than kill lets the program end normally. The log is read only after the
    // process has finished.
    p.terminate();
    QVERIFY(p.waitForFinished(10000));
    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains(" Z;\n"));
    QVERIFY(text.contains(" " + standtest::Parameter() + "\n"));
    // V; was the last command sent, so it must be the last line logged.
    QVERIFY(text.endsWith(" V;\n"));
}

void TstStandProgramm::helpExplainsEveryOption() {
    QProcess p;
    p.start(programm, {"--help"});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QString hilfe = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QStringList optionen = {
        "--bind",         "--port",    "--speed",        "--log",          "--seed",
        "--record-every", "--failing", "--clock-offset", "--control-port", "--no-reply",
        "--delay",        "--chunk",   "--chunk-pause",  "--garbage",      "--hash-prefix",
        "--close-after",  "--refuse",  "--error-reply",  "--fault",        "--memory"};
    for (const QString &o : optionen)
        QVERIFY2(hilfe.contains(o), qPrintable(o));
    // The control channel's own commands must be explained in the help text as well.
    for (const char *steuer : {"no-reply N", "fault NAME on|off", "status", "drop"})
        QVERIFY2(hilfe.contains(QLatin1String(steuer)), steuer);
}

void TstStandProgramm::badOptionsStopTheProgram_data() {
    QTest::addColumn<QStringList>("argumente");
    QTest::newRow("unknown option") << QStringList{"--frobnicate"};
    QTest::newRow("port out of range") << QStringList{"--port", "70000"};
    QTest::newRow("speed zero") << QStringList{"--speed", "0"};
    QTest::newRow("address not on loopback") << QStringList{"--bind", "192.168.1.10"};
    QTest::newRow("unknown fault") << QStringList{"--fault", "fire"};
    QTest::newRow("error reply without number") << QStringList{"--error-reply", "S"};
    QTest::newRow("stray argument") << QStringList{"now"};
}

// Each bad argument must make the program end by itself with exit code 2 and a message on stderr,
// rather than crash or keep running.
void TstStandProgramm::badOptionsStopTheProgram() {
    QFETCH(QStringList, argumente);
    QProcess p;
    p.start(programm, argumente);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(!p.readAllStandardError().isEmpty());
}

QTEST_GUILESS_MAIN(TstStandProgramm)
#include "tst_stand_programm.moc"
