// ctest-label: integration
// Loading a test in the main window reads its calibration file. Against a real database file
// (embedded engine): a file that is missing, unreadable, too big, too long or partly broken never
// changes the stored calibration flag, neither at the load nor at the next header update, and no
// value that is not a finite, plausible number gets into a table or a junction temperature. Only
// a new calibration curve clears the flag. What was wrong is told once.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/platform.h"
#include "data/udm418.h"
#include "model/Eichdaten.h"

#include "OffscreenRuhig.h"
#include "Programmlauf.h"
#include "Pruefversuch.h"
#include "Tageslog.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Three good points of position 1, as this system writes them.
const QByteArray dreiPunkte = "1;20,0;600\r\n1;70,0;500\r\n1;120,0;400\r\n";

// n lines of points for position 1, each of another voltage.
QByteArray vieleZeilen(int n) {
    QByteArray b;
    b.reserve(n * 14);
    for (int i = 0; i < n; ++i)
        b += "1;" + QByteArray::number(20 + i % 100) + ",0;" + QByteArray::number(400 + i) + "\r\n";
    return b;
}

} // namespace

class TestEichdatenLaden : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    Programmlauf lauf;
    QTemporaryDir logordner;

    // A stored test with positions 1 and 11 fitted and the calibration flag as given.
    qint32 neuerVersuch(const QString &nummer, bool kalibriert) {
        TVersuchskopfDaten k = Pruefversuchskopf(nummer, {1, 11}, 100);
        k.KALIBRIERWERTE_VORHANDEN = kalibriert;
        return PruefversuchSpeichern(*lauf.dm(), k);
    }

    int gespeichertesKennzeichen(qint32 key) {
        return db
            ->wert(QStringLiteral("SELECT KALIBRIERWERTE_VORHANDEN FROM AUFTRAEGE WHERE "
                                  "AUFTRAGKEY = ?"),
                   {key})
            .toInt();
    }

    // The message window's lines of this case (its data folder names the file).
    QStringList meldungen() { return Tageslog(QStringLiteral("ErrInfo")).filter(Datapath); }

