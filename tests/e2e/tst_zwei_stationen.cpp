// ctest-label: e2e
// ctest-timeout: 600
// Two stations record at the same time into one database on a Firebird server, each with a
// server user of its own that holds only the station role, as the README sets them up: a
// server of the test's own on a loopback port, the database created through it by
// scripts/create-db, two stand simulators as processes. Station 1 is the main window in this
// process (offscreen), station 2 the built program as a process with a program parameter.
// Every record of both tests is stored exactly once; a test number the other station took is
// refused; no file either program wrote (except the settings file) holds its password.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/bzlib_Logging.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"
#include "data/udm418.h"
#include "display/TLed.h"
#include "forms/Positionsgrid.h"
#include "forms/Ufoneuerversuch.h"
#include "forms/Versuchskopfpanel.h"
#include "link/Parametertelegramm.h"

#include "Bedienelement.h"
#include "FirebirdServer.h"
#include "OffscreenRuhig.h"
#include "Programmlauf.h"
#include "Pruefversuch.h"
#include "Satzbilanz.h"
#include "ServerDatenbank.h"
#include "StandProzess.h"
#include "TempAppPath.h"

#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>

namespace {

const QList<int> belegt = {1, 2, 11, 21};
const QStringList standOptionen = {"--speed",   "100", "--seed",         "11",
                                   "--failing", "0",   "--record-every", "10"};
constexpr int zyklen = 300;
const QString rolle = QStringLiteral("ZYR418_STATION");

struct TStation {
    TStation(const QString &b, const QString &p) : benutzer(b), passwort(p) {}
    QString benutzer;
    QString passwort;
    QString standlog;
    StandProzess stand;
    qint32 key = 0;

    int standwert(const QString &name) const { return stand.zustand(name).toInt(); }
};

// The settings of a station: its stand, the shared database, its own login with the role.
QByteArray einstellungen(const TStation &s, const QString &datenbank) {
    return "[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=" + QByteArray::number(s.stand.port()) +
           "\r\nFrequenz_Z=100\r\nTimeout=1500\r\nDB_Benutzer=" + s.benutzer.toLatin1() +
           "\r\nDB_Passwort=" + s.passwort.toLatin1() + "\r\nDB_Rolle=" + rolle.toLatin1() +
           "\r\n[PATH]\r\nZYR418DB=" + datenbank.toLocal8Bit() +
           "\r\n[PROGRAMM]\r\nShowMaximized=nein\r\nDebugModus=ja\r\n";
}

// Every file below a folder, except the settings files, which hold the password by design.
QStringList geschriebeneDateien(const QString &wurzel) {
    QStringList dateien;
    QDirIterator it(wurzel, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString datei = it.next();
        if (!datei.endsWith(QStringLiteral("/Config/MORVALDE.INI"))) dateien << datei;
    }
    return dateien;
}

} // namespace

class TestZweiStationen : public QObject {
    Q_OBJECT

    std::unique_ptr<FirebirdServer> server;
    std::unique_ptr<ServerDatenbank> admin;
    QString datenbank; // "127.0.0.1/port:path"
    QTemporaryDir ordner;
    TStation eins{QStringLiteral("PRUEFSTAND1"), QStringLiteral("Eins-7kP2-geheim")};
    TStation zwei{QStringLiteral("PRUEFSTAND2"), QStringLiteral("Zwei-4xQ9-geheim")};
    std::unique_ptr<TempAppPath> app;
    Programmlauf lauf;
    QProcess programm;
    QString wurzelZwei;  // station 2's folder above its application folder
    QStringList listing; // station 1's debug listing at the end of its run
    QTimer dokuAntwort;

