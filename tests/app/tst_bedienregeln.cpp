// The panel's rules on their own: which commands are open in which plant state, the LED and mode
// texts, the status grid's cells, the error label and the colour of the test's panel.
#include "app/Bedienregeln.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"

#include <QApplication>
#include <QtTest>

Q_DECLARE_METATYPE(TAnlagenzustand)

namespace {

// Commands in the order of TBefehlsfreigabe, as a string of 0/1 for compact table rows:
// Paramsenden Vorlauf Aufzeichnen Versuchstoppen Memoryloeschen NeuerVersuch Eichkurve
// Versuchbeenden.
QString alsBits(const TBefehlsfreigabe &f) {
    QString s;
    for (bool b : {f.Paramsenden, f.Vorlauf, f.Aufzeichnen, f.Versuchstoppen, f.Memoryloeschen,
                   f.NeuerVersuch, f.Eichkurve, f.Versuchbeenden})
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

const QColor Rot(0xFF, 0, 0);

} // namespace

class TestBedienregeln : public QObject {
    Q_OBJECT

private slots:
    void befehlsfreigabe_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("auftrag");
        QTest::addColumn<bool>("aktiv");
        QTest::addColumn<bool>("eich");
        QTest::addColumn<int>("art");
        QTest::addColumn<bool>("alle");
        QTest::addColumn<QString>("frei");
        QTest::newRow("offline, nothing loaded")
            << false << 0 << false << false << 0 << false << "00000100";
        QTest::newRow("online, test loaded, none running")
            << true << 7 << false << false << 0 << false << "10000100";
        QTest::newRow("offline, test loaded: no parameters")
            << false << 7 << false << false << 0 << false << "00000100";
        QTest::newRow("registered, inactive, calibrated")
            << true << 7 << true << true << 0 << false << "11001010";
        QTest::newRow("registered, inactive, not calibrated")
            << true << 7 << true << false << 0 << false << "10001010";
        QTest::newRow("calibration curve running")
            << true << 7 << true << true << 1 << false << "10010001";
        QTest::newRow("pre-run, calibrated")
            << true << 7 << true << true << 2 << false << "10110001";
        QTest::newRow("pre-run, not calibrated")
            << true << 7 << true << false << 2 << false << "10010001";
        QTest::newRow("endurance run: no parameters")
            << true << 7 << true << true << 3 << false << "00010001";
        QTest::newRow("development environment")
            << false << 0 << false << false << 0 << true << "11111111";
    }

    void befehlsfreigabe() {
        QFETCH(bool, online);
        QFETCH(int, auftrag);
        QFETCH(bool, aktiv);
        QFETCH(bool, eich);
        QFETCH(int, art);
        QFETCH(bool, alle);
        QFETCH(QString, frei);
        TAnlagenzustand a;
        a.VersuchAktiv = aktiv;
        a.Betriebsart = quint8(art);
        TVersuchskopfDaten k;
        k.AUFTRAGKEY = auftrag;
        k.KALIBRIERWERTE_VORHANDEN = eich;
        QCOMPARE(alsBits(Befehlsfreigabe(a, online, k, alle)), frei);
    }

