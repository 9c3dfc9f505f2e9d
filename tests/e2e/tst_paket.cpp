// The Debian package of this build: made with cpack, its control data and file list checked,
// unpacked into a temporary root, and the unpacked programs run from there: create-db makes a
// database from the packaged schema, the packaged simulator listens on loopback and the packaged
// operator program connects to it, polls, writes its status file and ends in order on SIGTERM.
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

constexpr int ProgrammFrist = 120000; // ms for cpack and the other tools
constexpr int LaufFrist = 60000;      // ms for a started program to show what is waited for

QString buildOrdner() {
    return QFileInfo(QStringLiteral(ZYR_BIN_DIR)).absolutePath();
}

QByteArray lies(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool schreibe(const QString &path, const QByteArray &inhalt) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
}

struct TErgebnis {
    bool beendet = false;
    int code = -1;
    QString ausgabe; // stdout and stderr together
};

// Runs a tool to its end within the bounded wait; a tool that hangs is killed.
TErgebnis fuehreAus(const QString &programm, const QStringList &argumente,
                    const QString &ordner = QString()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (!ordner.isEmpty()) p.setWorkingDirectory(ordner);
    p.start(programm, argumente);
    TErgebnis e;
    e.beendet = p.waitForStarted(ProgrammFrist) && p.waitForFinished(ProgrammFrist) &&
                p.exitStatus() == QProcess::NormalExit;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(10000);
    }
    e.code = p.exitCode();
    e.ausgabe = QString::fromLocal8Bit(p.readAll());
    return e;
}

QString ohneWerkzeug() {
    for (const char *name : {"cpack", "dpkg", "dpkg-deb", "dpkg-shlibdeps", "isql-fb", "gfix"})
        if (QStandardPaths::findExecutable(QLatin1String(name)).isEmpty())
            return QLatin1String(name);
    return {};
}

// The unpacked simulator: started on a free loopback port, which it names in its first line.
class Standprozess {
public:
    ~Standprozess() {
        if (m_p.state() == QProcess::NotRunning) return;
        m_p.terminate();
        if (!m_p.waitForFinished(10000)) {
            m_p.kill();
            m_p.waitForFinished(10000);
        }
    }

    quint16 starten(const QString &programm, const QStringList &optionen) {
        static const QRegularExpression hoert(
            QStringLiteral("^listening on 127\\.0\\.0\\.1:(\\d+)$"));
        m_p.start(programm, optionen);
        if (!m_p.waitForStarted(LaufFrist)) return 0;
        const QDeadlineTimer frist(LaufFrist);
        while (!frist.hasExpired() && m_p.state() == QProcess::Running) {
            if (!m_p.canReadLine()) {
                m_p.waitForReadyRead(100);
                continue;
            }
            const QString zeile = QString::fromLocal8Bit(m_p.readLine()).trimmed();
            m_ausgabe += zeile + QLatin1Char('\n');
            if (const auto m = hoert.match(zeile); m.hasMatch())
                return quint16(m.captured(1).toUInt());
        }
        return 0;
    }

    QString ausgabe() { return m_ausgabe + QString::fromLocal8Bit(m_p.readAll()); }

private:
    QProcess m_p;
    QString m_ausgabe;
};

} // namespace

class TestPaket : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_paket;  // the .deb file
    QString m_wurzel; // where it is unpacked
    QString m_cpackAusgabe;

