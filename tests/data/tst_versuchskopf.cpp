// The test header record without a database: its reset, the position text and number list
// encodings, the chart point rules, and where the database settings point.
#include "TempAppPath.h"

#include "bzlib/BZInit.h"
#include "data/udm418.h"
#include "model/Chartdaten.h"
#include "model/Versuchskopf.h"

#include <QtTest>

#include <cmath>

namespace {

TPositionsflags positionen(const QList<int> &liste) {
    TPositionsflags flags{};
    for (int p : liste)
        flags[p] = true;
    return flags;
}

} // namespace

class TestVersuchskopf : public QObject {
    Q_OBJECT

private slots:
    void positionTextHasOneCharacterPerPosition_data() {
        QTest::addColumn<QList<int>>("aktiv");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<int>{} << QString(18, QLatin1Char('0'));
        QTest::newRow("1, 11, 26") << QList<int>{1, 11, 26} << "100000100000000001";
        QTest::newRow("string 2") << QList<int>{11, 12, 13, 14, 15, 16} << "000000111111000000";
        QTest::newRow("gaps are not written") << QList<int>{7, 10, 17, 20} << QString(18, '0');
    }
    void positionTextHasOneCharacterPerPosition() {
        QFETCH(QList<int>, aktiv);
        QFETCH(QString, text);
        QCOMPARE(Positionstext(positionen(aktiv)), text);
        TPositionsflags zurueck = positionen(aktiv);
        for (int gap : {7, 8, 9, 10, 17, 18, 19, 20})
            zurueck[gap] = false;
        QCOMPARE(PositionenAusText(text), zurueck);
    }

    void numberListWritesEveryPositionWithAComma() {
        TPositionsbytes werte{};
        for (int i = 1; i <= MaxPosition; ++i)
            werte[i] = quint8(i);
        const QString liste = Nummernliste(werte);
        QCOMPARE(liste, QStringLiteral("1,2,3,4,5,6,11,12,13,14,15,16,21,22,23,24,25,26,"));
        QCOMPARE(liste.size(), 48);
        werte[7] = 0; // gaps are neither written nor read
        werte[8] = werte[9] = werte[10] = werte[17] = werte[18] = werte[19] = werte[20] = 0;
        QCOMPARE(NummernAusListe(liste), werte);
    }

