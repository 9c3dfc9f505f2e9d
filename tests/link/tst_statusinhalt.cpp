// Reading the status reply on its own: a table of replies and what each one makes of the plant
// state, the DUT values, the stand clock and the CAN status. No link, no socket.
#include "link/Statusinhalt.h"

#include "Statusantwort.h"

#include <QtTest>

namespace {

const QDateTime Jetzt(QDate(2025, 3, 14), QTime(10, 20, 30));

// The state before the reply: every field the reply may leave alone carries a marker.
TAnlagenzustand vorher() {
    TAnlagenzustand a;
    a.Counter_Anlage = -1;
    a.Datensaetze_Anlage = -1;
    a.Temp_Ruecklauf = -1;
    a.LaudaStoerung = a.LaudaBereit = a.SchutztuerVerriegelt = a.NetzteilSiOK = true;
    a.LaudaSiOK = a.DruckluftOK = a.KuehlwasserFehlt = a.SchluesselAktiv = true;
    a.NeuerStatus = false;
    return a;
}

TBauteilwerteArray werteVorher() {
    TBauteilwerteArray w{};
    for (TBauteilwerte &b : w) {
        b.TEMP_MAX = -1;
        b.TVM_ANFANG = -2;
        b.FUNKTION = 3;
    }
    return w;
}

QString flagsText(const TAnlagenzustand &a) {
    QString t;
    for (bool b : {a.LaudaStoerung, a.LaudaBereit, a.SchutztuerVerriegelt, a.NetzteilSiOK,
                   a.LaudaSiOK, a.DruckluftOK, a.KuehlwasserFehlt, a.SchluesselAktiv})
        t += b ? QLatin1Char('1') : QLatin1Char('0');
    return t;
}

} // namespace

class TestStatusinhalt : public QObject {
    Q_OBJECT

private slots:
    void kopf_data() {
        QTest::addColumn<QString>("nutzdaten");
        QTest::addColumn<QString>("uhrzeit");
        QTest::addColumn<bool>("zeitSenden");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("betriebsart");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("eichdaten");
        QTest::addColumn<int>("canfarbe");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<int>("counter");
        QTest::addColumn<bool>("vollstaendig");

        const QString jetzt = Jetzt.toString(QStringLiteral("yyMMddHHmmss"));
        QTest::newRow("stand clock on time, standby")
            << Statusantwort().setze(1, jetzt).setze(12, 7).nutzdaten() << "10:20" << false << 1
            << 0 << 0 << false << int(TCanfarbe::Weiss) << "01111101" << 7 << true;
        QTest::newRow("three minutes off: the clock is set")
            << Statusantwort().setzeUhr(Jetzt.addSecs(-180)).nutzdaten() << "10:17" << true << 1
            << 0 << 0 << false << int(TCanfarbe::Weiss) << "01111101" << 0 << true;
        QTest::newRow("recording, calibration data waiting, CAN fault")
            << Statusantwort()
                   .setze(1, jetzt)
                   .setze(2, 1)
                   .setze(3, 3)
                   .setze(4, 417)
                   .setze(5, 1)
                   .setze(10, QStringLiteral("F").repeated(50))
                   .nutzdaten()
            << "10:20" << false << 1 << 3 << 417 << true << int(TCanfarbe::Rot) << "01111101" << 0
            << true;
        QTest::newRow("CAN node starting shows yellow")
            << Statusantwort()
                   .setze(1, jetzt)
                   .setze(10, QStringLiteral("+").repeated(50))
                   .nutzdaten()
            << "10:20" << false << 1 << 0 << 0 << false << int(TCanfarbe::Gelb) << "01111101" << 0
            << true;
        QTest::newRow("status and mode out of range read as 0")
            << Statusantwort().setze(1, jetzt).setze(2, 9).setze(3, -4).nutzdaten() << "10:20"
            << false << 0 << 0 << 0 << false << int(TCanfarbe::Weiss) << "01111101" << 0 << true;
        QTest::newRow("letter among the flags ends the reading")
            << Statusantwort()
                   .setze(1, jetzt)
                   .setze(4, 5)
                   .setze(11, "00x00000")
                   .setze(12, 9)
                   .nutzdaten()
            << "10:20" << false << 1 << 0 << 5 << false << int(TCanfarbe::Weiss) << "00111111" << -1
            << false;
        QTest::newRow("reply cut short before the flags")
            << QStringLiteral("%1,2,1").arg(jetzt) << "10:20" << false << 2 << 1 << 0 << false
            << int(TCanfarbe::Weiss) << "11111111" << -1 << false;
    }
    void kopf() {
        QFETCH(QString, nutzdaten);
        QFETCH(QString, uhrzeit);
        QFETCH(bool, zeitSenden);
        QFETCH(int, status);
        QFETCH(int, betriebsart);
        QFETCH(int, key);
        QFETCH(bool, eichdaten);
        QFETCH(int, canfarbe);
        QFETCH(QString, flags);
        QFETCH(int, counter);
        QFETCH(bool, vollstaendig);

        const TStatusinhalt s = StatusLesen(nutzdaten, vorher(), werteVorher(), Jetzt);
        QCOMPARE(s.Uhrzeit, uhrzeit);
        QCOMPARE(s.ZeitSenden, zeitSenden);
        QCOMPARE(int(s.Anlage.Anlagenstatus), status);
        QCOMPARE(int(s.Anlage.Betriebsart), betriebsart);
        QCOMPARE(s.Anlage.AnlagenAuftragskey, key);
        QCOMPARE(s.Anlage.VersuchAktiv, key > 0);
        QCOMPARE(s.EichdatenAnfordern, eichdaten);
        QCOMPARE(int(s.Canfarbe), canfarbe);
        QCOMPARE(flagsText(s.Anlage), flags);
        QCOMPARE(s.Anlage.Counter_Anlage, counter);
        QCOMPARE(s.Vollstaendig, vollstaendig);
        QVERIFY(!s.Anlage.NeuerStatus); // the caller decides whether the reply counts
    }

