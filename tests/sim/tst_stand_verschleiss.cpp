// The stand's wear option: every fitted DUT reaches its end of life at a cycle drawn with the
// seed from a Weibull distribution, so that a demo shows several ends of life.
#include "Optionen.h"
#include "Standmodell.h"

#include "StandTestclient.h"

#include <QtTest>

namespace {

// Records and runs the stand model until `bis` cycles and notes the cycle at which each fitted
// DUT first reports itself failed (status word 0); -1 for one that did not.
QList<qint64> Ausfallzyklen(const sim::TModellOptionen &o, qint64 bis) {
    sim::TStandModell m(o);
    QList<qint64> zyklen(6, -1);
    QByteArray p = standtest::Parameter(417, 0, false);
    p.chop(1);
    if (m.Befehl(p) != "P0#" || m.Befehl("V") != "V0#" || m.Befehl("S") != "S0#") return {};
    for (int schritt = 0; schritt < 100000 && m.Zyklen() < bis; ++schritt) {
        m.Fortschreiten(20);
        for (int i = 0; i < 6; ++i)
            if (zyklen[i] < 0 && m.Bauteil(i).werte.Bauteilstatus == 0) zyklen[i] = m.Zyklen();
    }
    return zyklen;
}

sim::TModellOptionen Verschleiss(quint64 seed, double beta, double eta) {
    sim::TModellOptionen o;
    o.seed = seed;
    o.ausfaelle = 0;
    o.verschleissBeta = beta;
    o.verschleissEta = eta;
    return o;
}

} // namespace

class TstStandVerschleiss : public QObject {
    Q_OBJECT

private slots:
    void JedesBauteilErreichtSeinLebensende() {
        const QList<qint64> a = Ausfallzyklen(Verschleiss(5, 3.0, 3000), 9000);
        QCOMPARE(a.size(), 6);
        QSet<qint64> verschieden;
        for (qint64 z : a) {
            // Weibull(3, 3000) lies below 9000 cycles with a probability of 1 - e^-27.
            QVERIFY2(z > 0 && z < 9000, qPrintable(QString::number(z)));
            verschieden.insert(z / 100);
        }
        QVERIFY(verschieden.size() >= 4); // spread, not one cycle for all
        QCOMPARE(Ausfallzyklen(Verschleiss(5, 3.0, 3000), 9000), a); // the seed fixes the run
        QVERIFY(Ausfallzyklen(Verschleiss(6, 3.0, 3000), 9000) != a);
    }

    void OhneDieOptionBleibtEsBeiDenFruehausfaellen() {
        sim::TModellOptionen o;
        o.seed = 5;
        o.ausfaelle = 0;
        const QList<qint64> a = Ausfallzyklen(o, 9000);
        QCOMPARE(a, QList<qint64>(6, -1));
    }

    void Option_data() {
        QTest::addColumn<QString>("wert");
        QTest::addColumn<bool>("gilt");
        QTest::addColumn<double>("beta");
        QTest::addColumn<double>("eta");
        QTest::newRow("2.5:6000") << "2.5:6000" << true << 2.5 << 6000.0;
        QTest::newRow("ohne eta") << "2.5" << false << 0.0 << 0.0;
        QTest::newRow("beta 0") << "0:6000" << false << 0.0 << 0.0;
        QTest::newRow("eta zu klein") << "2:50" << false << 0.0 << 0.0;
        QTest::newRow("kein Wert") << "a:b" << false << 0.0 << 0.0;
    }

    void Option() {
        QFETCH(QString, wert);
        sim::TStandOptionen o;
        QString fehler;
        QTEST(sim::OptionenLesen({QStringLiteral("--wear"), wert}, o, fehler), "gilt");
        QTEST(o.server.modell.verschleissBeta, "beta");
        QTEST(o.server.modell.verschleissEta, "eta");
    }

    void OhneOptionAus() {
        sim::TStandOptionen o;
        QString fehler;
        QVERIFY(sim::OptionenLesen({QStringLiteral("--seed"), QStringLiteral("3")}, o, fehler));
        QCOMPARE(o.server.modell.verschleissEta, 0.0);
    }
};

QTEST_GUILESS_MAIN(TstStandVerschleiss)
#include "tst_stand_verschleiss.moc"
