// ctest-label: integration
// ctest-timeout: 600
// Hostile data replies and a failing database against the main window: a stand scripted on
// loopback hands out three records, the second one as the row gives it. What is malformed is
// refused, kept as it came with its reason in the refused-records file and logged; what is
// well-formed is stored exactly once; the fetching goes on after every refusal. A database
// that takes nothing keeps the records waiting in the spool, in order, until it takes them;
// nothing of that goes to the refused-records file. Real TCP, the embedded database on a file,
// the window on the offscreen platform.
#include "app/Datenantwort.h"
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/bzlib_Logging.h"
#include "bzlib/bzlib_msg.h"
#include "bzlib/platform.h"
#include "data/Spool.h"
#include "data/udm418.h"

#include "Antwortumgebung.h"
#include "OffscreenRuhig.h"
#include "Programmlauf.h"
#include "Pruefversuch.h"
#include "ScriptedPeer.h"
#include "Statusantwort.h"
#include "Tageslog.h"
#include "VollePlatte.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The good reply of record n of the test key.
QString gut(int n, qint32 key) {
    return daten(n, 5 * n, 4, 1, 1, dutA, strA, QString::number(key));
}

// The good reply of record 2 with field `feld` replaced.
QString mitFeld(int feld, const QString &wert) {
    QStringList f = gut(2, 0).split(QLatin1Char(','));
    f[0] = QStringLiteral("%K");
    f[feld - 1] = wert;
    return f.join(QLatin1Char(','));
}

// A stand that records the test `key`, holds records 1..gehalten and hands out the next one
// at every "D;"; record `anders` comes as `antwort` ("%K" = the key).
struct Stand {
    qint32 key = 0;
    int gehalten = 0;
    int anders = 0;
    QString antwort;
    int ausgegeben = 0;

    ScriptedPeer::Antwort operator()(const QByteArray &befehl) {
        const auto text = [](const QByteArray &t) { return ScriptedPeer::Antwort{{t}, 0, 0}; };
        switch (befehl.at(0)) {
        case 'Z':
            return text(Statusantwort()
                            .setze(3, 3)
                            .setze(4, key)
                            .setze(12, 5 * gehalten)
                            .setze(13, gehalten)
                            .bytes());
        case 'D': {
            if (ausgegeben >= gehalten) return text("DE108#");
            ++ausgegeben;
            QString a = ausgegeben == anders ? antwort : gut(ausgegeben, key);
            a.replace(QStringLiteral("%K"), QString::number(key));
            return text('D' + a.toLatin1() + '#');
        }
        default:
            return text(befehl.left(1) + "0#");
        }
    }
};

const QString gespeichert = QStringLiteral("gespeichert");

} // namespace

