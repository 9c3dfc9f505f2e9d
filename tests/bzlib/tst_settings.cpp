// The settings file: typed reads with their write-back rules, colour texts, the named-value table
// with its path macros, window bounds, a flush that never leaves a broken file, and bad input.
#include "Tageslog.h"
#include "TempAppPath.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform.h"

#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const QString keiner = QStringLiteral("<none>");

QString farbe(TColor c) {
    return QStringLiteral("$%1").arg(quint32(c), 8, 16, QLatin1Char('0'));
}

// Runs one typed read of [TEST] Key with the default given as text; the result as text.
QString lies(const QString &art, const QString &def) {
    const QString s = QStringLiteral("TEST"), k = QStringLiteral("Key");
    if (art == QLatin1String("S")) return IniReadString(s, k, def);
    if (art == QLatin1String("E")) return IniReadExpanded(s, k, def);
    if (art == QLatin1String("I")) return QString::number(IniReadInteger(s, k, def.toInt()));
    if (art == QLatin1String("F"))
        return QString::number(IniReadFloat(s, k, def.toDouble()), 'g', 15);
    if (art == QLatin1String("B"))
        return IniReadBool(s, k, def == QLatin1String("1")) ? QStringLiteral("1")
                                                            : QStringLiteral("0");
    TColor d = 0;
    StringToColor(def, d);
    return farbe(IniReadColor(s, k, d));
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void cleanup() {
        IniFreigeben();
        Formate() = TFormate();
    }

    void leseregeln_data() {
        QTest::addColumn<QString>("art");
        QTest::addColumn<QString>("inDatei"); // the value in the file, or <none>
        QTest::addColumn<QString>("def");
        QTest::addColumn<QString>("ergebnis");
        QTest::addColumn<QString>("danach"); // the value in the file afterwards, or <none>

        QTest::newRow("S missing key gets its default") << "S" << keiner << "abc"
                                                        << "abc"
                                                        << "abc";
        QTest::newRow("S empty default never written") << "S" << keiner << ""
                                                       << "" << keiner;
        QTest::newRow("S empty value stays empty") << "S"
                                                   << ""
                                                   << "abc"
                                                   << ""
                                                   << "";
        QTest::newRow("S other case kept") << "S"
                                           << "ABC"
                                           << "abc"
                                           << "ABC"
                                           << "ABC";
        QTest::newRow("S own value kept") << "S"
                                          << "xyz"
                                          << "abc"
                                          << "xyz"
                                          << "xyz";
        QTest::newRow("E plain default written") << "E" << keiner << "plain"
                                                 << "plain"
                                                 << "plain";
        // The text around a macro keeps its case where file names tell case apart.
        const bool fall = DateinamenUnterscheidenGrossKlein();
        QTest::newRow("E default with macro not written")
            << "E" << keiner << "$APPPATH/Protokolle"
            << (fall ? "<app>/Protokolle" : "<app>/PROTOKOLLE") << keiner;
        QTest::newRow("E value expanded, kept as written")
            << "E"
            << "$APPPATH/x"
            << "abc" << (fall ? "<app>/x" : "<app>/X") << "$APPPATH/x";
        QTest::newRow("I missing key gets its default") << "I" << keiner << "7"
                                                        << "7"
                                                        << "7";
        QTest::newRow("I empty value replaced") << "I"
                                                << ""
                                                << "7"
                                                << "7"
                                                << "7";
        QTest::newRow("I invalid value replaced") << "I"
                                                  << "12,5"
                                                  << "7"
                                                  << "7"
                                                  << "7";
        QTest::newRow("I own value kept") << "I"
                                          << "-12"
                                          << "7"
                                          << "-12"
                                          << "-12";
        QTest::newRow("F missing key, comma text") << "F" << keiner << "12.5"
                                                   << "12.5"
                                                   << "12,5";
        QTest::newRow("F empty value gives 0") << "F"
                                               << ""
                                               << "12.5"
                                               << "0"
                                               << "";
        QTest::newRow("F point accepted") << "F"
                                          << "3.25"
                                          << "12.5"
                                          << "3.25"
                                          << "3.25";
        QTest::newRow("F invalid keeps text") << "F"
                                              << "abc"
                                              << "12.5"
                                              << "12.5"
                                              << "abc";
        QTest::newRow("F Inf") << "F"
                               << "inf"
                               << "1"
                               << "inf"
                               << "inf";
        QTest::newRow("B missing key as true/false") << "B" << keiner << "1"
                                                     << "1"
                                                     << "true";
        QTest::newRow("B empty value is false") << "B"
                                                << ""
                                                << "1"
                                                << "0"
                                                << "";
        QTest::newRow("B Ja") << "B"
                              << "Ja "
                              << "0"
                              << "1"
                              << "Ja";
        QTest::newRow("B I.O.") << "B"
                                << "i.o."
                                << "0"
                                << "1"
                                << "i.o.";
        QTest::newRow("B -1") << "B"
                              << "-1"
                              << "0"
                              << "1"
                              << "-1";
        QTest::newRow("B nein") << "B"
                                << "nein"
                                << "1"
                                << "0"
                                << "nein";
        QTest::newRow("C missing key gets its name")
            << "C" << keiner << "clRed" << farbe(0xFF) << "clRed";
        QTest::newRow("C hex kept") << "C"
                                    << "$00FF8000"
                                    << "clRed" << farbe(0xFF8000) << "$00FF8000";
        QTest::newRow("C decimal read as colour") << "C"
                                                  << "255"
                                                  << "clBlue" << farbe(0xFF) << "255";
        QTest::newRow("C decimal default rewritten as name") << "C"
                                                             << "255"
                                                             << "clRed" << farbe(0xFF) << "clRed";
        QTest::newRow("C negative decimal is a system colour")
            << "C"
            << "-16777201"
            << "clRed" << farbe(TColor(0xFF00000F)) << "-16777201";
        QTest::newRow("C name in other case")
            << "C"
            << "CLBTNFACE"
            << "clRed" << farbe(TColor(0xFF00000F)) << "CLBTNFACE";
        QTest::newRow("C unknown name replaced") << "C"
                                                 << "bogus"
                                                 << "clBlue" << farbe(0xFF0000) << "clBlue";
        QTest::newRow("C number beyond 32 bits replaced")
            << "C"
            << "99999999999"
            << "clBlue" << farbe(0xFF0000) << "clBlue";
    }
    void leseregeln() {
        QFETCH(QString, art);
        QFETCH(QString, inDatei);
        QFETCH(QString, def);
        QFETCH(QString, ergebnis);
        QFETCH(QString, danach);
        TempAppPath app;
        QByteArray ini = "[TEST]\r\nOther=1\r\n";
        if (inDatei != keiner) ini += "Key=" + ToAnsi(inDatei) + "\r\n";
        app.schreibeIni(ini);
        app.aktivieren();

        QCOMPARE(lies(art, def), QString(ergebnis).replace(QLatin1String("<app>"), app.appPath()));
        bool gefunden = false;
        const QString wert =
            app.wertAufPlatte(QStringLiteral("TEST"), QStringLiteral("Key"), &gefunden);
        QCOMPARE(gefunden ? wert : keiner, danach);
        QVERIFY(GlobalValue(QStringLiteral("test.Key")).isValid());
    }

    void boolNachStartAlsJaNein() {
        TempAppPath app;
        app.aktivieren();
        Formate().Localized_Boolean = true;
        QCOMPARE(IniReadBool(QStringLiteral("Programm"), QStringLiteral("Spaeter"), false), false);
        QCOMPARE(app.wertAufPlatte(QStringLiteral("PROGRAMM"), QStringLiteral("Spaeter")),
                 QStringLiteral("nein"));
        QVERIFY(app.liesIni().contains("[PROGRAMM]"));
    }

    void farbtexte_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("wert");
        const struct {
            const char *name;
            quint32 wert;
        } namen[] = {
            {"clBlack", 0x000000},     {"clMaroon", 0x000080},     {"clGreen", 0x008000},
            {"clOlive", 0x008080},     {"clNavy", 0x800000},       {"clPurple", 0x800080},
            {"clTeal", 0x808000},      {"clGray", 0x808080},       {"clSilver", 0xC0C0C0},
            {"clRed", 0x0000FF},       {"clLime", 0x00FF00},       {"clYellow", 0x00FFFF},
            {"clBlue", 0xFF0000},      {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},
            {"clWhite", 0xFFFFFF},     {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
            {"clCream", 0xF0FBFF},     {"clMedGray", 0xA4A0A0},    {"clNone", 0x1FFFFFFF},
            {"clDefault", 0x20000000},
        };
        for (const auto &n : namen)
            QTest::newRow(n.name) << QString::fromLatin1(n.name) << n.wert;
        const char *system[] = {"clScrollBar",
                                "clBackground",
                                "clActiveCaption",
                                "clInactiveCaption",
                                "clMenu",
                                "clWindow",
                                "clWindowFrame",
                                "clMenuText",
                                "clWindowText",
                                "clCaptionText",
                                "clActiveBorder",
                                "clInactiveBorder",
                                "clAppWorkSpace",
                                "clHighlight",
                                "clHighlightText",
                                "clBtnFace",
                                "clBtnShadow",
                                "clGrayText",
                                "clBtnText",
                                "clInactiveCaptionText",
                                "clBtnHighlight",
                                "cl3DDkShadow",
                                "cl3DLight",
                                "clInfoText",
                                "clInfoBk",
                                nullptr,
                                "clHotLight",
                                "clGradientActiveCaption",
                                "clGradientInactiveCaption",
                                "clMenuHighlight",
                                "clMenuBar"};
        for (quint32 i = 0; i < sizeof system / sizeof *system; ++i)
            if (system[i])
                QTest::newRow(system[i]) << QString::fromLatin1(system[i]) << (0xFF000000u + i);
        QTest::newRow("unnamed as hex") << "$00FF8000" << 0x00FF8000u;
        QTest::newRow("unnamed system index 25") << "$FF000019" << 0xFF000019u;
    }
    void farbtexte() {
        QFETCH(QString, name);
        QFETCH(quint32, wert);
        QCOMPARE(ColorToString(TColor(wert)), name);
        TColor gelesen = 0;
        QVERIFY(StringToColor(name, gelesen));
        QCOMPARE(quint32(gelesen), wert);
        QVERIFY(StringToColor(QString::number(wert), gelesen));
        QCOMPARE(quint32(gelesen), wert);

        TempAppPath app;
        app.aktivieren();
        IniWriteColor(QStringLiteral("Farben"), QStringLiteral("Kanal"), TColor(wert));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("FARBEN"), QStringLiteral("Kanal")), name);
    }

    void makros_data() {
        QTest::addColumn<QStringList>("eintraege"); // "NAME=value"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ergebnis");
        QTest::addColumn<bool>("gross"); // the rest of the text upper-cased (Windows rule)
        const QStringList app{QStringLiteral("PATH.AppPath=D:\\Pruefstand")};
        QTest::newRow("application folder") << app << "$APPPATH\\Protokolle"
                                            << "D:\\Pruefstand\\PROTOKOLLE" << true;
        QTest::newRow("without $ unchanged") << app << "abc\\def"
                                             << "abc\\def" << true;
        QTest::newRow("macro in any case") << app << "$apppath\\x"
                                           << "D:\\Pruefstand\\X" << true;
        QTest::newRow("unknown macro upper-cased") << app << "$FOO\\x"
                                                   << "$FOO\\X" << true;
        QTest::newRow("no path entries: unchanged") << QStringList() << "$FOO\\x"
                                                    << "$FOO\\x" << true;
        QTest::newRow("other sections are no macros")
            << (QStringList(app) << QStringLiteral("PROGRAMM.Foo=bar")) << "$FOO"
            << "$FOO" << true;
        QTest::newRow("own macro inserted once")
            << QStringList{QStringLiteral("PATH.Datapath=$DATAPATH/sub")} << "$DATAPATH/x"
            << "$DATAPATH/sub/X" << true;
        QTest::newRow("inserted values keep their case")
            << QStringList{QStringLiteral("PATH.AppPath=/tmp/Ab"),
                           QStringLiteral("PATH.Datapath=/d/Cd")}
            << "$DATAPATH/$APPPATH/e"
            << "/d/Cd//tmp/Ab/E" << true;
        QTest::newRow("inserted text not searched again")
            << QStringList{QStringLiteral("PATH.AppPath=$DATAPATH"),
                           QStringLiteral("PATH.Datapath=/d")}
            << "$APPPATH/$DATAPATH"
            << "$DATAPATH//d" << true;
        const QStringList win{QStringLiteral("SystemPath.Windows=/w"),
                              QStringLiteral("SystemPath.WindowsTemp=/t")};
        QTest::newRow("longer macro wins") << win << "$WINDOWSTEMP/x"
                                           << "/t/X" << true;
        QTest::newRow("shorter macro still works") << win << "$WINDOWS/x"
                                                   << "/w/X" << true;
        QTest::newRow("empty value removes the macro")
            << QStringList{QStringLiteral("SystemPath.CommonFiles=")} << "$COMMONFILES/x"
            << "/X" << true;
        const QStringList pruefstand{QStringLiteral("PATH.AppPath=/srv/Pruefstand")};
        QTest::newRow("case kept: application folder") << pruefstand << "$APPPATH/Ausgabe"
                                                       << "/srv/Pruefstand/Ausgabe" << false;
        QTest::newRow("case kept: macro in any case") << pruefstand << "$AppPath/ausgabe"
                                                      << "/srv/Pruefstand/ausgabe" << false;
        QTest::newRow("case kept: unknown macro") << pruefstand << "$FOO/x"
                                                  << "$FOO/x" << false;
        QTest::newRow("case kept: file name")
            << QStringList{QStringLiteral("PATH.Datapath=/d/Data")} << "$DATAPATH/zyr418.fdb"
            << "/d/Data/zyr418.fdb" << false;
    }
    void makros() {
        QFETCH(QStringList, eintraege);
        QFETCH(QString, text);
        QFETCH(QString, ergebnis);
        QFETCH(bool, gross);
        ClearGlobalValues();
        for (const QString &e : eintraege)
            SetGlobalValue(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
        QCOMPARE(ExpandMacros(text, gross), ergebnis);
    }

    // On this system file names tell case apart: an expanded folder names the folder written.
    void makrosBehaltenSchreibungDesDateisystems() {
        QVERIFY(DateinamenUnterscheidenGrossKlein());
        TempAppPath app;
        app.aktivieren();
        QCOMPARE(ExpandMacros(QStringLiteral("$AppPath/Ausgabe")),
                 app.appPath() + QStringLiteral("/Ausgabe"));
        SetGlobalValue(QStringLiteral("PATH.Datapath"), app.pfad(QStringLiteral("Data")));
        QCOMPARE(ExpandMacros(QStringLiteral("$DATAPATH/zyr418.fdb")),
                 app.pfad(QStringLiteral("Data/zyr418.fdb")));
    }

    void wertetabelle() {
        ClearGlobalValues();
        QCOMPARE(GlobalValue(QStringLiteral("user.profil")).toString(), QStringLiteral("STANDARD"));
        QVERIFY(GlobalValue(QStringLiteral("USER.Name")).isValid());
        SetGlobalValue(QStringLiteral("Path.X"), 1);
        SetGlobalValue(QStringLiteral("PATH.x"), QStringLiteral("/neu"));
        QCOMPARE(GlobalValue(QStringLiteral("path.X")).toString(), QStringLiteral("/neu"));
        QCOMPARE(ExpandMacros(QStringLiteral("$x")), QStringLiteral("/neu"));
    }

    void fensterposition_data() {
        QTest::addColumn<QString>("inDatei");
        QTest::addColumn<QString>("ergebnis");
        QTest::addColumn<QString>("danach");
        QTest::newRow("none stored: current bounds kept and written") << keiner << "10,20,300,400"
                                                                      << "10,20,300,400";
        QTest::newRow("stored bounds") << "1,2,3,4"
                                       << "1,2,3,4"
                                       << "1,2,3,4";
        QTest::newRow("bad fields give 0") << "5,x,7"
                                           << "5,0,7,0"
                                           << "5,x,7";
        QTest::newRow("empty text") << ""
                                    << "0,0,0,0"
                                    << "";
    }
    void fensterposition() {
        QFETCH(QString, inDatei);
        QFETCH(QString, ergebnis);
        QFETCH(QString, danach);
        TempAppPath app;
        if (inDatei != keiner)
            app.schreibeIni("[Forms]\r\nMAINFORM.bounds=" + ToAnsi(inDatei) + "\r\n");
        app.aktivieren();
        const TBounds b = LoadFormBounds(QStringLiteral("mainform"), TBounds{10, 20, 300, 400});
        QCOMPARE(QStringLiteral("%1,%2,%3,%4").arg(b.left).arg(b.top).arg(b.right).arg(b.bottom),
                 ergebnis);
        QCOMPARE(app.wertAufPlatte(QStringLiteral("FORMS"), QStringLiteral("MAINFORM.bounds")),
                 danach);
        QVERIFY(SaveFormBounds(QStringLiteral("mainform"), TBounds{-5, 6, 1920, 1080}));
        IniFreigeben();
        QCOMPARE(LoadFormBounds(QStringLiteral("mainform"), TBounds{}),
                 (TBounds{-5, 6, 1920, 1080}));
    }

    // A technician edits the file while the program runs. The program's next write keeps those
    // edits (changed, added and deleted keys), except a key the program itself changed
    // meanwhile: there its value wins. Both are logged by key name, never with a value.
    void handbearbeitungBleibtBeimNaechstenSchreiben() {
        TempAppPath app;
        app.schreibeIni("[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=1209\r\nTimeout=5000\r\n"
                        "DB_Passwort=alt-geheim\r\n[FORMS]\r\nMAINFORM.bounds=0,0,10,10\r\n");
        app.aktivieren();
        AppName = QStringLiteral("tst_settings");
        CommonAppPath = app.pfad(QStringLiteral("Logs"));
        COM_Logging = true;
        const auto logAus = qScopeGuard([] {
            LogBeenden();
            COM_Logging = false;
        });
        QCOMPARE(IniReadInteger(QStringLiteral("ZYR418"), QStringLiteral("Port"), 1209), 1209);

        app.schreibeIni("[ZYR418]\r\nIPAdresse=127.0.0.1\r\nPort=1310\r\nFrequenz_Z=500\r\n"
                        "DB_Passwort=neu-geheim\r\n[FORMS]\r\nMAINFORM.bounds=5,5,50,50\r\n");
        QVERIFY(SaveFormBounds(QStringLiteral("mainform"), TBounds{1, 2, 3, 4}));

        const auto platte = [&](const char *sektion, const char *key, bool *da = nullptr) {
            return app.wertAufPlatte(QLatin1String(sektion), QLatin1String(key), da);
        };
        QCOMPARE(platte("ZYR418", "Port"), QStringLiteral("1310"));
        QCOMPARE(platte("ZYR418", "Frequenz_Z"), QStringLiteral("500"));
        QCOMPARE(platte("ZYR418", "DB_Passwort"), QStringLiteral("neu-geheim"));
        QCOMPARE(platte("ZYR418", "IPAdresse"), QStringLiteral("127.0.0.1"));
        bool da = true;
        platte("ZYR418", "Timeout", &da);
        QVERIFY(!da);
        QCOMPARE(platte("FORMS", "MAINFORM.bounds"), QStringLiteral("1,2,3,4"));
        // The object in memory holds the same, so later reads see the technician's values.
        QCOMPARE(IniValue(QStringLiteral("ZYR418"), QStringLiteral("Port")),
                 QStringLiteral("1310"));

        const QStringList log = Tageslog(QStringLiteral("INI"));
        QCOMPARE(log,
                 (QStringList{QStringLiteral("Einstellungen: von Hand geändert, übernommen: "
                                             "ZYR418/Port, ZYR418/Frequenz_Z, ZYR418/DB_Passwort, "
                                             "ZYR418/Timeout (gelöscht)"),
                              QStringLiteral("Einstellungen: von Hand geändert, Wert des Programms "
                                             "gilt: FORMS/MAINFORM.bounds")}));
        // A write without an edit in between takes nothing in and logs nothing.
        QVERIFY(SaveFormBounds(QStringLiteral("mainform"), TBounds{1, 2, 3, 5}));
        QCOMPARE(Tageslog(QStringLiteral("INI")).size(), 2);
    }

    // The snapshot of the settings that lies beside the day logs: every password key masked.
    void inhaltVerdecktZeigtKeinPasswort() {
        TempAppPath app;
        app.schreibeIni(
            "[ZYR418]\r\nDB_Passwort=sehr-geheim\r\nDB_Benutzer=PRUEFSTAND\r\n"
            "Port=1209\r\n[ANDERES]\r\nMail_Password=auch-geheim\r\nLeer_Passwort=\r\n");
        app.aktivieren();
        const QByteArray verdeckt = IniInhaltVerdeckt();
        QVERIFY(!verdeckt.contains("geheim"));
        QVERIFY(verdeckt.contains("DB_Passwort=*****"));
        QVERIFY(verdeckt.contains("Mail_Password=*****"));
        QVERIFY(verdeckt.contains("Leer_Passwort=\n"));
        QVERIFY(verdeckt.contains("DB_Benutzer=PRUEFSTAND"));
        QVERIFY(verdeckt.contains("Port=1209"));
        // The settings themselves are untouched.
        QCOMPARE(IniValue(QStringLiteral("ZYR418"), QStringLiteral("DB_Passwort")),
                 QStringLiteral("sehr-geheim"));
        QVERIFY(IniInhalt().contains("DB_Passwort=sehr-geheim"));
    }

    // A flush that cannot complete leaves the old file whole; the values stay in memory and the
    // next flush that can write brings them to disk.
    void flushBehaeltAlteDatei_data() {
        QTest::addColumn<QString>("hindernis");
        QTest::newRow("disk full (file size limit)") << "voll";
        QTest::newRow("read-only folder") << "schreibgeschuetzt";
    }
    void flushBehaeltAlteDatei() {
        QFETCH(QString, hindernis);
        TempAppPath app;
        const QByteArray alt = "[PROGRAMM]\r\nCOM_Logging=true\r\n";
        app.schreibeIni(alt);
        app.aktivieren();
        for (int i = 0; i < 2000; ++i)
            IniSetValue(QStringLiteral("GROSS"), QStringLiteral("Key%1").arg(i),
                        QStringLiteral("ein langer Wert, der die Datei wachsen lässt"));

        bool ok = false;
        if (hindernis == QLatin1String("voll")) {
            rlimit alteGrenze{};
            getrlimit(RLIMIT_FSIZE, &alteGrenze);
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit grenze = alteGrenze;
            grenze.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &grenze);
            ok = IniFlush();
            setrlimit(RLIMIT_FSIZE, &alteGrenze);
        } else {
            QFile::setPermissions(app.configPath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            if (QFile probe(app.configPath() + QStringLiteral("/probe"));
                probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(app.configPath(), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
                QSKIP("this user writes into read-only folders (root)");
            }
            ok = IniFlush();
            QFile::setPermissions(app.configPath(), QFileDevice::ReadOwner |
                                                        QFileDevice::WriteOwner |
                                                        QFileDevice::ExeOwner);
        }
        QVERIFY(!ok);
        QCOMPARE(app.liesIni(), alt);
        QCOMPARE(QDir(app.configPath()).entryList(QDir::Files), QStringList{"MORVALDE.INI"});

        QVERIFY(IniFlush());
        IniFreigeben();
        QCOMPARE(IniValue(QStringLiteral("gross"), QStringLiteral("Key1999")),
                 QStringLiteral("ein langer Wert, der die Datei wachsen lässt"));
        QCOMPARE(IniValue(QStringLiteral("PROGRAMM"), QStringLiteral("COM_Logging")),
                 QStringLiteral("true"));
    }

    // Whatever else the file holds, its valid entries survive the next flush unchanged.
    void schlechteDateien_data() {
        QTest::addColumn<QByteArray>("muell");
        QTest::newRow("garbage lines") << QByteArray("}}}{{{\r\n=== \r\n;;\r\n  [ \r\nxyz\r\n");
        QTest::newRow("binary bytes with NUL")
            << QByteArray("\x01\x02\xff\xfe\x00\x00\x7f\x80\x9d abc\x00=\x00\r\n", 18);
        QTest::newRow("keys without =") << QByteArray("[KEEP]\r\nNurSchluessel\r\nAuchOhne\r\n");
        QTest::newRow("duplicate sections")
            << QByteArray("[KEEP]\r\nC=3\r\n[andere]\r\nX=1\r\n[keep]\r\nD=4\r\n");
        QTest::newRow("unclosed header") << QByteArray("[KEEP\r\nZ=9\r\n");
        QTest::newRow("lone CR line ends") << QByteArray("[X]\rY=1\rZ=2\r");
        QTest::newRow("very long line") << QByteArray(1 << 20, 'x') + "\r\n";
    }
    void schlechteDateien() {
        QFETCH(QByteArray, muell);
        TempAppPath app;
        const QByteArray gueltig = "[KEEP]\r\nA=1\r\nB=zwei \xe4\x80\r\n";
        app.schreibeIni(muell + "\r\n" + gueltig + muell + "\r\n[Ende]\r\nE=5\r\n");
        app.aktivieren();
        QCOMPARE(IniReadString(QStringLiteral("KEEP"), QStringLiteral("A"), QString()),
                 QStringLiteral("1"));
        IniReadInteger(QStringLiteral("NEU"), QStringLiteral("N"), 3); // flushes
        IniFreigeben();
        QCOMPARE(app.wertAufPlatte(QStringLiteral("KEEP"), QStringLiteral("A")),
                 QStringLiteral("1"));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("KEEP"), QStringLiteral("B")),
                 QStringLiteral("zwei ä€"));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("ENDE"), QStringLiteral("E")),
                 QStringLiteral("5"));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("NEU"), QStringLiteral("N")),
                 QStringLiteral("3"));
        QVERIFY(!app.liesIni().contains('\0'));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