    void linkanzeige_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("art");
        QTest::addColumn<bool>("leuchtet");
        QTest::addColumn<QString>("led");
        QTest::addColumn<QString>("betriebsart");
        QTest::newRow("offline") << false << 1 << 3 << false << "Offline"
                                 << "";
        QTest::newRow("standby") << true << 0 << 0 << true << "Standby"
                                 << "Inaktiv";
        QTest::newRow("running endurance") << true << 1 << 3 << true << "in Betrieb"
                                           << "Dauerversuch";
        QTest::newRow("fault, calibration") << true << 2 << 1 << true << "Störung"
                                            << "Eichkurve";
        QTest::newRow("unknown values read as the first") << true << 9 << 7 << true << "Standby"
                                                          << "Inaktiv";
    }

    void linkanzeige() {
        QFETCH(bool, online);
        QFETCH(int, status);
        QFETCH(int, art);
        TAnlagenzustand a;
        a.Anlagenstatus = quint8(status);
        a.Betriebsart = quint8(art);
        const TLinkanzeige l = Linkanzeige(a, online);
        QTEST(l.Leuchtet, "leuchtet");
        QTEST(l.Ledtext, "led");
        QTEST(l.Betriebsart, "betriebsart");
    }

    void statusgrid_data() {
        QTest::addColumn<TAnlagenzustand>("anlage");
        QTest::addColumn<QStringList>("texte");
        TAnlagenzustand gut;
        gut.Datensaetze_Anlage = 12;
        gut.Counter_Anlage = 345;
        gut.LaudaBereit = true;
        gut.LaudaSiOK = true;
        gut.SchutztuerVerriegelt = true;
        gut.NetzteilSiOK = true;
        gut.DruckluftOK = true;
        gut.SchluesselAktiv = true;
        gut.Iststrom = 123.46;
        gut.Temp_Ruecklauf = 21.04;
        gut.Temp_PKWVorlauf = -3.26;
        QTest::newRow("all well") << gut << QStringList{"12 / 345", "",       "OK",    "Verriegelt",
                                                        "OK",       "OK",     "Aktiv", "123,5 A",
                                                        "21,0 °C",  "-3,3 °C"};
        TAnlagenzustand schlecht;
        schlecht.LaudaBereit = true;
        schlecht.LaudaStoerung = true;
        QTest::newRow("all wrong, Lauda fault")
            << schlecht << QStringList{"0 / 0", "Störung", "Fehler", "Offen",  "Fehler",
                                       "fehlt", "",        "0,0 A",  "0,0 °C", "0,0 °C"};
        TAnlagenzustand kalt = schlecht;
        kalt.LaudaBereit = false;
        QTest::newRow("Lauda not ready outranks its fault")
            << kalt << QStringList{"0 / 0", "nicht bereit", "Fehler", "Offen", "Fehler", "fehlt",
                                   "",      "0,0 A",        "0,0 °C", "0,0 °C"};
        kalt.KuehlwasserFehlt = true;
        QTest::newRow("Lauda without cooling water")
            << kalt << QStringList{"0 / 0",  "nicht bereit, Kühlwasser fehlt",
                                   "Fehler", "Offen",
                                   "Fehler", "fehlt",
                                   "",       "0,0 A",
                                   "0,0 °C", "0,0 °C"};
    }

    void statusgrid() {
        QFETCH(TAnlagenzustand, anlage);
        QFETCH(QStringList, texte);
        const std::array<QString, 10> zellen = Statusgridtexte(anlage);
        QCOMPARE(QStringList(zellen.begin(), zellen.end()), texte);
    }

    void fehleranzeige_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("ort");
        QTest::addColumn<int>("art");
        QTest::addColumn<bool>("grenzen");
        QTest::addColumn<bool>("aendern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("farben");
        QTest::addColumn<bool>("rot");
        QTest::addColumn<bool>("blinken");
        QTest::newRow("negative code: label kept")
            << -1 << 0 << 3 << false << false << "" << false << false << false;
        QTest::newRow("event") << 8 << 0 << 0 << true << true << "User Stop " << false << false
                               << false;
        QTest::newRow("fault at a DUT")
            << 110 << 7 << 3 << true << true << "Temp Overflow 11" << false << false << false;
        QTest::newRow("fault at a load switch")
            << 113 << 102 << 3 << true << true << "Delta I LS 2" << false << false << false;
        QTest::newRow("fault at a string")
            << 117 << 203 << 0 << false << true << "LAUDA 3" << false << false << false;
        QTest::newRow("no limits in pre-run: red, still")
            << 0 << 0 << 2 << false << true << "Versuchsüberwachung inaktiv!" << true << true
            << false;
        QTest::newRow("no limits in endurance run: red, blinking")
            << 0 << 0 << 3 << false << true << "Versuchsüberwachung inaktiv!" << true << true
            << true;
        QTest::newRow("no limits while inactive: cleared")
            << 0 << 0 << 0 << false << true << "" << true << false << false;
        QTest::newRow("limits in endurance run: cleared")
            << 0 << 0 << 3 << true << true << "" << true << false << false;
    }

    void fehleranzeige() {
        QFETCH(int, code);
        QFETCH(int, ort);
        QFETCH(int, art);
        QFETCH(bool, grenzen);
        QFETCH(bool, rot);
        TAnlagenzustand a;
        a.Fehlercode = code;
        a.Fehlerort = ort;
        a.Betriebsart = quint8(art);
        TVersuchskopfDaten k;
        k.GRENZEN_AKTIV = grenzen;
        const TFehleranzeige f = Fehleranzeige(a, k);
        QTEST(f.Aendern, "aendern");
        QTEST(f.Text, "text");
        QTEST(f.FarbenSetzen, "farben");
        QTEST(f.Blinken, "blinken");
        if (!f.FarbenSetzen) return;
        QCOMPARE(f.Textfarbe, QColor(Qt::white));
        QCOMPARE(f.Hintergrund, rot ? Rot : SystemFarbe(15));
    }

    // The warning alternates white on red and red on the form's colour.
    void blinkschritt() {
        QColor text, hintergrund;
        QVERIFY(Blinkschritt(Qt::white, text, hintergrund));
        QCOMPARE(text, Rot);
        QCOMPARE(hintergrund, SystemFarbe(15));
        QVERIFY(Blinkschritt(text, text, hintergrund));
        QCOMPARE(text, QColor(Qt::white));
        QCOMPARE(hintergrund, Rot);
        QVERIFY(!Blinkschritt(Qt::black, text, hintergrund));
    }

    void versuchsfarbe_data() {
        QTest::addColumn<bool>("aktiv");
        QTest::addColumn<int>("auftrag");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("art");
        QTest::addColumn<QColor>("farbe");
        QTest::newRow("no test: hidden") << false << 0 << 1 << 3 << QColor();
        QTest::newRow("loaded, not registered") << false << 7 << 1 << 3 << SystemFarbe(15);
        QTest::newRow("standby") << true << 7 << 0 << 3 << QColor(0xC0, 0xC0, 0xC0);
        QTest::newRow("fault") << true << 7 << 2 << 3 << QColor(0xFF, 0, 0);
        QTest::newRow("running, inactive") << true << 7 << 1 << 0 << QColor(0x80, 0x80, 0x80);
        QTest::newRow("running, calibration") << true << 7 << 1 << 1 << QColor(0xFF, 0, 0xFF);
        QTest::newRow("running, pre-run") << true << 7 << 1 << 2 << QColor(0xFF, 0xFF, 0);
        QTest::newRow("running, endurance") << true << 7 << 1 << 3 << QColor(0, 0xFF, 0);
    }

    void versuchsfarbe() {
        QFETCH(bool, aktiv);
        QFETCH(int, auftrag);
        QFETCH(int, status);
        QFETCH(int, art);
        TAnlagenzustand a;
        a.VersuchAktiv = aktiv;
        a.Anlagenstatus = quint8(status);
        a.Betriebsart = quint8(art);
        TVersuchskopfDaten k;
        k.AUFTRAGKEY = auftrag;
        QTEST(Versuchsfarbe(a, k), "farbe");
    }
};

QTEST_MAIN(TestBedienregeln)
#include "tst_bedienregeln.moc"
