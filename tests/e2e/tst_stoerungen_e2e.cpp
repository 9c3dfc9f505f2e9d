// ctest-label: e2e
// ctest-timeout: 1200
// Faults during a recording, with the real parts together: the operator program (its main
// window on the offscreen platform, or the built program as a process), the stand simulator as
// a process with its record memory in a file, the embedded database on a file and the file
// system. Each case registers a test, starts the pre-run and the recording, lets some records
// arrive, brings in its fault, takes it away again and waits for the planned end. Then the
// database is compared with the records the simulator logged: every record exactly once, in
// order; a record the stand handed out that never arrived is told by the program as a gap, and
// none is lost by the program. The table of all cases is printed at the end.
#include "app/Datenantwort.h"
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/bzlib_Logging.h"
#include "bzlib/platform.h"
#include "data/udm418.h"
#include "display/TLed.h"

#include "Bedienelement.h"
#include "OffscreenRuhig.h"
#include "Programmlauf.h"
#include "Pruefversuch.h"
#include "Satzbilanz.h"
#include "StandProzess.h"
#include "Tageslog.h"
#include "TempAppPath.h"
#include "TempDatabase.h"
#include "VollePlatte.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>
#include <utility>

namespace {

const QList<int> belegt = {1, 2, 11, 21};
// The stand's acceleration and the test's length: about 20 s of recording, a record round of
// the fitted DUTs every 10 cycles, fewer records a second than the program fetches.
const QStringList standOptionen = {"--speed",   "100", "--seed",         "5",
                                   "--failing", "0",   "--record-every", "10"};
constexpr int zyklen = 300;

} // namespace

