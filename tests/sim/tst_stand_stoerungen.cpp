// ctest-label: integration
// Faults on demand: every link fault and plant fault, switched through the control channel,
// shows its effect on a raw loopback connection; the command log.
#include "StandTestclient.h"
#include "Steuerkanal.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using standtest::Parameter;

class TstStandStoerungen : public QObject {
    Q_OBJECT

private slots:
    void linkFaultShowsItsEffect_data();
    void linkFaultShowsItsEffect();
    void refuseRejectsConnectionsForTheGivenTime();
    void plantFaultShowsInStatusAndRefusesStarts_data();
    void plantFaultShowsInStatusAndRefusesStarts();
    void plantFaultStopsARunningRecordingWithStopOnError();
    void controlChannelAnswersEveryLine_data();
    void controlChannelAnswersEveryLine();
    void commandLogHoldsEveryCommandWithItsTime();
};

namespace {

// A control channel on a free port with one client connected to it.
struct TSteuerung {
    sim::TSteuerkanal kanal;
    QTcpSocket sock;

    explicit TSteuerung(sim::TStandServer &stand) : kanal(stand) {
        QString fehler;
        if (!kanal.Starten(0, fehler)) qWarning("%s", qPrintable(fehler));
        sock.connectToHost(QHostAddress::LocalHost, kanal.Port());
    }

    QString Befehl(const QString &zeile) {
        sock.write(zeile.toLatin1() + '\n');
        if (!Warten([&] { return sock.canReadLine(); }, 5000)) return {};
        return QString::fromLatin1(sock.readLine()).trimmed();
    }
};

QByteArray Feld(const QByteArray &z, int n) {
    return TStandTestclient::Felder(z).value(n - 1);
}

} // namespace

void TstStandStoerungen::linkFaultShowsItsEffect_data() {
    QTest::addColumn<QString>("steuer");
    QTest::addColumn<QByteArray>("senden");
    QTest::addColumn<QString>("muster"); // everything received, as a regular expression
    QTest::addColumn<int>("stuecke");    // writes on the socket for what was sent
    QTest::addColumn<bool>("getrennt");
    QTest::newRow("none") << "delay 0" << QByteArray("X;D;") << "X\\?#DE105#" << 2 << false;
    QTest::newRow("no reply to the next two")
        << "no-reply 2" << QByteArray("X;Y;D;X;") << "DE105#X\\?#" << 2 << false;
    QTest::newRow("data reply lost, record handed out")
        << "lose-data 1" << QByteArray("X;D;D;") << "X\\?#DE105#" << 2 << false;
    QTest::newRow("data reply cut off by a dropped connection")
        << "cut-data 1" << QByteArray("X;D;") << "X\\?#DE1" << 2 << true;
    QTest::newRow("reply late") << "delay 300" << QByteArray("X;") << "X\\?#" << 1 << false;
    QTest::newRow("reply in pieces") << "chunk 2 20" << QByteArray("D;") << "DE105#" << 3 << false;
    QTest::newRow("junk between replies")
        << "garbage 5" << QByteArray("X;D;")
        << "[a-z0-9 .:\\-+*~/=]{5}X\\?#[a-z0-9 .:\\-+*~/=]{5}DE105#" << 2 << false;
    QTest::newRow("hash before the letter")
        << "hash-prefix on" << QByteArray("X;D;") << "#X\\?##DE105#" << 2 << false;
    QTest::newRow("close after one reply")
        << "close-after 1" << QByteArray("X;D;") << "X\\?#" << 1 << true;
    QTest::newRow("error reply to a letter")
        << "error-reply S 104" << QByteArray("S;X;") << "SE104#X\\?#" << 2 << false;
}

void TstStandStoerungen::linkFaultShowsItsEffect() {
    QFETCH(QString, steuer);
    QFETCH(QByteArray, senden);
    QFETCH(QString, muster);
    QFETCH(int, stuecke);
    QFETCH(bool, getrennt);
    auto stand = standtest::Starten(1);
    TSteuerung s(*stand);
    QCOMPARE(s.Befehl(steuer), QStringLiteral("ok"));
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    const qint64 vorher = stand->Schreibvorgaenge();
    c.Senden(senden);
    const QRegularExpression re(QRegularExpression::anchoredPattern(muster));
    QVERIFY2(Warten([&] { return re.match(QString::fromLatin1(c.puffer)).hasMatch(); }, 5000),
             c.puffer.constData());
    // Counted where the stand writes: how the pieces arrive depends on the machine's load.
    QCOMPARE(stand->Schreibvorgaenge() - vorher, qint64(stuecke));
    if (getrennt)
        QVERIFY(Warten([&] { return c.sock.state() == QAbstractSocket::UnconnectedState; }, 5000));
    else
        QVERIFY(c.sock.state() == QAbstractSocket::ConnectedState);
    QVERIFY(re.match(QString::fromLatin1(c.puffer)).hasMatch()); // and nothing more came
}