    // The database as the technician creates it: through the server, the administrator's
    // login in the environment.
    void datenbankAnlegen() {
        const QString datei = server->ordner() + QStringLiteral("/daten/ZYR418.FDB");
        QVERIFY(QDir().mkpath(QFileInfo(datei).absolutePath()));
        datenbank = server->adresse(datei);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        env.insert(QStringLiteral("ISC_PASSWORD"), server->passwort());
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(ZYR_SOURCE_DIR "/scripts/create-db"), {datenbank});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
        QVERIFY(QFileInfo::exists(datei));
    }

    void stationsbenutzer(const TStation &s) {
        QVERIFY2(admin->ausfuehren(
                     QStringLiteral("CREATE USER %1 PASSWORD '%2'").arg(s.benutzer, s.passwort)),
                 qPrintable(admin->fehler()));
        QVERIFY2(admin->ausfuehren(QStringLiteral("GRANT %1 TO USER %2").arg(rolle, s.benutzer)),
                 qPrintable(admin->fehler()));
    }

    TDatenbankZugang zugang(const TStation &s) const {
        TDatenbankZugang z;
        z.Datenbank = datenbank;
        z.Benutzer = s.benutzer;
        z.Passwort = s.passwort;
        z.Rolle = rolle;
        return z;
    }

    // Station 1: the program as main() starts it, in this process.
    void stationEinsStarten() {
        app = std::make_unique<TempAppPath>();
        app->aktivieren();
        app->alsArbeitsordner();
        AppName = QStringLiteral("ZYR418");
        Programmparameter = QStringList{QStringLiteral("Stand1")};
        Datapath = app->pfad(QStringLiteral("Data"));
        QDir().mkpath(Datapath);
        CommonAppPath = app->root() + QStringLiteral("/Gemeinsame Dateien/ZYR418");
        COM_Logging = true;
        QVERIFY2(lauf.starten(*app, einstellungen(eins, datenbank)), qPrintable(lauf.fehler()));
        QTRY_VERIFY_WITH_TIMEOUT(lauf.fenster()->Link().isonline(), 30000);
    }

    // Runs aktion once bedingung holds, polled from the event loop (also inside modal loops); a
    // poll that has fired is done, so a modal loop its action opens is served by the next one.
    void sobald(std::function<bool()> bedingung, std::function<void()> aktion) {
        auto *poll = new QTimer(this);
        poll->setInterval(10);
        connect(poll, &QTimer::timeout, this, [poll, bedingung, aktion] {
            if (!bedingung()) return;
            poll->stop();
            poll->deleteLater();
            aktion();
        });
        poll->start();
    }

    // The operator of station 1 asks for a new test with a number station 2 took after
    // station 1 had read its list; the dialog refuses it and the operator cancels.
    QStringList vergebeneNummerVersuchen(const QString &nummer) {
        QStringList meldungen;
        TFoNeuerVersuch *dlg = Bedienelement<TFoNeuerVersuch>(*lauf.fenster());
        sobald([dlg] { return dlg->isVisible(); },
               [&, dlg] {
                   dlg->EdVersuchsnr->setText(nummer);
                   int zeile = -1;
                   dlg->GroupVersuch->GridVonPosition(1, &zeile)->SetzeBelegt(zeile, true);
                   sobald([dlg] { return dlg->ProDialog->isVisible(); },
                          [&, dlg] {
                              meldungen << dlg->ProDialog->text();
                              dlg->ProDialog->button(QMessageBox::Ok)->click();
                          });
                   dlg->BitBtn2->click();
                   if (dlg->isVisible()) dlg->BitBtn1->click();
               });
        lauf.fenster()->BtnNeuerVersuchClick();
        return meldungen;
    }

    // Station 1's operator: parameters, pre-run and recording through the main window.
    void stationEinsAufzeichnen() {
        TFoMainErfassung &f = *lauf.fenster();
        TVersuchskopfDaten k = Pruefversuchskopf(QStringLiteral("ZWEI-A"), belegt, zyklen);
        eins.key = PruefversuchSpeichern(*lauf.dm(), k);
        QVERIFY(eins.key > 0);
        QTRY_COMPARE_WITH_TIMEOUT(Bedienelement<TLed>(f, "StatusLed")->caption(),
                                  QStringLiteral("Standby"), 15000);
        f.LadeVersuch(eins.key);
        QTRY_VERIFY_WITH_TIMEOUT(Bedienelement<QPushButton>(f, "BtnParamsenden")->isEnabled(),
                                 15000);
        dokuAntwort.start();
        Bedienelement<QPushButton>(f, "BtnParamsenden")->click();
        QTRY_VERIFY_WITH_TIMEOUT(f.Anlage().AnlagenAuftragskey == eins.key, 15000);
        dokuAntwort.stop();
        f.Link().sendandwait(QStringLiteral("V;"));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.Anlage().Betriebsart), 2, 15000);
        f.Link().sendandwait(QStringLiteral("S;"));
        QTRY_COMPARE_WITH_TIMEOUT(int(f.Anlage().Betriebsart), 3, 15000);
    }

    // One command on a connection of the test's own to a stand, and its reply through "#"
    // (empty when none came).
    static QByteArray standBefehl(QTcpSocket &s, const QByteArray &befehl) {
        QByteArray antwort;
        s.write(befehl);
        const bool da = QTest::qWaitFor(
            [&] {
                antwort += s.readAll();
                return antwort.contains('#') || s.state() != QAbstractSocket::ConnectedState;
            },
            10000);
        return da && antwort.contains('#') ? antwort : QByteArray();
    }

    // Station 2's test is registered and started at its stand before its program runs (as
    // after a restart of the operator station): the program takes it over from the stand.
    void stationZweiVorbereiten() {
        TDM418 zweiDm(zugang(zwei));
        QVERIFY2(zweiDm.DataModuleCreate(), qPrintable(zweiDm.LetzterFehler()));
        TVersuchskopfDaten k = Pruefversuchskopf(QStringLiteral("ZWEI-B"), belegt, zyklen);
        zwei.key = PruefversuchSpeichern(zweiDm, k);
        QVERIFY(zwei.key > 0);
    }

    void stationZweiAufzeichnen() {
        TVersuchskopfDaten k;
        {
            TDM418 zweiDm(zugang(zwei));
            QVERIFY(zweiDm.DataModuleCreate());
            QVERIFY(zweiDm.LadeVersuchskopf(zwei.key, k));
        }
        QTcpSocket s;
        s.connectToHost(QStringLiteral("127.0.0.1"), zwei.stand.port());
        QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::ConnectedState, 10000);
        const QByteArray p = Parametertelegramm(k, TEichkurvenEinstellungen{}).toLatin1();
        QVERIFY(standBefehl(s, p).contains('#'));
        QTRY_COMPARE_WITH_TIMEOUT(zwei.standwert(QStringLiteral("key")), zwei.key, 10000);
        QVERIFY(standBefehl(s, "V;").contains('#'));
        QTRY_COMPARE_WITH_TIMEOUT(zwei.standwert(QStringLiteral("mode")), 2, 10000);
        QVERIFY(standBefehl(s, "S;").contains('#'));
        QTRY_COMPARE_WITH_TIMEOUT(zwei.standwert(QStringLiteral("mode")), 3, 10000);
        s.disconnectFromHost();
    }

    void stationZweiStarten() {
        wurzelZwei = ordner.filePath(QStringLiteral("Station2"));
        const QString arbeit = wurzelZwei + QStringLiteral("/Pruefstand");
        QVERIFY(TempAppPath::schreiben(arbeit + QStringLiteral("/Config/MORVALDE.INI"),
                                       einstellungen(zwei, datenbank)));
        programm.setWorkingDirectory(arbeit);
        programm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment u = QProcessEnvironment::systemEnvironment();
        u.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        u.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        programm.setProcessEnvironment(u);
        programm.start(QStringLiteral(ZYR_BIN_DIR "/zyr418"), {QStringLiteral("Stand2")});
        QVERIFY(programm.waitForStarted(30000));
    }

    bool einsFertig() const {
        const TFoMainErfassung &f = *lauf.fenster();
        return f.Kopfdaten().VERSUCHSSTATUS && f.Anlage().Betriebsart == 0 &&
               f.Anlage().Datensaetze_Anlage > 0 &&
               f.Kopfdaten().ANZAHLDATENSAETZE == f.Anlage().Datensaetze_Anlage;
    }

    bool zweiFertig() const {
        return zwei.standwert(QStringLiteral("mode")) == 0 &&
               zwei.standwert(QStringLiteral("records")) > 0 &&
               zwei.standwert(QStringLiteral("handed")) ==
                   zwei.standwert(QStringLiteral("records"));
    }

    void stationEinsBeenden() {
        listing = lauf.fenster()->Link().Debuglisting();
        QVERIFY(lauf.beenden());
        LogBeenden();
        Programmende = false;
    }

