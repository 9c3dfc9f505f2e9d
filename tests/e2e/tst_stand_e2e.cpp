// ctest-label: e2e
// The main window against the stand simulator as a process of its own: the link comes up,
// follows the stand and comes back after the stand was away; a whole test from the parameter
// transfer through the calibration curve, pre-run and recording to its planned end, with every
// record in the database exactly once; and "Ende" while a reply is awaited. The window runs on
// the offscreen platform, the database is a real file on the embedded engine.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/platform.h"
#include "data/udm418.h"
#include "display/TLed.h"

#include "Bedienelement.h"
#include "OffscreenRuhig.h"
#include "Programmlauf.h"
#include "Pruefversuch.h"
#include "StandProzess.h"
#include "Tageslog.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// The fitted positions of the test the cases create: one DUT in each string.
const QList<int> belegt = {1, 11, 21};

// Lines of a file, without empty ones.
QStringList zeilenVon(const QString &datei) {
    QStringList z = FromAnsi(TempAppPath::lesen(datei)).split(QLatin1Char('\n'));
    for (QString &s : z)
        s = s.trimmed();
    z.removeAll(QString());
    return z;
}

} // namespace

class TestStandE2E : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    Programmlauf lauf;
    StandProzess stand;
    // Answers the change-note window with Cancel whenever it is open (the parameters still go
    // out); the window is modal, so only a timer reaches it.
    QTimer dokuAntwort;
    // The day log of all cases.
    QTemporaryDir logordner;

    // The program as its start does it, against the stand on port: settings first, then the
    // window, then the data module, then the window's database parts, then showing it.
    void programmStarten(quint16 port, int timeoutMs, int frequenzMs = 100) {
        const QByteArray ini =
            Programmlauf::einstellungen(port, db->pfad(),
                                        "Frequenz_Z=" + QByteArray::number(frequenzMs) +
                                            "\r\nTimeout=" + QByteArray::number(timeoutMs) +
                                            "\r\nTAU_Eichkurvenbestimmung=5\r\n");
        QVERIFY2(lauf.starten(*app, ini), qPrintable(lauf.fehler()));
    }

    // The orderly end through "Ende", then what main() does after the event loop.
    void programmBeenden() { QVERIFY(lauf.beenden()); }

    // A stored test with three fitted IGBTs, short load durations, a planned end after 50
    // cycles and a calibration curve from 30 °C down to 20 °C in steps of 10.
    qint32 neuerVersuch(const QString &nummer) {
        TVersuchskopfDaten k = Pruefversuchskopf(nummer, belegt, 50);
        k.TK_START = 30;
        k.TK_INC = 10;
        k.TK_END = 20;
        return PruefversuchSpeichern(*lauf.dm(), k);
    }

    // Clicks a command button as soon as the panel enables it.
    static bool klicke(QPushButton *knopf) {
        if (!QTest::qWaitFor([knopf] { return knopf->isEnabled(); }, 30000)) return false;
        knopf->click();
        return true;
    }

    // Loads the test and sends its parameters; the stand then reports it registered.
    void versuchAnmelden(qint32 key) {
        QVERIFY(key > 0);
        lauf.fenster()->LadeVersuch(key);
        QCOMPARE(lauf.fenster()->Kopfdaten().AUFTRAGKEY, key);
        QVERIFY(klicke(Bedienelement<QPushButton>(*lauf.fenster(), "BtnParamsenden")));
        QTRY_VERIFY_WITH_TIMEOUT(lauf.fenster()->Anlage().AnlagenAuftragskey == key &&
                                     lauf.fenster()->Anlage().VersuchAktiv,
                                 15000);
    }

    int zahl(const QString &sql, qint32 key) { return db->wert(sql, {key}).toInt(); }

