// ctest-label: integration
// No record lost or doubled on a real database file (embedded engine): the database goes away
// in the middle of a run (file moved away, every connection cut) while records keep arriving
// and comes back; a spool a crashed run left behind is delivered once, also when its first
// record had been committed already; a record the database refuses is put aside without
// holding up the ones behind it. A trigger of the test's own logs every committed insert in
// the order the database saw it.
#include "Antwortumgebung.h"
#include "Tageslog.h"

#include "app/Datenantwort.h"
#include "bzlib/bzlib_Logging.h"
#include "bzlib/platform.h"
#include "data/Spool.h"
#include "data/udm418.h"

#include <QSqlRecord>
#include <QtTest>

#include <memory>

namespace {

TMessdatensatz satz(qint32 key, int n) {
    TMessdatensatz s;
    s.AUFTRAGKEY = key;
    s.ZEITPUNKT = basiszeit.addSecs(n);
    s.ZYKLUSNR = n;
    s.BAUTEILNR = 1;
    s.STRANG = 1;
    s.EREIGNISNR = 4;
    s.EREIGNISTEXT = QStringLiteral("DZyklus");
    s.Werte.TEMP_MAX = 100 + n / 10.0;
    s.Werte.VM_ANFANG = 600;
    s.SUMMENSTROM = 120.5;
    return s;
}

} // namespace

class TestSpoolDatenbank : public QObject {
    Q_OBJECT

    std::unique_ptr<Umgebung> u;

    // Statements on a connection of the test's own that is closed again at once: while the
    // test does not ask, only the data module holds the database open.
    QList<QVariantList> sql(const QString &text, const QVariantList &werte = {}) {
        QList<QVariantList> ergebnis;
        const QString name = QStringLiteral("Pruefer");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(u->db.pfad());
            db.setUserName(QStringLiteral("SYSDBA"));
            bool ok = db.open() && db.transaction();
            {
                QSqlQuery q(db);
                ok = ok && q.prepare(text);
                for (const QVariant &w : werte)
                    q.addBindValue(w);
                ok = ok && q.exec();
                while (ok && q.next()) {
                    QVariantList zeile;
                    for (int i = 0; i < q.record().count(); ++i)
                        zeile << q.value(i);
                    ergebnis << zeile;
                }
                if (!ok) qWarning() << text << q.lastError().text() << db.lastError().text();
            }
            if (ok) db.commit();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return ergebnis;
    }

    QVariant wert(const QString &text, const QVariantList &werte = {}) {
        const QList<QVariantList> z = sql(text, werte);
        return z.isEmpty() ? QVariant() : z.first().value(0);
    }

    // The cycle numbers of the committed inserts in the order the database took them.
    QList<int> eingang() {
        QList<int> z;
        for (const QVariantList &zeile :
             sql(QStringLiteral("SELECT ZYKLUSNR FROM EINGANG ORDER BY NR")))
            z << zeile.first().toInt();
        return z;
    }

    static QList<int> eins_bis(int n) {
        QList<int> z;
        for (int i = 1; i <= n; ++i)
            z << i;
        return z;
    }

    QVariant kopfspalte(qint32 key, const QString &spalte) {
        return wert(QStringLiteral("SELECT ") + spalte +
                        QStringLiteral(" FROM AUFTRAEGE WHERE AUFTRAGKEY = ?"),
                    {key});
    }

    void datenbankWeg() {
        QVERIFY(u->db.abschalten());
        QVERIFY(!QFile::exists(u->db.pfad()));
    }

    void datenbankZurueck() { QVERIFY(u->db.zurueckholen()); }

    void liefernBisLeer() {
        for (int i = 0; i < 100 && u->da->SpoolWartend() > 0; ++i)
            u->da->SpoolNachliefern();
    }

private slots:
    void initTestCase() {
        SetMeldungsboxHandler(
            [](TBoxArt, const QString &, TBoxKnoepfe) { return TBoxErgebnis::Ok; });
    }

    void init() {
        u = std::make_unique<Umgebung>();
        QVERIFY2(u->db.isValid(), qPrintable(u->db.fehler()));
        for (const char *text :
             {"CREATE SEQUENCE EINGANG_NR", "CREATE TABLE EINGANG (NR INTEGER, ZYKLUSNR INTEGER)",
              "CREATE TRIGGER MESSDATEN_EINGANG FOR MESSDATEN AFTER INSERT AS BEGIN "
              "INSERT INTO EINGANG VALUES (NEXT VALUE FOR EINGANG_NR, NEW.ZYKLUSNR); END"})
            sql(QLatin1String(text));
        QVERIFY(wert(QStringLiteral("SELECT COUNT(*) FROM EINGANG")).isValid());
        // Attempts follow each other at once; a technician may set the same.
        QVERIFY(u->app.schreibeIni("[ZYR418]\r\nSpool_Wiederholung=0\r\n"));
        QVERIFY2(u->verbinden(), qPrintable(u->dm->LetzterFehler()));
    }