private slots:
    void initTestCase() {
        OffscreenRuhig();
        MausradNurMitFokus();
        QVERIFY2(StandProzess::vorhanden(), "build the target zyr418-stand first");
        SetMeldungsboxHandler(
            [](TBoxArt, const QString &, TBoxKnoepfe) { return TBoxErgebnis::Ok; });
        dokuAntwort.setInterval(50);
        connect(&dokuAntwort, &QTimer::timeout, this, [] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) d->reject();
        });
        server = std::make_unique<FirebirdServer>();
        QVERIFY2(server->isValid(), qPrintable(server->fehler()));
        datenbankAnlegen();
        admin = std::make_unique<ServerDatenbank>(datenbank, QStringLiteral("SYSDBA"),
                                                  server->passwort());
        stationsbenutzer(eins);
        stationsbenutzer(zwei);
        QVERIFY2(Satzbilanz::reihenfolgeMerken(*admin), qPrintable(admin->fehler()));
        for (TStation *s : {&eins, &zwei}) {
            s->standlog = ordner.filePath(s->benutzer + QStringLiteral(".log"));
            QVERIFY2(s->stand.starten(standOptionen +
                                      QStringList{"--log", s->standlog, "--control-port", "0"}),
                     qPrintable(s->stand.ausgabe()));
        }
    }

    void cleanupTestCase() {
        if (lauf.laeuft()) stationEinsBeenden();
        if (programm.state() != QProcess::NotRunning) {
            programm.kill();
            programm.waitForFinished(10000);
        }
        for (TStation *s : {&eins, &zwei})
            s->stand.beenden();
        admin.reset();
        server.reset();
        app.reset();
        COM_Logging = false;
    }

    void zweiStationenZeichnenGleichzeitigAuf() {
        stationEinsStarten();
        if (QTest::currentTestFailed()) return;
        // Station 2 stores its test after station 1 read the list of tests.
        stationZweiVorbereiten();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(vergebeneNummerVersuchen(QStringLiteral("zwei-b")),
                 QStringList{QStringLiteral("Versuchsnr. existiert bereits")});
        QCOMPARE(admin
                     ->wert(QStringLiteral("SELECT COUNT(*) FROM AUFTRAEGE WHERE "
                                           "UPPER(VERSUCHSNR) = 'ZWEI-B'"))
                     .toInt(),
                 1);

        stationEinsAufzeichnen();
        if (QTest::currentTestFailed()) return;
        stationZweiAufzeichnen();
        if (QTest::currentTestFailed()) return;
        stationZweiStarten();
        if (QTest::currentTestFailed()) return;
        // Both stands record at this moment.
        QCOMPARE(eins.standwert(QStringLiteral("mode")), 3);
        QCOMPARE(zwei.standwert(QStringLiteral("mode")), 3);

        QTRY_VERIFY_WITH_TIMEOUT(einsFertig() && zweiFertig(), 180000);
        stationEinsBeenden();
        const auto gespeichert = [this](const TStation &s) {
            const Satzbilanz b = Satzbilanz::erstellen(QString(), s.standlog, *admin, s.key);
            return b.erzeugt > 0 && b.gespeichert >= b.erzeugt;
        };
        QTRY_VERIFY_WITH_TIMEOUT(gespeichert(zwei), 60000);
        ::kill(pid_t(programm.processId()), SIGTERM);
        QVERIFY(programm.waitForFinished(30000));
        QCOMPARE(programm.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programm.exitCode(), 0);

        QList<Satzbilanz> tabelle;
        for (const TStation *s : {&eins, &zwei})
            tabelle << Satzbilanz::erstellen(s->benutzer + QStringLiteral(" (role ") + rolle +
                                                 QLatin1Char(')'),
                                             s->standlog, *admin, s->key);
        Satzbilanz::tabelleDrucken(tabelle);
        for (const Satzbilanz &b : tabelle)
            QVERIFY2(b.einwandfrei(), qPrintable(Satzbilanz::kopfzeile() + '\n' + b.zeile()));
        // Each program logged in with its own user and found nothing refused.
        for (const QString &log :
             geschriebeneDateien(wurzelZwei) + geschriebeneDateien(app->root()))
            if (log.endsWith(QStringLiteral(".Log")))
                QVERIFY2(!TempAppPath::lesen(log).contains("no permission"), qPrintable(log));
    }

    // The settings snapshot beside the day logs, the day logs, the spool and every other file
    // the two programs wrote show the database password masked or not at all; so does the
    // debug listing.
    void keinPasswortAusserhalbDerEinstellungen() {
        if (wurzelZwei.isEmpty() || !app) QSKIP("the recording did not run");
        struct TFall {
            QString wurzel;
            QString passwort;
            QString snapshot;
        };
        const QList<TFall> faelle = {
            {app->root(), eins.passwort, QStringLiteral("ZYR418_Stand1_Morvalde_")},
            {wurzelZwei, zwei.passwort, QStringLiteral("ZYR418_Stand2_Morvalde_")}};
        for (const TFall &f : faelle) {
            const QStringList dateien = geschriebeneDateien(f.wurzel);
            QVERIFY(dateien.size() >= 2); // at least the day log and the snapshot
            int snapshots = 0;
            for (const QString &datei : dateien) {
                const QByteArray inhalt = TempAppPath::lesen(datei);
                QVERIFY2(!inhalt.contains(f.passwort.toLatin1()), qPrintable(datei));
                if (!QFileInfo(datei).fileName().startsWith(f.snapshot)) continue;
                ++snapshots;
                QVERIFY2(inhalt.contains("DB_Passwort=*****"), qPrintable(datei));
                QVERIFY(inhalt.contains("DB_Benutzer="));
            }
            QCOMPARE(snapshots, 1);
            // The settings file itself keeps it: the program logs in with it.
            QVERIFY(TempAppPath::lesen(f.wurzel + QStringLiteral("/Pruefstand/Config/MORVALDE.INI"))
                        .contains(f.passwort.toLatin1()));
        }
        QVERIFY(!listing.isEmpty());
        for (const QString &zeile : listing)
            QVERIFY2(!zeile.contains(eins.passwort), qPrintable(zeile));
    }
};

QTEST_MAIN(TestZweiStationen)
#include "tst_zwei_stationen.moc"
