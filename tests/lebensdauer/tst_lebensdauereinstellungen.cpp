// The end-of-life criteria from the settings file.
#include "lebensdauer/Lebensdauereinstellungen.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"

#include "Tageslog.h"
#include "TempAppPath.h"

#include <QtTest>

class TstLebensdauereinstellungen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_app.aktivieren();
        AppName = QStringLiteral("tst_lebensdauereinstellungen");
        CommonAppPath = m_app.pfad(QStringLiteral("common"));
        COM_Logging = true;
    }

    void VorgabenWerdenEingetragen() {
        const TLebensdauerKriterien k = LeseLebensdauerkriterien();
        QCOMPARE(k.VFAnstieg, 5.0);
        QCOMPARE(k.RthAnstieg, 20.0);
        QCOMPARE(
            m_app.wertAufPlatte(QStringLiteral("ZYR418"), QStringLiteral("Lebensdauer_VF_Anstieg")),
            QStringLiteral("5"));
        QCOMPARE(m_app.wertAufPlatte(QStringLiteral("ZYR418"),
                                     QStringLiteral("Lebensdauer_Rth_Anstieg")),
                 QStringLiteral("20"));
    }

    void Werte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("wert");
        QTest::addColumn<bool>("gemeldet");
        QTest::newRow("mit Komma") << QStringLiteral("7,5") << 7.5 << false;
        QTest::newRow("mit Punkt") << QStringLiteral("7.5") << 7.5 << false;
        QTest::newRow("100 gilt") << QStringLiteral("100") << 100.0 << false;
        QTest::newRow("0 beendet alles: Vorgabe") << QStringLiteral("0") << 5.0 << true;
        QTest::newRow("negativ: Vorgabe") << QStringLiteral("-3") << 5.0 << true;
        QTest::newRow("über 100: Vorgabe") << QStringLiteral("250") << 5.0 << true;
        QTest::newRow("kein Wert: Vorgabe") << QStringLiteral("fünf") << 5.0 << false;
    }

    void Werte() {
        QFETCH(QString, text);
        const QString key = QStringLiteral("Lebensdauer_VF_Anstieg");
        IniWriteString(QStringLiteral("ZYR418"), key, text);
        const int vorher = Tageslog(QStringLiteral("INI")).size();
        QTEST(LeseLebensdauerkriterien().VFAnstieg, "wert");
        const QStringList danach = Tageslog(QStringLiteral("INI"));
        QFETCH(bool, gemeldet);
        QCOMPARE(danach.size() > vorher, gemeldet);
        if (gemeldet) QVERIFY2(danach.last().contains(key), qPrintable(danach.last()));
        QCOMPARE(m_app.wertAufPlatte(QStringLiteral("ZYR418"), key), text); // the file keeps it
    }

private:
    TempAppPath m_app;
};

QTEST_MAIN(TstLebensdauereinstellungen)
#include "tst_lebensdauereinstellungen.moc"