private slots:
    void initTestCase() {
        if (const QString fehlt = ohneWerkzeug(); !fehlt.isEmpty())
            QSKIP(qPrintable(fehlt + QStringLiteral(" not found: the Debian package cannot be "
                                                    "made or checked on this machine")));
        QVERIFY(m_tmp.isValid());
        const QString config = buildOrdner() + QStringLiteral("/CPackConfig.cmake");
        QVERIFY2(QFile::exists(config), qPrintable(config + " missing: configure the build"));
        QVERIFY2(QFile::exists(QStringLiteral(ZYR_BIN_DIR "/zyr418")) &&
                     QFile::exists(QStringLiteral(ZYR_BIN_DIR "/zyr418-stand")),
                 "build the targets zyr418 and zyr418-stand first");

        const QString ausgabe = m_tmp.filePath(QStringLiteral("cpack"));
        const TErgebnis e =
            fuehreAus(QStringLiteral("cpack"),
                      {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                       config, QStringLiteral("-B"), ausgabe});
        m_cpackAusgabe = e.ausgabe;
        QVERIFY2(e.beendet && e.code == 0, qPrintable(e.ausgabe));
        const QStringList pakete =
            QDir(ausgabe).entryList({QStringLiteral("zyr418_*.deb")}, QDir::Files);
        QVERIFY2(pakete.size() == 1, qPrintable(e.ausgabe));
        m_paket = QDir(ausgabe).filePath(pakete.first());

        m_wurzel = m_tmp.filePath(QStringLiteral("wurzel"));
        const TErgebnis x =
            fuehreAus(QStringLiteral("dpkg"), {QStringLiteral("-x"), m_paket, m_wurzel});
        QVERIFY2(x.beendet && x.code == 0, qPrintable(x.ausgabe));
    }

    void steuerdatenNennenPaketUndAbhaengigkeiten() {
        const TErgebnis e = fuehreAus(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), m_paket});
        QVERIFY2(e.beendet && e.code == 0, qPrintable(e.ausgabe));
        QVERIFY2(e.ausgabe.contains(QRegularExpression(QStringLiteral("(?m)^ Package: zyr418$"))),
                 qPrintable(e.ausgabe));
        QVERIFY(e.ausgabe.contains(QRegularExpression(QStringLiteral("(?m)^ Version: \\S+$"))));
        // The engine, its tools and Qt's German texts are not found by the library scan: they
        // must be named.
        const QRegularExpression depends(QStringLiteral("(?m)^ Depends: (.+)$"));
        const QString liste = depends.match(e.ausgabe).captured(1);
        QVERIFY2(!liste.isEmpty(), qPrintable(e.ausgabe));
        for (const char *paket : {"firebird3.0-server-core", "firebird3.0-utils",
                                  "libqt6sql6-ibase", "qt6-translations-l10n"})
            QVERIFY2(liste.contains(QLatin1String(paket)), qPrintable(liste));
    }

    void dateiliste_data() {
        QTest::addColumn<QString>("pfad");
        QTest::addColumn<bool>("ausfuehrbar");
        QTest::newRow("Bedienprogramm") << "usr/bin/zyr418" << true;
        QTest::newRow("Simulator") << "usr/bin/zyr418-stand" << true;
        QTest::newRow("Schema") << "usr/share/zyr418/schema.sql" << false;
        QTest::newRow("create-db") << "usr/share/zyr418/create-db" << true;
    }
    void dateiliste() {
        QFETCH(QString, pfad);
        QFETCH(bool, ausfuehrbar);
        const TErgebnis e = fuehreAus(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_paket});
        QVERIFY2(e.beendet && e.code == 0, qPrintable(e.ausgabe));
        // "-rwxr-xr-x root/root 123 2024-01-01 12:00 ./usr/bin/zyr418"
        const QRegularExpression zeile(QStringLiteral("(?m)^(\\S+) root/root .* \\./") +
                                       QRegularExpression::escape(pfad) + QStringLiteral("$"));
        const auto m = zeile.match(e.ausgabe);
        QVERIFY2(m.hasMatch(), qPrintable(e.ausgabe));
        QCOMPARE(m.captured(1).at(3) == QLatin1Char('x'), ausfuehrbar);
        QVERIFY(QFileInfo(m_wurzel + QLatin1Char('/') + pfad).isFile());
    }

    // The unpacked programs must not load anything from the build folder.
    void programmeOhneVerweisAufDenBuildOrdner() {
        if (QStandardPaths::findExecutable(QStringLiteral("readelf")).isEmpty())
            QSKIP("readelf not found");
        for (const char *name : {"zyr418", "zyr418-stand"}) {
            const TErgebnis e =
                fuehreAus(QStringLiteral("readelf"),
                          {QStringLiteral("-d"), m_wurzel + QStringLiteral("/usr/bin/") + name});
            QVERIFY2(e.beendet && e.code == 0, qPrintable(e.ausgabe));
            QVERIFY2(!e.ausgabe.contains(QStringLiteral("RPATH")) &&
                         !e.ausgabe.contains(QStringLiteral("RUNPATH")),
                     qPrintable(e.ausgabe));
        }
    }

    void createDbMachtDatenbankUndUeberschreibtNicht() {
        const QString skript = m_wurzel + QStringLiteral("/usr/share/zyr418/create-db");
        const QString db = m_tmp.filePath(QStringLiteral("einzeln/ZYR418.FDB"));
        QVERIFY(QDir().mkpath(QFileInfo(db).absolutePath()));
        const TErgebnis erst = fuehreAus(skript, {db});
        QVERIFY2(erst.beendet && erst.code == 0, qPrintable(erst.ausgabe));
        QVERIFY(QFileInfo(db).size() > 0);
        const QByteArray vorher = lies(db);
        const TErgebnis nochmal = fuehreAus(skript, {db});
        QVERIFY(nochmal.beendet);
        QCOMPARE(nochmal.code, 1);
        QVERIFY2(nochmal.ausgabe.contains(QStringLiteral("not overwritten")),
                 qPrintable(nochmal.ausgabe));
        QVERIFY(lies(db) == vorher);
    }

    void installiertesProgrammPolltDenStandUndEndetGeordnet() {
        const QString bin = m_wurzel + QStringLiteral("/usr/bin/");
        const QString lauf = m_tmp.filePath(QStringLiteral("lauf"));
        const QString arbeit = lauf + QStringLiteral("/Pruefstand");
        QVERIFY(QDir().mkpath(arbeit + QStringLiteral("/Config")));
        QVERIFY(QDir().mkpath(lauf + QStringLiteral("/Daten")));
        const QString db = lauf + QStringLiteral("/Daten/ZYR418.FDB");
        const TErgebnis erstellt =
            fuehreAus(m_wurzel + QStringLiteral("/usr/share/zyr418/create-db"), {db});
        QVERIFY2(erstellt.beendet && erstellt.code == 0, qPrintable(erstellt.ausgabe));

        const QString standlog = lauf + QStringLiteral("/stand.log");
        Standprozess stand;
        const quint16 port = stand.starten(
            bin + QStringLiteral("zyr418-stand"),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--log"), standlog});
        QVERIFY2(port != 0, qPrintable(stand.ausgabe()));

        const QString ini = QStringLiteral("[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=%1\r\n"
                                           "Frequenz_Z=200\r\nTimeout=2000\r\n"
                                           "[PATH]\r\nZYR418DB=%2\r\n")
                                .arg(port)
                                .arg(QDir::toNativeSeparators(db));
        QVERIFY(schreibe(arbeit + QStringLiteral("/Config/MORVALDE.INI"), ini.toLocal8Bit()));

        QProcess p;
        p.setWorkingDirectory(arbeit);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
        umgebung.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(umgebung);
        // A parameter allows a second copy, so a demo on the same machine does not stop the run.
        p.start(bin + QStringLiteral("zyr418"), {QStringLiteral("paket")});
        QVERIFY(p.waitForStarted(LaufFrist));

        const QString status = arbeit + QStringLiteral("/ZDA/ZDASTAT_PCT_.txt");
        const auto pollt = [&] {
            return lies(standlog).contains(" Z;") && lies(status) == "SB\r\n";
        };
        QTRY_VERIFY_WITH_TIMEOUT(pollt() || p.state() == QProcess::NotRunning, LaufFrist);
        QVERIFY2(p.state() == QProcess::Running, "the installed program ended by itself");
        QVERIFY2(pollt(), qPrintable(QString::fromLocal8Bit(lies(standlog).right(2000))));

        ::kill(pid_t(p.processId()), SIGTERM);
        QVERIFY(p.waitForFinished(LaufFrist));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        // The day log beside the working folder: opened the database without a complaint.
        const QString common = lauf + QStringLiteral("/Gemeinsame Dateien/ZYR418");
        const QStringList logs =
            QDir(common).entryList({QStringLiteral("ZYR418_paket_??????.Log")}, QDir::Files);
        QCOMPARE(logs.size(), 1);
        const QByteArray log = lies(common + QLatin1Char('/') + logs.first());
        QVERIFY2(!log.contains(";Datenbank ;"), log.constData());
        QVERIFY(log.contains("Closed Logfile"));
    }
};

QTEST_GUILESS_MAIN(TestPaket)
#include "tst_paket.moc"