private slots:
    void initTestCase() {
        QVERIFY2(StandProzess::vorhanden(), "build the target zyr418-stand first");
        TestprogrammVorbereiten(QStringLiteral("tst_stand_e2e"), logordner.path());
        ModaleDialogeAbweisen(dokuAntwort);
    }

    void init() { QVERIFY2(LaufordnerAnlegen(app, db), qPrintable(db->fehler())); }

    void cleanup() {
        programmBeenden();
        stand.beenden();
        db.reset();
        app.reset();
        Programmende = false;
    }

    void linkFolgtDemStandUndKommtNachAusfallWieder() {
        QVERIFY2(stand.starten({"--speed", "200", "--seed", "3", "--failing", "0"}),
                 qPrintable(stand.ausgabe()));
        const quint16 port = stand.port();
        programmStarten(port, 1500);
        if (QTest::currentTestFailed()) return;
        TFoMainErfassung &f = *lauf.fenster();
        QTRY_VERIFY_WITH_TIMEOUT(f.Link().isonline(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Bedienelement<TLed>(f, "StatusLed")->caption(),
                                  QStringLiteral("Standby"), 10000);
        QCOMPARE(int(f.Anlage().Betriebsart), 0);

        // The calibration curve runs the stand (mode 1) and gives it back to standby.
        versuchAnmelden(neuerVersuch(QStringLiteral("LINK1")));
        if (QTest::currentTestFailed()) return;
        QVERIFY(klicke(Bedienelement<QPushButton>(f, "BtnEichkurve")));
        QTRY_VERIFY_WITH_TIMEOUT(Bedienelement<TLed>(f, "StatusLed")->caption() ==
                                         QStringLiteral("in Betrieb") &&
                                     f.Anlage().Betriebsart == 1,
                                 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            Bedienelement<TLed>(f, "StatusLed")->caption() == QStringLiteral("Standby") &&
                f.Anlage().Betriebsart == 0 && f.Kopfdaten().KALIBRIERWERTE_VORHANDEN,
            60000);

        // The controller goes away without a word: the panel shows it offline.
        stand.abschiessen();
        QTRY_COMPARE_WITH_TIMEOUT(Bedienelement<TLed>(f, "StatusLed")->caption(),
                                  QStringLiteral("Offline"), 10000);
        QVERIFY(!f.Link().isonline());
        QVERIFY(!Bedienelement<QPushButton>(f, "BtnParamsenden")->isEnabled());

        // Back on the same port, the link connects again and polls the fresh stand.
        QVERIFY2(stand.starten({"--speed", "200", "--seed", "3", "--failing", "0"}, port),
                 qPrintable(stand.ausgabe()));
        QTRY_VERIFY_WITH_TIMEOUT(f.Link().isonline(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Bedienelement<TLed>(f, "StatusLed")->caption(),
                                  QStringLiteral("Standby"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(f.Anlage().AnlagenAuftragskey == 0 && !f.Anlage().VersuchAktiv,
                                 10000);
    }

    void ganzerVersuchBisZumGeplantenEnde() {
        QTemporaryDir protokollOrdner;
        const QString protokoll = protokollOrdner.filePath(QStringLiteral("befehle.log"));
        // The stand refuses connections for its first two seconds: the program starts offline.
        QVERIFY2(stand.starten({"--speed", "200", "--seed", "7", "--failing", "0", "--record-every",
                                "10", "--refuse", "2", "--log", protokoll, "--control-port", "0"}),
                 qPrintable(stand.ausgabe()));

        // The status file as the supervisory system sees it, sampled while the test runs.
        const QString statusdatei = app->pfad(QStringLiteral("ZDA/ZDASTAT_PCT_.txt"));
        QStringList codes;
        QTimer abtaster;
        connect(&abtaster, &QTimer::timeout, this, [&] {
            const QString code = zeilenVon(statusdatei).value(0);
            if (!code.isEmpty() && (codes.isEmpty() || codes.last() != code)) codes << code;
        });
        abtaster.start(50);

        // A poll at every tick: each "D;" then follows a status poll in the same tick.
        const qsizetype meldungenVorher = Tageslog(QStringLiteral("ErrInfo")).size();
        programmStarten(stand.port(), 1500, 50);
        if (QTest::currentTestFailed()) return;
        TFoMainErfassung &f = *lauf.fenster();
        const qint32 key = neuerVersuch(QStringLiteral("E2E01"));
        QTRY_VERIFY_WITH_TIMEOUT(f.Link().isonline(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Bedienelement<TLed>(f, "StatusLed")->caption(),
                                  QStringLiteral("Standby"), 10000);
        versuchAnmelden(key);
        if (QTest::currentTestFailed()) return;

        QVERIFY(klicke(Bedienelement<QPushButton>(f, "BtnEichkurve")));
        QTRY_VERIFY_WITH_TIMEOUT(f.Kopfdaten().KALIBRIERWERTE_VORHANDEN, 60000);
        QVERIFY(klicke(Bedienelement<QPushButton>(f, "BtnVorlauf")));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.Anlage().Betriebsart), 2, 15000);
        QVERIFY(klicke(Bedienelement<QPushButton>(f, "BtnAufzeichnen")));

        // The stand ends the test after its planned cycles; the program fetches every record.
        const auto alleAbgeholt = [&] {
            return f.Kopfdaten().VERSUCHSSTATUS && f.Anlage().Betriebsart == 0 &&
                   f.Anlage().Datensaetze_Anlage > 0 &&
                   f.Kopfdaten().ANZAHLDATENSAETZE == f.Anlage().Datensaetze_Anlage;
        };
        QTRY_VERIFY_WITH_TIMEOUT(alleAbgeholt(), 90000);
        const int n = f.Anlage().Datensaetze_Anlage;
        QCOMPARE(stand.zustand(QStringLiteral("records")).toInt(), n);
        QTRY_VERIFY_WITH_TIMEOUT(!codes.isEmpty() && codes.last() == QStringLiteral("SB"), 10000);
        abtaster.stop();

        // Every record once: as many rows as the stand made, none twice, and a "D;" sent for
        // each of them.
        const QString ausDiesemVersuch = QStringLiteral(" FROM MESSDATEN WHERE AUFTRAGKEY = ?");
        QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*)") + ausDiesemVersuch, key), n);
        QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*) FROM (SELECT DISTINCT ZEITPUNKT, ZYKLUSNR, "
                                     "EREIGNIS, BAUTEILNR") +
                          ausDiesemVersuch + QStringLiteral(")"),
                      key),
                 n);
        QVERIFY(zeilenVon(protokoll).filter(QRegularExpression(QStringLiteral(" D;$"))).size() >=
                n);
        // The recording's start and its planned end are among them, and every DUT row carries
        // a junction temperature worked out with the calibration curve.
        QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*)") + ausDiesemVersuch +
                          QStringLiteral(" AND EREIGNIS = 2"),
                      key),
                 1);
        QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*)") + ausDiesemVersuch +
                          QStringLiteral(" AND EREIGNIS = 5"),
                      key),
                 1);
        const int dutZeilen = zahl(QStringLiteral("SELECT COUNT(*)") + ausDiesemVersuch +
                                       QStringLiteral(" AND BAUTEILNR > 0"),
                                   key);
        QVERIFY(dutZeilen >= belegt.size());
        QCOMPARE(zahl(QStringLiteral("SELECT COUNT(*)") + ausDiesemVersuch +
                          QStringLiteral(" AND BAUTEILNR > 0 AND TVM_ANFANG <> 0"),
                      key),
                 dutZeilen);

        // The header row: ended, with the count of records.
        const QList<QVariantList> kopf = db->zeilen(
            QStringLiteral("SELECT VERSUCHSSTATUS, ANZAHLDATENSAETZE, KALIBRIERWERTE_VORHANDEN "
                           "FROM AUFTRAEGE WHERE AUFTRAGKEY = ?"),
            {key});
        QCOMPARE(kopf.size(), 1);
        QCOMPARE(kopf.first().value(0).toInt(), 1);
        QCOMPARE(kopf.first().value(1).toInt(), n);
        QCOMPARE(kopf.first().value(2).toInt(), 1);
        QVERIFY(QFileInfo::exists(Datapath + QStringLiteral("/E2E01_Eichdaten.csv")));

        // The supervisory system saw the stand offline, idle, working and idle at the end.
        const auto stelle = [&](const QString &code) { return codes.indexOf(code); };
        QVERIFY2(stelle("NC") == 0, qPrintable(codes.join(',')));
        QVERIFY2(stelle("SB") > stelle("NC"), qPrintable(codes.join(',')));
        QVERIFY2(stelle("PR") > stelle("SB"), qPrintable(codes.join(',')));
        QCOMPARE(codes.last(), QStringLiteral("SB"));

        // A run without faults shows the operator no message: in particular no request for a
        // record the stand does not hold ("ZYR418 - keine Daten") after the last one.
        const QStringList meldungen = Tageslog(QStringLiteral("ErrInfo")).mid(meldungenVorher);
        QVERIFY2(meldungen.isEmpty(), qPrintable(meldungen.join(" | ")));
    }

    void endeBeendetDasWartenAufEineAntwort() {
        // Replies come 8 s late, longer than the program waits for one (5 s).
        QVERIFY2(stand.starten({"--delay", "8000"}), qPrintable(stand.ausgabe()));
        programmStarten(stand.port(), 5000);
        if (QTest::currentTestFailed()) return;
        TFoMainErfassung &f = *lauf.fenster();
        QTRY_VERIFY_WITH_TIMEOUT(f.Link().isonline(), 20000);

        // The tick's status poll is out and its reply is awaited: a further command waits.
        QTRY_VERIFY_WITH_TIMEOUT(f.Link().AntwortOffen(), 10000);
        QElapsedTimer uhr;
        QTimer ende;
        ende.setSingleShot(true);
        connect(&ende, &QTimer::timeout, &f, [&] {
            uhr.start();
            Bedienelement<QPushButton>(f, "EndeBtn")->click();
        });
        ende.start(300);
        f.Link().sendandwait(QStringLiteral("Z;"));
        QVERIFY(uhr.isValid());
        // The wait gives up at its next step, long before the reply or the time-out.
        QVERIFY2(uhr.elapsed() < 1000, qPrintable(QString::number(uhr.elapsed())));
        QVERIFY(Programmende);

        QTRY_VERIFY_WITH_TIMEOUT(!f.isVisible(), 15000);
        QVERIFY(f.Link().Beendet());
        bool gefunden = false;
        app->wertAufPlatte(QStringLiteral("FORMS"), QStringLiteral("MAINFORM.bounds"), &gefunden);
        QVERIFY(gefunden);
    }
};

QTEST_MAIN(TestStandE2E)
#include "tst_stand_e2e.moc"
