// ctest-label: integration
// What a recording leaves behind for a later comparison: a log line for every stored record,
// and a parameter transfer during the recording that only asks for lost records again.
#include "StandTestclient.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using standtest::Parameter;

class TstStandAufzeichnung : public QObject {
    Q_OBJECT

private slots:
    void logHasALineForEveryRecordHandedOut();
    void parameterTransferDuringRecordingIsRefused_data();
    void parameterTransferDuringRecordingIsRefused();
};

namespace {

int Nummer(const QByteArray &datensatz) {
    return TStandTestclient::Felder(datensatz).value(2).toInt();
}

// Starts a recording that stores a record of every DUT every cycle.
bool Aufzeichnen(TStandTestclient &c, int mindestens) {
    return c.Frage(Parameter()) == "P0#" && c.Frage("V;") == "V0#" && c.Frage("S;") == "S0#" &&
           Warten([&] { return c.Status(13).toInt() >= mindestens; }, 20000);
}

} // namespace

void TstStandAufzeichnung::logHasALineForEveryRecordHandedOut() {
    QTemporaryDir dir;
    sim::TServerOptionen o;
    o.port = 0;
    o.geschwindigkeit = 2000;
    o.modell.datensatzAlle = 3;
    o.modell.ausfaelle = 0;
    o.protokolldatei = dir.filePath("stand.log");
    sim::TStandServer stand(o);
    QString fehler;
    QVERIFY2(stand.Starten(fehler), qPrintable(fehler));
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand.Port()));
    QVERIFY(Aufzeichnen(c, 30));
    QCOMPARE(c.Frage("A;"), QByteArray("A0#"));
    QStringList geholt;
    for (QByteArray d = c.Frage("D;"); d.startsWith("D4"); d = c.Frage("D;")) {
        const QList<QByteArray> f = TStandTestclient::Felder(d);
        geholt << QStringLiteral("%1 key=417 cycle=%2 event=%3 index=%4 string=%5 time=%6")
                      .arg(f[2], f[3], f[4], f[5], f[6], f[1]);
    }
    QVERIFY(geholt.size() >= 30);

    QFile f(o.protokolldatei);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QRegularExpression zeile(QStringLiteral(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} record (\d+ key=\d+ cycle=\d+ event=\d+ )"
        R"(index=\d+ string=\d+ time=\d{12})$)"));
    const QRegularExpression ausgabe(QStringLiteral(R"(^\S+ handed (\d+) key=417$)"));
    QStringList protokolliert;
    QList<int> ausgegeben;
    int befehle = 0;
    for (const QByteArray &z : f.readAll().split('\n')) {
        const auto m = zeile.match(QString::fromLatin1(z));
        const auto a = ausgabe.match(QString::fromLatin1(z));
        if (m.hasMatch())
            protokolliert << m.captured(1);
        else if (a.hasMatch())
            ausgegeben << a.captured(1).toInt();
        else if (z.endsWith(" D;"))
            ++befehle; // the command lines stay as they were
    }
    QCOMPARE(protokolliert, geholt);
    QCOMPARE(befehle, geholt.size() + 1);
    // Every record handed out once, in order.
    QCOMPARE(ausgegeben.size(), geholt.size());
    for (int i = 0; i < ausgegeben.size(); ++i)
        QCOMPARE(ausgegeben[i], i + 1);
}

// A recording stand refuses every parameter message and changes nothing: the recording goes
// on, and no record is handed out again, whatever count the message carries.
void TstStandAufzeichnung::parameterTransferDuringRecordingIsRefused_data() {
    QTest::addColumn<int>("gehalten"); // records the operator station says it holds
    QTest::addColumn<int>("zyklenBisher");
    QTest::newRow("same parameters") << 0 << 0;
    QTest::newRow("two records fewer") << 3 << 0;
    QTest::newRow("all records") << 5 << 0;
    QTest::newRow("more records and cycles") << 9 << 40;
}

void TstStandAufzeichnung::parameterTransferDuringRecordingIsRefused() {
    QFETCH(int, gehalten);
    QFETCH(int, zyklenBisher);
    auto stand = standtest::Starten(500, 1);
    TStandTestclient c;
    QVERIFY(c.Verbinden(stand->Port()));
    QVERIFY(Aufzeichnen(c, 20));
    for (int n = 1; n <= 5; ++n)
        QCOMPARE(Nummer(c.Frage("D;")), n);
    const QByteArray gespeichert = c.Status(13);
    QCOMPARE(c.Frage(Parameter(417, 50000, true, 50, zyklenBisher, gehalten)),
             QByteArray("PE107#"));
    QCOMPARE(c.Status(3), QByteArray("3"));
    QVERIFY(c.Status(13).toInt() >= gespeichert.toInt());
    QCOMPARE(Nummer(c.Frage("D;")), 6);
    QCOMPARE(Nummer(c.Frage("D;")), 7);
}

QTEST_GUILESS_MAIN(TstStandAufzeichnung)
#include "tst_stand_aufzeichnung.moc"