    // The 18 blocks land at the positions the stand counts them to; the junction temperatures
    // and the DUT function are not the parser's.
    void bauteilwerte_und_rest() {
        Statusantwort a;
        a.setzeBlock(1, 0, 1234).setzeBlock(1, 4, 500).setzeBlock(1, 6, 65535);
        a.setzeBlock(7, 0, 777).setzeBlock(18, 8, 42);
        a.setze(176, 215).setze(177, -30).setze(178, 1505).setze(179, 1).setze(181, 3);
        const TStatusinhalt s = StatusLesen(a.nutzdaten(), vorher(), werteVorher(), Jetzt);
        QVERIFY(s.Vollstaendig);
        QCOMPARE(s.Bauteilwerte[1].TEMP_MAX, 123.4);
        QCOMPARE(s.Bauteilwerte[1].VM_ANFANG, 500.0);
        QCOMPARE(s.Bauteilwerte[1].Bauteilstatus, qint16(-1));
        QCOMPARE(s.Bauteilwerte[11].TEMP_MAX, 77.7);
        QCOMPARE(s.Bauteilwerte[26].VG, 42.0);
        QCOMPARE(s.Bauteilwerte[1].TVM_ANFANG, -2.0);
        QCOMPARE(s.Bauteilwerte[1].FUNKTION, qint16(3));
        QCOMPARE(s.Bauteilwerte[7].TEMP_MAX, -1.0); // no DUT position
        QCOMPARE(s.Anlage.Temp_Ruecklauf, 21.5);
        QCOMPARE(s.Anlage.Temp_PKWVorlauf, -3.0);
        QCOMPARE(s.Anlage.Iststrom, 150.5);
        QCOMPARE(s.Anlage.Strangtemperatur[1], 0.1);
        QCOMPARE(s.Anlage.Strangtemperatur[3], 0.3);
    }

    // Junk of any kind gives an incomplete result, leaves what follows the flags, and no crash.
    void beliebiger_text_data() {
        QTest::addColumn<QString>("nutzdaten");
        QTest::newRow("empty") << QString();
        QTest::newRow("commas only") << QStringLiteral(",,,,,,,,,,,,,,,,,,");
        QTest::newRow("control characters") << QStringLiteral("\x01\x02,\x7f");
        QTest::newRow("huge numbers")
            << QStringLiteral("999999999999999999999,99999999999,-99999999999");
    }
    void beliebiger_text() {
        QFETCH(QString, nutzdaten);
        const TStatusinhalt s = StatusLesen(nutzdaten, vorher(), werteVorher(), Jetzt);
        QVERIFY(!s.Vollstaendig);
        QCOMPARE(s.Anlage.Counter_Anlage, -1);
    }
};

QTEST_APPLESS_MAIN(TestStatusinhalt)
#include "tst_statusinhalt.moc"