    void cleanup() { u.reset(); }

    void recordsSurviveADatabaseOutageInOrder() {
        const qint32 key = u->neuerVersuch(QStringLiteral("A-1"));
        u->laden(key);
        for (int n = 1; n <= 5; ++n)
            u->senden(daten(n, n, 4, n, 1, dutA, strA), key);

        datenbankWeg();
        for (int n = 6; n <= 15; ++n)
            u->senden(n == 10 ? daten(n, n, 2, 0, 0) : daten(n, n, 4, n % 18 + 1, 1, dutA, strA),
                      key);
        for (int i = 0; i < 3; ++i)
            u->da->SpoolNachliefern();

        QCOMPARE(u->da->SpoolWartend(), 10);
        QVERIFY(QFile::exists(u->da->SpoolDatei()));
        QVERIFY(u->da->DatenbankGestoert());
        QCOMPARE(u->meldungen.size(), 1);
        QVERIFY(u->meldungen.first().startsWith(TextDatenbankGestoert +
                                                QStringLiteral("<BR>Ursache: ")));
        // No insert ran (the connection was gone before its transaction began): the outage is
        // told, not a failed insert.
        QVERIFY(u->logMit(QStringLiteral("Fehler beim Speichern von Zyklusdaten")).isEmpty());
        QCOMPARE(u->logMit(TextDatenbankGestoert).size(), 1);
        QCOMPARE(u->logMit(QStringLiteral(" auf die Datenbank (")).size(), 1);
        QCOMPARE(u->Versuchskopf.ANZAHLDATENSAETZE, 15);
        QCOMPARE(u->chart.size(), 15);

        datenbankZurueck();
        liefernBisLeer();
        QCOMPARE(u->da->SpoolWartend(), 0);
        QVERIFY(!QFile::exists(u->da->SpoolDatei()));
        QVERIFY(!u->da->DatenbankGestoert());
        QCOMPARE(kopfspalte(key, "ANZAHLDATENSAETZE").toInt(), 15);
        QCOMPARE(u->logMit(QStringLiteral("10 Datensätze aus dem Zwischenspeicher")).size(), 1);

        for (int n = 16; n <= 18; ++n)
            u->senden(daten(n, n, 4, 1, 1, dutA, strA), key);
        QCOMPARE(eingang(), eins_bis(18));
        QCOMPARE(kopfspalte(key, "ANZAHLDATENSAETZE").toInt(), 18);
        QCOMPARE(u->meldungen.size(), 1);
    }

    // The attempts to reach the database follow each other while it is away; the day log
    // tells when the outage began and when it ended, not every attempt.
    void outageIsLoggedAtItsStartAndItsEnd() {
        AppName = QStringLiteral("tst_spool_datenbank");
        CommonAppPath = u->app.pfad(QStringLiteral("Logs"));
        COM_Logging = true;
        const auto logAus = qScopeGuard([] {
            LogBeenden();
            COM_Logging = false;
        });
        const qint32 key = u->neuerVersuch(QStringLiteral("L-1"));
        u->laden(key);
        u->senden(daten(1, 1, 4, 1, 1, dutA, strA), key);
        datenbankWeg();
        u->senden(daten(2, 2, 4, 1, 1, dutA, strA), key);
        constexpr int versuche = 6;
        for (int i = 0; i < versuche; ++i) {
            u->da->SpoolNachliefern();
            LogFlush(); // the minute timer: a repeat in the next minute is written again
        }
        datenbankZurueck();
        liefernBisLeer();
        QCOMPARE(u->da->SpoolWartend(), 0);

        const QStringList verbindung = Tageslog(QStringLiteral("Datenbank"))
                                           .filter(QStringLiteral("Verbindung zur Datenbank"));
        QCOMPARE(verbindung.size(), 2);
        QVERIFY2(verbindung.first().contains(QStringLiteral(" fehlgeschlagen: ")),
                 qPrintable(verbindung.first()));
        QCOMPARE(verbindung.last(),
                 QStringLiteral("Verbindung zur Datenbank %1 wieder hergestellt (fehlgeschlagene "
                                "Versuche: %2)")
                     .arg(u->db.pfad())
                     .arg(versuche));
        QCOMPARE(eingang(), eins_bis(2));
    }

    void runEndingAndStartingDuringAnOutageLosesNothing() {
        const qint32 key = u->neuerVersuch(QStringLiteral("A-2"));
        u->laden(key);
        datenbankWeg();
        u->senden(daten(1, 1, 4, 1, 1, dutA, strA), key);
        u->senden(daten(2, 2, 2, 0, 0), key);

        // The program ends and starts again while the database is still away.
        u->da.reset();
        QVERIFY(!u->verbinden());
        u->meldungen.clear();
        u->starten();
        u->da->SpoolStart();
        QCOMPARE(u->da->SpoolWartend(), 2);
        QCOMPARE(u->meldungen.size(), 1);
        QVERIFY(u->meldungen.first().startsWith(TextDatenbankGestoert +
                                                QStringLiteral("<BR>Ursache: ")));
        u->senden(daten(3, 3, 4, 2, 1, dutA, strA), key);
        QCOMPARE(u->da->SpoolWartend(), 3);

        datenbankZurueck();
        liefernBisLeer();
        QCOMPARE(u->da->SpoolWartend(), 0);
        QCOMPARE(eingang(), eins_bis(3));
        QCOMPARE(kopfspalte(key, "ANZAHLDATENSAETZE").toInt(), 3);
        QCOMPARE(u->meldungen.size(), 1);
    }

