// Calibration tables and junction temperatures, the calibration file of a test (real files in
// a temporary data folder) and the rules of the import.
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"
#include "charts/Eichdaten.h"

#include <QDir>
#include <QFile>
#include <QPointF>
#include <QTemporaryDir>
#include <QtTest>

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
        QCOMPARE(k.Eichdaten[26].Spannung[1], 950.0);
        for (int falsch : {0, -1, 27, 1000})
            QVERIFY(!eichdaten_eintragen(k, falsch, 1, 1));
        for (int i = 0; i <= 25; ++i)
            QCOMPARE(k.Eichdaten[i].Anzahl, 0);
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
    // read alike; three points for fitted position 1 set the flag and the header is stored.
    void loadingTheTestsOwnFile_data() {
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<qint32>("key");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("vorhanden");
        QTest::addColumn<int>("gespeichert");
        QTest::addColumn<int>("punkte1");
        const QByteArray drei = "1;85.5;500\r\n1;85,5;600\r\n1;20;700\r\n";
        QTest::newRow("three points, active position") << drei << 417 << true << true << 1 << 3;
        QTest::newRow("two points only")
            << QByteArray("1;85.5;500\r\n1;20;700\r\n") << 417 << true << false << 1 << 2;
        QTest::newRow("three points, position not fitted")
            << QByteArray("2;85.5;500\r\n2;85,5;600\r\n2;20;700\r\n") << 417 << true << false << 1
            << 0;
        QTest::newRow("no test loaded: no row stored") << drei << 0 << true << true << 0 << 3;
        QTest::newRow("bad position and garbage position dropped")
            << QByteArray("0;1;1\r\n27;1;1\r\nx;1;1\r\n\r\n1;20;700\r\n") << 417 << true << false
            << 1 << 1;
        QTest::newRow("conversion error stops") << QByteArray("1;85.5;500\r\n1;8.5,5;600\r\n"
                                                              "1;20;700\r\n")
                                                << 417 << false << true << 0 << 1;
        QTest::newRow("bad voltage stops")
            << QByteArray("1;85.5;500\r\n1;20;7x0.0.1\r\n") << 417 << false << true << 0 << 1;
    }
    void loadingTheTestsOwnFile() {
        QFETCH(QByteArray, inhalt);
        QFETCH(qint32, key);
        QFETCH(bool, ok);
        QFETCH(bool, vorhanden);
        QFETCH(int, gespeichert);
        QFETCH(int, punkte1);
        QDir().mkpath(Datapath);
        schreibe(eigeneDatei(), inhalt);
        TVersuchskopfDaten k = testkopf();
        k.AUFTRAGKEY = key;
        k.KALIBRIERWERTE_VORHANDEN = true; // as stored; replaced only after a clean rebuild
        eichdaten_eintragen(k, 2, 1, 1);   // from before: gone after the rebuild
        QStringList liste;
        Speicher speicher;
        QString fehler;
        QCOMPARE(Eichdaten_Laden_und_Anzeigen(k, liste, QString(), speicher.funktion(), &fehler),
                 ok);
        QCOMPARE(fehler.isEmpty(), ok);
        QCOMPARE(k.KALIBRIERWERTE_VORHANDEN, vorhanden);
        QCOMPARE(speicher.aufrufe, gespeichert);
        QCOMPARE(k.Eichdaten[1].Anzahl, punkte1);
        QCOMPARE(k.Eichdaten[2].Anzahl, inhalt.startsWith("2;") ? 3 : 0);
        if (punkte1 == 3) {
            QCOMPARE(k.Eichdaten[1].Temperatur[1], 85.5);
            QCOMPARE(k.Eichdaten[1].Temperatur[2], 85.5);
        }
        if (gespeichert) QCOMPARE(speicher.letzter.KALIBRIERWERTE_VORHANDEN, vorhanden);
    }

    void missingFileEmptiesEverything() {
        TVersuchskopfDaten k = testkopf();
        k.KALIBRIERWERTE_VORHANDEN = true;
        eichdaten_eintragen(k, 1, 1, 1);
        QStringList liste{QStringLiteral("1;1;1")};
        Speicher speicher;
        QVERIFY(Eichdaten_Laden_und_Anzeigen(k, liste, QString(), speicher.funktion()));
        QVERIFY(liste.isEmpty());
        QCOMPARE(k.Eichdaten[1].Anzahl, 0);
        QVERIFY(!k.KALIBRIERWERTE_VORHANDEN);
        QCOMPARE(speicher.aufrufe, 1);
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
