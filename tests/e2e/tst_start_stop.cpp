// The built operator program, started in an empty working folder and stopped from outside: it
// leaves a completed settings file, the day log with its file events and the settings snapshot.
// A stop from outside ends it even when its settings can no longer be written: nobody is there
// to answer a box.
#include "TempDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

QByteArray lies(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The log's lines without their time prefix.
QStringList logzeilen(const QString &path) {
    static const QRegularExpression zeit(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d;"));
    QStringList out;
    for (const QByteArray &z : lies(path).split('\n')) {
        if (z.isEmpty()) continue;
        const QString zeile = QString::fromLatin1(z.chopped(z.endsWith('\r') ? 1 : 0));
        out << (zeit.match(zeile).hasMatch() ? zeile.mid(13) : QStringLiteral("?") + zeile);
    }
    return out;
}

} // namespace

class TestStartStop : public QObject {
    Q_OBJECT

private slots:
    void stopVonAussen_data() {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
        QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
    }
    void stopVonAussen() {
        QFETCH(int, signal);
        QFETCH(QString, name);
        const QString programm = QStringLiteral(ZYR_BIN_DIR "/zyr418");
        QVERIFY2(QFile::exists(programm), "build the target zyr418 first");
        // The common files folder lies beside the working folder: both inside the temp dir.
        QTemporaryDir tmp;
        const QString arbeit = tmp.path() + QStringLiteral("/Pruefstand");
        const QString ini = arbeit + QStringLiteral("/Config/MORVALDE.INI");
        QVERIFY(QDir().mkpath(arbeit + QStringLiteral("/Config")));
        QFile leer(ini);
        QVERIFY(leer.open(QIODevice::WriteOnly));
        leer.close();

        QProcess p;
        p.setWorkingDirectory(arbeit);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        umgebung.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(umgebung);
        // A parameter allows a second copy, so a demo on the same machine does not stop the run.
        p.start(programm, {QStringLiteral("e2e")});
        QVERIFY(p.waitForStarted());
        // The message window reads its keys after the start-up: then the program is up.
        const auto bereit = [&] { return lies(ini).contains("Fehlermeldezeit=2000"); };
        QTRY_VERIFY_WITH_TIMEOUT(bereit() || p.state() == QProcess::NotRunning, 60000);
        QCOMPARE(p.state(), QProcess::Running);
        ::kill(pid_t(p.processId()), signal);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        const QByteArray einstellungen = lies(ini);
        QVERIFY(einstellungen.contains("[PATH]"));
        QVERIFY(einstellungen.contains("COM_Logging=true"));
        const QString common = tmp.path() + QStringLiteral("/Gemeinsame Dateien/ZYR418");
        QVERIFY(einstellungen.contains("CommonAppPath=" + common.toLocal8Bit()));

        const QStringList logs =
            QDir(common).entryList({QStringLiteral("ZYR418_e2e_??????.Log")}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        const QString log = QDir::toNativeSeparators(common + QLatin1Char('/') + logs.first());
        const QString datei = QStringLiteral("LOG       ;%1 ") + log + QLatin1Char(';');
        // The file opens with its Create and Open lines and ends with the Closed line; the
        // stop request is logged in between, after whatever the start-up logged.
        const QStringList zeilen = logzeilen(log);
        QVERIFY(zeilen.size() >= 4);
        QCOMPARE(zeilen.mid(0, 2),
                 (QStringList{datei.arg("Create Logfile"), datei.arg("Open Logfile")}));
        QCOMPARE(zeilen.last(), datei.arg("Closed Logfile"));
        QVERIFY(zeilen.contains("LOG       ;Signal " + name + ": Programm wird beendet"));
        const QString datum = logs.first().mid(11, 6);
        const QByteArray snapshot =
            lies(common + QStringLiteral("/ZYR418_e2e_Morvalde_") + datum + QStringLiteral(".ini"));
        QVERIFY(snapshot.contains("[PROGRAMM]"));
        QVERIFY(snapshot.contains("Fehlermeldezeit=2000"));
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"Gemeinsame Dateien", "Pruefstand"}));
    }

    // The settings folder goes away under the running program (removed, or a file in its place,
    // which stops root too). SIGTERM ends the program within a few seconds, with the failed
    // write in the day log and no box waiting for an answer.
    void stopMitUnbeschreibbarenEinstellungen_data() {
        QTest::addColumn<bool>("dateiStattOrdner");
        QTest::newRow("settings folder removed") << false;
        QTest::newRow("a file in the settings folder's place") << true;
    }
    void stopMitUnbeschreibbarenEinstellungen() {
        QFETCH(bool, dateiStattOrdner);
        const QString programm = QStringLiteral(ZYR_BIN_DIR "/zyr418");
        QVERIFY2(QFile::exists(programm), "build the target zyr418 first");
        TempDatabase db;
        QVERIFY2(db.isValid(), qPrintable(db.fehler()));
        db.trennen();
        QTemporaryDir tmp;
        const QString arbeit = tmp.path() + QStringLiteral("/Pruefstand");
        const QString config = arbeit + QStringLiteral("/Config");
        const QString ini = config + QStringLiteral("/MORVALDE.INI");
        QVERIFY(QDir().mkpath(config));
        {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Nobody listens on port 1: the program stays offline.
            f.write("[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=1\r\n[PATH]\r\nZYR418DB=" +
                    db.pfad().toLocal8Bit() + "\r\n[PROGRAMM]\r\nShowMaximized=nein\r\n");
        }

        QProcess p;
        p.setWorkingDirectory(arbeit);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        umgebung.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(umgebung);
        p.start(programm, {QStringLiteral("e2e")});
        QVERIFY(p.waitForStarted());
        const auto stoppen = qScopeGuard([&] {
            if (p.state() == QProcess::NotRunning) return;
            p.kill();
            p.waitForFinished(10000);
        });
        // The main window reads its bounds when it is first shown (and writes the missing keys
        // back): then it is up, with its data module.
        QTRY_VERIFY_WITH_TIMEOUT(
            lies(ini).contains("[MAINFORM]") || p.state() == QProcess::NotRunning, 60000);
        QCOMPARE(p.state(), QProcess::Running);

        // Moved away in one step: the running program may be writing into it just now.
        QVERIFY(QDir().rename(config, arbeit + QStringLiteral("/Config.weg")));
        if (dateiStattOrdner) {
            QFile sperre(config);
            QVERIFY(sperre.open(QIODevice::WriteOnly));
        }
        ::kill(pid_t(p.processId()), SIGTERM);
        // A bound on correctness, not on speed: the orderly end takes about a second.
        QVERIFY2(p.waitForFinished(5000), "the program still runs 5 s after SIGTERM");
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        const QString common = tmp.path() + QStringLiteral("/Gemeinsame Dateien/ZYR418");
        const QStringList logs =
            QDir(common).entryList({QStringLiteral("ZYR418_e2e_??????.Log")}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        const QStringList zeilen = logzeilen(common + QLatin1Char('/') + logs.first());
        const QString ziel = QDir::toNativeSeparators(ini);
        QVERIFY2(
            !zeilen.filter(QStringLiteral("INI       ;Einstellungen nicht gespeichert: ") + ziel)
                 .isEmpty(),
            qPrintable(zeilen.join('\n')));
        QVERIFY(zeilen.contains(QStringLiteral("INI       ;Fehler beim Schliessen von ") + ziel +
                                QStringLiteral(": Einstellungen nicht gespeichert")));
        QVERIFY(zeilen.filter(QStringLiteral("Meldung")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStartStop)
#include "tst_start_stop.moc"