    void spoolOfACrashedRunIsDeliveredOnce_data() {
        QTest::addColumn<bool>("kopfGespeichert");
        QTest::addColumn<bool>("zerrissen");
        QTest::newRow("nothing committed") << false << false;
        QTest::newRow("first record committed before the crash") << true << false;
        QTest::newRow("first record committed, last line torn") << true << true;
    }

    void spoolOfACrashedRunIsDeliveredOnce() {
        QFETCH(bool, kopfGespeichert);
        QFETCH(bool, zerrissen);
        const qint32 key = u->neuerVersuch(QStringLiteral("C-1"));
        const QString datei = LeseSpooleinstellungen().Datei;
        {
            TSpool s(datei);
            QVERIFY(s.Laden());
            for (int n = 1; n <= 3; ++n) {
                TSpooleintrag e;
                e.Datensatznummer = n;
                e.Satz = satz(key, n);
                QVERIFY(s.Anhaengen(e));
            }
        }
        if (zerrissen) {
            QFile f(datei);
            QVERIFY(f.open(QIODevice::Append));
            f.write("ZS1;4;M;0;4;");
        }
        if (kopfGespeichert) {
            QCOMPARE(u->dm->SpeichereMessdatensatz(satz(key, 1)), SpeichernErfolgreich);
            sql(QStringLiteral("DELETE FROM EINGANG"));
        }

        u->laden(key);
        QCOMPARE(u->da->SpoolWartend(), 3);
        u->da->SpoolStart();
        liefernBisLeer();

        QCOMPARE(u->da->SpoolWartend(), 0);
        QVERIFY(!QFile::exists(datei));
        QCOMPARE(eingang(), kopfGespeichert ? (QList<int>{2, 3}) : eins_bis(3));
        const QList<QVariantList> proZyklus =
            sql(QStringLiteral("SELECT ZYKLUSNR, COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = ? "
                               "GROUP BY ZYKLUSNR ORDER BY ZYKLUSNR"),
                {key});
        QCOMPARE(proZyklus.size(), 3);
        for (const QVariantList &z : proZyklus)
            QCOMPARE(z.value(1).toInt(), 1);
        // The header, in the database and in memory, counts what the records carried.
        QCOMPARE(kopfspalte(key, "ANZAHLDATENSAETZE").toInt(), 3);
        QCOMPARE(kopfspalte(key, "ANZAHLZYKLENBISHER").toInt(), 3);
        QCOMPARE(kopfspalte(key, "VERSUCHSSTART").toDateTime(), basiszeit.addSecs(2));
        QCOMPARE(u->Versuchskopf.ANZAHLDATENSAETZE, 3);
        QCOMPARE(u->Versuchskopf.VERSUCHSSTART, basiszeit.addSecs(2));
        QCOMPARE(u->logMit(QStringLiteral("aus dem letzten Lauf")).size(), 1);
        QCOMPARE(u->logMit(QStringLiteral("beschädigte Zeilen")).size(), zerrissen ? 1 : 0);
        QVERIFY(u->meldungen.isEmpty());
    }

    void recordTheDatabaseRefusesIsPutAside() {
        const qint32 key = u->neuerVersuch(QStringLiteral("R-1"));
        u->laden(key);
        // A string number the table's column cannot hold.
        u->senden(daten(1, 1, 4, 0, 40000, {}, strA), key);
        u->senden(daten(2, 2, 4, 1, 1, dutA, strA), key);
        QCOMPARE(u->da->SpoolWartend(), 2);
        liefernBisLeer();

        QCOMPARE(u->da->SpoolWartend(), 0);
        QCOMPARE(eingang(), QList<int>{2});
        const QList<QByteArray> abgelegt =
            TempAppPath::lesen(u->da->AbgewieseneDatei()).split('\n');
        QCOMPARE(abgelegt.size(), 2);
        TSpooleintrag e;
        QVERIFY(SpoolzeileLesen(abgelegt.first().trimmed(), e));
        QCOMPARE(e.Satz.STRANG, 40000);
        QCOMPARE(e.Satz.ZYKLUSNR, 1);
        QCOMPARE(u->meldungen.filter(QStringLiteral("abgewiesen")).size(), 1);
        QVERIFY(!u->da->DatenbankGestoert());
    }
};

QTEST_MAIN(TestSpoolDatenbank)
#include "tst_spool_datenbank.moc"
