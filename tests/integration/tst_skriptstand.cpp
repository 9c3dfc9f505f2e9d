// ctest-label: integration
// The main window against a stand scripted on loopback that behaves as a stand may: it records
// (mode 3), hands out every record once, loses some replies on the way, and refuses a parameter
// message while it records. The program stores every record that arrives, tells the lost ones
// once, and sends the recording stand no parameters. Real TCP, the embedded database on a file,
// the window on the offscreen platform.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/bzlib_Logging.h"
#include "bzlib/bzlib_msg.h"
#include "bzlib/platform.h"
#include "data/udm418.h"

#include "Antwortumgebung.h"
#include "Bedienelement.h"
#include "OffscreenRuhig.h"
#include "Programmlauf.h"
#include "Pruefversuch.h"
#include "ScriptedPeer.h"
#include "Statusantwort.h"
#include "Tageslog.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// A stand that records the test `key`, holds records 1..gehalten and hands out the next one at
// every "D;". The replies of the numbers in `verloren` never arrive (the stand counts them as
// handed out all the same). "P" during the recording: error 107 (wrong operating mode).
struct Skriptstand {
    qint32 key = 0;
    int gehalten = 0;
    QList<int> verloren;
    int ausgegeben = 0;
    int verzoegerungD = 0; // ms before a data reply goes out

    ScriptedPeer::Antwort operator()(const QByteArray &befehl) {
        const auto antwort = [](const QByteArray &text) {
            return ScriptedPeer::Antwort{{text}, 0, 0};
        };
        switch (befehl.at(0)) {
        case 'Z':
            return antwort(Statusantwort()
                               .setze(3, 3)
                               .setze(4, key)
                               .setze(12, 5 * gehalten)
                               .setze(13, gehalten)
                               .bytes());
        case 'D':
            if (ausgegeben >= gehalten) return antwort("DE108#");
            ++ausgegeben;
            if (verloren.contains(ausgegeben)) return {};
            return {{'D' +
                     daten(ausgegeben, 5 * ausgegeben, 4, 1, 1, dutA, strA, QString::number(key))
                         .toLatin1() +
                     '#'},
                    verzoegerungD,
                    0};
        case 'P':
            return antwort("PE107#");
        default:
            return antwort(befehl.left(1) + "0#");
        }
    }
};

} // namespace

class TestSkriptstand : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    Programmlauf lauf;
    std::unique_ptr<ScriptedPeer> peer;
    QTemporaryDir logordner;
    QTimer dokuAntwort;
    // What the scripts answer with; they live as long as the peer.
    Skriptstand m_stand;
    int m_modus = 0;
    bool m_zoegern = false;

    void programmStarten(int timeoutMs = 400) {
        const QByteArray ini = Programmlauf::einstellungen(
            peer->port(), db->pfad(),
            "Frequenz_Z=100\r\nTimeout=" + QByteArray::number(timeoutMs) + "\r\n");
        QVERIFY2(lauf.starten(*app, ini), qPrintable(lauf.fehler()));
    }

    int zeilen(qint32 key) {
        return db
            ->wert(QStringLiteral("SELECT COUNT(*) FROM MESSDATEN WHERE AUFTRAGKEY = ?"), {key})
            .toInt();
    }

    QList<int> gespeicherteZyklen(qint32 key) {
        QList<int> z;
        for (const QVariantList &r :
             db->zeilen(QStringLiteral("SELECT ZYKLUSNR FROM MESSDATEN WHERE AUFTRAGKEY = ? "
                                       "ORDER BY ZYKLUSNR"),
                        {key}))
            z << r.value(0).toInt();
        return z;
    }

    int parameterBefehle() const {
        int n = 0;
        for (const QByteArray &t : peer->texte())
            n += t.startsWith('P') ? 1 : 0;
        return n;
    }

