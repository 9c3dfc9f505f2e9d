// The library's start-up in a temporary application folder: the settings file it leaves behind,
// its fatal messages, the single-instance rule, the formats and texts it sets, and bad files.
#include "TempAppPath.h"
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"

#include <QtTest>

namespace {

const QString ignorieren = QStringLiteral("Ignorieren");
const QString abbrechen = QStringLiteral("Abbrechen");

// Answers the message boxes of the start-up and keeps their texts.
struct TBoxen {
    QStringList texte;
    QString antwort = ignorieren;

    TBoxen() {
        SetMeldungsboxHandler([this](TBoxArt, const QString &text, TBoxKnoepfe knoepfe) {
            texte << text;
            if (knoepfe == TBoxKnoepfe::Ok) return TBoxErgebnis::Ok;
            return antwort == ignorieren ? TBoxErgebnis::Ignorieren : TBoxErgebnis::Abbrechen;
        });
    }
    ~TBoxen() { SetMeldungsboxHandler({}); }
};

// The entries of a settings file as "SECTION|key=value", in file order.
QStringList eintraege(const QByteArray &datei) {
    QStringList liste;
    QString sektion;
    for (const QString &roh : FromAnsi(datei).split(QLatin1Char('\n'))) {
        const QString zeile = roh.trimmed();
        if (zeile.startsWith(QLatin1Char('[')))
            sektion = zeile.mid(1, zeile.size() - 2);
        else if (zeile.contains(QLatin1Char('=')))
            liste << sektion + QLatin1Char('|') + zeile;
    }
    return liste;
}

// One start in a temporary application folder as the working directory. The lock file goes to
// the folder's parent (TMPDIR), and everything the start holds is freed before the folder goes.
struct TStart {
    TempAppPath app;
    TBoxen boxen;
    QByteArray altesTmp = qgetenv("TMPDIR");