void TstStandStoerungen::refuseRejectsConnectionsForTheGivenTime() {
    auto stand = standtest::Starten(1);
    TSteuerung s(*stand);
    TStandTestclient verbunden;
    QVERIFY(verbunden.Verbinden(stand->Port()));
    QCOMPARE(s.Befehl("refuse 1"), QStringLiteral("ok"));
    QTcpSocket abgewiesen;
    abgewiesen.connectToHost(QHostAddress::LocalHost, stand->Port());
    QVERIFY(Warten([&] { return abgewiesen.error() == QAbstractSocket::ConnectionRefusedError; },
                   5000));
    QCOMPARE(verbunden.Frage("X;"), QByteArray("X?#")); // the open connection stays
    QVERIFY(Warten([&] { return !stand->WeistAb(); }, 10000));
    TStandTestclient spaeter;
    QVERIFY(spaeter.Verbinden(stand->Port()));
    QCOMPARE(spaeter.Frage("X;"), QByteArray("X?#"));
}

void TstStandStoerungen::plantFaultShowsInStatusAndRefusesStarts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("flags");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("fehler");
    QTest::newRow("Störung") << "stoerung" << QByteArray("01111101") << QByteArray("2")
                             << QByteArray("102");
    QTest::newRow("door open") << "door" << QByteArray("01011101") << QByteArray("2")
                               << QByteArray("102");
    QTest::newRow("chiller fault")
        << "chiller" << QByteArray("10111101") << QByteArray("2") << QByteArray("117");
    QTest::newRow("chiller fuse") << "chiller-fuse" << QByteArray("00110101") << QByteArray("2")
                                  << QByteArray("117");
    QTest::newRow("supply fuse") << "supply-fuse" << QByteArray("01101101") << QByteArray("2")
                                 << QByteArray("118");
    QTest::newRow("no compressed air")
        << "air" << QByteArray("01111001") << QByteArray("2") << QByteArray("119");
    QTest::newRow("no cooling water")
        << "water" << QByteArray("00111111") << QByteArray("2") << QByteArray("120");
    QTest::newRow("key switch off")
        << "key" << QByteArray("01111100") << QByteArray("0") << QByteArray("104");
    QTest::newRow("smoke alarm") << "smoke" << QByteArray("01111101") << QByteArray("2")
                                 << QByteArray("116");
}

void TstStandStoerungen::plantFaultShowsInStatusAndRefusesStarts() {
    QFETCH(QString, name);
    QFETCH(QByteArray, flags);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, fehler);
    auto stand = standtest::Starten(1);
    TSteuerung s(*stand);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    QCOMPARE(c.Frage(Parameter()), QByteArray("P0#"));
    QCOMPARE(s.Befehl("fault " + name + " on"), QStringLiteral("ok"));
    const QByteArray z = c.Frage("Z;");
    QCOMPARE(Feld(z, 11), flags);
    QCOMPARE(Feld(z, 2), status);
    QCOMPARE(Feld(z, 8), fehler);
    for (const char *start : {"V;", "E"})
        QCOMPARE(c.Frage(start), QByteArray(1, start[0]) + "E104#");
    QCOMPARE(s.Befehl("fault " + name + " off"), QStringLiteral("ok"));
    QCOMPARE(Feld(c.Frage("Z;"), 11), QByteArray("01111101"));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
}