private slots:
    void initTestCase() {
        TestprogrammVorbereiten(QStringLiteral("tst_skriptstand"), logordner.path());
        ModaleDialogeAbweisen(dokuAntwort);
    }

    void init() {
        QVERIFY2(LaufordnerAnlegen(app, db), qPrintable(db->fehler()));
        peer = std::make_unique<ScriptedPeer>();
        m_stand = Skriptstand{};
        m_modus = 0;
        m_zoegern = false;
    }

    void cleanup() {
        QVERIFY(lauf.beenden());
        peer.reset();
        db.reset();
        app.reset();
        Programmende = false;
    }

    void recordsLostInTransit_data() {
        QTest::addColumn<int>("gehalten");
        QTest::addColumn<QList<int>>("verloren");
        QTest::addColumn<QStringList>("meldungen");
        QTest::newRow("two lost in a row")
            << 6 << QList<int>{3, 4}
            << QStringList{"Datensätze 3 bis 4 beim Stand abgeholt, aber nicht erhalten "
                           "(Auftrag LOSS)"};
        QTest::newRow("two gaps")
            << 7 << QList<int>{2, 5}
            << QStringList{"Datensatz 2 beim Stand abgeholt, aber nicht erhalten (Auftrag LOSS)",
                           "Datensatz 5 beim Stand abgeholt, aber nicht erhalten (Auftrag LOSS)"};
        QTest::newRow("nothing lost") << 4 << QList<int>{} << QStringList{};
    }

    // Every record that arrives is stored at once, whatever number it carries; each gap is
    // told once in the day log, the debug listing and the message window; no parameter
    // message goes to the recording stand, neither unasked nor when the operator asks.
    void recordsLostInTransit() {
        QFETCH(int, gehalten);
        QFETCH(QList<int>, verloren);
        QFETCH(QStringList, meldungen);
        programmStarten();
        if (QTest::currentTestFailed()) return;
        TVersuchskopfDaten k = Pruefversuchskopf(QStringLiteral("LOSS"), {1}, 1000);
        const qint32 key = PruefversuchSpeichern(*lauf.dm(), k);
        QVERIFY(key > 0);
        // The day log holds the lines of the earlier rows too. (It writes a text once however
        // many kinds log it at a time, so the message window's copy adds no line.)
        const QString luecke = QStringLiteral("nicht erhalten");
        const qsizetype logVorher = Tageslog(QString()).filter(luecke).size();
        m_stand = Skriptstand{key, gehalten, verloren};
        peer->skript = [this](const QByteArray &b) { return m_stand(b); };
        TFoMainErfassung &f = *lauf.fenster();

        QTRY_COMPARE_WITH_TIMEOUT(f.Kopfdaten().ANZAHLDATENSAETZE, gehalten, 30000);
        QList<int> erwartet;
        for (int n = 1; n <= gehalten; ++n)
            if (!verloren.contains(n)) erwartet << 5 * n;
        QCOMPARE(gespeicherteZyklen(key), erwartet);
        QCOMPARE(db->wert(QStringLiteral("SELECT ANZAHLDATENSAETZE FROM AUFTRAEGE WHERE "
                                         "AUFTRAGKEY = ?"),
                          {key})
                     .toInt(),
                 gehalten);

        // Every record was asked for once; none again while the polls go on.
        const qsizetype befehle = peer->befehle.size();
        QTRY_VERIFY_WITH_TIMEOUT(peer->befehle.size() > befehle + 10, 15000);
        QCOMPARE(peer->texte().count("D;"), gehalten);
        QCOMPARE(m_stand.ausgegeben, gehalten);

        const QStringList log = Tageslog(QString()).filter(luecke).mid(logVorher);
        QStringList gemeldet;
        for (const QString &m : meldungen) {
            QCOMPARE(log.count(m), 1);
            QVERIFY2(f.Link().Debuglisting().contains(m), qPrintable(m));
            gemeldet << m;
        }
        QCOMPARE(log, gemeldet);
        if (!meldungen.isEmpty()) QCOMPARE(FoMsg()->MsgLabel->text(), meldungen.last());
        QCOMPARE(parameterBefehle(), 0);

        // The panel offers no parameter transfer while the stand records, and the transfer
        // itself refuses.
        QVERIFY(!Bedienelement<QPushButton>(f, "BtnParamsenden")->isEnabled());
        f.BtnParameterStartClick();
        QCOMPARE(FoMsg()->MsgLabel->text(),
                 QStringLiteral("Parameter für Auftrag LOSS können nicht übertragen werden."));
        const qsizetype danach = peer->befehle.size();
        QTRY_VERIFY_WITH_TIMEOUT(peer->befehle.size() > danach + 5, 10000);
        QCOMPARE(parameterBefehle(), 0);
        QVERIFY(f.isVisible());
    }

    // A data reply that comes after the time-out, when the program already waits for the reply
    // to its next command, is a record that arrived: it is stored, and no gap is told.
    void lateDataReplyIsStored() {
        programmStarten(400);
        if (QTest::currentTestFailed()) return;
        TVersuchskopfDaten k = Pruefversuchskopf(QStringLiteral("SPAET"), {1}, 1000);
        const qint32 key = PruefversuchSpeichern(*lauf.dm(), k);
        QVERIFY(key > 0);
        m_stand = Skriptstand{key, 3, {}};
        m_stand.verzoegerungD = 1000;
        peer->skript = [this](const QByteArray &b) { return m_stand(b); };
        TFoMainErfassung &f = *lauf.fenster();
        QTRY_COMPARE_WITH_TIMEOUT(f.Kopfdaten().ANZAHLDATENSAETZE, 3, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(gespeicherteZyklen(key), (QList<int>{5, 10, 15}), 10000);
        QVERIFY(Tageslog(QString()).filter(QStringLiteral("(Auftrag SPAET)")).isEmpty());
        QCOMPARE(m_stand.ausgegeben, 3);
    }

    // A parameter message the operator gave while the stand was still in the pre-run waits
    // behind an outstanding reply; when the status that comes first shows the recording, it
    // is not sent.
    void parametersWaitingWhenTheRecordingBegins() {
        programmStarten(5000);
        if (QTest::currentTestFailed()) return;
        TVersuchskopfDaten k = Pruefversuchskopf(QStringLiteral("QUEUE"), {1}, 1000);
        const qint32 key = PruefversuchSpeichern(*lauf.dm(), k);
        QVERIFY(key > 0);
        m_modus = 2;
        peer->skript = [this, key](const QByteArray &b) -> ScriptedPeer::Antwort {
            if (b.startsWith('Z'))
                return {{Statusantwort().setze(3, m_modus).setze(4, key).bytes()},
                        m_zoegern ? 2000 : 0,
                        0};
            if (b.startsWith('P')) return {{"P0#"}, 0, 0};
            return {{b.left(1) + "0#"}, 0, 0};
        };
        TFoMainErfassung &f = *lauf.fenster();
        QTRY_VERIFY_WITH_TIMEOUT(f.Anlage().AnlagenAuftragskey == key, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Bedienelement<QPushButton>(f, "BtnParamsenden")->isEnabled(),
                                 10000);
        // The next status reply takes its time and reports the recording.
        m_zoegern = true;
        m_modus = 3;
        const qsizetype vorher = peer->befehle.size();
        QTRY_VERIFY_WITH_TIMEOUT(peer->befehle.size() > vorher, 10000);
        QVERIFY(f.Link().AntwortOffen());
        QCOMPARE(f.Anlage().Betriebsart, quint8(2));
        Bedienelement<QPushButton>(f, "BtnParamsenden")->click();
        QCOMPARE(f.Anlage().Betriebsart, quint8(3));
        QCOMPARE(FoMsg()->MsgLabel->text(), TextParameterGesperrt);
        QCOMPARE(parameterBefehle(), 0);
    }
};

QTEST_MAIN(TestSkriptstand)
#include "tst_skriptstand.moc"