    void resetKeepsParametersAndEmptiesCalibration_data() {
        QTest::addColumn<bool>("belegungLoeschen");
        QTest::newRow("with positions") << true;
        QTest::newRow("keeping positions") << false;
    }
    void resetKeepsParametersAndEmptiesCalibration() {
        QFETCH(bool, belegungLoeschen);
        Startdatum = QDate(2024, 2, 29);
        TVersuchskopfDaten k;
        k.AUFTRAGKEY = 9;
        k.VERSUCHSNR = QStringLiteral("V9");
        k.KOMMENTAR = QStringLiteral("alt");
        k.VERSUCHSSTATUS = k.KALIBRIERWERTE_VORHANDEN = true;
        k.ANZAHLZYKLENBISHER = k.ANZAHLDATENSAETZE = 5;
        k.BAUTEILTYP = QStringLiteral("Diode");
        k.LASTSTROM = 150;
        k.TK_START = 120;
        k.BELEGUNG[3] = k.BELEGUNG_AKTUELL[4] = true;
        k.TEMPZUORDNUNG[5] = 99;
        for (TEichtabelle &t : k.Eichdaten)
            t.Anzahl = 12;
        InitVersuchskopf(k, belegungLoeschen);
        QCOMPARE(k.AUFTRAGKEY, 0);
        QVERIFY(k.VERSUCHSNR.isEmpty() && k.KOMMENTAR.isEmpty());
        QVERIFY(!k.VERSUCHSSTATUS && !k.KALIBRIERWERTE_VORHANDEN);
        QCOMPARE(k.ANZAHLZYKLENBISHER + k.ANZAHLDATENSAETZE, 0);
        QCOMPARE(k.AENDERUNGSSTAND, QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        QCOMPARE(k.VERSUCHSSTART, QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
        QCOMPARE(k.BAUTEILTYP, QStringLiteral("Diode"));
        QCOMPARE(k.LASTSTROM, 150.0);
        QCOMPARE(k.TK_START, 120);
        for (int i = 1; i <= MaxPosition; ++i)
            QCOMPARE(k.Eichdaten[i].Anzahl, 0);
        QCOMPARE(k.BELEGUNG[3], !belegungLoeschen);
        QCOMPARE(k.BELEGUNG_AKTUELL[4], !belegungLoeschen);
        QCOMPARE(int(k.TEMPZUORDNUNG[5]), belegungLoeschen ? 5 : 99);
        QCOMPARE(int(k.TEMPZUORDNUNG[26]), belegungLoeschen ? 26 : 0);
    }

    void vfPercentFollowsTheFirstPoint_data() {
        QTest::addColumn<QList<double>>("vfEnde");
        QTest::addColumn<QList<double>>("prozent");
        QTest::newRow("first 100, then 110")
            << QList<double>{1000, 1100} << QList<double>{100, 110};
        QTest::newRow("reference 0") << QList<double>{0, 1100} << QList<double>{100, 0};
        QTest::newRow("later 0") << QList<double>{1000, 0} << QList<double>{100, 0};
    }
    void vfPercentFollowsTheFirstPoint() {
        QFETCH(QList<double>, vfEnde);
        QFETCH(QList<double>, prozent);
        TKanaldaten k;
        QVERIFY(std::isinf(k.VF_REFERENZ));
        for (double vf : vfEnde)
            KanalpunktAnhaengen(k, 7, 1, 2, 3, vf, 5, 6, 7, 8, 9, 10, 11, 12);
        QCOMPARE(k.Anzahl, int(vfEnde.size()));
        QCOMPARE(k.VF_REFERENZ, vfEnde.first());
        QCOMPARE(k.VF_PROZENT, TChartValues(prozent.begin(), prozent.end()));
        QCOMPARE(k.FUNKTION.last(), 7.0);
        QCOMPARE(k.ZEITPUNKT.last(), 11.0);
        QCOMPARE(k.ZYKLUSNR.last(), 12.0);
    }

    void databaseLocationNamesFileOrServer_data() {
        QTest::addColumn<QString>("einstellung");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("pfad");
        QTest::newRow("file") << "/var/zyr/ZYR418.FDB"
                              << "" << -1 << "/var/zyr/ZYR418.FDB";
        QTest::newRow("drive") << "C:\\Daten\\ZYR418.FDB"
                               << "" << -1 << "C:\\Daten\\ZYR418.FDB";
        QTest::newRow("colon inside a path") << "/tmp/a:b.fdb"
                                             << "" << -1 << "/tmp/a:b.fdb";
        QTest::newRow("share") << "\\\\srv\\d\\Z.FDB"
                               << "" << -1 << "\\\\srv\\d\\Z.FDB";
        QTest::newRow("host") << "127.0.0.1:/db/Z.FDB"
                              << "127.0.0.1" << -1 << "/db/Z.FDB";
        QTest::newRow("host and port") << "127.0.0.1/3051:/db/Z.FDB"
                                       << "127.0.0.1" << 3051 << "/db/Z.FDB";
        QTest::newRow("host, Windows path") << "pruef1:D:\\Z.FDB"
                                            << "pruef1" << -1 << "D:\\Z.FDB";
        QTest::newRow("bad port") << "pruef1/x:/Z.FDB"
                                  << "pruef1" << -1 << "/Z.FDB";
    }
    void databaseLocationNamesFileOrServer() {
        QFETCH(QString, einstellung);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, pfad);
        const TDatenbankOrt ort = DatenbankOrt(einstellung);
        QCOMPARE(ort.Host, host);
        QCOMPARE(ort.Port, port);
        QCOMPARE(ort.Pfad, pfad);
    }

    void databaseSettingsHaveDefaultsWrittenBack() {
        TempAppPath app;
        app.aktivieren();
        Datapath = app.pfad(QStringLiteral("Data"));
        QVERIFY(app.schreibeIni("[PATH]\r\nFirebird_DLL=fbclient-x.so\r\n"));
        const TDatenbankZugang z = DatenbankZugangLesen();
        QCOMPARE(z.Datenbank, QDir::toNativeSeparators(Datapath + QStringLiteral("/ZYR418.FDB")));
        QCOMPARE(z.ClientBibliothek, QStringLiteral("fbclient-x.so"));
        QCOMPARE(z.Benutzer, QStringLiteral("sysdba"));
        QCOMPARE(z.Passwort, QStringLiteral("quillbark"));
        QVERIFY(z.Rolle.isEmpty());
        QCOMPARE(app.wertAufPlatte(QStringLiteral("PATH"), QStringLiteral("ZYR418DB")),
                 z.Datenbank);
        QCOMPARE(app.wertAufPlatte(QStringLiteral("ZYR418"), QStringLiteral("DB_Passwort")),
                 QStringLiteral("quillbark"));

        QVERIFY(app.schreibeIni("[PATH]\r\nZYR418DB=127.0.0.1/3051:/db/Z.FDB\r\n[ZYR418]\r\n"
                                "DB_Benutzer=pruefer\r\nDB_Passwort=anders\r\nDB_Rolle=LESEN\r\n"));
        IniReload();
        const TDatenbankZugang y = DatenbankZugangLesen();
        QCOMPARE(y.Datenbank, QStringLiteral("127.0.0.1/3051:/db/Z.FDB"));
        QCOMPARE(y.Benutzer, QStringLiteral("pruefer"));
        QCOMPARE(y.Passwort, QStringLiteral("anders"));
        QCOMPARE(y.Rolle, QStringLiteral("LESEN"));
    }
};

QTEST_MAIN(TestVersuchskopf)
#include "tst_versuchskopf.moc"
