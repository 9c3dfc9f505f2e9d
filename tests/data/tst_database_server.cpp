// ctest-label: integration
// The data module through a Firebird server, the way several stands share one database: a
// server of the test's own on a loopback port, the database setting "host/port:path", every
// operation over TCP as the administrator and as a station user with the station role, what
// that role refuses, and a refused login.
#include "FirebirdServer.h"
#include "ServerDatenbank.h"
#include "TempDatabase.h"

#include "bzlib/platform.h"
#include "data/udm418.h"

#include <QtTest>

#include <memory>

#include <pwd.h>
#include <unistd.h>

class TestDatabaseServer : public QObject {
    Q_OBJECT

    std::unique_ptr<FirebirdServer> server;
    QString datei;
    QStringList meldungen;
    const QString stationPasswort = QStringLiteral("Stand-7xq");

    TDatenbankZugang zugang() const {
        TDatenbankZugang z;
        z.Datenbank = server->adresse(datei);
        z.Benutzer = QStringLiteral("SYSDBA");
        z.Passwort = server->passwort();
        return z;
    }

    // A station's login: its own server user, the station role.
    TDatenbankZugang stationZugang() const {
        TDatenbankZugang z;
        z.Datenbank = server->adresse(datei);
        z.Benutzer = QStringLiteral("PRUEFSTAND1");
        z.Passwort = stationPasswort;
        z.Rolle = QStringLiteral("ZYR418_STATION");
        return z;
    }

    // How many connections of other processes the server counts over TCP, asked over TCP.
    int tcpVerbindungen() {
        const QString name = QStringLiteral("Beobachter");
        int anzahl = -1;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            const TDatenbankOrt ort = DatenbankOrt(zugang().Datenbank);
            db.setHostName(ort.Host);
            db.setPort(ort.Port);
            db.setDatabaseName(ort.Pfad);
            db.setUserName(QStringLiteral("SYSDBA"));
            db.setPassword(server->passwort());
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE "
                                          "MON$REMOTE_PROTOCOL STARTING WITH 'TCP' AND "
                                          "MON$ATTACHMENT_ID <> CURRENT_CONNECTION")) &&
                    q.next())
                    anzahl = q.value(0).toInt();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return anzahl;
    }

