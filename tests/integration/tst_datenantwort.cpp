// ctest-label: integration
// Data record and calibration replies on a real database file (embedded engine) and a real data
// folder: the record's fields in Messdatensatz and in MESSDATEN, the header counters, loading
// the record's own test, the calibration list, file and flag.
#include "Antwortumgebung.h"

#include "app/Datenantwort.h"
#include "bzlib/BZInit.h"
#include "bzlib/platform.h"
#include "data/Spool.h"
#include "data/udm418.h"
#include "model/Eichdaten.h"

#include <QtTest>

#include <memory>

class TestDatenantwort : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;

    // The last stored row of a test, by time and cycle, as column name -> value.
    QVariantMap letzteZeile(qint32 key) {
        static const QStringList spalten = {
            "AUFTRAGKEY",     "ZEITPUNKT",   "ZYKLUSNR",   "EREIGNIS",  "EREIGNISTEXT",
            "STRANG",         "SUMMENSTROM", "TEMPERATUR", "BAUTEILNR", "TEMP_MAX",
            "TEMP_MIN",       "VF_ANFANG",   "VF_ENDE",    "VM_ANFANG", "VM_ENDE",
            "TVM_ANFANG",     "TVM_ENDE",    "IG",         "VG",        "FUNKTION",
            "TEMP_RUECKLAUF", "TEMP_VORLAUF"};
        const QList<QVariantList> z =
            u->db.zeilen(QStringLiteral("SELECT ") + spalten.join(QStringLiteral(", ")) +
                             QStringLiteral(" FROM MESSDATEN WHERE AUFTRAGKEY = ? "
                                            "ORDER BY ZEITPUNKT DESC, ZYKLUSNR DESC"),
                         {key});
        QVariantMap m;
        if (z.isEmpty()) return m;
        for (int i = 0; i < spalten.size(); ++i)
            m.insert(spalten[i], z.first().value(i));
        return m;
    }

    int zeilen(qint32 key) {
        return u->db
            .wert(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = ?"), {key})
            .toInt();
    }

    QVariant kopfspalte(qint32 key, const QString &spalte) {
        return u->db.wert(QStringLiteral("SELECT ") + spalte +
                              QStringLiteral(" FROM AUFTRAEGE WHERE AUFTRAGKEY = ?"),
                          {key});
    }

private slots:
    void initTestCase() {
        SetMeldungsboxHandler(
            [](TBoxArt, const QString &, TBoxKnoepfe) { return TBoxErgebnis::Ok; });
    }

    void init() {
        u = std::make_unique<Umgebung>();
        QVERIFY2(u->db.isValid(), qPrintable(u->db.fehler()));
        QVERIFY2(u->verbinden(), qPrintable(u->dm->LetzterFehler()));
    }

    void cleanup() { u.reset(); }

    void storedRowCarriesTheReceivedValues_data() {
        QTest::addColumn<QStringList>("antworten");
        QTest::addColumn<QVariantMap>("erwartet");
        QTest::newRow("DUT and string values") << QStringList{daten(1, 1, 4, 7, 2, dutA, strA)}
                                               << QVariantMap{{"BAUTEILNR", 11},
                                                              {"STRANG", 2},
                                                              {"EREIGNIS", 4},
                                                              {"EREIGNISTEXT", "DZyklus"},
                                                              {"TEMP_MAX", 123.4},
                                                              {"TEMP_MIN", 56.7},
                                                              {"VF_ANFANG", 1500.0},
                                                              {"VF_ENDE", 1510.0},
                                                              {"VM_ANFANG", 600.0},
                                                              {"VM_ENDE", 610.0},
                                                              {"IG", 2.5},
                                                              {"VG", 15000.0},
                                                              {"FUNKTION", 7},
                                                              {"SUMMENSTROM", 120.5},
                                                              {"TEMPERATUR", 45.5},
                                                              {"TEMP_VORLAUF", 30.5},
                                                              {"TEMP_RUECKLAUF", 35.5},
                                                              {"ZYKLUSNR", 1}};
        QTest::newRow("string only keeps the earlier DUT values")
            << QStringList{daten(1, 1, 4, 1, 1, dutA, strA), daten(2, 2, 4, 0, 2, {}, strB)}
            << QVariantMap{{"BAUTEILNR", 0},     {"STRANG", 2},   {"TEMP_MAX", 123.4},
                           {"VG", 15000.0},      {"FUNKTION", 7}, {"SUMMENSTROM", 80.0},
                           {"TEMPERATUR", 30.0}, {"ZYKLUSNR", 2}};
        QTest::newRow("DUT only keeps the earlier string values")
            << QStringList{daten(1, 1, 4, 3, 1, dutA, strA), daten(2, 2, 4, 18, 0, dutB)}
            << QVariantMap{{"BAUTEILNR", 26}, {"STRANG", 0},          {"TEMP_MAX", 99.9},
                           {"FUNKTION", 2},   {"SUMMENSTROM", 120.5}, {"TEMP_RUECKLAUF", 35.5}};
        QTest::newRow("event row")
            << QStringList{daten(1, 0, 2, 0, 0)}
            << QVariantMap{{"EREIGNIS", 2},          {"EREIGNISTEXT", "Versuch Start"},
                           {"BAUTEILNR", 0},         {"STRANG", 0},
                           {"TEMP_MAX", QVariant()}, {"SUMMENSTROM", QVariant()}};
        QTest::newRow("function code keeps its low 16 bits")
            << QStringList{daten(1, 1, 4, 13, 3, {0, 0, 0, 0, 0, 0, 70000, 0, 0, 65537}, strA)}
            << QVariantMap{{"BAUTEILNR", 21}, {"STRANG", 3}, {"FUNKTION", 1}};
    }

    void storedRowCarriesTheReceivedValues() {
        QFETCH(QStringList, antworten);
        QFETCH(QVariantMap, erwartet);
        const qint32 key = u->neuerVersuch(QStringLiteral("W-1"));
        u->laden(key);
        for (const QString &a : antworten)
            u->senden(a, key);

        QCOMPARE(zeilen(key), antworten.size());
        const QVariantMap zeile = letzteZeile(key);
        for (auto it = erwartet.begin(); it != erwartet.end(); ++it) {
            const QVariant ist = zeile.value(it.key());
            if (it.value().isNull())
                QVERIFY2(ist.isNull(), qPrintable(it.key()));
            else
                QVERIFY2(ist.toString() == it.value().toString(),
                         qPrintable(it.key() + ": " + ist.toString()));
        }
        QCOMPARE(zeile.value("ZEITPUNKT").toDateTime(), basiszeit.addSecs(antworten.size()));
        QCOMPARE(u->chart.size(), antworten.size());
        QCOMPARE(u->anzeigen, antworten.size());
        QCOMPARE(u->Messdatensatz.AUFTRAGKEY, key);
        QVERIFY(u->Anlage.VersuchAktiv);
        QVERIFY(u->logMit("Fehler").isEmpty());
        QVERIFY(u->meldungen.isEmpty());
    }

    void statusWordKeepsItsLow16Bits() {
        const qint32 key = u->neuerVersuch(QStringLiteral("W-2"));
        u->laden(key);
        u->senden(daten(1, 1, 4, 1, 0, {0, 0, 0, 0, 0, 0, 70000, 0, 0, 0}), key);
        QCOMPARE(u->Messdatensatz.Werte.Bauteilstatus, qint16(70000 & 0xFFFF));
    }

    void junctionTemperaturesComeFromTheCalibration() {
        const qint32 key = u->neuerVersuch(QStringLiteral("W-3"));
        u->laden(key);
        u->Versuchskopf.KALIBRIERWERTE_VORHANDEN = true;
        eichdaten_eintragen(u->Versuchskopf, 11, 20, 600);
        eichdaten_eintragen(u->Versuchskopf, 11, 120, 400);
        u->senden(daten(1, 1, 4, 7, 0, {0, 0, 0, 0, 500, 650, 0, 0, 0, 0}), key);
        QCOMPARE(u->Messdatensatz.Werte.TVM_ANFANG, 70.0);
        QCOMPARE(u->Messdatensatz.Werte.TVM_ENDE, -5.0);
        QCOMPARE(letzteZeile(key).value("TVM_ANFANG").toDouble(), 70.0);
    }

    void headerCountersFollowTheRecords_data() {
        QTest::addColumn<int>("vorher");
        QTest::addColumn<QList<int>>("nummern");
        QTest::addColumn<QList<int>>("ereignisse");
        QTest::addColumn<int>("zaehler");
        QTest::addColumn<int>("start"); // index of the reply whose time is the start; -1 none
        QTest::addColumn<bool>("ende");
        using L = QList<int>;
        QTest::newRow("first record leaves the start") << 0 << L{1} << L{4} << 1 << -1 << false;
        QTest::newRow("second record sets the start") << 0 << L{1, 2} << L{4, 4} << 2 << 1 << false;
        QTest::newRow("third record keeps it") << 0 << L{1, 2, 3} << L{4, 4, 4} << 3 << 1 << false;
        QTest::newRow("lower number keeps the count") << 5 << L{3} << L{4} << 5 << -1 << false;
        QTest::newRow("event 5 ends the test") << 0 << L{1} << L{5} << 1 << -1 << true;
        QTest::newRow("event 6 ends the test") << 0 << L{1} << L{6} << 1 << -1 << true;
        QTest::newRow("event 3 does not") << 0 << L{1} << L{3} << 1 << -1 << false;
    }

    void headerCountersFollowTheRecords() {
        QFETCH(int, vorher);
        QFETCH(QList<int>, nummern);
        QFETCH(QList<int>, ereignisse);
        QFETCH(int, zaehler);
        QFETCH(int, start);
        QFETCH(bool, ende);
        const qint32 key = u->neuerVersuch(QStringLiteral("Z-1"));
        u->laden(key);
        const QDateTime alterStart(QDate(2020, 1, 1), QTime(8, 0));
        u->Versuchskopf.ANZAHLDATENSAETZE = vorher;
        u->Versuchskopf.VERSUCHSSTART = alterStart;
        u->dm->SpeichereVersuchskopf(u->Versuchskopf, false);

        for (int i = 0; i < nummern.size(); ++i)
            u->senden(daten(nummern[i], 10 + i, ereignisse[i], 1, 1, dutA, strA), key);

        const TVersuchskopfDaten &k = u->Versuchskopf;
        const QDateTime erwarteterStart =
            start < 0 ? alterStart : basiszeit.addSecs(nummern[start]);
        QCOMPARE(k.ANZAHLDATENSAETZE, zaehler);
        QCOMPARE(k.ANZAHLZYKLENBISHER, 10 + int(nummern.size()) - 1);
        QCOMPARE(k.VERSUCHSSTART, erwarteterStart);
        QCOMPARE(k.VERSUCHSSTATUS, ende);
        QCOMPARE(zeilen(key), nummern.size());
        QCOMPARE(kopfspalte(key, "ANZAHLDATENSAETZE").toInt(), zaehler);
        QCOMPARE(kopfspalte(key, "ANZAHLZYKLENBISHER").toInt(), k.ANZAHLZYKLENBISHER);
        QCOMPARE(kopfspalte(key, "VERSUCHSSTART").toDateTime(), erwarteterStart);
        QCOMPARE(kopfspalte(key, "VERSUCHSSTATUS").toInt(), ende ? 1 : 0);
    }

    // The stand hands out every record once; a record beyond the next number means the ones
    // between were lost on the way. Every record that arrives is stored, the count never goes
    // down, and each gap is told once. A record at or below the count that is stored already
    // (handed out again) is not stored twice. In the steps, -n puts the header row's count back
    // to n and starts the reply handling anew, as a program that ended between a record's
    // insert and its header and was started again.
    void everyReceivedRecordIsStored_data() {
        QTest::addColumn<QList<int>>("schritte");
        QTest::addColumn<int>("gespeichert");
        QTest::addColumn<int>("zaehler");
        QTest::addColumn<QStringList>("meldungen");
        using L = QList<int>;
        const auto gap = [](const QString &bereich) {
            return bereich +
                   QStringLiteral(" beim Stand abgeholt, aber nicht erhalten (Auftrag L-1)");
        };
        QTest::newRow("no gap") << L{1, 2, 3} << 3 << 3 << QStringList{};
        QTest::newRow("two lost between")
            << L{1, 2, 5, 6} << 4 << 6 << QStringList{gap(QStringLiteral("Datensätze 3 bis 4"))};
        QTest::newRow("one lost") << L{1, 3} << 2 << 3
                                  << QStringList{gap(QStringLiteral("Datensatz 2"))};
        QTest::newRow("first records lost")
            << L{3, 4} << 2 << 4 << QStringList{gap(QStringLiteral("Datensätze 1 bis 2"))};
        QTest::newRow("two gaps, two messages")
            << L{1, 3, 4, 7} << 4 << 7
            << QStringList{gap(QStringLiteral("Datensatz 2")),
                           gap(QStringLiteral("Datensätze 5 bis 6"))};
        QTest::newRow("handed out again: stored once")
            << L{1, 2, 3, 2, 3} << 3 << 3 << QStringList{};
        QTest::newRow("lower number after a gap is stored, count stays")
            << L{1, 4, 2} << 3 << 4 << QStringList{gap(QStringLiteral("Datensätze 2 bis 3"))};
        QTest::newRow("stored before the header: no double")
            << L{1, 2, -1, 2, 3} << 3 << 3 << QStringList{};
    }

    void everyReceivedRecordIsStored() {
        QFETCH(QList<int>, schritte);
        QFETCH(int, gespeichert);
        QFETCH(int, zaehler);
        QFETCH(QStringList, meldungen);
        const qint32 key = u->neuerVersuch(QStringLiteral("L-1"));
        u->laden(key);
        for (int n : schritte) {
            if (n < 0) {
                QVERIFY(u->db.ausfuehren(
                    QStringLiteral("UPDATE AUFTRAEGE SET ANZAHLDATENSAETZE = ?"), {-n}));
                u->laden(key);
            } else {
                u->senden(daten(n, 10 * n, 4, 1, 1, dutA, strA), key);
            }
        }
        QCOMPARE(zeilen(key), gespeichert);
        QCOMPARE(u->Versuchskopf.ANZAHLDATENSAETZE, zaehler);
        QCOMPARE(kopfspalte(key, "ANZAHLDATENSAETZE").toInt(), zaehler);
        QCOMPARE(u->meldungen, meldungen);
        QCOMPARE(u->logMit(QStringLiteral("nicht erhalten")), meldungen);
        QVERIFY(u->logMit(QStringLiteral("Fehler beim Speichern")).isEmpty());
        QCOMPARE(u->da->SpoolWartend(), 0);
    }

    // The storage error line stands for an insert that ran and failed, nothing else.
    void storageErrorLineOnlyForAFailedInsert_data() {
        QTest::addColumn<QString>("fall");
        QTest::addColumn<int>("zeilen");
        QTest::newRow("insert fails: the string number does not fit its column")
            << QStringLiteral("abgewiesen") << 1;
        QTest::newRow("no connection: no insert ran") << QStringLiteral("getrennt") << 0;
        QTest::newRow("stored already: no insert ran") << QStringLiteral("doppelt") << 0;
    }

    void storageErrorLineOnlyForAFailedInsert() {
        QFETCH(QString, fall);
        QFETCH(int, zeilen);
        const qint32 key = u->neuerVersuch(QStringLiteral("S-9"));
        u->laden(key);
        u->senden(daten(1, 10, 4, 1, 1, dutA, strA), key);
        QString antwort = daten(2, 20, 4, 1, 1, dutA, strA);
        if (fall == QLatin1String("abgewiesen")) antwort = daten(2, 20, 4, 1, 40000, dutA, strA);
        if (fall == QLatin1String("getrennt")) u->dm->DataModuleDestroy();
        if (fall == QLatin1String("doppelt")) antwort = daten(1, 10, 4, 1, 1, dutA, strA);
        u->senden(antwort, key);
        QCOMPARE(u->logMit(QStringLiteral("Fehler beim Speichern von Zyklusdaten S-9 Z:")).size(),
                 zeilen);
    }

    void recordOfAnotherTestLoadsThatTestFirst() {
        const qint32 a = u->neuerVersuch(QStringLiteral("A"));
        const qint32 b = u->neuerVersuch(QStringLiteral("B"));
        u->laden(a);
        u->senden(daten(1, 7, 5, 1, 1, dutA, strA), b);

        QCOMPARE(u->geladen, QList<qint32>{b});
        QCOMPARE(u->panel, 1);
        QCOMPARE(u->Versuchskopf.AUFTRAGKEY, b);
        QCOMPARE(u->Anlage.AnlagenAuftragskey, b);
        QVERIFY(u->Anlage.VersuchAktiv);
        QCOMPARE(kopfspalte(b, "ANZAHLDATENSAETZE").toInt(), 1);
        QCOMPARE(kopfspalte(b, "ANZAHLZYKLENBISHER").toInt(), 7);
        QCOMPARE(kopfspalte(b, "VERSUCHSSTATUS").toInt(), 1);
        QCOMPARE(kopfspalte(a, "ANZAHLDATENSAETZE").toInt(), 0);
        QCOMPARE(zeilen(b), 1);
        QCOMPARE(zeilen(a), 0);
    }

    void keyZeroStoresNothing() {
        const qint32 key = u->neuerVersuch(QStringLiteral("N"));
        u->laden(key);
        u->Anlage.VersuchAktiv = true;
        u->senden(daten(1, 1, 4, 1, 1, dutA, strA, QStringLiteral("0")), key);
        QVERIFY(!u->Anlage.VersuchAktiv);
        QVERIFY(u->geladen.isEmpty());
        QCOMPARE(u->db.wert(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN")).toInt(), 0);
        QCOMPARE(u->da->SpoolWartend(), 0);
        QVERIFY(u->log.isEmpty());
    }

    // ---- calibration ----

    void twoCalibrationRepliesGiveA36LineFile() {
        const qint32 key = u->neuerVersuch(QStringLiteral("Eich 1"));
        u->laden(key);
        u->da->Eichantwort(eich(0, 0));
        u->da->Eichantwort(eich(1, 0));

        const QByteArray datei =
            TempAppPath::lesen(Datapath + QStringLiteral("/EICH_1_Eichdaten.csv"));
        const QList<QByteArray> zeilen = datei.split('\n');
        QCOMPARE(zeilen.size(), 37); // 36 lines and the empty rest after the last CR LF
        QCOMPARE(zeilen[0], QByteArray("1;20,0;699\r"));
        QCOMPARE(zeilen[6], QByteArray("11;20,0;693\r"));
        QCOMPARE(zeilen[35], QByteArray("26;30,0;662\r"));
        QCOMPARE(u->Eichdatenliste.size(), 36);
        const TEichtabelle &t = u->Versuchskopf.Eichdaten[11];
        QCOMPARE(t.Anzahl, 2);
        QCOMPARE(t.Spannung[1], 673.0); // ascending by voltage
        QCOMPARE(t.Temperatur[1], 30.0);
        QCOMPARE(u->anforderungGeloescht, 2);
        QVERIFY(u->eichkurven >= 2);
        QVERIFY(u->meldungen.isEmpty());
    }

    void calibrationCompleteFlag_data() {
        QTest::addColumn<int>("feld37");
        QTest::addColumn<bool>("vorher");
        QTest::addColumn<bool>("nachher");
        QTest::newRow("1 marks calibration present") << 1 << false << true;
        QTest::newRow("0 leaves it absent") << 0 << false << false;
        QTest::newRow("0 leaves it present") << 0 << true << true;
        QTest::newRow("2 is not complete") << 2 << false << false;
    }

    void calibrationCompleteFlag() {
        QFETCH(int, feld37);
        QFETCH(bool, vorher);
        QFETCH(bool, nachher);
        const qint32 key = u->neuerVersuch(QStringLiteral("Eich 2"));
        u->laden(key);
        u->Versuchskopf.KALIBRIERWERTE_VORHANDEN = vorher;
        u->da->Eichantwort(eich(0, feld37));
        QCOMPARE(u->Versuchskopf.KALIBRIERWERTE_VORHANDEN, nachher);
        QCOMPARE(kopfspalte(key, "KALIBRIERWERTE_VORHANDEN").toInt(), feld37 == 1 ? 1 : 0);
        QCOMPARE(u->anzeigen, feld37 == 1 ? 1 : 0);
        QCOMPARE(u->Eichdatenliste.size(), 18);
    }

    void blankTestNumberWritesNoCalibrationFile() {
        u->starten();
        u->Versuchskopf.VERSUCHSNR = QStringLiteral("   ");
        u->da->Eichantwort(eich(0, 0));
        QCOMPARE(u->Eichdatenliste.size(), 18);
        QVERIFY(QDir(Datapath).entryList(QDir::Files).isEmpty());
        QVERIFY(u->meldungen.isEmpty());
    }

    void unwritableCalibrationFileIsReportedOnce() {
        const qint32 key = u->neuerVersuch(QStringLiteral("Eich 3"));
        u->laden(key);
        // The data folder's place is taken by a plain file.
        QDir(Datapath).removeRecursively();
        QVERIFY(TempAppPath::schreiben(Datapath, "kein Ordner"));
        u->da->Eichantwort(eich(0, 0));
        u->da->Eichantwort(eich(1, 1));
        QCOMPARE(u->meldungen.size(), 1);
        QVERIFY(u->meldungen.first().startsWith(TextEichdateiFehler));
        QCOMPARE(u->logMit(TextEichdateiFehler).size(), 2);
        QCOMPARE(u->Eichdatenliste.size(), 36);
        QCOMPARE(u->Versuchskopf.Eichdaten[21].Anzahl, 2);
        QVERIFY(u->Versuchskopf.KALIBRIERWERTE_VORHANDEN);
    }
};

QTEST_MAIN(TestDatenantwort)
#include "tst_datenantwort.moc"