class TestFeindlicheAntworten : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    Programmlauf lauf;
    std::unique_ptr<ScriptedPeer> peer;
    std::unique_ptr<VollePlatte> platte; // a full disk under the database, where a case needs one
    QTemporaryDir logordner;
    QTimer dokuAntwort;
    Stand m_stand;

    void programmStarten() {
        const QByteArray ini = Programmlauf::einstellungen(
            peer->port(), db->pfad(),
            "Frequenz_Z=100\r\nTimeout=400\r\nSpool_Wiederholung=200\r\n");
        QVERIFY2(lauf.starten(*app, ini), qPrintable(lauf.fehler()));
    }

    QList<int> zyklen(qint32 key) {
        QList<int> z;
        for (const QVariantList &r :
             db->zeilen(QStringLiteral("SELECT ZYKLUSNR FROM MESSDATEN WHERE AUFTRAGKEY = ? "
                                       "ORDER BY ZYKLUSNR"),
                        {key}))
            z << r.value(0).toInt();
        return z;
    }

    int alleZeilen() { return db->wert(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN")).toInt(); }

    QString abgewieseneDatei() const {
        return QDir(Datapath).filePath(QStringLiteral("ZYR418_Spool_abgewiesen.txt"));
    }

    // The refused replies in the file, as reason and reply.
    QList<QPair<QString, QString>> abgewieseneAntworten() const {
        QList<QPair<QString, QString>> a;
        for (const QByteArray &z : TempAppPath::lesen(abgewieseneDatei()).split('\n')) {
            QString grund, antwort;
            if (AntwortzeileLesen(z.trimmed(), grund, antwort)) a.append({grund, antwort});
        }
        return a;
    }

    // The stand hands out its records up to the sixth while the database takes nothing: all
    // `wartend` wait in the spool and are tried again and again while the polls go on; nothing
    // is put aside; the operator is told once, with the cause.
    void nimmtNichts(int wartend, const QString &ursache, qsizetype logVorher) {
        QTRY_COMPARE_WITH_TIMEOUT(m_stand.ausgegeben, 6, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(lauf.fenster()->Datenantwort()->SpoolWartend(), wartend, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(lauf.fenster()->Datenantwort()->DatenbankGestoert(), 10000);
        const qsizetype befehle = peer->befehle.size();
        QTRY_VERIFY_WITH_TIMEOUT(peer->befehle.size() > befehle + 30, 30000);
        QVERIFY(!QFile::exists(abgewieseneDatei()));
        const QStringList gestoert =
            Tageslog(QString()).filter(TextDatenbankGestoert).mid(logVorher);
        QCOMPARE(gestoert.size(), 1);
        QVERIFY2(gestoert.first().contains(ursache), qPrintable(gestoert.first()));
        QVERIFY2(FoMsg()->MsgLabel->text().contains(ursache),
                 qPrintable(FoMsg()->MsgLabel->text()));
        QCOMPARE(lauf.fenster()->Datenantwort()->SpoolWartend(), wartend);
    }

    // The database takes records again: the six are stored once each, in order, and counted.
    void allesGespeichert(qint32 key) {
        QTRY_COMPARE_WITH_TIMEOUT(lauf.fenster()->Datenantwort()->SpoolWartend(), 0, 30000);
        QCOMPARE(zyklen(key), (QList<int>{5, 10, 15, 20, 25, 30}));
        QVERIFY(!QFile::exists(abgewieseneDatei()));
        QCOMPARE(db->wert(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE "
                                         "AUFTRAGKEY = ?"),
                          {key})
                     .toInt(),
                 6);
    }

    qint32 versuch(const QString &nr) {
        TVersuchskopfDaten k = Pruefversuchskopf(nr, {1}, 1000);
        return PruefversuchSpeichern(*lauf.dm(), k);
    }

private slots:
    void initTestCase() {
        TestprogrammVorbereiten(QStringLiteral("tst_feindliche_antworten"), logordner.path());
        ModaleDialogeAbweisen(dokuAntwort);
    }

    void init() {
        QVERIFY2(LaufordnerAnlegen(app, db), qPrintable(db->fehler()));
        peer = std::make_unique<ScriptedPeer>();
        m_stand = Stand{};
    }

    void cleanup() {
        QVERIFY(lauf.beenden());
        peer.reset();
        if (db) db->trennen();
        platte.reset();
        db.reset();
        app.reset();
        Programmende = false;
    }

    // The probe table of the README: record 2 of three as the row gives it.
    void hostileReply_data() {
        QTest::addColumn<QString>("antwort");
        QTest::addColumn<QString>("ergebnis"); // "gespeichert", or a part of the reason
        QTest::newRow("running number 2147483647")
            << mitFeld(3, QStringLiteral("2147483647"))
            << QStringLiteral("laufende Nummer 2147483647 über dem Zähler des Prüfstands (3)");
        QTest::newRow("running number 2^31")
            << mitFeld(3, QStringLiteral("2147483648")) << QStringLiteral("Feld 3 ist keine Zahl");
        QTest::newRow("running number 0")
            << mitFeld(3, QStringLiteral("0")) << QStringLiteral("laufende Nummer 0 ungültig");
        QTest::newRow("DUT index 19") << mitFeld(6, QStringLiteral("19"))
                                      << QStringLiteral("Bauteilindex 19 außerhalb 0..18");
        QTest::newRow("DUT index 27") << mitFeld(6, QStringLiteral("27"))
                                      << QStringLiteral("Bauteilindex 27 außerhalb 0..18");
        QTest::newRow("DUT index 99") << mitFeld(6, QStringLiteral("99"))
                                      << QStringLiteral("Bauteilindex 99 außerhalb 0..18");
        QTest::newRow("DUT index -1") << mitFeld(6, QStringLiteral("-1"))
                                      << QStringLiteral("Bauteilindex -1 außerhalb 0..18");
        QTest::newRow("DUT index 18") << mitFeld(6, QStringLiteral("18")) << gespeichert;
        QTest::newRow("garbage time stamp")
            << mitFeld(2, QStringLiteral("9x0501k20000")) << QStringLiteral("Zeitpunkt ungültig");
        QTest::newRow("month 13") << mitFeld(2, QStringLiteral("241301120000"))
                                  << QStringLiteral("Zeitpunkt ungültig");
        QTest::newRow("hour 25") << mitFeld(2, QStringLiteral("240501250000"))
                                 << QStringLiteral("Zeitpunkt ungültig");
        QTest::newRow("empty time stamp")
            << mitFeld(2, QString()) << QStringLiteral("Zeitpunkt ungültig");
        QTest::newRow("reply D1 only")
            << QStringLiteral("1") << QStringLiteral("1 Felder, ein Datensatz hat mindestens 7");
        QTest::newRow("cut to 5 fields")
            << gut(2, 0).section(QLatin1Char(','), 0, 4).replace(0, 1, QStringLiteral("%K"))
            << QStringLiteral("5 Felder, ein Datensatz hat mindestens 7");
        QTest::newRow("DUT reply cut to 16 fields")
            << mitFeld(7, QStringLiteral("0")).section(QLatin1Char(','), 0, 15)
            << QStringLiteral("16 Felder, ein Datensatz dieser Art hat 17");
        QTest::newRow("string reply cut to 17 fields")
            << mitFeld(6, QStringLiteral("0")).section(QLatin1Char(','), 0, 16)
            << QStringLiteral("17 Felder, ein Datensatz dieser Art hat 21");
        QTest::newRow("event reply, 7 fields")
            << daten(2, 10, 2, 0, 0).section(QLatin1Char(','), 0, 6) << gespeichert;
        QTest::newRow("garbage test key") << mitFeld(1, QStringLiteral("4x7"))
                                          << QStringLiteral("Feld 1 ist keine Zahl: \"4x7\"");
        QTest::newRow("unknown test key")
            << mitFeld(1, QStringLiteral("999999")) << QStringLiteral("Auftrag unbekannt");
        QTest::newRow("inf value")
            << mitFeld(8, QStringLiteral("inf")) << QStringLiteral("Feld 8 ist keine Zahl");
        QTest::newRow("nan value")
            << mitFeld(18, QStringLiteral("nan")) << QStringLiteral("Feld 18 ist keine Zahl");
        QTest::newRow("1e308 value")
            << mitFeld(12, QStringLiteral("1e308")) << QStringLiteral("Feld 12 ist keine Zahl");
        QTest::newRow("overflow value") << mitFeld(13, QStringLiteral("99999999999"))
                                        << QStringLiteral("Feld 13 ist keine Zahl");
        QTest::newRow("negative string")
            << mitFeld(7, QStringLiteral("-2")) << QStringLiteral("Strang -2 ungültig");
    }

    void hostileReply() {
        QFETCH(QString, antwort);
        QFETCH(QString, ergebnis);
        programmStarten();
        if (QTest::currentTestFailed()) return;
        const qint32 key = versuch(QStringLiteral("PROBE"));
        QVERIFY(key > 0);
        if (antwort.startsWith(QStringLiteral("999999,"))) QVERIFY(key != 999999);
        m_stand = Stand{key, 3, 2, antwort};
        peer->skript = [this](const QByteArray &b) { return m_stand(b); };
        TFoMainErfassung &f = *lauf.fenster();

        // The fetching goes on after the second record whatever it was.
        QTRY_COMPARE_WITH_TIMEOUT(m_stand.ausgegeben, 3, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(f.Kopfdaten().ANZAHLDATENSAETZE, 3, 30000);
        const QString gesendet =
            QString(antwort).replace(QStringLiteral("%K"), QString::number(key));
        if (ergebnis == gespeichert) {
            QTRY_COMPARE_WITH_TIMEOUT(alleZeilen(), 3, 10000);
            QVERIFY(!QFile::exists(abgewieseneDatei()));
            QCOMPARE(Tageslog(QString()).filter(abgewieseneDatei()), QStringList{});
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(zyklen(key), (QList<int>{5, 15}), 10000);
            // Nothing else stored: no orphan row of another key.
            QCOMPARE(alleZeilen(), 2);
            const auto abgelegt = abgewieseneAntworten();
            QCOMPARE(abgelegt.size(), 1);
            QVERIFY2(abgelegt.first().first.contains(ergebnis), qPrintable(abgelegt.first().first));
            QCOMPARE(abgelegt.first().second, gesendet);
            const QStringList log = Tageslog(QString()).filter(abgewieseneDatei());
            QCOMPARE(log.size(), 1);
            QVERIFY2(log.first().contains(ergebnis), qPrintable(log.first()));
            QCOMPARE(lauf.fenster()->Datenantwort()->AbgewieseneAntworten(), 1);
        }
        QCOMPARE(db->wert(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE "
                                         "AUFTRAGKEY = ?"),
                          {key})
                     .toInt(),
                 3);
        // No position outside the stand's 18 and no time stamp that was not sent.
        QCOMPARE(db->wert(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE BAUTEILNR NOT IN "
                                         "(0, 1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 21, 22, "
                                         "23, 24, 25, 26) OR ZEITPUNKT > ?"),
                          {basiszeit.addDays(1)})
                     .toInt(),
                 0);
        // Asked for each record once, and polling goes on.
        const qsizetype befehle = peer->befehle.size();
        QTRY_VERIFY_WITH_TIMEOUT(peer->befehle.size() > befehle + 5, 10000);
        QCOMPARE(peer->texte().count("D;"), 3);
    }

    // The database takes nothing: every record waits in the spool, in order, and nothing goes
    // to the refused-records file; the operator is told once, with the cause. When the
    // database takes records again they are stored once each, in order.
    void databaseTakesNothing_data() {
        QTest::addColumn<QString>("fehler");
        QTest::addColumn<QString>("ursache");
        QTest::newRow("procedure missing")
            << QStringLiteral("prozedur") << QStringLiteral("Tabelle oder Prozedur fehlt");
        QTest::newRow("database file away")
            << QStringLiteral("weg") << QStringLiteral("Datenbank nicht erreichbar");
        QTest::newRow("full disk")
            << QStringLiteral("voll") << QStringLiteral("Platte der Datenbank voll");
    }

    void databaseTakesNothing() {
        QFETCH(QString, fehler);
        QFETCH(QString, ursache);
        if (fehler == QLatin1String("voll")) {
            // The database file on a small file system of its own.
            platte = std::make_unique<VollePlatte>(db->ordner(), 256 * 1024);
            if (!platte->montiert()) QSKIP(qPrintable(platte->fehler()));
        }
        programmStarten();
        if (QTest::currentTestFailed()) return;
        const qint32 key = versuch(QStringLiteral("DBFAULT"));
        QVERIFY(key > 0);
        const qsizetype logVorher = Tageslog(QString()).filter(TextDatenbankGestoert).size();
        m_stand = Stand{key, 1, 0, {}};
        peer->skript = [this](const QByteArray &b) { return m_stand(b); };
        QTRY_COMPARE_WITH_TIMEOUT(zyklen(key), QList<int>{5}, 30000);

        if (fehler == QLatin1String("prozedur")) {
            QVERIFY2(db->ausfuehren(QStringLiteral("DROP PROCEDURE INS_MESSDATENSATZ")),
                     qPrintable(db->fehler()));
        } else if (fehler == QLatin1String("voll")) {
            QVERIFY(platte->fuellen());
            QVERIFY2(db->bisPlatteVoll(), qPrintable(db->fehler()));
        } else {
            QVERIFY(db->abschalten());
        }
        m_stand.gehalten = 6;
        nimmtNichts(5, ursache, logVorher);
        if (QTest::currentTestFailed()) return;

        if (fehler == QLatin1String("prozedur")) {
            QVERIFY2(db->rohAusfuehren(
                         TempDatabase::schemaProzedur(QStringLiteral("INS_MESSDATENSATZ"))),
                     qPrintable(db->fehler()));
        } else if (fehler == QLatin1String("voll")) {
            platte->freigeben();
        } else {
            QVERIFY(db->zurueckholen());
        }
        allesGespeichert(key);
    }

    // A database file set read-only (gfix -mode read_only) while no program had it open: the
    // program opens it and reads, but stores nothing. Set writable again while the program has
    // it open (every connection cut, gfix -mode read_write), it takes the waiting records.
    void databaseReadOnly() {
        qint32 key = 0;
        {
            TDM418 vorher(db->zugang());
            QVERIFY(vorher.DataModuleCreate());
            TVersuchskopfDaten k = Pruefversuchskopf(QStringLiteral("READONLY"), {1}, 1000);
            key = PruefversuchSpeichern(vorher, k);
            vorher.DataModuleDestroy();
        }
        QVERIFY(key > 0);
        db->trennen();
        QString aus;
        QVERIFY2(TempDatabase::werkzeug(
                     QStringLiteral("gfix"),
                     {QStringLiteral("-mode"), QStringLiteral("read_only"), db->pfad()}, &aus),
                 qPrintable(aus));
        const qsizetype logVorher = Tageslog(QString()).filter(TextDatenbankGestoert).size();
        programmStarten();
        if (QTest::currentTestFailed()) return;
        m_stand = Stand{key, 6, 0, {}};
        peer->skript = [this](const QByteArray &b) { return m_stand(b); };
        nimmtNichts(6, QStringLiteral("Datenbank schreibgeschützt"), logVorher);
        if (QTest::currentTestFailed()) return;
        QVERIFY2(db->gfixBeiOffenerDatei({QStringLiteral("-mode"), QStringLiteral("read_write")}),
                 qPrintable(db->fehler()));
        allesGespeichert(key);
    }

    // The database refuses one record for its values: that one is put aside (as a record,
    // to be delivered again), the others are stored, the fetching goes on.
    void databaseRefusesOneRecord() {
        programmStarten();
        if (QTest::currentTestFailed()) return;
        const qint32 key = versuch(QStringLiteral("REFUSE"));
        QVERIFY(key > 0);
        m_stand = Stand{key, 3, 2, daten(2, 10, 4, 0, 40000, {}, strA)};
        peer->skript = [this](const QByteArray &b) { return m_stand(b); };
        QTRY_COMPARE_WITH_TIMEOUT(zyklen(key), (QList<int>{5, 15}), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(lauf.fenster()->Datenantwort()->SpoolWartend(), 0, 30000);
        TSpooleintrag e;
        QVERIFY(SpoolzeileLesen(TempAppPath::lesen(abgewieseneDatei()).trimmed(), e));
        QCOMPARE(e.Satz.STRANG, 40000);
        QVERIFY(!lauf.fenster()->Datenantwort()->DatenbankGestoert());
    }

    // The database is away and the spool file cannot be written (a folder stands in its
    // place): the operator learns that the records are held in memory only, and how many;
    // when the database is back they are stored, in order.
    void spoolCannotBeWritten() {
        Umgebung u;
        QVERIFY2(u.db.isValid(), qPrintable(u.db.fehler()));
        QVERIFY(u.app.schreibeIni("[ZYR418]\r\nSpool_Wiederholung=0\r\n"));
        QVERIFY2(u.verbinden(), qPrintable(u.dm->LetzterFehler()));
        QVERIFY(QDir().mkpath(QDir(Datapath).filePath(QStringLiteral("ZYR418_Spool.txt"))));
        const qint32 key = u.neuerVersuch(QStringLiteral("SPOOL"));
        u.laden(key);
        u.senden(daten(1, 1, 4, 1, 1, dutA, strA), key);
        QVERIFY(u.db.abschalten());
        for (int n = 2; n <= 4; ++n)
            u.senden(daten(n, n, 4, 1, 1, dutA, strA), key);
        QCOMPARE(u.da->SpoolWartend(), 3);
        const QStringList speicher = u.meldungen.filter(QStringLiteral("nur im Arbeitsspeicher"));
        QCOMPARE(speicher.size(), 1);
        QVERIFY2(speicher.first().contains(QStringLiteral(": 1 Datensatz nur im Arbeitsspeicher")),
                 qPrintable(speicher.first()));
        QVERIFY(!u.logMit(QStringLiteral("nur im Arbeitsspeicher")).isEmpty());
        QVERIFY(u.db.zurueckholen());
        for (int i = 0; i < 100 && u.da->SpoolWartend() > 0; ++i)
            u.da->SpoolNachliefern();
        QCOMPARE(u.da->SpoolWartend(), 0);
        QCOMPARE(u.db.wert(QStringLiteral("SELECT LIST(ZYKLUSNR) FROM (SELECT ZYKLUSNR FROM "
                                          "MESSDATEN ORDER BY ZYKLUSNR)"))
                     .toString(),
                 QStringLiteral("1,2,3,4"));
    }

    // Records the database refused once are delivered at the next start; one whose row is
    // there already is not stored twice, and the refused replies stay in the file.
    void refusedRecordsAreDeliveredAtStart() {
        {
            TDM418 vorher(db->zugang());
            QVERIFY(vorher.DataModuleCreate());
            TVersuchskopfDaten k = Pruefversuchskopf(QStringLiteral("AGAIN"), {1}, 1000);
            m_stand.key = PruefversuchSpeichern(vorher, k);
            QVERIFY(m_stand.key > 0);
            TSpooleintrag e;
            e.Datensatznummer = 1;
            e.Satz.AUFTRAGKEY = m_stand.key;
            e.Satz.ZEITPUNKT = basiszeit;
            e.Satz.ZYKLUSNR = 7;
            e.Satz.BAUTEILNR = 1;
            e.Satz.STRANG = 1;
            e.Satz.EREIGNISNR = 4;
            e.Nummer = 1;
            QVERIFY(SpoolzeileAblegen(abgewieseneDatei(), e));
            // Stored already (the file kept it all the same).
            e.Nummer = 2;
            e.Datensatznummer = 2;
            e.Satz.ZYKLUSNR = 8;
            QCOMPARE(vorher.SpeichereMessdatensatz(e.Satz), SpeichernErfolgreich);
            QVERIFY(SpoolzeileAblegen(abgewieseneDatei(), e));
            QVERIFY(AntwortAblegen(abgewieseneDatei(), QStringLiteral("Zeitpunkt ungültig"),
                                   QStringLiteral("1,xx,3")));
            vorher.DataModuleDestroy();
        }
        const qint32 key = m_stand.key;
        const QString nachgetragen = QStringLiteral("2 abgewiesene Datensätze nachgetragen");
        const qsizetype logVorher = Tageslog(QString()).filter(nachgetragen).size();
        programmStarten();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(zyklen(key), (QList<int>{7, 8}));
        const auto bleiben = abgewieseneAntworten();
        QCOMPARE(bleiben.size(), 1);
        QCOMPARE(bleiben.first().second, QStringLiteral("1,xx,3"));
        QCOMPARE(Tageslog(QString()).filter(nachgetragen).size(), logVorher + 1);
        // Not again at the next start.
        QVERIFY(lauf.beenden());
        programmStarten();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(zyklen(key), (QList<int>{7, 8}));
    }
};

QTEST_MAIN(TestFeindlicheAntworten)
#include "tst_feindliche_antworten.moc"