private slots:
    void initTestCase() {
        SetMeldungsboxHandler([this](TBoxArt, const QString &text, TBoxKnoepfe) {
            meldungen << text;
            return TBoxErgebnis::Ok;
        });
        server = std::make_unique<FirebirdServer>();
        QVERIFY2(server->isValid(), qPrintable(server->fehler()));
        datei = server->ordner() + QStringLiteral("/daten/ZYR418.FDB");
        QDir().mkpath(server->ordner() + QStringLiteral("/daten"));
        QString fehler;
        QVERIFY2(TempDatabase::erzeugen(datei, &fehler), qPrintable(fehler));
        // The set-up of a station user as the README describes it.
        ServerDatenbank admin(server->adresse(datei), QStringLiteral("SYSDBA"), server->passwort());
        QVERIFY2(admin.ausfuehren(
                     QStringLiteral("CREATE USER PRUEFSTAND1 PASSWORD '%1'").arg(stationPasswort)),
                 qPrintable(admin.fehler()));
        QVERIFY2(admin.ausfuehren(QStringLiteral("GRANT ZYR418_STATION TO USER PRUEFSTAND1")),
                 qPrintable(admin.fehler()));
    }

    void cleanupTestCase() {
        server.reset();
        SetMeldungsboxHandler(nullptr);
    }

    void everyOperationRunsThroughTheServer_data() {
        QTest::addColumn<bool>("station");
        QTest::newRow("administrator") << false;
        QTest::newRow("station user with the station role") << true;
    }

    void everyOperationRunsThroughTheServer() {
        QFETCH(bool, station);
        const TDatenbankZugang login = station ? stationZugang() : zugang();
        TDM418 dm(login);
        QVERIFY2(dm.DataModuleCreate(), qPrintable(dm.LetzterFehler()));
        QVERIFY(meldungen.isEmpty());
        QCOMPARE(tcpVerbindungen(), 3); // TaRead, TaWrite, TAProc

        TVersuchskopfDaten kopf;
        InitVersuchskopf(kopf, true);
        kopf.VERSUCHSNR = QStringLiteral("Server-Prüfung €") + (station ? "S" : "A");
        kopf.BELEGUNG_AKTUELL[21] = true;
        dm.SpeichereVersuchskopf(kopf, true);
        QVERIFY(dm.LadeAuftragsliste());
        const auto eintrag =
            std::find_if(dm.Auftragsliste.cbegin(), dm.Auftragsliste.cend(),
                         [&](const TAuftragsKeyID &a) { return a.VERSUCHSNR == kopf.VERSUCHSNR; });
        QVERIFY(eintrag != dm.Auftragsliste.cend());
        const qint32 key = eintrag->AUFTRAGKEY;

        TVersuchskopfDaten geladen;
        QVERIFY(dm.LadeVersuchskopf(key, geladen));
        QVERIFY(geladen.BELEGUNG_AKTUELL[21] && geladen.BELEGUNG[21]);
        geladen.ANZAHLDATENSAETZE = 2;
        dm.SpeichereVersuchskopf(geladen, false);

        TMessdatensatz satz;
        satz.AUFTRAGKEY = key;
        satz.ZEITPUNKT = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
        satz.ZYKLUSNR = 1;
        satz.BAUTEILNR = 21;
        satz.STRANG = 3;
        satz.EREIGNISNR = 4;
        satz.Werte.VF_ENDE = 1200;
        QCOMPARE(dm.SpeichereMessdatensatz(satz), SpeichernErfolgreich);
        satz.BAUTEILNR = 0;
        satz.EREIGNISNR = 1;
        satz.EREIGNISTEXT = QStringLiteral("Änderung: Laststrom");
        QCOMPARE(dm.SpeichereEreignis(satz), SpeichernErfolgreich);

        // A second stand sees what the first one stored.
        TDM418 zweiter(login);
        QVERIFY(zweiter.DataModuleCreate());
        TVersuchskopfDaten dort;
        QVERIFY(zweiter.LadeVersuchskopf(key, dort));
        QCOMPARE(dort.ANZAHLDATENSAETZE, 2);
        TChartDaten c;
        QVERIFY(zweiter.LadeChartdaten(key, c));
        QCOMPARE(c.Kanal[21].Anzahl, 1);
        QCOMPARE(c.Strang[3].Anzahl, 2);
        QStringList texte;
        QVERIFY(zweiter.QueryMessungLesen([&](const QSqlQuery &q) {
            texte << q.value(Messung::EREIGNISTEXT).toString();
            return true;
        }));
        QCOMPARE(texte, (QStringList{QString(), satz.EREIGNISTEXT}));
    }

    // The station role holds what the program does and nothing more; without it a station
    // user reads nothing.
    void stationRoleHoldsOnlyWhatTheProgramUses_data() {
        QTest::addColumn<QString>("rolle");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("erlaubt");
        const QString r = QStringLiteral("ZYR418_STATION");
        QTest::newRow("no role: no select") << ""
                                            << "SELECT COUNT(*) FROM AUFTRAEGE" << false;
        QTest::newRow("select headers") << r << "SELECT COUNT(*) FROM AUFTRAEGE" << true;
        QTest::newRow("select rows") << r << "SELECT COUNT(*) FROM MESSDATEN" << true;
        QTest::newRow("new key") << r << "SELECT GEN_ID(GEN_AUFTRAGKEY, 1) FROM RDB$DATABASE"
                                 << true;
        QTest::newRow("header without key (trigger)")
            << r << "INSERT INTO AUFTRAEGE (VERSUCHSNR) VALUES ('ohne Schlüssel')" << true;
        QTest::newRow("event through the procedure")
            << r << "EXECUTE PROCEDURE INS_EREIGNIS (1, 1, CURRENT_TIMESTAMP, 1, 'x', 0, 0)"
            << true;
        QTest::newRow("row past the procedures")
            << r << "INSERT INTO MESSDATEN (AUFTRAGKEY) VALUES (1)" << false;
        QTest::newRow("delete rows") << r << "DELETE FROM MESSDATEN" << false;
        QTest::newRow("delete headers") << r << "DELETE FROM AUFTRAEGE" << false;
        QTest::newRow("change rows") << r << "UPDATE MESSDATEN SET ZYKLUSNR = 0" << false;
    }

    void stationRoleHoldsOnlyWhatTheProgramUses() {
        QFETCH(QString, rolle);
        QFETCH(QString, sql);
        QFETCH(bool, erlaubt);
        const TDatenbankZugang s = stationZugang();
        ServerDatenbank station(s.Datenbank, s.Benutzer, s.Passwort, rolle);
        const bool ok = station.ausfuehren(sql);
        QVERIFY2(ok == erlaubt, qPrintable(station.fehler()));
        if (!erlaubt)
            QVERIFY2(station.fehler().contains(QStringLiteral("no permission")),
                     qPrintable(station.fehler()));
    }

    // A file made without the server for a server: given to the server's user, or removed again
    // with a reason when that user could not reach it.
    void createDbForServerGivesTheFileToTheServersUser_data() {
        QTest::addColumn<bool>("offen"); // every folder above the file lets others in
        QTest::newRow("folder the server can reach") << true;
        QTest::newRow("folder closed to the server") << false;
    }

    void createDbForServerGivesTheFileToTheServersUser() {
        QFETCH(bool, offen);
        const passwd *firebird = ::getpwnam("firebird");
        if (::geteuid() != 0 || !firebird)
            QSKIP("needs root and the user firebird (package firebird3.0-server)");
        QTemporaryDir ordner;
        const QFileDevice::Permissions nurIch =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
        const QFileDevice::Permissions alle =
            nurIch | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(ordner.path(), offen ? alle : nurIch));
        for (QDir d(QFileInfo(ordner.path()).absolutePath()); !d.isRoot(); d.cdUp())
            if (offen && !(QFileInfo(d.path()).permissions() & QFileDevice::ExeOther))
                QSKIP("a folder above the temporary folder is closed to other users");
        const QString datei = ordner.filePath(QStringLiteral("ZYR418.FDB"));
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(ZYR_SOURCE_DIR "/scripts/create-db"),
                {QStringLiteral("--for-server"), datei});
        QVERIFY(p.waitForFinished(120000));
        const QString ausgabe = QString::fromLocal8Bit(p.readAll());
        if (!offen) {
            QCOMPARE(p.exitCode(), 1);
            QVERIFY2(ausgabe.contains(QStringLiteral("cannot open")), qPrintable(ausgabe));
            QVERIFY(!QFileInfo::exists(datei));
            QCOMPARE(QDir(ordner.path()).entryList(QDir::Files), QStringList());
            return;
        }
        QVERIFY2(p.exitCode() == 0, qPrintable(ausgabe));
        const QFileInfo info(datei);
        QCOMPARE(info.ownerId(), uint(firebird->pw_uid));
        QCOMPARE(info.groupId(), uint(firebird->pw_gid));
        QVERIFY(!(info.permissions() & QFileDevice::ReadOther));
    }

    void refusedLoginIsShownOnceWithoutThePassword() {
        meldungen.clear();
        TDatenbankZugang z = zugang();
        z.Passwort = QStringLiteral("falsch-0815");
        TDM418 dm(z);
        QVERIFY(!dm.DataModuleCreate());
        QCOMPARE(meldungen.size(), 1);
        QVERIFY(meldungen.first().contains(z.Datenbank));
        QVERIFY(!meldungen.first().contains(z.Passwort));
        QVERIFY(!meldungen.first().contains(server->passwort()));
        TMessdatensatz satz;
        satz.AUFTRAGKEY = 1;
        QCOMPARE(dm.SpeichereEreignis(satz), SpeichernNichtAusgefuehrt);
    }
};

QTEST_MAIN(TestDatabaseServer)
#include "tst_database_server.moc"
