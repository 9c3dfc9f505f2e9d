// Calibration tables and junction temperatures, the calibration file of a test (real files in
// a temporary data folder) and the rules of the import.
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"
#include "model/Eichdaten.h"

#include <QDir>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

QByteArray lese(const QString &name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void schreibe(const QString &name, const QByteArray &bytes) {
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Points as (temperature, voltage), entered in the given order.
TVersuchskopfDaten kopfMit(int position, const QList<QPointF> &punkte, bool vorhanden = true) {
    TVersuchskopfDaten k;
    for (const QPointF &p : punkte)
        eichdaten_eintragen(k, position, p.x(), p.y());
    k.KALIBRIERWERTE_VORHANDEN = vorhanden;
    return k;
}

// A loaded test 417 "Test 1/A" with positions 1 and 11 fitted.
TVersuchskopfDaten testkopf() {
    TVersuchskopfDaten k;
    k.AUFTRAGKEY = 417;
    k.VERSUCHSNR = QStringLiteral("Test 1/A");
    k.BELEGUNG_AKTUELL[1] = true;
    k.BELEGUNG_AKTUELL[11] = true;
    return k;
}

struct Speicher {
    int aufrufe = 0;
    TVersuchskopfDaten letzter;
    TKopfSpeichern funktion() {
        return [this](const TVersuchskopfDaten &k) {
            ++aufrufe;
            letzter = k;
        };
    }
};

} // namespace

class TestEichdaten : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;

    QString eigeneDatei() const { return Datapath + QStringLiteral("/TEST_1_A_Eichdaten.csv"); }

private slots:
    void init() {
        Formate() = TFormate();
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        Datapath = tmp->path() + QStringLiteral("/Data");
    }

    void insertionKeepsVoltagesAscending() {
        TVersuchskopfDaten k = kopfMit(3, {{20, 600}, {120, 400}, {70, 500}, {71, 500}});
        const TEichtabelle &t = k.Eichdaten[3];
        QCOMPARE(t.Anzahl, 4);
        const double spannung[] = {400, 500, 500, 600};
        const double temperatur[] = {120, 70, 71, 20}; // equal voltage: the later one after
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(t.Spannung[i], spannung[i - 1]);
            QCOMPARE(t.Temperatur[i], temperatur[i - 1]);
        }
    }

    void tablesAreBounded() {
        TVersuchskopfDaten k;
        for (int i = 1; i <= MaxEichpunkte; ++i)
            QVERIFY(eichdaten_eintragen(k, 26, i, 1000 - i));
        QVERIFY(!eichdaten_eintragen(k, 26, 99, 1));
        QCOMPARE(k.Eichdaten[26].Anzahl, MaxEichpunkte);
        QCOMPARE(k.Eichdaten[26].Spannung[1], 1000.0 - MaxEichpunkte);
        for (int falsch : {0, -1, 27, 1000})
            QVERIFY(!eichdaten_eintragen(k, falsch, 1, 1));
        for (int i = 0; i <= 25; ++i)
            QCOMPARE(k.Eichdaten[i].Anzahl, 0);
    }

    // What no stand measures never enters a table, so no junction temperature is ever NaN.
    void pointsThatAreNoMeasurementAreDropped_data() {
        QTest::addColumn<double>("temperatur");
        QTest::addColumn<double>("spannung");
        QTest::addColumn<bool>("eingetragen");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("ordinary") << 120.5 << 1834.0 << true;
        QTest::newRow("lowest temperature") << MinEichtemperatur << 0.0 << true;
        QTest::newRow("highest temperature") << MaxEichtemperatur << 0.0 << true;
        QTest::newRow("voltage bounds") << 20.0 << -MaxEichspannungBetrag << true;
        QTest::newRow("below absolute zero") << -273.2 << 600.0 << false;
        QTest::newRow("too hot") << 1000.1 << 600.0 << false;
        QTest::newRow("voltage too high") << 20.0 << 100001.0 << false;
        QTest::newRow("temperature NaN") << nan << 600.0 << false;
        QTest::newRow("voltage NaN") << 20.0 << nan << false;
        QTest::newRow("temperature infinite") << inf << 600.0 << false;
        QTest::newRow("voltage minus infinite") << 20.0 << -inf << false;
        QTest::newRow("1e308") << 1e308 << 600.0 << false;
    }
    void pointsThatAreNoMeasurementAreDropped() {
        QFETCH(double, temperatur);
        QFETCH(double, spannung);
        QFETCH(bool, eingetragen);
        TVersuchskopfDaten k = kopfMit(5, {{20, 600}, {120, 400}});
        QCOMPARE(eichdaten_eintragen(k, 5, temperatur, spannung), eingetragen);
        QCOMPARE(k.Eichdaten[5].Anzahl, eingetragen ? 3 : 2);
        for (double v : {-1e300, 0.0, 450.0, 650.0, 1e300, spannung})
            QVERIFY(std::isfinite(tvj(k, 5, v)));
    }

    void voltageThatIsNoNumberGivesZero() {
        const TVersuchskopfDaten k = kopfMit(5, {{20, 600}, {120, 400}});
        QCOMPARE(tvj(k, 5, std::numeric_limits<double>::quiet_NaN()), 0.0);
        QCOMPARE(tvj(k, 5, std::numeric_limits<double>::infinity()), 0.0);
        QCOMPARE(tvj(k, 5, -std::numeric_limits<double>::infinity()), 0.0);
    }

    void junctionTemperature_data() {
        QTest::addColumn<QList<QPointF>>("punkte");
        QTest::addColumn<bool>("vorhanden");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("spannung");
        QTest::addColumn<double>("erwartet");
        const QList<QPointF> zwei = {{20, 600}, {120, 400}};
        const QList<QPointF> drei = {{20, 600}, {70, 500}, {120, 400}};
        const QList<QPointF> gleich = {{20, 600}, {70, 500}, {120, 500}};
        QTest::newRow("between two points") << zwei << true << 5 << 500.0 << 70.0;
        QTest::newRow("above the last point") << zwei << true << 5 << 650.0 << -5.0;
        QTest::newRow("below the first point") << zwei << true << 5 << 300.0 << 170.0;
        QTest::newRow("at a point") << zwei << true << 5 << 400.0 << 120.0;
        QTest::newRow("second segment") << drei << true << 5 << 550.0 << 45.0;
        QTest::newRow("first segment") << drei << true << 5 << 450.0 << 95.0;
        QTest::newRow("at the middle point") << drei << true << 5 << 500.0 << 70.0;
        QTest::newRow("beyond three points") << drei << true << 5 << 700.0 << -30.0;
        QTest::newRow("equal voltages in the segment") << gleich << true << 5 << 500.0 << 0.0;
        QTest::newRow("equal voltages, extended") << gleich << true << 5 << 450.0 << 0.0;
        QTest::newRow("segment after equal voltages") << gleich << true << 5 << 550.0 << 70.0;
        QTest::newRow("no calibration present") << zwei << false << 5 << 500.0 << 0.0;
        QTest::newRow("one point only") << QList<QPointF>{{20, 600}} << true << 5 << 600.0 << 0.0;
        QTest::newRow("no points") << QList<QPointF>{} << true << 5 << 500.0 << 0.0;
        QTest::newRow("other position") << zwei << true << 6 << 500.0 << 0.0;
        QTest::newRow("position 0") << zwei << true << 0 << 500.0 << 0.0;
        QTest::newRow("position 27") << zwei << true << 27 << 500.0 << 0.0;
    }
    void junctionTemperature() {
        QFETCH(QList<QPointF>, punkte);
        QFETCH(bool, vorhanden);
        QFETCH(int, position);
        QFETCH(double, spannung);
        QFETCH(double, erwartet);
        const TVersuchskopfDaten k = kopfMit(5, punkte, vorhanden);
        QCOMPARE(tvj(k, position, spannung), erwartet);
    }

    void presenceAndActivity_data() {
        QTest::addColumn<int>("punkte");
        QTest::addColumn<bool>("belegung");
        QTest::addColumn<bool>("aktuell");
        QTest::addColumn<bool>("vorhanden");
        QTest::addColumn<bool>("aktiv");
        QTest::newRow("two points, fitted") << 2 << false << true << false << true;
        QTest::newRow("three points, fitted") << 3 << false << true << true << true;
        QTest::newRow("three points, fitted at creation only")
            << 3 << true << false << false << true;
        QTest::newRow("three points, not fitted") << 3 << false << false << false << false;
    }
    void presenceAndActivity() {
        QFETCH(int, punkte);
        QFETCH(bool, belegung);
        QFETCH(bool, aktuell);
        QFETCH(bool, vorhanden);
        QFETCH(bool, aktiv);
        TVersuchskopfDaten k;
        k.BELEGUNG[14] = belegung;
        k.BELEGUNG_AKTUELL[14] = aktuell;
        for (int i = 0; i < punkte; ++i)
            eichdaten_eintragen(k, 14, 20 + i, 600 - i);
        QCOMPARE(testeichdaten(k), vorhanden);
        QCOMPARE(btaktiv(k, 14), aktiv);
        k.BELEGUNG[8] = k.BELEGUNG_AKTUELL[8] = true;
        QVERIFY(!btaktiv(k, 8)); // no DUT position
    }

    void calibrationLine_data() {
        QTest::addColumn<QChar>("dezimal");
        QTest::addColumn<int>("position");
        QTest::addColumn<double>("temperatur");
        QTest::addColumn<double>("spannung");
        QTest::addColumn<QString>("zeile");
        QTest::newRow("comma") << QChar(',') << 11 << 120.5 << 1834.0 << "11;120,5;1834";
        QTest::newRow("point") << QChar('.') << 11 << 120.5 << 1834.0 << "11;120.5;1834";
        QTest::newRow("whole degrees") << QChar(',') << 1 << 120.0 << 1534.0 << "1;120,0;1534";
        QTest::newRow("below zero") << QChar(',') << 26 << -5.5 << 612.4 << "26;-5,5;612";
    }
    void calibrationLine() {
        QFETCH(QChar, dezimal);
        QFETCH(int, position);
        QFETCH(double, temperatur);
        QFETCH(double, spannung);
        QFETCH(QString, zeile);
        Formate().DecimalSeparator = dezimal;
        QCOMPARE(Eichzeile(position, temperatur, spannung), zeile);
    }

    // A calibration run after the start: two replies of 18 points each, the file rewritten
    // after each reply; it then holds 36 lines in arrival order.
    void twoCalibrationRepliesGiveThirtySixLines() {
        TVersuchskopfDaten k = testkopf();
        QStringList liste{QStringLiteral("old line")};
        eichdaten_eintragen(k, 1, 1, 1);
        k.KALIBRIERWERTE_VORHANDEN = true;
        Eichkurve_Starten(k, liste);
        QVERIFY(liste.isEmpty());
        QVERIFY(!k.KALIBRIERWERTE_VORHANDEN);
        QCOMPARE(k.Eichdaten[1].Anzahl, 0);
        for (double temperatur : {120.0, 110.5}) {
            for (int p : Pruefplaetze)
                Eichpunkt_Anhaengen(k, liste, p, temperatur, 1500 + p + 2 * temperatur);
            QVERIFY(EichlisteSpeichern(k.VERSUCHSNR, liste));
        }
        const QByteArray datei = lese(eigeneDatei());
        QCOMPARE(datei.count("\r\n"), 36);
        QCOMPARE(datei.count('\n'), 36);
        QVERIFY(datei.startsWith("1;120,0;1741\r\n2;120,0;1742\r\n"));
        QVERIFY(datei.endsWith("\r\n26;110,5;1747\r\n"));
        QCOMPARE(k.Eichdaten[11].Anzahl, 2);
        QCOMPARE(k.Eichdaten[11].Temperatur[1], 110.5); // lower voltage first
    }

    void blankTestNumberWritesNothing_data() {
        QTest::addColumn<QString>("versuchsnr");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("no identifier characters") << "<intern>";
    }
    void blankTestNumberWritesNothing() {
        QFETCH(QString, versuchsnr);
        QVERIFY(!EichlisteSpeichern(versuchsnr, {QStringLiteral("1;20,0;600")}));
        QVERIFY(QDir(Datapath).entryList(QDir::Files).isEmpty());
    }

    void fileNameFollowsTheIdentifier() {
        QCOMPARE(Eichdateiname(QStringLiteral("Test 1/A<intern>")), eigeneDatei());
        QVERIFY(EichlisteSpeichern(QStringLiteral("Test 1/A<intern>"), {}));
        QCOMPARE(lese(eigeneDatei()), QByteArray());
    }

    void unwritableFileIsReported() {
        schreibe(tmp->path() + QStringLiteral("/Data"), "a file where the folder should be");
        QVERIFY(!EichlisteSpeichern(QStringLiteral("Test 1/A"), {QStringLiteral("1;2;3")}));
    }

    void linesAreReadWhateverTheLineEnds_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<QStringList>("zeilen");
        const QStringList zwei = {QStringLiteral("1;85.5;500"), QStringLiteral("1;85,5;600")};
        QTest::newRow("CR LF") << QByteArray("1;85.5;500\r\n1;85,5;600\r\n") << zwei;
        QTest::newRow("LF") << QByteArray("1;85.5;500\n1;85,5;600\n") << zwei;
        QTest::newRow("no last line end") << QByteArray("1;85.5;500\r\n1;85,5;600") << zwei;
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("empty line kept")
            << QByteArray("\r\n1;2;3\r\n") << QStringList{QString(), QStringLiteral("1;2;3")};
    }
    void linesAreReadWhateverTheLineEnds() {
        QFETCH(QByteArray, inhalt);
        QFETCH(QStringList, zeilen);
        const QString name = tmp->path() + QStringLiteral("/x.csv");
        schreibe(name, inhalt);
        QStringList liste{QStringLiteral("stale")};
        QVERIFY(EichlisteLaden(name, liste));
        QCOMPARE(liste, zeilen);
    }

    // A file read and written again keeps every byte, also one Windows-1252 leaves undefined.
    void fileIsWrittenBackByteForByte_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::newRow("points") << QByteArray("1;85,5;500\r\n11;90,0;480\r\n");
        QTest::newRow("euro and umlaut") << QByteArray("\x80 \xfc;1;2\r\n");
        QTest::newRow("undefined byte") << QByteArray("\x81\r\n");
        QTest::newRow("all undefined bytes") << QByteArray("1;\x8d\x8f\x90\x9d;3\r\n");
    }
    void fileIsWrittenBackByteForByte() {
        QFETCH(QByteArray, inhalt);
        const QString name = tmp->path() + QStringLiteral("/x.csv");
        schreibe(name, inhalt);
        QStringList liste;
        QVERIFY(EichlisteLaden(name, liste));
        QVERIFY(EichlisteSpeichern(QStringLiteral("Test 1/A"), liste));
        QCOMPARE(lese(eigeneDatei()), inhalt);
    }

    // The test's own file, written elsewhere with "." as decimal sign and with a comma, both
    // read alike. Reading gives the tables; the calibration flag stays as stored either way.
    void loadingTheTestsOwnFile_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("kalibriert");
        QTest::addColumn<int>("punkte1");
        QTest::addColumn<int>("punkte2");
        const QByteArray drei = "1;85.5;500\r\n1;85,5;600\r\n1;20;700\r\n";
        QTest::newRow("three points, calibrated") << drei << true << 3 << 0;
        QTest::newRow("three points, not calibrated") << drei << false << 3 << 0;
        QTest::newRow("two points only, calibrated")
            << QByteArray("1;85.5;500\r\n1;20;700\r\n") << true << 2 << 0;
        QTest::newRow("three points of a position not fitted")
            << QByteArray("2;85.5;500\r\n2;85,5;600\r\n2;20;700\r\n") << true << 0 << 3;
        QTest::newRow("blank lines") << QByteArray("\r\n1;20;700\r\n  \r\n") << true << 1 << 0;
        QTest::newRow("trailing separator") << QByteArray("1;20,0;700;\r\n") << true << 1 << 0;
        QTest::newRow("blanks around fields") << QByteArray(" 1 ; 20,0 ;700\r\n") << true << 1 << 0;
    }
    void loadingTheTestsOwnFile() {
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, kalibriert);
        QFETCH(int, punkte1);
        QFETCH(int, punkte2);
        QDir().mkpath(Datapath);
        schreibe(eigeneDatei(), inhalt);
        TVersuchskopfDaten k = testkopf();
        k.KALIBRIERWERTE_VORHANDEN = kalibriert;
        eichdaten_eintragen(k, 3, 1, 1); // from before: gone after the rebuild
        QStringList liste;
        const TEichlesung e = Eichdaten_Laden_und_Anzeigen(k, liste);
        QVERIFY(e.Geladen());
        QCOMPARE(e.Datei, eigeneDatei());
        QCOMPARE(e.Uebersprungen, 0);
        QCOMPARE(e.Punkte, punkte1 + punkte2);
        QCOMPARE(k.KALIBRIERWERTE_VORHANDEN, kalibriert);
        QCOMPARE(k.Eichdaten[1].Anzahl, punkte1);
        QCOMPARE(k.Eichdaten[2].Anzahl, punkte2);
        QCOMPARE(k.Eichdaten[3].Anzahl, 0);
        if (punkte1 == 3) {
            QCOMPARE(k.Eichdaten[1].Temperatur[1], 85.5);
            QCOMPARE(k.Eichdaten[1].Temperatur[2], 85.5);
        }
        QCOMPARE(liste.join(QStringLiteral("\r\n")).toLatin1() + "\r\n", inhalt); // kept as read
        QVERIFY(Eichmeldung(e, k).isEmpty());
    }

    // Broken calibration files. art: "datei" (the bytes of inhalt), "ordner" (a folder of the
    // file's name), "fehlt" (nothing there). The calibration flag stays as stored in every case;
    // punkte: points of position 1 afterwards, uebersprungen: lines skipped, meldung: a part of
    // the message for the operator (empty: nothing to tell).
    void brokenFilesLeaveTheStoredCalibration_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("kalibriert");
        QTest::addColumn<int>("zustand");
        QTest::addColumn<int>("punkte");
        QTest::addColumn<int>("uebersprungen");
        QTest::addColumn<QString>("meldung");
        const QString datei = QStringLiteral("datei");
        const int gelesen = int(TEichdateiZustand::Gelesen);
        const QByteArray drei = "1;20,0;600\r\n1;70,0;500\r\n1;120,0;400\r\n";
        QByteArray alleAchtzehn; // one calibration step of every position, then a bad line
        for (int p : Pruefplaetze)
            alleAchtzehn += Eichzeile(p, 120, 400 + p).toLatin1() + "\r\n";
        QTest::newRow("folder in place of the file")
            << QStringLiteral("ordner") << QByteArray() << true << int(TEichdateiZustand::Unlesbar)
            << 0 << 0 << QStringLiteral("ist nicht lesbar (ein Verzeichnis, keine Datei)");
        QTest::newRow("missing file, calibrated")
            << QStringLiteral("fehlt") << QByteArray() << true << int(TEichdateiZustand::Fehlt) << 0
            << 0 << QStringLiteral("fehlt. Auftrag Test 1/A bleibt als kalibriert");
        QTest::newRow("missing file, not calibrated")
            << QStringLiteral("fehlt") << QByteArray() << false << int(TEichdateiZustand::Fehlt)
            << 0 << 0 << QString();
        QTest::newRow("unreadable number in line 1")
            << datei << QByteArray("1;8.5,5;650\r\n") + drei << true << gelesen << 3 << 1
            << QStringLiteral("1 von 4 Zeilen übersprungen (Zeile 1: Temperatur \"8.5,5\" ist "
                              "keine Zahl); 3 Punkte von Auftrag Test 1/A geladen.");
        QTest::newRow("bad line after all 18 positions")
            << datei << alleAchtzehn + "1;x;1\r\n"
            << true << gelesen << 1 << 1
            << QStringLiteral("1 von 19 Zeilen übersprungen (Zeile 19: Temperatur \"x\"");
        QTest::newRow("inf") << datei << QByteArray("1;inf;650\r\n") + drei << true << gelesen << 3
                             << 1 << QStringLiteral("Temperatur \"inf\" ist keine Zahl");
        QTest::newRow("Inf, not calibrated")
            << datei << drei + "1;20;Inf\r\n"
            << false << gelesen << 3 << 1 << QStringLiteral("Spannung \"Inf\" ist keine Zahl");
        QTest::newRow("nan") << datei << drei + "1;NaN;650\r\n"
                             << true << gelesen << 3 << 1
                             << QStringLiteral("Zeile 4: Temperatur \"NaN\"");
        QTest::newRow("1e308") << datei << drei + "1;1e308;650\r\n"
                               << true << gelesen << 3 << 1
                               << QStringLiteral("Temperatur \"1e308\" ist keine Zahl");
        QTest::newRow("out of the plausible range")
            << datei << drei + "1;20,0;999999\r\n1;-300;500\r\n"
            << true << gelesen << 3 << 2
            << QStringLiteral(
                   "2 von 5 Zeilen übersprungen (Zeile 4: Punkt \"20,0;999999\" "
                   "unmöglich (Temperatur -273,1 bis 1000 Grad, Spannung -100000 bis 100000 mV))");
        QTest::newRow("no DUT position")
            << datei << drei + "8;20;500\r\n0;20;500\r\nx;1;1\r\n"
            << true << gelesen << 3 << 3
            << QStringLiteral("(Zeile 4: Position \"8\" ist kein Prüfplatz)");
        QTest::newRow("fields missing or too many")
            << datei << drei + "1;20\r\n1;20;500;7\r\n"
            << true << gelesen << 3 << 2 << QStringLiteral("(Zeile 4: 2 statt 3 Felder)");
        QTest::newRow("nothing but bad lines")
            << datei << QByteArray("Position;Temperatur;Spannung\r\n") << true << gelesen << 0 << 1
            << QStringLiteral("Position \"Position\" ist kein Prüfplatz");
        QTest::newRow("too big") << datei << drei + QByteArray(MaxEichdateigroesse, ';') << true
                                 << int(TEichdateiZustand::ZuGross) << 0 << 0
                                 << QStringLiteral(
                                        "ist zu groß: 4194341 Bytes, höchstens 4194304 (4 MB)");
        QByteArray zuLang;
        for (int i = 0; i <= MaxEichzeilen; ++i)
            zuLang +=
                Eichzeile(Pruefplaetze[size_t(i % 18)], 20 + i / 18, 400 + i / 18).toLatin1() +
                "\r\n";
        QTest::newRow("too many lines")
            << datei << zuLang << true << int(TEichdateiZustand::ZuVieleZeilen) << 0 << 0
            << QStringLiteral("hat mehr als 3600 Zeilen");
        QByteArray voll;
        for (int i = 0; i <= MaxEichpunkte; ++i)
            voll += "1;" + QByteArray::number(20 + i % 100) + ";" + QByteArray::number(400 + i) +
                    "\r\n";
        QTest::newRow("too many points for one position")
            << datei << voll << true << int(TEichdateiZustand::ZuVielePunkte) << 0 << 0
            << QStringLiteral("hat für Position 1 mehr als 200 Punkte. Eichkurven von Auftrag "
                              "Test 1/A nicht geladen; die gespeicherte Kalibrierung bleibt, wie "
                              "sie ist.");
    }
    void brokenFilesLeaveTheStoredCalibration() {
        QFETCH(QString, art);
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, kalibriert);
        QFETCH(int, zustand);
        QFETCH(int, punkte);
        QFETCH(int, uebersprungen);
        QFETCH(QString, meldung);
        QDir().mkpath(Datapath);
        if (art == QStringLiteral("ordner")) QVERIFY(QDir().mkpath(eigeneDatei()));
        if (art == QStringLiteral("datei")) schreibe(eigeneDatei(), inhalt);
        TVersuchskopfDaten k = testkopf();
        k.KALIBRIERWERTE_VORHANDEN = kalibriert;
        eichdaten_eintragen(k, 11, 1, 1); // the previous test's: never kept
        QStringList liste{QStringLiteral("stale")};

        const TEichlesung e = Eichdaten_Laden_und_Anzeigen(k, liste);
        QCOMPARE(int(e.Zustand), zustand);
        QCOMPARE(k.KALIBRIERWERTE_VORHANDEN, kalibriert);
        QCOMPARE(e.Punkte, punkte + (inhalt.startsWith("1;120,0;401") ? 17 : 0));
        QCOMPARE(k.Eichdaten[1].Anzahl, punkte);
        QCOMPARE(k.Eichdaten[11].Anzahl, inhalt.startsWith("1;120,0;401") ? 1 : 0);
        QCOMPARE(e.Uebersprungen, uebersprungen);
        QCOMPARE(liste.isEmpty(), !e.Geladen());
        k.KALIBRIERWERTE_VORHANDEN = true;
        for (int p : Pruefplaetze)
            for (double v : {-1e9, 0.0, 450.0, 650.0, 1e9})
                QVERIFY(std::isfinite(tvj(k, p, v)));
        k.KALIBRIERWERTE_VORHANDEN = kalibriert;
        const QString text = Eichmeldung(e, k);
        if (meldung.isEmpty()) {
            QVERIFY2(text.isEmpty(), qPrintable(text));
        } else {
            QVERIFY2(text.contains(meldung), qPrintable(text));
            QVERIFY2(text.startsWith(QStringLiteral("Eichdatei ") + eigeneDatei()),
                     qPrintable(text));
        }
    }

    // Each field exactly in the written form: an optional minus, digits, one decimal mark with
    // digits. The line is a point or is skipped.
    void numbersOnlyInTheWrittenForm_data() {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<bool>("zahl");
        QTest::addColumn<double>("wert");
        QTest::newRow("comma") << "120,5" << true << 120.5;
        QTest::newRow("point") << "120.5" << true << 120.5;
        QTest::newRow("whole") << "120" << true << 120.0;
        QTest::newRow("negative") << "-5,5" << true << -5.5;
        QTest::newRow("negative zero") << "-0,0" << true << 0.0;
        QTest::newRow("blanks") << "  85,5 " << true << 85.5;
        QTest::newRow("1e308") << "1e308" << false << 0.0;
        QTest::newRow("1E3") << "1E3" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("-Inf") << "-Inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("two marks") << "1.234,5" << false << 0.0;
        QTest::newRow("plus") << "+5" << false << 0.0;
        QTest::newRow("unit") << "12,5 V" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("minus only") << "-" << false << 0.0;
        QTest::newRow("mark without digits after") << "12," << false << 0.0;
        QTest::newRow("mark without digits before") << ",5" << false << 0.0;
        QTest::newRow("minus inside") << "1-2" << false << 0.0;
        QTest::newRow("other digits") << QString::fromUtf8("١٢") << false << 0.0;
        QTest::newRow("16 digits") << "1234567890123456" << false << 0.0;
    }
    void numbersOnlyInTheWrittenForm() {
        QFETCH(QString, feld);
        QFETCH(bool, zahl);
        QFETCH(double, wert);
        TVersuchskopfDaten k = testkopf();
        for (const QString &zeile : {QStringLiteral("11;") + feld + QStringLiteral(";500"),
                                     QStringLiteral("11;20;") + feld}) {
            const TEichlesung e = Eichkurve_Erstellen(k, {zeile});
            QCOMPARE(e.Punkte, zahl ? 1 : 0);
            QCOMPARE(e.Uebersprungen, zahl ? 0 : 1);
            if (!zahl)
                QVERIFY2(e.ErsterFehler.contains(QStringLiteral("keine Zahl")),
                         qPrintable(e.ErsterFehler));
        }
        if (zahl) QCOMPARE(k.Eichdaten[11].Spannung[1], wert);
    }

    // A file written with another process decimal separator is read back by the same process.
    void ownDecimalSeparatorIsReadBack() {
        Formate().DecimalSeparator = QLatin1Char('.');
        TVersuchskopfDaten k = testkopf();
        const TEichlesung e = Eichkurve_Erstellen(k, {Eichzeile(1, 85.5, 600)});
        QCOMPARE(e.Punkte, 1);
        QCOMPARE(k.Eichdaten[1].Temperatur[1], 85.5);
    }

    // A calibration curve over the widest range the header allows (10 to 200 °C in steps of
    // 1 °C) writes 191 points per position; read back, all of them are there.
    void longestCalibrationCurveIsReadWhole() {
        TVersuchskopfDaten k = testkopf();
        QStringList liste;
        for (int t = 10; t <= 200; ++t)
            for (int p : Pruefplaetze)
                Eichpunkt_Anhaengen(k, liste, p, t, 900 - 2 * t);
        QCOMPARE(k.Eichdaten[26].Anzahl, 191);
        QVERIFY(EichlisteSpeichern(k.VERSUCHSNR, liste));
        TVersuchskopfDaten gelesen = testkopf();
        QStringList wieder;
        const TEichlesung e = Eichdaten_Laden_und_Anzeigen(gelesen, wieder);
        QVERIFY(e.Geladen());
        QCOMPARE(e.Punkte, 191 * 18);
        QCOMPARE(e.Uebersprungen, 0);
        QCOMPARE(gelesen.Eichdaten[26].Anzahl, 191);
        QCOMPARE(gelesen.Eichdaten[26].Temperatur[1], 200.0);
        QCOMPARE(gelesen.Eichdaten[26].Temperatur[191], 10.0);
    }

    void importNeedsConfirmationOnlyWithCalibrationPresent() {
        TVersuchskopfDaten k = testkopf();
        QVERIFY(!ImportBrauchtRueckfrage(k));
        k.KALIBRIERWERTE_VORHANDEN = true;
        QVERIFY(ImportBrauchtRueckfrage(k));
    }

    // A good import becomes the test's own calibration file exactly as read; a bad one, or a
    // file that cannot be read, changes nothing at all.
    void importAppliesAllOrNothing_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("vorhanden");
        QTest::newRow("three points with a point as decimal sign")
            << QByteArray("11;120.5;400\n11;70;500\n11;20.0;600\n") << true << true;
        QTest::newRow("two points") << QByteArray("11;120.5;400\r\n11;20;600\r\n") << true << false;
        QTest::newRow("conversion error")
            << QByteArray("11;120.5;400\r\n11;1.2.3;500\r\n") << false << false;
        QTest::newRow("one bad line among good ones")
            << QByteArray("11;120.5;400\r\n11;70;500\r\n11;20;600\r\n11;inf;700\r\n") << false
            << false;
        QTest::newRow("too many points for one position")
            << QByteArray("11;20;1\r\n").repeated(MaxEichpunkte + 1) << false << false;
        QTest::newRow("file missing") << QByteArray() << false << false;
    }
    void importAppliesAllOrNothing() {
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, ok);
        QFETCH(bool, vorhanden);
        const QString importdatei = tmp->path() + QStringLiteral("/import.csv");
        if (!inhalt.isEmpty()) schreibe(importdatei, inhalt);
        TVersuchskopfDaten k = testkopf();
        QStringList liste;
        for (int i = 0; i < 3; ++i)
            Eichpunkt_Anhaengen(k, liste, 1, 20 + i, 500 + i);
        k.KALIBRIERWERTE_VORHANDEN = true;
        QVERIFY(EichlisteSpeichern(k.VERSUCHSNR, liste));
        const QByteArray vorher = lese(eigeneDatei());
        const TVersuchskopfDaten alt = k;
        const QStringList altListe = liste;

        const TEichimport import = EichImportLesen(k, importdatei);
        QCOMPARE(import.ok, ok);
        QCOMPARE(import.Fehler.isEmpty(), ok);
        Speicher speicher;
        QCOMPARE(EichImportAnwenden(k, liste, import, speicher.funktion()), ok);
        if (!ok) {
            QCOMPARE(liste, altListe);
            QCOMPARE(k.Eichdaten[1].Anzahl, alt.Eichdaten[1].Anzahl);
            QCOMPARE(k.Eichdaten[11].Anzahl, 0);
            QVERIFY(k.KALIBRIERWERTE_VORHANDEN);
            QCOMPARE(speicher.aufrufe, 0);
            QCOMPARE(lese(eigeneDatei()), vorher);
            return;
        }
        QCOMPARE(k.KALIBRIERWERTE_VORHANDEN, vorhanden);
        QCOMPARE(k.Eichdaten[1].Anzahl, 0);
        QCOMPARE(k.Eichdaten[11].Temperatur[1], 120.5);
        QCOMPARE(speicher.aufrufe, 1);
        QCOMPARE(lese(eigeneDatei()),
                 QByteArray(inhalt).replace("\r\n", "\n").replace("\n", "\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestEichdaten)
#include "tst_eichdaten.moc"
