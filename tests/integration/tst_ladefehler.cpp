// A test the stand names but the program cannot load: a key that is not in the database, and a
// database whose header table lacks a column. The main window on the offscreen platform, the
// data module on a real database file, a scripted stand on 127.0.0.1 that names the test in
// every status reply. The operator hears of each fault once, the day log holds it once, and the
// header is not read again at every status reply.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "data/udm418.h"

#include "OffscreenRuhig.h"
#include "Programmlauf.h"
#include "Pruefversuch.h"
#include "ScriptedPeer.h"
#include "Statusantwort.h"
#include "Tageslog.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

constexpr int Geduld = 20000;

int anzahlMit(const QStringList &zeilen, const QString &teil) {
    return int(zeilen.filter(teil).size());
}

} // namespace

class TestLadefehler : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    Programmlauf lauf;
    ScriptedPeer peer;
    qint32 standKey = 0;
    QTemporaryDir logordner;

    // The program as its start builds it, with the stand named in the settings.
    void programmStarten() {
        const QByteArray ini = Programmlauf::einstellungen(peer.port(), db->pfad(),
                                                           "Frequenz_Z=100\r\nTimeout=2000\r\n");
        QVERIFY2(lauf.starten(*app, ini), qPrintable(lauf.fehler()));
    }

    qsizetype statusabfragen() const { return peer.texte().count("Z;"); }

private slots:
    void initTestCase() {
        OffscreenRuhig();
        AppName = QStringLiteral("tst_ladefehler");
        CommonAppPath = logordner.path();
        COM_Logging = true;
        peer.skript = [this](const QByteArray &befehl) {
            if (befehl == "Z;")
                return ScriptedPeer::Antwort{{Statusantwort().setze(4, standKey).bytes()}, 0, 0};
            return ScriptedPeer::Antwort{{befehl.left(1) + "0#"}, 0, 0};
        };
    }

    void init() {
        peer.befehle.clear();
        QVERIFY2(LaufordnerAnlegen(app, db), qPrintable(db->fehler()));
    }

    void cleanup() {
        QVERIFY(lauf.beenden());
        peer.trennen();
        db.reset();
        app.reset();
        Programmende = false;
    }

    void unbekannterAuftrag() {
        standKey = 4711;
        programmStarten();
        QTRY_VERIFY_WITH_TIMEOUT(statusabfragen() >= 15, Geduld);
        const QString meldung = QStringLiteral("Auftrag 4711 nicht in der Datenbank");
        QCOMPARE(anzahlMit(Tageslog(QStringLiteral("ErrInfo")), meldung), 1);
        QCOMPARE(lauf.fenster()->Kopfdaten().AUFTRAGKEY, 0);
        // Asked again directly (the operator picks it): still one message.
        lauf.fenster()->LadeVersuch(4711);
        QCOMPARE(anzahlMit(Tageslog(QStringLiteral("ErrInfo")), meldung), 1);
    }

    // A header table without the column KOMMENTAR: every read of the header fails the same way.
    void fehlendeSpalteEinmalGemeldet() {
        {
            TDM418 anlegen(db->zugang());
            QVERIFY(anlegen.DataModuleCreate());
            TVersuchskopfDaten k = Pruefversuchskopf(QStringLiteral("SPALTE"), {1, 2}, 0);
            standKey = PruefversuchSpeichern(anlegen, k);
            anlegen.DataModuleDestroy();
        }
        QVERIFY(standKey > 0);
        QVERIFY2(db->ausfuehren(QStringLiteral("ALTER TABLE AUFTRAEGE DROP KOMMENTAR")),
                 qPrintable(db->fehler()));
        db->trennen();
        const int logVorher =
            anzahlMit(Tageslog(QStringLiteral("Datenbank")), QStringLiteral("Versuchskopf"));
        programmStarten();
        QTRY_VERIFY_WITH_TIMEOUT(statusabfragen() >= 15, Geduld);
        for (int i = 0; i < 3; ++i)
            lauf.fenster()->LadeVersuch(standKey);
        const QStringList meldungen = Tageslog(QStringLiteral("ErrInfo"))
                                          .filter(QStringLiteral("Auftrag %1 kann nicht geladen "
                                                                 "werden: Versuchskopf nicht "
                                                                 "gelesen")
                                                      .arg(standKey));
        QCOMPARE(meldungen.size(), 1);
        QVERIFY2(meldungen.first().contains(QLatin1String("KOMMENTAR")),
                 qPrintable(meldungen.first()));
        QCOMPARE(anzahlMit(Tageslog(QStringLiteral("Datenbank")), QStringLiteral("Versuchskopf")),
                 logVorher + 1);
        // No other test's header stands under the stand's key.
        QCOMPARE(lauf.fenster()->Kopfdaten().AUFTRAGKEY, 0);
    }
};

QTEST_MAIN(TestLadefehler)
#include "tst_ladefehler.moc"