void TstStandStoerungen::plantFaultStopsARunningRecordingWithStopOnError() {
    auto stand = standtest::Starten(2000, 1);
    TSteuerung s(*stand);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    QCOMPARE(c.Frage(Parameter()), QByteArray("P0#"));
    QCOMPARE(c.Frage("V;"), QByteArray("V0#"));
    QCOMPARE(c.Frage("S;"), QByteArray("S0#"));
    QVERIFY(Warten([&] { return c.Status(13).toInt() >= 7; }, 20000));
    QCOMPARE(s.Befehl("fault air on"), QStringLiteral("ok"));
    const QByteArray z = c.Frage("Z;");
    QCOMPARE(Feld(z, 3), QByteArray("0"));
    QCOMPARE(Feld(z, 8), QByteArray("119"));
    const int letzter = Feld(z, 13).toInt();
    QByteArrayList ereignisse;
    for (int n = 0; n < letzter; ++n)
        ereignisse << Feld(c.Frage("D;"), 5);
    QCOMPARE(ereignisse.mid(ereignisse.size() - 2), QByteArrayList({"119", "10"}));
}

void TstStandStoerungen::controlChannelAnswersEveryLine_data() {
    QTest::addColumn<QString>("zeile");
    QTest::addColumn<QString>("antwort"); // the reply starts with this
    QTest::newRow("status") << "status"
                            << "ok mode=0 key=0 cycle=0 records=0";
    QTest::newRow("help") << "help"
                          << "ok Control channel";
    QTest::newRow("upper case") << "DELAY 10"
                                << "ok";
    QTest::newRow("unknown") << "bogus 1"
                             << "error unknown command bogus";
    QTest::newRow("empty") << ""
                           << "error empty command";
    QTest::newRow("not a number") << "delay x"
                                  << "error bad arguments for delay";
    QTest::newRow("negative") << "no-reply -1"
                              << "error bad arguments";
    QTest::newRow("unknown fault") << "fault fire on"
                                   << "error bad arguments";
    QTest::newRow("fault without switch") << "fault door maybe"
                                          << "error bad arguments";
    QTest::newRow("error reply off") << "error-reply off"
                                     << "ok";
    QTest::newRow("error reply, two letters") << "error-reply SS 104"
                                              << "error bad arguments";
    QTest::newRow("speed") << "speed 2.5"
                           << "ok";
    QTest::newRow("speed 0") << "speed 0"
                             << "error bad arguments";
    QTest::newRow("chunk with pause") << "chunk 10 3"
                                      << "ok";
}

void TstStandStoerungen::controlChannelAnswersEveryLine() {
    QFETCH(QString, zeile);
    QFETCH(QString, antwort);
    auto stand = standtest::Starten(1);
    TSteuerung s(*stand);
    const QString erhalten = s.Befehl(zeile);
    QVERIFY2(erhalten.startsWith(antwort), qPrintable(erhalten));
    QVERIFY(s.Befehl("status").startsWith("ok mode=0")); // one reply per line, still serving
}

void TstStandStoerungen::commandLogHoldsEveryCommandWithItsTime() {
    QTemporaryDir dir;
    sim::TServerOptionen o;
    o.port = 0;
    o.protokolldatei = dir.filePath("stand-commands.log");
    sim::TStandServer stand(o);
    QString fehler;
    QVERIFY2(stand.Starten(fehler), qPrintable(fehler));
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand.Port()));
    const QByteArrayList befehle = {"Z;", Parameter(), "E", "A;", "x\ty;"};
    for (const QByteArray &b : befehle)
        QVERIFY(!c.Frage(b).isEmpty());
    QVERIFY(!c.Frage("Q" + QByteArray(3000, 'a') + ';').isEmpty());
    QFile f(o.protokolldatei);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> zeilen = f.readAll().split('\n');
    QCOMPARE(zeilen.size(), befehle.size() + 2); // and the empty rest after the last line
    const QByteArrayList erwartet = {"Z;", Parameter(), "E",
                                     "A;", "x\\x09y;",  "Q... (too long, dropped)"};
    for (int i = 0; i < erwartet.size(); ++i) {
        const qsizetype blank = zeilen[i].indexOf(' ');
        const QDateTime zeit =
            QDateTime::fromString(QString::fromLatin1(zeilen[i].left(blank)), Qt::ISODateWithMs);
        QVERIFY(zeit.isValid());
        QVERIFY(qAbs(zeit.secsTo(QDateTime::currentDateTime())) < 600);
        QCOMPARE(zeilen[i].mid(blank + 1), erwartet[i]);
    }
}

QTEST_GUILESS_MAIN(TstStandStoerungen)
#include "tst_stand_stoerungen.moc"