    explicit TStart(bool mitConfig = true) : app(mitConfig) {
        qputenv("TMPDIR", QFile::encodeName(app.root()));
        app.alsArbeitsordner();
    }
    ~TStart() {
        BZEnde();
        SetzeTooltipDauer(-1);
        if (altesTmp.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", altesTmp);
    }
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

    // Every start leaves its lock in its own temp folder, not in the machine's.
    void start(const TempAppPath &app) {
        qputenv("TMPDIR", QFile::encodeName(app.root()));
        app.alsArbeitsordner();
    }

private slots:
    void initTestCase() {
        OberflaecheEinrichten(); // the screen size and boxes as the program has them
    }
    void cleanup() {
        BZEnde();
        SetzeTooltipDauer(-1);
    }

    // The first start of a fresh installation ends with a complete settings file: every key
    // read whose default is not empty and holds no macro, with that default, in reading order.
    void ersterStart() {
        TStart t(false);
        auto &app = t.app;
        QVERIFY(BZInit({}));
        QCOMPARE(t.boxen.texte, QStringList{"INI-File nicht gefunden. Programm wird beendet."});
        QVERIFY(!IniIstOffen());

        const QString a = app.appPath(), r = app.root();
        const QSize bereich = Arbeitsbereich();
        const QStringList pfade{
            "Datapath=" + a + "/Data",
            "Exportpath=" + a + "/Export",
            "CommonfilePath=" + r + "/Gemeinsame Dateien",
            "CommonAppPath=" + r + "/Gemeinsame Dateien/BZLIB_TST_STARTUP",
            "Reportspath=" + a + "/Reports",
            "Scriptspath=" + a + "/Scripts",
            "Temppath=" + a + "/Temp",
            "Defaultspath=" + a + "/Defaults",
            "Resourcepath=" + a + "/Resource",
            "Ramdiskpath=" + a + "/Data",
            "Archivpath=" + a + "/Archiv",
        };
        QStringList erwartet;
        for (const QString &p : pfade)
            erwartet << "PATH|" + p;
        const QStringList programm{
            "DebugModus=false",
            "DebugSQL=false",
            "COM_Logging=true",
            "Default_NKStellen=4",
            "Fullscreen=true",
            "Screen_Height_Max=" + QString::number(bereich.height()),
            "Screen_Width_Max=" + QString::number(bereich.width()),
            "CSV_Kommazeichen_Wert=44",
            "CSV_Trennzeichen_Wert=59",
            "CSV_Dateierweiterung=csv",
            "MyDatetimeFormat=DD.MM.YYYY hh:mm:ss",
            "Testmodus=false",
            "UseExterneProgramme=false",
            "KundenProgrammHeader=_",
            "Projekt=_",
            "Hintdauer=5000",
            "Localized_Boolean=true", // read while the flag itself is still unset
        };
        for (const QString &p : programm)
            erwartet << "PROGRAMM|" + p;
        const QStringList worte{"fail_String=fail",       "Pass_String=pass",
                                "Inaktiv_String=inaktiv", "Aktiv_String=aktiv",
                                "False_String=false",     "True_String=true",
                                "Falsch_String=nein",     "Wahr_String=ja",
                                "aus_String=aus",         "ein_String=ein"};
        for (const QString &p : worte)
            erwartet << "STRING_CONSTANTS|" + p;
        QCOMPARE(eintraege(app.liesIni()), erwartet);

        for (const QString &p : pfade)
            QVERIFY2(QFileInfo(p.section(QLatin1Char('='), 1)).isDir(), qPrintable(p));
    }

    void globaleNachStart() {
        TStart t;
        auto &app = t.app;
        app.schreibeIni("[PROGRAMM]\r\nKundenProgrammHeader=Werk 2\r\n");
        auto &boxen = t.boxen;
        QVERIFY(BZInit({QStringLiteral("Stand7")}));
        QVERIFY(boxen.texte.isEmpty());
        QCOMPARE(AppName, QStringLiteral("BZLIB_TST_STARTUP"));
        QCOMPARE(Programmparameter, QStringList{"Stand7"});
        QCOMPARE(AppPath, app.appPath());
        QCOMPARE(VERADAPath, app.root());
        QCOMPARE(Configpath, app.configPath());
        QCOMPARE(IniFileName, app.iniFile());
        QCOMPARE(Startdatum, QDate::currentDate());
        QVERIFY(!Programmende);
        QVERIFY(!EntwicklungsumgebungAktiv);
        QCOMPARE(KundenInfo, QStringLiteral("Werk 2"));
        QCOMPARE(Projekt, QString());
        QCOMPARE(CSV_Dateierweiterung, QStringLiteral(".csv"));
        QCOMPARE(Buildinfo, QStringLiteral("build " ZYR_VERSION));
        QCOMPARE(Produkinfo, QStringLiteral("BZLIB_TST_STARTUP " ZYR_VERSION " Werk 2"));
        QCOMPARE(GlobalValue(QStringLiteral("PROGRAMM.produkname")).toString(), AppName);
        QCOMPARE(GlobalValue(QStringLiteral("SystemPath.Current")).toString(), AppPath);
        // The text after a macro keeps its case: this file system tells case apart.
        QCOMPARE(ExpandMacros(QStringLiteral("$CURRENT/x")), AppPath + QStringLiteral("/x"));
        QCOMPARE(ExpandMacros(QStringLiteral("$DATAPATH/Xy")), Datapath + QStringLiteral("/Xy"));
        QCOMPARE(GlobalValue(QStringLiteral("USER.Profil")).toString(), QStringLiteral("STANDARD"));
        // Booleans read after the start-up are written as ja/nein.
        QVERIFY(!IniReadBool(QStringLiteral("ZYR418"), QStringLiteral("Spaeter"), false));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("ZYR418"), QStringLiteral("Spaeter")),
                 QStringLiteral("nein"));
    }

    void abbrechenOhneEinstellungsdatei() {
        TStart t(false);
        auto &app = t.app;
        auto &boxen = t.boxen;
        boxen.antwort = abbrechen;
        QVERIFY(!BZInit({}));
        QCOMPARE(boxen.texte, QStringList{"INI-File nicht gefunden. Programm wird beendet."});
        QVERIFY(QFileInfo(app.configPath()).isDir());
        QVERIFY(!QFile::exists(app.iniFile()));
    }