class TestStoerungenE2E : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    Programmlauf lauf;
    std::unique_ptr<VollePlatte> platte; // a full disk under the database, where a case needs one
    StandProzess stand;
    QTemporaryDir ordner; // the simulator's log and record memory, the day logs
    QString standlog, gedaechtnis;
    QTimer dokuAntwort;
    qint32 key = 0;
    QList<Satzbilanz> tabelle;
    int m_fall = 0; // the case running, from 1; names its test, its files and its day log

    // The day logs in a folder (the program writes into CommonAppPath), those whose name
    // begins so.
    static QStringList tageslogs(const QString &ordner, const QString &anfang = {}) {
        QStringList dateien;
        for (const QFileInfo &i :
             QDir(ordner).entryInfoList({anfang + QStringLiteral("*.Log")}, QDir::Files))
            dateien << i.filePath();
        return dateien;
    }

    QStringList optionen() const {
        return standOptionen +
               QStringList{"--log", standlog, "--memory", gedaechtnis, "--control-port", "0"};
    }

    QByteArray einstellungen() const {
        return Programmlauf::einstellungen(
            stand.port(), db->pfad(),
            "Frequenz_Z=100\r\nTimeout=1500\r\nSpool_Wiederholung=500\r\n",
            "Datapath=" + Datapath.toLocal8Bit() + "\r\n");
    }

    // The program as main() starts it, in this process.
    void programmStarten() {
        QVERIFY2(lauf.starten(*app, einstellungen()), qPrintable(lauf.fehler()));
    }

    void programmBeenden() {
        QVERIFY(lauf.beenden());
        Programmende = false;
    }

    qint32 neuerVersuch() {
        TVersuchskopfDaten k =
            Pruefversuchskopf(QStringLiteral("FAULT%1").arg(m_fall), belegt, zyklen);
        return PruefversuchSpeichern(*lauf.dm(), k);
    }

    int standwert(const QString &name) const { return stand.zustand(name).toInt(); }

    // Parameters, pre-run and recording through the program; returns when records arrive.
    void aufzeichnungStarten() {
        TFoMainErfassung &f = *lauf.fenster();
        key = neuerVersuch();
        QVERIFY(key > 0);
        QTRY_VERIFY_WITH_TIMEOUT(f.Link().isonline(), 30000);
        QTRY_COMPARE_WITH_TIMEOUT(Bedienelement<TLed>(f, "StatusLed")->caption(),
                                  QStringLiteral("Standby"), 15000);
        f.LadeVersuch(key);
        QTRY_VERIFY_WITH_TIMEOUT(Bedienelement<QPushButton>(f, "BtnParamsenden")->isEnabled(),
                                 15000);
        Bedienelement<QPushButton>(f, "BtnParamsenden")->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.Anlage().AnlagenAuftragskey == key, 15000);
        f.Link().sendandwait(QStringLiteral("V;"));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.Anlage().Betriebsart), 2, 15000);
        f.Link().sendandwait(QStringLiteral("S;"));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.Anlage().Betriebsart), 3, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(f.Kopfdaten().ANZAHLDATENSAETZE >= 8, 30000);
    }

    // The stand has ended the test and the program holds every record it stored.
    bool allesAbgeholt() const {
        const TFoMainErfassung &f = *lauf.fenster();
        return f.Kopfdaten().VERSUCHSSTATUS && f.Anlage().Betriebsart == 0 &&
               f.Anlage().Datensaetze_Anlage > 0 &&
               f.Kopfdaten().ANZAHLDATENSAETZE == f.Anlage().Datensaetze_Anlage &&
               f.Datenantwort() && f.Datenantwort()->SpoolWartend() == 0;
    }

    // Waits for the planned end, ends the program and compares.
    void abschliessen(const QString &stoerung) {
        QTRY_VERIFY_WITH_TIMEOUT(allesAbgeholt(), 120000);
        programmBeenden();
        // A simulator started again while the database was open inherited the engine's lock on
        // the file; it ends before this process opens the file once more.
        stand.beenden();
        bilanzPruefen(stoerung);
    }

    // The day logs of the program: this process's own for the case, or those of the built
    // program.
    void bilanzPruefen(const QString &stoerung, const QStringList &logs = {}) {
        LogFlush();
        const Satzbilanz b = Satzbilanz::erstellen(
            stoerung, standlog, *db, key,
            logs.isEmpty() ? tageslogs(ordner.filePath(QStringLiteral("Logs")), AppName + '_')
                           : logs);
        tabelle << b;
        QVERIFY2(b.einwandfrei(), qPrintable(Satzbilanz::kopfzeile() + '\n' + b.zeile()));
    }

    // A control command to the simulator; fails the case when it is not taken.
    void steuern(const QString &befehl) {
        const QString antwort = stand.steuern(befehl);
        QVERIFY2(antwort.startsWith(QStringLiteral("ok")), qPrintable(befehl + ": " + antwort));
    }

    // Lets the program run for a while with the fault on.
    static void laufenLassen(int ms) { QTest::qWait(ms); }

    // A fault switched on by control commands for a while, and off again.
    void zeitweise(const QStringList &an, int ms, const QStringList &aus) {
        for (const QString &b : an)
            steuern(b);
        laufenLassen(ms);
        for (const QString &b : aus)
            steuern(b);
    }

    // The program finds that the database takes nothing: the records wait in the spool.
    void nimmtNichtsAn() {
        QTRY_VERIFY_WITH_TIMEOUT(lauf.fenster()->Datenantwort()->SpoolWartend() >= 5, 30000);
        QVERIFY(lauf.fenster()->Datenantwort()->DatenbankGestoert());
    }

    // The database file, and with it the data folder (the spool) when asked, on a small file
    // system of its own; false when it cannot be mounted.
    bool platteUnterDatenbank(bool mitDatapath) {
        platte = std::make_unique<VollePlatte>(db->ordner(), 1024 * 1024);
        if (!platte->montiert()) return false;
        if (mitDatapath) Datapath = db->ordner() + QStringLiteral("/Data");
        return QDir().mkpath(Datapath);
    }

    // The file system under the database filled to the last byte, and the database's free
    // pages used up by rows of no test: the engine needs new pages for the next records and
    // cannot get them.
    void platteVoll() {
        QVERIFY(platte->fuellen());
        QVERIFY2(db->bisPlatteVoll(), qPrintable(db->fehler()));
    }

