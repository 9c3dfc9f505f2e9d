// Settings held to sane ranges when they are read: the link's poll period, time-out and port,
// the main window's bounds and the status grid's column widths. For each: the value in the file,
// the value the program uses, and the one line the day log holds about it. The main window with
// absurd bounds on the offscreen platform opens, draws and saves bounds on the screen. Real
// settings and log files in a temporary folder.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/bzlib_msg.h"
#include "link/Linkeinstellungen.h"

#include "Bedienelement.h"
#include "OffscreenRuhig.h"
#include "Tageslog.h"
#include "TempAppPath.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QtTest>

#include <memory>

namespace {

// The screen of the table's bounds cases and the main window's minimum size.
const QRect Bildschirm(0, 0, 1920, 1080);
const QSize Mindestgroesse(1230, 866);
// The window's bounds before the stored ones are read (the default of LoadFormBounds).
const TBounds Jetzt{10, 0, 1240, 866};

QString alsText(const TBounds &b) {
    return QStringLiteral("%1,%2,%3,%4").arg(b.left).arg(b.top).arg(b.right).arg(b.bottom);
}

// What the program uses of the key, read the way its owner reads it.
QString verwendet(const QString &key) {
    if (key == QLatin1String("MAINFORM.bounds"))
        return alsText(
            LoadFormBounds(QStringLiteral("mainform"), Jetzt, Bildschirm, Mindestgroesse));
    const TLinkeinstellungen e = LeseLinkeinstellungen();
    if (!e.Meldung.isEmpty()) ErrInfo(e.Meldung); // as the main window shows it
    if (key == QLatin1String("Frequenz_Z")) return QString::number(e.Frequenz_Z);
    if (key == QLatin1String("Timeout")) return QString::number(e.Timeout);
    return e.Port;
}

} // namespace

class TestEinstellungsgrenzen : public QObject {
    Q_OBJECT

    QTemporaryDir logordner;

private slots:
    void initTestCase() {
        OffscreenRuhig();
        AppName = QStringLiteral("tst_einstellungsgrenzen");
        CommonAppPath = logordner.path();
        COM_Logging = true;
    }

    void cleanup() {
        IniFreigeben();
        Programmende = false;
    }

    void grenzen_data() {
        QTest::addColumn<QString>("sektion");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("wert");     // in the file
        QTest::addColumn<QString>("erwartet"); // what the program uses
        QTest::addColumn<QString>("logzeile"); // the day log's line, empty = none
        QTest::addColumn<QString>("meldung");  // the operator's message, empty = none

        const QString z = QStringLiteral("ZYR418");
        const QString f = QStringLiteral("FORMS");
        const QString b = QStringLiteral("MAINFORM.bounds");
        QTest::newRow("poll period in range") << z << "Frequenz_Z"
                                              << "250"
                                              << "250" << QString() << QString();
        QTest::newRow("poll period of 2^31-1 ms") << z << "Frequenz_Z"
                                                  << "2147483647"
                                                  << "60000"
                                                  << "Einstellung ZYR418/Frequenz_Z=2147483647 "
                                                     "außerhalb 50..60000, verwendet: 60000"
                                                  << QString();
        QTest::newRow("poll period 0") << z << "Frequenz_Z"
                                       << "0"
                                       << "50"
                                       << "Einstellung ZYR418/Frequenz_Z=0 außerhalb 50..60000, "
                                          "verwendet: 50"
                                       << QString();
        QTest::newRow("poll period negative")
            << z << "Frequenz_Z"
            << "-1000"
            << "50"
            << "Einstellung ZYR418/Frequenz_Z=-1000 außerhalb 50..60000, verwendet: 50"
            << QString();
        QTest::newRow("time-out 10 ms") << z << "Timeout"
                                        << "10"
                                        << "500"
                                        << "Einstellung ZYR418/Timeout=10 außerhalb 500..300000, "
                                           "verwendet: 500"
                                        << QString();
        QTest::newRow("time-out of days")
            << z << "Timeout"
            << "999999999"
            << "300000"
            << "Einstellung ZYR418/Timeout=999999999 außerhalb 500..300000, verwendet: 300000"
            << QString();
        QTest::newRow("time-out in range") << z << "Timeout"
                                           << "1500"
                                           << "1500" << QString() << QString();
        const QString portMeldung =
            QStringLiteral("Port \"%1\" in den Einstellungen ungültig (erlaubt 1 bis 65535) - "
                           "Port 1209 wird verwendet");
        for (const char *port : {"0", "70000", "-1", "abc", "12 09"})
            QTest::newRow(qPrintable(QStringLiteral("port %1").arg(QLatin1String(port))))
                << z << "Port" << port << "1209"
                << QStringLiteral("Einstellung ZYR418/Port=%1 ist kein Port (1..65535), "
                                  "verwendet: 1209")
                       .arg(QLatin1String(port))
                << portMeldung.arg(QLatin1String(port));
        QTest::newRow("port 65535") << z << "Port"
                                    << "65535"
                                    << "65535" << QString() << QString();
        QTest::newRow("port 1") << z << "Port"
                                << "1"
                                << "1" << QString() << QString();

        QTest::newRow("bounds on the screen") << f << b << "100,50,1400,950"
                                              << "100,50,1400,950" << QString() << QString();
        QTest::newRow("bounds of 2e9 pixels")
            << f << b << "0,0,2000000000,2000000000"
            << "0,0,1920,1080"
            << "Einstellung FORMS/MAINFORM.bounds=0,0,2000000000,2000000000 passt nicht auf den "
               "Bildschirm (0,0,1920,1080), verwendet: 0,0,1920,1080"
            << QString();
        QTest::newRow("bounds on a screen that is gone")
            << f << b << "-5000,-4000,-3700,-3000"
            << "0,0,1300,1000"
            << "Einstellung FORMS/MAINFORM.bounds=-5000,-4000,-3700,-3000 passt nicht auf den "
               "Bildschirm (0,0,1920,1080), verwendet: 0,0,1300,1000"
            << QString();
        QTest::newRow("bounds past the integer range")
            << f << b << "-2147483648,900,2147483647,910"
            << "0,214,1920,1080"
            << "Einstellung FORMS/MAINFORM.bounds=-2147483648,900,2147483647,910 passt nicht auf "
               "den Bildschirm (0,0,1920,1080), verwendet: 0,214,1920,1080"
            << QString();
        QTest::newRow("bounds smaller than the window may be")
            << f << b << "200,100,300,200"
            << "200,100,1430,966"
            << "Einstellung FORMS/MAINFORM.bounds=200,100,300,200 passt nicht auf den "
               "Bildschirm (0,0,1920,1080), verwendet: 200,100,1430,966"
            << QString();
        QTest::newRow("bounds without width")
            << f << b << "500,500,400,600"
            << "10,0,1240,866"
            << "Einstellung FORMS/MAINFORM.bounds=500,500,400,600 ohne Breite oder Höhe, "
               "verwendet: 10,0,1240,866"
            << QString();
    }
    void grenzen() {
        QFETCH(QString, sektion);
        QFETCH(QString, key);
        QFETCH(QString, wert);
        QFETCH(QString, erwartet);
        QFETCH(QString, logzeile);
        QFETCH(QString, meldung);
        TempAppPath app;
        app.aktivieren();
        QVERIFY(app.schreibeIni(
            QStringLiteral("[%1]\r\n%2=%3\r\n").arg(sektion, key, wert).toLatin1()));
        const QStringList iniVorher = Tageslog(QStringLiteral("INI"));
        const QStringList meldungenVorher = Tageslog(QStringLiteral("ErrInfo"));

        QCOMPARE(verwendet(key), erwartet);

        const QStringList ini = Tageslog(QStringLiteral("INI")).mid(iniVorher.size());
        QCOMPARE(ini, logzeile.isEmpty() ? QStringList() : QStringList{logzeile});
        const QStringList meldungen =
            Tageslog(QStringLiteral("ErrInfo")).mid(meldungenVorher.size());
        QCOMPARE(meldungen, meldung.isEmpty() ? QStringList() : QStringList{meldung});
        // The technician's text stays in the file.
        QCOMPARE(app.wertAufPlatte(sektion, key), wert);
    }

