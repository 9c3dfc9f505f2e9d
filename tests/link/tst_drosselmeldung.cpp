// The seldom log line about dropped data: one line per interval, the drops in between counted
// in the next line.
#include "link/Drosselmeldung.h"

#include <QtTest>

class TestDrosselmeldung : public QObject {
    Q_OBJECT

private slots:
    void zaehlt_was_dazwischen_verworfen_wurde() {
        TDrosselmeldung d(1000);
        QCOMPARE(d.Melden(QStringLiteral("Datensatz verworfen"), 5000),
                 QStringLiteral("Datensatz verworfen"));
        QCOMPARE(d.Melden(QStringLiteral("Datensatz verworfen"), 5001), QString());
        QCOMPARE(d.Melden(QStringLiteral("Datensatz verworfen"), 5999), QString());
        QCOMPARE(d.Ungemeldet(), 2);
        QCOMPARE(d.Melden(QStringLiteral("Datensatz verworfen"), 6000),
                 QStringLiteral("Datensatz verworfen (dazu 2 gleiche seit der letzten Meldung)"));
        QCOMPARE(d.Ungemeldet(), 0);
        QCOMPARE(d.Melden(QStringLiteral("wieder"), 7000), QStringLiteral("wieder"));
    }

    // The first drop is logged at once, whatever the clock reads.
    void erste_meldung_sofort() {
        TDrosselmeldung d(10000);
        QCOMPARE(d.Melden(QStringLiteral("x"), 0), QStringLiteral("x"));
    }
};

QTEST_APPLESS_MAIN(TestDrosselmeldung)
#include "tst_drosselmeldung.moc"