private slots:
    void initTestCase() {
        QVERIFY2(StandProzess::vorhanden(), "build the target zyr418-stand first");
        TestprogrammVorbereiten(QStringLiteral("tst_stoerungen_e2e"),
                                ordner.filePath(QStringLiteral("Logs")));
        ModaleDialogeAbweisen(dokuAntwort);
    }

    void init() {
        QVERIFY2(LaufordnerAnlegen(app, db), qPrintable(db->fehler()));
        QVERIFY2(Satzbilanz::reihenfolgeMerken(*db), qPrintable(db->fehler()));
        db->trennen();
        const QString n = QString::number(++m_fall);
        // A day log of its own: the program's lines of this case, and no other's.
        LogBeenden();
        AppName = QStringLiteral("tst_stoerungen_e2e_") + n;
        standlog = ordner.filePath(QStringLiteral("stand%1.log").arg(n));
        gedaechtnis = ordner.filePath(QStringLiteral("stand%1.mem").arg(n));
        QVERIFY2(stand.starten(optionen()), qPrintable(stand.ausgabe()));
    }

    void cleanup() {
        programmBeenden();
        stand.beenden();
        if (db) db->trennen();
        platte.reset();
        db.reset();
        app.reset();
    }

    void cleanupTestCase() { Satzbilanz::tabelleDrucken(tabelle); }

    // ---- the link ----

    void standTrenntDieVerbindung() {
        programmStarten();
        aufzeichnungStarten();
        if (QTest::currentTestFailed()) return;
        for (int i = 0; i < 3; ++i) {
            steuern(QStringLiteral("drop"));
            QTRY_VERIFY_WITH_TIMEOUT(lauf.fenster()->Link().isonline(), 20000);
            laufenLassen(1500);
        }
        abschliessen(QStringLiteral("stand closes the connection (3x)"));
    }

    void standAbgeschossenUndNeuGestartet() {
        programmStarten();
        aufzeichnungStarten();
        if (QTest::currentTestFailed()) return;
        TFoMainErfassung &f = *lauf.fenster();
        const quint16 port = stand.port();
        stand.abschiessen();
        QTRY_COMPARE_WITH_TIMEOUT(Bedienelement<TLed>(f, "StatusLed")->caption(),
                                  QStringLiteral("Offline"), 15000);
        QVERIFY2(stand.starten(optionen(), port), qPrintable(stand.ausgabe()));
        // The stand comes back with its records, inactive: the program fetches what it holds.
        QTRY_VERIFY_WITH_TIMEOUT(f.Link().isonline(), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(f.Anlage().Datensaetze_Anlage > 0 &&
                                     f.Kopfdaten().ANZAHLDATENSAETZE ==
                                         f.Anlage().Datensaetze_Anlage,
                                 60000);
        QCOMPARE(int(f.Anlage().Betriebsart), 0);
        // The operator goes on with the test to its planned end.
        f.Link().sendandwait(QStringLiteral("V;"));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.Anlage().Betriebsart), 2, 15000);
        f.Link().sendandwait(QStringLiteral("S;"));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.Anlage().Betriebsart), 3, 15000);
        abschliessen(QStringLiteral("stand killed and started again"));
    }

    void antwortenGestoert_data() {
        QTest::addColumn<QStringList>("an");
        QTest::addColumn<QStringList>("aus");
        QTest::addColumn<bool>("timeout");
        QTest::newRow("replies later than Timeout")
            << QStringList{"delay 2500"} << QStringList{"delay 0"} << true;
        QTest::newRow("replies dropped") << QStringList{"no-reply 4"} << QStringList{} << true;
        QTest::newRow("data replies lost after the hand-out")
            << QStringList{"lose-data 3"} << QStringList{} << true;
        QTest::newRow("data reply cut off by a dropped connection (3x)")
            << QStringList{"cut-data 3"} << QStringList{} << false;
        QTest::newRow("replies in 1-byte pieces")
            << QStringList{"chunk 1 2"} << QStringList{"chunk 0"} << false;
        QTest::newRow("garbage before replies")
            << QStringList{"garbage 40"} << QStringList{"garbage 0"} << false;
        QTest::newRow("'#' before replies")
            << QStringList{"hash-prefix on"} << QStringList{"hash-prefix off"} << false;
    }

    void antwortenGestoert() {
        QFETCH(QStringList, an);
        QFETCH(QStringList, aus);
        QFETCH(bool, timeout);
        programmStarten();
        aufzeichnungStarten();
        if (QTest::currentTestFailed()) return;
        const qsizetype vorher = timeoutMeldungen();
        zeitweise(an, 6000, aus);
        // The program polls on: the stand sees new status requests after the fault.
        const int befehle = standwert(QStringLiteral("commands"));
        QTRY_VERIFY_WITH_TIMEOUT(standwert(QStringLiteral("commands")) > befehle + 5, 15000);
        if (timeout) QVERIFY(timeoutMeldungen() > vorher);
        abschliessen(QString::fromLatin1(QTest::currentDataTag()));
    }

    // ---- the database and the file system ----

    void datenbankWegUndZurueck() {
        programmStarten();
        aufzeichnungStarten();
        if (QTest::currentTestFailed()) return;
        QVERIFY(db->abschalten());
        nimmtNichtsAn();
        QVERIFY(db->zurueckholen());
        QTRY_VERIFY_WITH_TIMEOUT(lauf.fenster()->Datenantwort()->SpoolWartend() == 0, 30000);
        abschliessen(QStringLiteral("database away and back"));
    }

    void datenbankobjektFehlt() {
        programmStarten();
        aufzeichnungStarten();
        if (QTest::currentTestFailed()) return;
        QVERIFY2(db->ausfuehren(QStringLiteral("DROP PROCEDURE INS_MESSDATENSATZ")),
                 qPrintable(db->fehler()));
        nimmtNichtsAn();
        QVERIFY2(
            db->rohAusfuehren(TempDatabase::schemaProzedur(QStringLiteral("INS_MESSDATENSATZ"))),
            qPrintable(db->fehler()));
        QTRY_VERIFY_WITH_TIMEOUT(lauf.fenster()->Datenantwort()->SpoolWartend() == 0, 30000);
        abschliessen(QStringLiteral("database object missing"));
    }

    void datenbankPlatteVoll() {
        if (!platteUnterDatenbank(false)) QSKIP(qPrintable(platte->fehler()));
        programmStarten();
        aufzeichnungStarten();
        if (QTest::currentTestFailed()) return;
        platteVoll();
        nimmtNichtsAn();
        platte->freigeben();
        QTRY_VERIFY_WITH_TIMEOUT(lauf.fenster()->Datenantwort()->SpoolWartend() == 0, 30000);
        abschliessen(QStringLiteral("database on a full file system"));
    }

    void datenbankUndSpoolPlatteVoll() {
        if (!platteUnterDatenbank(true)) QSKIP(qPrintable(platte->fehler()));
        programmStarten();
        aufzeichnungStarten();
        if (QTest::currentTestFailed()) return;
        platteVoll();
        nimmtNichtsAn();
        // The operator learns once that the records are held in memory only, and how many.
        const QStringList speicher =
            Tageslog(QStringLiteral("ErrInfo")).filter(QStringLiteral("nur im Arbeitsspeicher"));
        QCOMPARE(speicher.size(), 1);
        static const QRegularExpression anzahl(
            QStringLiteral(": (\\d+) Datens(?:atz|ätze) nur im"));
        const QRegularExpressionMatch m = anzahl.match(speicher.first());
        QVERIFY2(m.hasMatch() && m.captured(1).toInt() >= 1, qPrintable(speicher.first()));
        platte->freigeben();
        QTRY_VERIFY_WITH_TIMEOUT(lauf.fenster()->Datenantwort()->SpoolWartend() == 0, 30000);
        abschliessen(QStringLiteral("database and spool on one full file system"));
    }

    void logordnerVoll() {
        // A small file system filled to the last byte (tmpfs where the test may mount one);
        // otherwise a log folder that cannot be created because a file stands in its way.
        const QString voll = ordner.filePath(QStringLiteral("voll"));
        VollePlatte platte(voll, 64 * 1024);
        QString art = QStringLiteral("log folder on a full file system");
        if (platte.montiert()) {
            QVERIFY(platte.fuellen());
        } else {
            art = QStringLiteral("log folder cannot be created");
            QFile sperre(voll + QStringLiteral("/sperre"));
            QVERIFY(sperre.open(QIODevice::WriteOnly));
        }
        // The day log ends before the file system goes.
        const auto logEnde = qScopeGuard([] { LogBeenden(); });
        // The day log starts anew in the full folder.
        LogBeenden();
        const QString vorher = CommonAppPath;
        CommonAppPath =
            voll + (platte.montiert() ? QStringLiteral("/Logs") : QStringLiteral("/sperre/Logs"));
        const auto zurueck = qScopeGuard([&] { CommonAppPath = vorher; });

        programmStarten();
        aufzeichnungStarten();
        if (QTest::currentTestFailed()) return;
        for (int i = 0; i < 10; ++i) {
            LogFlush(); // what the minute timer does
            laufenLassen(500);
        }
        QVERIFY(lauf.fenster()->isVisible());
        abschliessen(art);
    }

    // ---- the operator program ended hard ----

    void bedienprogrammAbgeschossen() {
        programmStarten();
        aufzeichnungStarten();
        if (QTest::currentTestFailed()) return;
        // From here the built program runs the station; the embedded engine wants the file
        // for itself, so this process lets go of it.
        programmBeenden();
        db->trennen();
        QProcess p;
        const auto starten = [&] {
            p.setWorkingDirectory(app->appPath());
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment u = QProcessEnvironment::systemEnvironment();
            u.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            p.setProcessEnvironment(u);
            p.start(QStringLiteral(ZYR_BIN_DIR "/zyr418"), {QStringLiteral("e2e")});
            return p.waitForStarted(30000);
        };
        const auto abgeholt = [&] { return standwert(QStringLiteral("handed")); };
        for (int runde = 0; runde < 3; ++runde) {
            QVERIFY(starten());
            // Killed while it fetches: a few records after it took up the work.
            const int seit = abgeholt();
            QTRY_VERIFY_WITH_TIMEOUT(abgeholt() >= seit + 4 + runde, 60000);
            ::kill(pid_t(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(10000));
            laufenLassen(1000); // the stand records on meanwhile
        }
        // Started once more, it catches up and follows the test to its end.
        QVERIFY(starten());
        QTRY_VERIFY_WITH_TIMEOUT(standwert(QStringLiteral("mode")) == 0 &&
                                     abgeholt() == standwert(QStringLiteral("records")),
                                 120000);
        // The link sends its next command only when the reply before it is taken in: two more
        // commands at the stand mean the last record's reply has been handled.
        const int befehle = standwert(QStringLiteral("commands"));
        QTRY_VERIFY_WITH_TIMEOUT(standwert(QStringLiteral("commands")) >= befehle + 2, 30000);
        p.terminate();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        LogFlush();
        bilanzPruefen(QStringLiteral("operator program SIGKILL (3x) and restart"),
                      tageslogs(app->root() + QStringLiteral("/Gemeinsame Dateien/ZYR418")) +
                          tageslogs(ordner.filePath(QStringLiteral("Logs")), AppName + '_'));
    }

private:
    static qsizetype timeoutMeldungen() {
        qsizetype n = 0;
        if (const TBZLogFile *datei = LogDatei()) {
            LogFlush();
            QFile f(datei->FileName());
            if (f.open(QIODevice::ReadOnly)) n = f.readAll().count(";Timeout");
        }
        return n;
    }
};

QTEST_MAIN(TestStoerungenE2E)
#include "tst_stoerungen_e2e.moc"