    // Fatal situations: the message, then the start-up says stop.
    void abbrueche_data() {
        QTest::addColumn<QString>("lage");
        QTest::addColumn<QString>("meldung");
        QTest::newRow("folder named Desktop") << "desktop"
                                              << "Startpfad (Desktop) nicht erlaubt";
        QTest::newRow("Config is a file") << "configdatei"
                                          << "Fehler Configpath";
        // The path and the cause, so that the technician can mend it.
        QTest::newRow("settings file is a folder")
            << "inidir"
            << "Fehler in IniFile %INI%: ist ein Ordner, keine Datei";
    }
    void abbrueche() {
        QFETCH(QString, lage);
        QFETCH(QString, meldung);
        TStart t(false);
        auto &app = t.app;
        if (lage == QLatin1String("desktop")) {
            QDir().mkpath(app.pfad(QStringLiteral("Desktop/Stand")));
            QDir::setCurrent(app.pfad(QStringLiteral("Desktop/Stand")));
        } else if (lage == QLatin1String("configdatei")) {
            TempAppPath::schreiben(app.configPath(), "keine Mappe");
        } else {
            QDir().mkpath(app.iniFile());
        }
        auto &boxen = t.boxen;
        QVERIFY(!BZInit({}));
        QCOMPARE(boxen.texte,
                 QStringList{QString(meldung).replace(QStringLiteral("%INI%"),
                                                      QDir::toNativeSeparators(app.iniFile()))});
        QVERIFY(!EinzelstartGesperrt());
    }

    void einzelstart_data() {
        QTest::addColumn<QString>("vorher"); // what holds the lock before the start
        QTest::addColumn<QStringList>("parameter");
        QTest::addColumn<bool>("laeuft");
        QTest::newRow("second copy without parameters stops") << "kopie" << QStringList() << false;
        QTest::newRow("second copy with a parameter runs") << "kopie" << QStringList{"2"} << true;
        QTest::newRow("lock of a crashed copy is taken over") << "absturz" << QStringList() << true;
    }
    void einzelstart() {
        QFETCH(QString, vorher);
        QFETCH(QStringList, parameter);
        QFETCH(bool, laeuft);
        TStart t;
        auto &app = t.app;
        app.schreibeIni("[PROGRAMM]\r\n");
        auto &boxen = t.boxen;
        if (vorher == QLatin1String("kopie")) {
            QVERIFY(BZInit({}));
        } else {
            // A lock file whose owner no longer exists.
            TempAppPath::schreiben(app.root() + QStringLiteral("/BZLIB_TST_STARTUP.lock"),
                                   "2147480000\nzyr418\n" + QSysInfo::machineHostName().toUtf8() +
                                       "\n");
        }
        QCOMPARE(BZInit(parameter), laeuft);
        const QStringList erwartet =
            laeuft ? QStringList()
                   : QStringList{"BZLIB_TST_STARTUP läuft bereits auf diesem Rechner"};
        QCOMPARE(boxen.texte, erwartet);
        QVERIFY(EinzelstartGesperrt());
    }

    void arbeitsordnerWurzel() {
        // From the root folder the program's own folder is the application folder.
        TStart t;
        QDir::setCurrent(QStringLiteral("/"));
        const QString eigene = QCoreApplication::applicationDirPath();
        const bool configDa = QFileInfo::exists(eigene + QStringLiteral("/Config"));
        auto &boxen = t.boxen;
        boxen.antwort = abbrechen;
        const bool iniDa = QFileInfo::exists(eigene + QStringLiteral("/Config/MORVALDE.INI"));
        QCOMPARE(BZInit({}), iniDa);
        QCOMPARE(AppPath, eigene);
        if (!configDa) QDir(eigene + QStringLiteral("/Config")).removeRecursively();
    }

