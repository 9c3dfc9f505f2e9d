// The day log: queue rules, line layout, the change of day, the settings snapshot, file names and
// what happens when the folder cannot be written. Real files in a temporary folder.
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/bzlib_Logging.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray lies(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file's lines without their time prefix; every line must carry one.
QStringList zeilen(const QString &path) {
    static const QRegularExpression zeit(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d;"));
    const QString text = FromAnsi(lies(path));
    QStringList out;
    for (const QString &z : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (!zeit.match(z).hasMatch()) return {QStringLiteral("line without time: ") + z};
        out << z.mid(13);
    }
    return out;
}

QString datei(const QString &was, const QString &name) {
    return QStringLiteral("LOG       ;%1 %2;").arg(was, QDir::toNativeSeparators(name));
}

} // namespace

class TestLogging : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_heute = QDate::currentDate().toString(QStringLiteral("yyMMdd"));
    QString m_morgen = QDate::currentDate().addDays(1).toString(QStringLiteral("yyMMdd"));

    QString logName(const QString &datum) const {
        return CommonAppPath + QStringLiteral("/ZYR418_") + datum + QStringLiteral(".Log");
    }
    QString snapshotName(const QString &datum) const {
        return CommonAppPath + QStringLiteral("/ZYR418_Morvalde_") + datum + QStringLiteral(".ini");
    }
    QDateTime zeit(int tage = 0) const {
        return QDateTime(QDate::currentDate().addDays(tage), QTime(12, 0));
    }

private slots:
    void init() {
        static int n = 0;
        const QString root = m_tmp.path() + QStringLiteral("/run") + QString::number(++n);
        QDir().mkpath(root + QStringLiteral("/Config"));
        AppName = QStringLiteral("ZYR418");
        CommonAppPath = root + QStringLiteral("/common");
        IniFileName = root + QStringLiteral("/Config/MORVALDE.INI");
        QFile ini(IniFileName);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[PROGRAMM]\r\nCOM_Logging=ja\r\n");
        ini.close();
        IniReload();
        Programmparameter.clear();
        COM_Logging = true;
        Programmende = false;
    }
    void cleanup() {
        LogBeenden();
        IniClose();
    }

    void wiederholungen_data() {
        QTest::addColumn<QStringList>("texte");
        QTest::addColumn<QStringList>("erwartet");
        const QStringList zehn(10, QStringLiteral("Timeout"));
        QTest::newRow("ten identical lines give one") << zehn << QStringList{"Timeout"};
        QTest::newRow("alternating lines all stay")
            << QStringList{"a", "b", "a", "b"} << QStringList{"a", "b", "a", "b"};
        QTest::newRow("blanks around do not make a new text")
            << QStringList{"a", " a ", "a\t"} << QStringList{"a"};
    }
    void wiederholungen() {
        QFETCH(QStringList, texte);
        QFETCH(QStringList, erwartet);
        TBZLogFile log;
        for (int i = 0; i < texte.size(); ++i)
            log.Eintragen(i % 2 ? QStringLiteral("I") : QStringLiteral("O"), texte[i], zeit());
        log.Flush();
        QStringList geschrieben = zeilen(log.FileName()).mid(2);
        for (QString &z : geschrieben)
            z = z.mid(11);
        QCOMPARE(geschrieben, erwartet);
    }

    void zeilenform_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("zeile");
        QTest::newRow("tab and line break become blanks")
            << "ErrInfo"
            << "Befehl\tX<BR>\r\nunbekannt" << QByteArray("ErrInfo   ;Befehl X<BR>  unbekannt");
        QTest::newRow("kind longer than 10 is cut") << "Verbindungsaufbau"
                                                    << "ok" << QByteArray("Verbindung;ok");
        QTest::newRow("empty kind is padded") << ""
                                              << "x" << QByteArray("          ;x");
        QTest::newRow("umlauts and euro as Windows-1252")
            << "DLG" << QStringLiteral("Frage Vorlauf wirklich löschen ? 5 €")
            << QByteArray("DLG       ;Frage Vorlauf wirklich l\xf6schen ? 5 \x80");
        QTest::newRow("other characters become blanks")
            << "S" << QStringLiteral("a\u00e9b\u0001c") << QByteArray("S         ;a b c");
    }
    void zeilenform() {
        QFETCH(QString, art);
        QFETCH(QString, text);
        QFETCH(QByteArray, zeile);
        TBZLogFile log;
        log.Eintragen(art, text, zeit());
        log.Flush();
        const QList<QByteArray> bytes = lies(log.FileName()).split('\n');
        QCOMPARE(bytes.size(), 4); // Create, Open, the line, and nothing after the last CR LF
        QVERIFY(bytes[2].endsWith('\r'));
        QCOMPARE(bytes[2].mid(13).chopped(1), zeile);
    }

    void tageswechsel() {
        {
            TBZLogFile log;
            log.Eintragen(QStringLiteral("I"), QStringLiteral("gestern"), zeit());
            log.Eintragen(QStringLiteral("I"), QStringLiteral("heute"), zeit(1));
            log.Flush();
            QCOMPARE(log.Datum(), m_morgen);
            QCOMPARE(log.FileName(), QDir::toNativeSeparators(logName(m_morgen)));
        }
        const QString alt = logName(m_heute), neu = logName(m_morgen);
        QCOMPARE(zeilen(alt), (QStringList{datei("Create Logfile", alt), datei("Open Logfile", alt),
                                           "I         ;gestern", datei("Closed Logfile", alt)}));
        QCOMPARE(zeilen(neu), (QStringList{datei("Create Logfile", neu), datei("Open Logfile", neu),
                                           "I         ;heute", datei("Closed Logfile", neu)}));
        QCOMPARE(lies(snapshotName(m_morgen)), lies(IniFileName));
        QVERIFY(lies(snapshotName(m_morgen)).contains("COM_Logging=ja"));
    }

    void zweiterStartAmSelbenTag() {
        { TBZLogFile erster; }
        const QByteArray snapshot = lies(snapshotName(m_heute));
        QVERIFY(!snapshot.isEmpty());
        IniWriteString(QStringLiteral("Programm"), QStringLiteral("Neu"), QStringLiteral("1"));
        {
            TBZLogFile zweiter;
            zweiter.Eintragen(QStringLiteral("S"), QStringLiteral("verbunden"), zeit());
        }
        const QString name = logName(m_heute);
        QCOMPARE(zeilen(name),
                 (QStringList{datei("Create Logfile", name), datei("Open Logfile", name),
                              datei("Closed Logfile", name), datei("Open Logfile", name),
                              "S         ;verbunden", datei("Closed Logfile", name)}));
        QCOMPARE(lies(snapshotName(m_heute)), snapshot);
    }

    void parameterImDateinamen_data() {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<QString>("teil");
        QTest::newRow("X") << " X "
                           << "ZYR418_X_";
        QTest::newRow("path separators stay in the folder") << "../a\\b"
                                                            << "ZYR418_.._a_b_";
        QTest::newRow("drive colon") << "c:x"
                                     << "ZYR418_c_x_";
    }
    void parameterImDateinamen() {
        QFETCH(QString, parameter);
        QFETCH(QString, teil);
        Programmparameter = QStringList{parameter, QStringLiteral("zweiter")};
        TBZLogFile log;
        const QString erwartet = CommonAppPath + QLatin1Char('/') + teil + m_heute + ".Log";
        QCOMPARE(log.FileName(), QDir::toNativeSeparators(erwartet));
        QVERIFY(QFile::exists(erwartet));
        QVERIFY(QFile::exists(CommonAppPath + QLatin1Char('/') + teil + "Morvalde_" + m_heute +
                              ".ini"));
    }

    void ohneComLoggingKeineDatei() {
        COM_Logging = false;
        LogText(QStringLiteral("ErrInfo"), QStringLiteral("Timeout"));
        LogFlush();
        LogBeenden();
        QVERIFY(!LogDatei());
        QVERIFY(!QDir(CommonAppPath).exists());
    }

    void logTextBisZumEnde() {
        LogText(QStringLiteral("ErrInfo"), QStringLiteral("Timeout"));
        QVERIFY(LogDatei());
        QCOMPARE(LogDatei()->Wartend(), 1);
        LogBeenden();
        LogBeenden();
        QVERIFY(!LogDatei());
        const QString name = logName(m_heute);
        QCOMPARE(zeilen(name).mid(2),
                 (QStringList{"ErrInfo   ;Timeout", datei("Closed Logfile", name)}));
    }

    void ordnerNichtBeschreibbar() {
        // A file where the folder should be: nothing can be created until it is gone.
        QFile sperre(CommonAppPath);
        QVERIFY(sperre.open(QIODevice::WriteOnly));
        sperre.close();
        TBZLogFile log;
        log.Eintragen(QStringLiteral("I"), QStringLiteral("eins"), zeit());
        log.Flush();
        QCOMPARE(log.Wartend(), 1);
        QVERIFY(QFile::remove(CommonAppPath));
        log.Eintragen(QStringLiteral("I"), QStringLiteral("zwei"), zeit());
        log.Flush();
        QCOMPARE(log.Wartend(), 0);
        QCOMPARE(zeilen(log.FileName()).mid(2),
                 (QStringList{"I         ;eins", "I         ;zwei"}));
    }

    // While the file cannot be written, the queue holds at most its byte bound however many and
    // however long the lines are: a text is cut (its length noted), the oldest lines go, and
    // their number is written as soon as the file can be written again.
    void warteschlangeNachBytesBegrenzt() {
        QFile sperre(CommonAppPath);
        QVERIFY(sperre.open(QIODevice::WriteOnly));
        sperre.close();
        TBZLogFile log;
        const int zeilen = 3000;
        for (int i = 0; i < zeilen; ++i)
            log.Eintragen(QStringLiteral("I"),
                          QString::number(i) + QString(100 * 1024, QLatin1Char('x')), zeit());
        log.Flush();
        QVERIFY(log.WartendBytes() <= TBZLogFile::MaxWartendBytes);
        QVERIFY(log.Wartend() < zeilen);
        QCOMPARE(log.Verworfen() + log.Wartend(), qint64(zeilen));

        QVERIFY(QFile::remove(CommonAppPath));
        log.Flush();
        QCOMPARE(log.Wartend(), 0);
        QCOMPARE(log.WartendBytes(), 0);
        const QStringList geschrieben = ::zeilen(log.FileName()).mid(2);
        QCOMPARE(geschrieben.first(),
                 QStringLiteral("LOG       ;%1 Zeilen verworfen: Protokoll konnte nicht "
                                "geschrieben werden")
                     .arg(zeilen - geschrieben.size() + 1));
        const QString letzte = QStringLiteral("I         ;") + QString::number(zeilen - 1) +
                               QString(TBZLogFile::MaxTextZeichen - 4, QLatin1Char('x')) +
                               QStringLiteral(" ... (gekürzt, %1 Zeichen)").arg(4 + 100 * 1024);
        QCOMPARE(geschrieben.last(), letzte);
    }

    // A queue past the flush threshold is written without waiting for the minute.
    void grosseWarteschlangeFrueherGeschrieben() {
        LogText(QStringLiteral("I"), QStringLiteral("erste"));
        TBZLogFile *log = LogDatei();
        QVERIFY(log);
        qint64 bytes = 0;
        for (int i = 0; bytes <= TBZLogFile::FlushSchwelle; ++i) {
            LogText(QStringLiteral("I"), QString::number(i) + QString(8000, QLatin1Char('y')));
            bytes = log->WartendBytes();
        }
        QTRY_COMPARE(log->Wartend(), 0);
        QVERIFY(::zeilen(log->FileName()).contains(QStringLiteral("I         ;erste")));
    }

    void tageswechselBeimBeenden() {
        TBZLogFile log;
        log.Eintragen(QStringLiteral("I"), QStringLiteral("heute"), zeit());
        log.Eintragen(QStringLiteral("I"), QStringLiteral("morgen"), zeit(1));
        Programmende = true;
        log.Beenden();
        const QString alt = logName(m_heute);
        QCOMPARE(zeilen(alt).mid(2),
                 (QStringList{"I         ;heute", datei("Closed Logfile", alt)}));
        QVERIFY(!QFile::exists(logName(m_morgen)));
    }
};

QTEST_MAIN(TestLogging)
#include "tst_logging.moc"
