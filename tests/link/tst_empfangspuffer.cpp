// The receive buffer's cap, and random text in random pieces through Checkempfang.
#include "link/StandLink.h"

#include "bzlib/BZLIB_STR.h"

#include "Statusantwort.h"
#include "TempAppPath.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

namespace {

void fuettere(TStandLink &l, const QString &text) {
    l.Empfangen(text);
}

// Pieces of what a stand sends, mixed with noise.
QString zufallstext(QRandomGenerator &r, const QString &status) {
    switch (r.bounded(8)) {
    case 0:
        return status;
    case 1:
        return status.mid(r.bounded(int(status.size())), r.bounded(200));
    case 2:
        return QStringLiteral("SE104#");
    case 3:
        return QStringLiteral("#");
    case 4:
        return QString(r.bounded(1, 4), QChar(u"ZDKSEAF?#,"[r.bounded(10)]));
    case 5: {
        QByteArray b(r.bounded(1, 300), Qt::Uninitialized);
        for (char &c : b)
            c = char(r.bounded(256));
        return FromAnsi(b);
    }
    case 6:
        return QStringLiteral("D1,%1,%2#").arg(r.bounded(100)).arg(r.bounded(100));
    default:
        return QString(r.bounded(1000, 300000), QLatin1Char('x'));
    }
}

} // namespace

class TestEmpfangspuffer : public QObject {
    Q_OBJECT

    TempAppPath m_app;

private slots:
    void initTestCase() { m_app.aktivieren(); }

    void kleine_mengen_bleiben_unberuehrt() {
        TEmpfangspuffer p;
        QCOMPARE(p.Anhaengen(QStringLiteral("abc#")), 0);
        QCOMPARE(p.Anhaengen(QString(1000, QLatin1Char('y'))), 0);
        QCOMPARE(p.size(), 1004);
        QCOMPARE(p.Verworfen(), 0);
    }

    void kappe_data() {
        QTest::addColumn<QString>("rauschen");
        QTest::newRow("noise without #") << QStringLiteral("x");
        QTest::newRow("noise with # now and then") << QStringLiteral("xxxxxxxxx#");
        QTest::newRow("stale replies") << QStringLiteral("D1,2,3#");
    }
    // A flood of text that nobody asked for passes the cap again and again; the buffer never
    // holds more than the cap, every dropped character is counted, and the next reply is read.
    void kappe() {
        QFETCH(QString, rauschen);
        const QString flut = rauschen.repeated(int(64 * 1024 / rauschen.size()));
        TEmpfangspuffer p;
        qint64 angekommen = 0;
        for (int i = 0; i < 40; ++i) {
            p.Anhaengen(flut);
            angekommen += flut.size();
            QVERIFY(p.size() <= TEmpfangspuffer::Kappe);
        }
        QCOMPARE(p.Verworfen() + p.size(), angekommen);
        QVERIFY(p.Verworfen() > TEmpfangspuffer::Kappe);
        // The link takes the same flood (a "#" in front of its buffer, the end of a reply
        // nobody awaits, it drops besides) and reads the next reply.
        TStandLink l;
        for (int i = 0; i < 40; ++i) {
            l.Empfangen(flut);
            QVERIFY(l.Empfangspuffer().size() <= TEmpfangspuffer::Kappe);
        }
        QVERIFY(l.Empfangspuffer().Verworfen() > TEmpfangspuffer::Kappe);
        l.Sende(QStringLiteral("Z"));
        fuettere(l, QLatin1Char('#') + Statusantwort().setze(12, 42).text());
        QVERIFY(l.Anlage.NeuerStatus);
        QCOMPARE(l.Anlage.Counter_Anlage, 42);
        QVERIFY(l.Empfangspuffer().isEmpty());
    }

    // A reply nobody waits for yet (a late data reply) stays whole while megabytes of junk
    // without "#" come after it: only the junk's front goes, and the reply is read when its
    // letter is expected.
    void spaete_antwort_ueberlebt_muell_dahinter() {
        TStandLink l;
        QStringList erhalten;
        l.Hooks.Datenantwort = [&erhalten](const QString &p) { erhalten << p; };
        const QString daten = QStringLiteral("7,240501120005,5,5,0,1,1,1,2,3,4,5,6,7,8,9,10");
        fuettere(l, QLatin1Char('D') + daten + QLatin1Char('#'));
        const QString muell(64 * 1024, QLatin1Char('x'));
        for (int i = 0; i < 40; ++i) {
            fuettere(l, muell);
            QVERIFY(l.Empfangspuffer().size() <= daten.size() + 2 + TEmpfangspuffer::MaxAntwort);
        }
        QCOMPARE(l.Empfangspuffer().Verworfen(), 40 * muell.size() - TEmpfangspuffer::MaxAntwort);
        l.Sende(QStringLiteral("D"));
        l.Checkempfang();
        QCOMPARE(erhalten, QStringList{daten});
    }

    void antwort_in_stuecken_uebersteht_die_kappe() {
        TStandLink l;
        const QString status = Statusantwort().setze(12, 43).text();
        fuettere(l, QString(TEmpfangspuffer::Kappe - 10, QLatin1Char('x')));
        l.Sende(QStringLiteral("Z"));
        fuettere(l, QLatin1Char('#') + status.left(100)); // passes the cap here
        QVERIFY(l.Empfangspuffer().Verworfen() > 0);
        fuettere(l, status.mid(100));
        QCOMPARE(l.Anlage.Counter_Anlage, 43);
        QVERIFY(l.Empfangspuffer().isEmpty());
    }

    // Random text in random pieces with random expectations: no crash, the buffer stays within
    // its cap. Bounded by a loop count and a few seconds.
    void zufall() {
        QRandomGenerator r(4711);
        const QString status = Statusantwort().text();
        TStandLink l;
        int aufrufe = 0;
        l.Hooks.Datenantwort = [&](const QString &) { ++aufrufe; };
        l.Hooks.Eichantwort = [&](const QString &) { ++aufrufe; };
        l.Hooks.tvj = [](int, double vm) { return vm; };
        QElapsedTimer uhr;
        uhr.start();
        qsizetype groesste = 0;
        for (int i = 0; i < 20000 && uhr.elapsed() < 3000; ++i) {
            if (r.bounded(4) == 0) l.Sende(QString(QChar(u"ZDKSEA"[r.bounded(6)])));
            QString text = zufallstext(r, status);
            while (!text.isEmpty()) {
                const int n = r.bounded(1, int(text.size()) + 1);
                fuettere(l, text.left(n));
                text.remove(0, n);
                groesste = qMax(groesste, l.Empfangspuffer().size());
            }
        }
        QVERIFY(groesste <= TEmpfangspuffer::Kappe);
        QVERIFY(aufrufe > 0);
    }
};

QTEST_MAIN(TestEmpfangspuffer)
#include "tst_empfangspuffer.moc"