private slots:
    void initTestCase() {
        TestprogrammVorbereiten(QStringLiteral("tst_eichdaten_laden"), logordner.path());
    }

    void init() {
        QVERIFY2(LaufordnerAnlegen(app, db, false), qPrintable(db->fehler()));
        // Port 1 on loopback: nobody listens, the program stays offline.
        QVERIFY2(lauf.starten(*app, Programmlauf::einstellungen(1, db->pfad())),
                 qPrintable(lauf.fehler()));
    }

    void cleanup() {
        QVERIFY(lauf.beenden());
        db.reset();
        app.reset();
        Programmende = false;
    }

    // What the file is: "datei" (the bytes of inhalt), "ordner" (a folder of the file's name),
    // "fehlt" (nothing there). punkte: points of position 1 after the load; meldung: a part of
    // the one message expected, empty for none.
    void storedCalibrationSurvivesTheLoad_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QByteArray>("inhalt");
        QTest::addColumn<bool>("kalibriert");
        QTest::addColumn<int>("punkte");
        QTest::addColumn<QString>("meldung");
        const QString ordner = QStringLiteral("datei");
        QTest::newRow("intact file") << ordner << dreiPunkte << true << 3 << QString();
        QTest::newRow("intact file, calibration not stored as present")
            << ordner << dreiPunkte << false << 3 << QString();
        QTest::newRow("folder in place of the file")
            << QStringLiteral("ordner") << QByteArray() << true << 0
            << QStringLiteral("ein Verzeichnis, keine Datei");
        QTest::newRow("missing file")
            << QStringLiteral("fehlt") << QByteArray() << true << 0 << QStringLiteral("fehlt");
        QTest::newRow("missing file, no calibration")
            << QStringLiteral("fehlt") << QByteArray() << false << 0 << QString();
        QTest::newRow("unreadable number in line 1")
            << ordner << QByteArray("1;8.5,5;650\r\n") + dreiPunkte << true << 3
            << QStringLiteral("1 von 4 Zeilen übersprungen");
        QTest::newRow("inf") << ordner << QByteArray("1;inf;650\r\n") + dreiPunkte << true << 3
                             << QStringLiteral("\"inf\"");
        QTest::newRow("nan") << ordner << dreiPunkte + "1;20,0;NaN\r\n"
                             << true << 3 << QStringLiteral("\"NaN\"");
        QTest::newRow("1e308") << ordner << dreiPunkte + "1;1e308;650\r\n"
                               << true << 3 << QStringLiteral("\"1e308\"");
        QTest::newRow("too big") << ordner << dreiPunkte + QByteArray(MaxEichdateigroesse, 'x')
                                 << true << 0 << QStringLiteral("zu groß");
        QTest::newRow("200000 lines")
            << ordner << vieleZeilen(200000) << true << 0 << QStringLiteral("Zeilen");
    }
    void storedCalibrationSurvivesTheLoad() {
        QFETCH(QString, art);
        QFETCH(QByteArray, inhalt);
        QFETCH(bool, kalibriert);
        QFETCH(int, punkte);
        QFETCH(QString, meldung);
        const qint32 key = neuerVersuch(QStringLiteral("KAL417"), kalibriert);
        QVERIFY(key > 0);
        const QString datei = Datapath + QStringLiteral("/KAL417_Eichdaten.csv");
        if (art == QStringLiteral("ordner")) QVERIFY(QDir().mkpath(datei));
        if (art == QStringLiteral("datei")) QVERIFY(TempAppPath::schreiben(datei, inhalt));

        lauf.fenster()->LadeVersuch(key);
        QCOMPARE(lauf.fenster()->Kopfdaten().AUFTRAGKEY, key);
        const TVersuchskopfDaten &k = lauf.fenster()->Kopfdaten();
        QCOMPARE(k.KALIBRIERWERTE_VORHANDEN, kalibriert);
        QCOMPARE(k.Eichdaten[1].Anzahl, punkte);
        for (double spannung : {-1e9, 0.0, 399.0, 450.0, 500.0, 650.0, 1e9})
            QVERIFY(std::isfinite(tvj(k, 1, spannung)));
        // The next header update, as every data record and parameter transfer makes it.
        TVersuchskopfDaten kopie = k;
        lauf.dm()->SpeichereVersuchskopf(kopie, false);
        QCOMPARE(gespeichertesKennzeichen(key), kalibriert ? 1 : 0);

        // Told once, also when the same file is read again.
        lauf.fenster()->Eichdaten_Laden_und_Anzeigen();
        const QStringList gesagt = meldungen();
        if (meldung.isEmpty()) {
            QVERIFY2(gesagt.isEmpty(), qPrintable(gesagt.join(QLatin1Char('\n'))));
        } else {
            QCOMPARE(gesagt.size(), 1);
            QVERIFY2(gesagt.first().contains(meldung), qPrintable(gesagt.first()));
            QVERIFY2(gesagt.first().contains(QStringLiteral("KAL417")), qPrintable(gesagt.first()));
        }
        QCOMPARE(k.KALIBRIERWERTE_VORHANDEN, kalibriert);
        QCOMPARE(k.Eichdaten[1].Anzahl, punkte);
        QCOMPARE(gespeichertesKennzeichen(key), kalibriert ? 1 : 0);
    }

    // The calibration curve command discards the calibration; the next header update stores it.
    void onlyANewCalibrationCurveClearsTheFlag() {
        const qint32 key = neuerVersuch(QStringLiteral("KAL418"), true);
        QVERIFY(key > 0);
        QVERIFY(QDir().mkpath(Datapath + QStringLiteral("/KAL418_Eichdaten.csv")));
        lauf.fenster()->LadeVersuch(key);
        QVERIFY(lauf.fenster()->Kopfdaten().KALIBRIERWERTE_VORHANDEN);
        lauf.fenster()->BtnEichkurveClick();
        QVERIFY(!lauf.fenster()->Kopfdaten().KALIBRIERWERTE_VORHANDEN);
        TVersuchskopfDaten kopie = lauf.fenster()->Kopfdaten();
        lauf.dm()->SpeichereVersuchskopf(kopie, false);
        QCOMPARE(gespeichertesKennzeichen(key), 0);
    }
};

QTEST_MAIN(TestEichdatenLaden)
#include "tst_eichdaten_laden.moc"