    void kommazeichen_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("zahl");         // FloatToStrNk(2, 3.14159) after the start
        QTest::addColumn<QString>("floatDefault"); // as a later float read writes it
        QTest::addColumn<QString>("liste");
        QTest::newRow("default comma") << QByteArray() << "3,14"
                                       << "12,5"
                                       << ";";
        QTest::newRow("46 makes the point") << QByteArray("CSV_Kommazeichen_Wert=46\r\n") << "3.14"
                                            << "12.5"
                                            << ";";
        QTest::newRow("list separator tab") << QByteArray("CSV_Trennzeichen_Wert=9\r\n") << "3,14"
                                            << "12,5"
                                            << "\t";
        QTest::newRow("codes that name nothing are ignored")
            << QByteArray("CSV_Kommazeichen_Wert=0\r\nCSV_Trennzeichen_Wert=99999\r\n") << "3,14"
            << "12,5"
            << ";";
    }
    void kommazeichen() {
        QFETCH(QByteArray, ini);
        QFETCH(QString, zahl);
        QFETCH(QString, floatDefault);
        QFETCH(QString, liste);
        TStart t;
        auto &app = t.app;
        app.schreibeIni("[PROGRAMM]\r\n" + ini);
        QVERIFY(BZInit({}));
        QCOMPARE(FloatToStrNk(2, 3.14159), zahl);
        QCOMPARE(QString(Formate().ListSeparator), liste);
        QCOMPARE(IniReadFloat(QStringLiteral("ZYR418"), QStringLiteral("Faktor"), 12.5), 12.5);
        QCOMPARE(app.wertAufPlatte(QStringLiteral("ZYR418"), QStringLiteral("Faktor")),
                 floatDefault);
    }

    // The export and import folders have one key each, however the file spells it: the start-up
    // and the main window read the same folder, and the import folder picked last is kept there.
    void ordnerSchluessel() {
        TStart t;
        auto &app = t.app;
        app.schreibeIni("[Path]\r\nEXPORTPATH=$APPPATH/Ausgabe\r\nimportpath=$APPPATH/Eingang\r\n");
        QVERIFY(BZInit({}));
        const QString ausgabe = app.pfad(QStringLiteral("Ausgabe"));
        QCOMPARE(Exportpath, ausgabe);
        QCOMPARE(ExportordnerLesen(), ausgabe);
        QCOMPARE(ImportordnerLesen(), app.pfad(QStringLiteral("Eingang")));
        QVERIFY(QFileInfo(app.pfad(QStringLiteral("Eingang"))).isDir());
        ImportordnerSchreiben(app.pfad(QStringLiteral("Neu")));
        QCOMPARE(ImportordnerLesen(), app.pfad(QStringLiteral("Neu")));
        QVERIFY(IniFlush());
        QCOMPARE(app.wertAufPlatte(QStringLiteral("PATH"), QStringLiteral("ImportPath")),
                 app.pfad(QStringLiteral("Neu")));
        QCOMPARE(FromAnsi(app.liesIni()).count(QStringLiteral("xportpath="), Qt::CaseInsensitive),
                 1);
    }

    void hintdauer_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("dauer");
        QTest::newRow("default 5000") << QByteArray() << 5000;
        QTest::newRow("2500 leaves the toolkit's time") << QByteArray("Hintdauer=2500\r\n") << -1;
        QTest::newRow("own value") << QByteArray("Hintdauer=800\r\n") << 800;
    }
    void hintdauer() {
        QFETCH(QByteArray, ini);
        QFETCH(int, dauer);
        TStart t;
        auto &app = t.app;
        app.schreibeIni("[PROGRAMM]\r\n" + ini);
        QVERIFY(BZInit({}));
        QCOMPARE(TooltipDauer(), dauer);
    }

    void externeProgramme_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("liste");
        const QString office = QStringLiteral("C:\\Programme\\Microsoft Office\\Office");
        QTest::newRow("defaults written")
            << QByteArray("[PROGRAMM]\r\nUseExterneProgramme=ja\r\n")
            << QStringList{"MS-Word=" + office + "\\WINWORD.exe", "MS-Word_PATH=" + office,
                           "MS-EXCEL=" + office + "\\EXCEL.exe", "MS-EXCEL_PATH=" + office};
        QTest::newRow("own section kept")
            << QByteArray(
                   "[PROGRAMM]\r\nUseExterneProgramme=1\r\n[ExterneProgramme]\r\nCalc=/bin/x\r\n")
            << QStringList{"Calc=/bin/x"};
        QTest::newRow("switched off")
            << QByteArray("[ExterneProgramme]\r\nCalc=/bin/x\r\n") << QStringList();
    }
    void externeProgramme() {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, liste);
        TStart t;
        auto &app = t.app;
        app.schreibeIni(ini);
        QVERIFY(BZInit({}));
        QCOMPARE(Externe_Programme, liste);
        if (!liste.isEmpty())
            QCOMPARE(app.wertAufPlatte(QStringLiteral("EXTERNEPROGRAMME"),
                                       liste.first().section(QLatin1Char('='), 0, 0)),
                     liste.first().section(QLatin1Char('='), 1));
    }

    // An update file is applied before any setting is read.
    void updateBeimStart() {
        TStart t;
        auto &app = t.app;
        app.schreibeIni("[PROGRAMM]\r\nHintdauer=3000\r\n");
        TempAppPath::schreiben(app.configPath() + QStringLiteral("/UPDATE.INI"),
                               "REN_KEY PROGRAMM,Hintdauer,Tooltipzeit\r\n");
        QVERIFY(BZInit({}));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("PROGRAMM"), QStringLiteral("Tooltipzeit")),
                 QStringLiteral("3000"));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("PROGRAMM"), QStringLiteral("Hintdauer")),
                 QStringLiteral("5000"));
        QVERIFY(QFile::exists(app.configPath() + QStringLiteral("/UPDATES/Update_001.INI")));
        QVERIFY(!QFile::exists(app.configPath() + QStringLiteral("/UPDATE.INI")));
    }

    // Whatever the settings or update file holds, the start goes on and keeps the valid entries.
    void schlechteDateien_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("update");
        const QByteArray binaer("\x00\x01\xff[\x00]=\x00\x0b\x0c\x1a\r\n\x80\x81", 15);
        QTest::newRow("binary settings") << binaer << QByteArray();
        QTest::newRow("binary update") << QByteArray() << binaer;
        QTest::newRow("garbage update lines")
            << QByteArray()
            << QByteArray("DEL_SECTION\r\nDEL_KEY\r\nDEL_KEY ,x\r\nDEL_KEY KEEP\r\nREN_KEY\r\n"
                          "REN_KEY KEEP\r\nREN_KEY KEEP,A\r\nREN_KEY ,,\r\nREN_KEY KEEP,A,A\r\n"
                          "[\r\n[]\r\n=x\r\nohne Gleich\r\n[KEEP\r\nA=kaputt\r\n");
        QByteArray gross;
        gross.reserve(52 << 20);
        const QByteArray zeile(
            "Ballast-Zeile ohne Gleichheitszeichen \x01\x02\xfe\r\n[X]\r\nk=v\r\n");
        while (gross.size() < (50 << 20))
            gross += zeile;
        QTest::newRow("50 MB settings file") << gross << QByteArray();
        QTest::newRow("50 MB update file") << QByteArray() << gross;
    }
    void schlechteDateien() {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, update);
        TStart t;
        auto &app = t.app;
        app.schreibeIni(ini + "\r\n[KEEP]\r\nA=1\r\nB=2\r\n" + ini.left(4096));
        if (!update.isEmpty())
            TempAppPath::schreiben(app.configPath() + QStringLiteral("/UPDATE.INI"), update);
        auto &boxen = t.boxen;
        QVERIFY(BZInit({}));
        QVERIFY(boxen.texte.isEmpty());
        QCOMPARE(app.wertAufPlatte(QStringLiteral("KEEP"), QStringLiteral("A")),
                 QStringLiteral("1"));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("KEEP"), QStringLiteral("B")),
                 QStringLiteral("2"));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("PROGRAMM"), QStringLiteral("Hintdauer")),
                 QStringLiteral("5000"));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