    // Absurd bounds and column widths in the file: the window opens on the screen, draws, and
    // saves bounds on the screen at the end.
    void fensterMitAbsurdenGrenzen() {
        TempAppPath app;
        app.aktivieren();
        QVERIFY(app.schreibeIni("[PROGRAMM]\r\nShowMaximized=nein\r\n[FORMS]\r\n"
                                "MAINFORM.bounds=0,0,2000000000,2000000000\r\n[MAINFORM]\r\n"
                                "sa_3_width=2000000000\r\nsa_4_width=-7\r\n"));
        const QStringList iniVorher = Tageslog(QStringLiteral("INI"));
        auto fenster = std::make_unique<TFoMainErfassung>();
        fenster->show();
        QTRY_VERIFY(fenster->Aktiviert());
        const QRect frei = fenster->screen()->availableVirtualGeometry();
        QVERIFY(fenster->width() <= qMax(frei.width(), fenster->minimumWidth()));
        QVERIFY(fenster->height() <= qMax(frei.height(), fenster->minimumHeight()));
        QCOMPARE(Bedienelement<QTableWidget>(*fenster, "StatusAnzeige")->columnWidth(3), 1000);
        QCOMPARE(Bedienelement<QTableWidget>(*fenster, "StatusAnzeige")->columnWidth(4),
                 Bedienelement<QTableWidget>(*fenster, "StatusAnzeige")
                     ->horizontalHeader()
                     ->minimumSectionSize());
        QVERIFY(!fenster->grab().isNull());
        const QStringList ini = Tageslog(QStringLiteral("INI")).mid(iniVorher.size());
        QCOMPARE(ini.filter(QStringLiteral("FORMS/MAINFORM.bounds=0,0,2000000000")).size(), 1);
        QCOMPARE(ini.filter(QStringLiteral("MAINFORM/sa_3_width=2000000000")).size(), 1);
        QCOMPARE(ini.filter(QStringLiteral("MAINFORM/sa_4_width=-7")).size(), 1);

        Bedienelement<QPushButton>(*fenster, "EndeBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!fenster->isVisible(), 5000);
        const QStringList grenzen =
            app.wertAufPlatte(QStringLiteral("FORMS"), QStringLiteral("MAINFORM.bounds"))
                .split(QLatin1Char(','));
        QCOMPARE(grenzen.size(), 4);
        QVERIFY(grenzen[2].toInt() - grenzen[0].toInt() <=
                qMax(frei.width(), fenster->minimumWidth()));
        QVERIFY(grenzen[3].toInt() - grenzen[1].toInt() <=
                qMax(frei.height(), fenster->minimumHeight()));
    }
};

QTEST_MAIN(TestEinstellungsgrenzen)
#include "tst_einstellungsgrenzen.moc"
