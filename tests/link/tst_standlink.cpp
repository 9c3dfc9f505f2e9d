// The link against a scripted stand on 127.0.0.1: when it connects, what it sends and when, how
// commands queue behind an outstanding reply, reconnection, the clock command, the cap report,
// the end of the program. Time-outs are shortened through the link's settings.
// ctest-label: integration
#include "link/Linkeinstellungen.h"
#include "link/StandLink.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"

#include "ScriptedPeer.h"
#include "Statusantwort.h"
#include "Tageslog.h"
#include "TempAppPath.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

namespace {

constexpr int Geduld = 15000; // ms a QTRY may wait for something the link does by itself

using Antwort = ScriptedPeer::Antwort;

Antwort sofort(const QByteArray &text, int verzoegerung = 0) {
    return Antwort{{text}, verzoegerung, 0};
}

// A stand that answers every command at once: "Z;" with a status reply, anything else with
// its letter and "0".
Antwort standardantwort(const QByteArray &befehl) {
    if (befehl == "Z;") return sofort(Statusantwort().bytes());
    return sofort(befehl.left(1) + "0#");
}

// The operator messages of every link of this test, in order.
QStringList &gemeldet() {
    static QStringList liste;
    return liste;
}

struct Strecke {
    ScriptedPeer peer;
    TStandLink link;

    Strecke(int frequenz, int timeout, quint16 port = 0) {
        peer.skript = standardantwort;
        TLinkeinstellungen e;
        e.Port = QString::number(port ? port : peer.port());
        e.Frequenz_Z = frequenz;
        e.Timeout = timeout;
        link.Einstellen(e);
        QObject::connect(&link, &TStandLink::Meldung,
                         [](const QString &text) { gemeldet().append(text); });
    }

    // The first activation of the main window, then wait for the first poll to go out.
    bool starten() {
        link.RestartConntimer();
        return QTest::qWaitFor([this] { return !peer.befehle.isEmpty(); }, Geduld);
    }

    int zeilen(const QString &anfang) const {
        int n = 0;
        for (const QString &z : link.Debuglisting())
            n += z.startsWith(anfang) ? 1 : 0;
        return n;
    }
};

int anzahl(const QStringList &liste, const QString &text) {
    return int(liste.count(text));
}

QList<QByteArray> mitBuchstabe(const QList<QByteArray> &texte, char buchstabe) {
    QList<QByteArray> t;
    for (const QByteArray &b : texte)
        if (b.startsWith(buchstabe)) t.append(b);
    return t;
}

} // namespace

class TestStandLink : public QObject {
    Q_OBJECT

    TempAppPath m_app;

    int timeoutsVorher_ = 0;
    // "Timeout" messages shown since the last call.
    int neueTimeouts() {
        const int alle = anzahl(gemeldet(), QStringLiteral("Timeout"));
        const int neu = alle - timeoutsVorher_;
        timeoutsVorher_ = alle;
        return neu;
    }

private slots:
    void initTestCase() {
        m_app.aktivieren();
        AppName = QStringLiteral("tst_standlink");
        CommonAppPath = m_app.pfad(QStringLiteral("common"));
        COM_Logging = true;
    }

    void init() { neueTimeouts(); }
    void cleanup() { Programmende = false; }

    // A flood of text is logged as its beginning and its length, in the day log and the listing.
    void langer_text_gekuerzt_protokolliert() {
        TStandLink l;
        l.Logzeile(2, QString(100000, QLatin1Char('y')));
        const QString erwartet =
            QString(4096, QLatin1Char('y')) + QStringLiteral(" ... (gekürzt, 100000 Zeichen)");
        QCOMPARE(l.Debuglisting().last(), erwartet);
        QCOMPARE(Tageslog(QStringLiteral("I")).last(), erwartet);
        l.Logzeile(2, QString(4096, QLatin1Char('z')));
        QCOMPARE(l.Debuglisting().last(), QString(4096, QLatin1Char('z')));
    }

    void einstellungen_mit_vorgaben() {
        const TLinkeinstellungen e = LeseLinkeinstellungen();
        QCOMPARE(e.IPAdresse, QStringLiteral("127.0.0.1"));
        QCOMPARE(e.Port, QStringLiteral("1209"));
        QCOMPARE(e.Frequenz_Z, 1000);
        QCOMPARE(e.Timeout, qint64(5000));
        QCOMPARE(m_app.wertAufPlatte(QStringLiteral("ZYR418"), QStringLiteral("IPAdresse")),
                 QStringLiteral("127.0.0.1"));
        QCOMPARE(m_app.wertAufPlatte(QStringLiteral("ZYR418"), QStringLiteral("Timeout")),
                 QStringLiteral("5000"));
        IniWriteString(QStringLiteral("ZYR418"), QStringLiteral("Frequenz_Z"),
                       QStringLiteral("250"));
        QCOMPARE(LeseLinkeinstellungen().Frequenz_Z, 250);

        TStandLink l;
        l.Einstellen(e);
        QCOMPARE(l.Debuglisting(),
                 QStringList({QStringLiteral("IPAdr 127.0.0.1"), QStringLiteral("Port  1209")}));
        QCOMPARE(l.Port(), quint16(1209));
    }

    void debuglisting_haelt_40_zeilen_und_laesst_sich_anhalten() {
        TStandLink l;
        QSignalSpy spy(&l, &TStandLink::DebuglistingGeaendert);
        for (int i = 1; i <= 50; ++i)
            l.Logzeile(3, QStringLiteral("Zeile %1").arg(i));
        QCOMPARE(l.Debuglisting().size(), 40);
        QCOMPARE(l.Debuglisting().first(), QStringLiteral("Zeile 11"));
        QCOMPARE(l.Debuglisting().last(), QStringLiteral("Zeile 50"));
        QCOMPARE(spy.count(), 50);

        l.setAnzeigeStoppen(true);
        l.Logzeile(2, QStringLiteral("angehalten"));
        l.Logzeile(2, QString()); // empty lines are not logged at all
        QCOMPARE(l.Debuglisting().last(), QStringLiteral("Zeile 50"));
        QVERIFY(Tageslog(QStringLiteral("I")).contains(QStringLiteral("angehalten")));
        QVERIFY(Tageslog(QStringLiteral("O")).contains(QStringLiteral("Zeile 50")));
        l.setAnzeigeStoppen(false);
        l.Logzeile(1, QStringLiteral("weiter"));
        QCOMPARE(l.Debuglisting().last(), QStringLiteral("weiter"));
        QVERIFY(Tageslog(QStringLiteral("S")).contains(QStringLiteral("weiter")));
    }

    // The first tick after the first activation finds no activity and reconnects: the client
    // goes out after the tick's 100 ms and the 2000 ms pause.
    void erste_verbindung_nach_der_pause() {
        Strecke s(1000, 5000);
        const qint64 aktiviert = ScriptedPeer::jetzt();
        QVERIFY(s.starten());
        QVERIFY(s.peer.verbindungen.first() - aktiviert >= 2090);
        QCOMPARE(s.peer.befehle.first().text, QByteArray("Z;"));
        QVERIFY(s.link.Debuglisting().contains(QStringLiteral("TCP Connecting")));
        QVERIFY(s.link.Debuglisting().contains(QStringLiteral("TCP Connected")));
        const QRegularExpression socket(QStringLiteral("^Socket \\d+ Connected$"));
        QVERIFY(!s.link.Debuglisting().filter(socket).isEmpty());
        QVERIFY(s.link.Debuglisting().contains(QStringLiteral("Z;")));
    }

    void ohne_stand_wird_neu_versucht() {
        QTcpServer frei;
        frei.listen(QHostAddress::LocalHost, 0);
        const quint16 port = frei.serverPort();
        frei.close();
        Strecke s(1000, 500, port);
        s.link.RestartConntimer();
        QTRY_VERIFY_WITH_TIMEOUT(s.zeilen(QStringLiteral("Connection failed : ")) >= 2, Geduld);
        QVERIFY(s.zeilen(QStringLiteral("TCP Connecting")) >= 2);
        QVERIFY(s.zeilen(QStringLiteral("TCP Closed")) >= 2);
        QVERIFY(!s.link.isonline());
    }

    void statusabfrage_alle_frequenz_z() {
        const int frequenz = 300;
        Strecke s(frequenz, 2000);
        QVERIFY(s.starten());
        QTRY_VERIFY_WITH_TIMEOUT(s.peer.befehle.size() >= 6, Geduld);
        QCOMPARE(s.peer.roh.left(12), QByteArray("Z;Z;Z;Z;Z;Z;"));
        // Over the whole run, not per gap: the peer notes a request when its event loop gets
        // to it, which on a loaded machine may shift one request but not the span of five.
        const qsizetype n = s.peer.befehle.size();
        const qint64 spanne = s.peer.befehle.last().zeit - s.peer.befehle.first().zeit;
        QVERIFY2(spanne > (n - 2) * frequenz, qPrintable(QString::number(spanne)));
        QCOMPARE(s.peer.ueberlappungen, 0);
        QCOMPARE(neueTimeouts(), 0);
    }

    void quittung_fuehrt_sofort_zur_statusabfrage() {
        Strecke s(60000, 2000);
        QVERIFY(s.starten());
        QTRY_VERIFY_WITH_TIMEOUT(s.link.Anlage.NeuerStatus, Geduld);
        s.link.sendandwait(QStringLiteral("S;"));
        QTRY_COMPARE_WITH_TIMEOUT(s.peer.befehle.size(), 3, Geduld);
        QCOMPARE(s.peer.roh, QByteArray("Z;S;Z;"));
        QTest::qWait(500); // and then nothing until the interval is over
        QCOMPARE(s.peer.roh, QByteArray("Z;S;Z;"));
    }

    void befehl_wartet_auf_die_offene_antwort_data() {
        QTest::addColumn<int>("verzoegerung");
        QTest::newRow("reply after 600 ms") << 600;
        QTest::newRow("no reply") << -1;
    }
    void befehl_wartet_auf_die_offene_antwort() {
        QFETCH(int, verzoegerung);
        const int timeout = 1000;
        Strecke s(60000, timeout);
        s.peer.skript = [verzoegerung](const QByteArray &b) {
            if (b != "Z;") return standardantwort(b);
            return verzoegerung < 0 ? Antwort{} : sofort(Statusantwort().bytes(), verzoegerung);
        };
        QVERIFY(s.starten());
        const qint64 start = ScriptedPeer::jetzt();
        s.link.sendandwait(QStringLiteral("A;"));
        QTRY_COMPARE_WITH_TIMEOUT(s.peer.befehle.size(), 2, Geduld);
        QCOMPARE(s.peer.befehle[1].text, QByteArray("A;"));
        if (verzoegerung < 0) {
            QVERIFY(s.peer.befehle[1].zeit - start >= timeout);
            QCOMPARE(neueTimeouts(), 1);
        } else {
            QVERIFY(s.peer.befehle[1].zeit >= s.peer.antwortzeiten.first());
            QCOMPARE(neueTimeouts(), 0);
            QCOMPARE(s.peer.ueberlappungen, 0);
        }
    }

    // Operator commands given one right after the other while the tick waits for a slow stand
    // (each nests in the wait of the one before): every command goes out only after the reply
    // to the one before, in the order given, and nothing times out.
    void befehle_waehrend_des_wartens_werden_eingereiht() {
        Strecke s(200, 3000);
        s.peer.skript = [](const QByteArray &b) {
            Antwort a = standardantwort(b);
            a.verzoegerung = 300;
            return a;
        };
        QVERIFY(s.starten());
        for (const char *befehl : {"S;", "A;", "M;"}) {
            QTimer::singleShot(150, &s.link,
                               [&s, befehl] { s.link.sendandwait(QString::fromLatin1(befehl)); });
        }
        QTRY_VERIFY_WITH_TIMEOUT(s.peer.texte().contains("M;") && s.peer.antwortzeiten.size() >= 8,
                                 Geduld);
        QCOMPARE(s.peer.ueberlappungen, 0);
        QCOMPARE(neueTimeouts(), 0);
        const QList<QByteArray> befehle = {"S;", "A;", "M;"};
        QCOMPARE(mitBuchstabe(s.peer.texte(), 'S') + mitBuchstabe(s.peer.texte(), 'A') +
                     mitBuchstabe(s.peer.texte(), 'M'),
                 befehle);
        const auto t = s.peer.texte();
        QVERIFY(t.indexOf("S;") < t.indexOf("A;") && t.indexOf("A;") < t.indexOf("M;"));
    }

    void offene_antwort_ueberdauert_die_neuverbindung() {
        const int timeout = 1000;
        Strecke s(1500, timeout);
        s.peer.skript = [&s](const QByteArray &b) {
            return s.peer.verbindungen.size() == 1 ? Antwort{} : standardantwort(b);
        };
        QVERIFY(s.starten());
        s.link.Anlage.Anlagenstatus = 1;
        s.link.Anlage.Betriebsart = 3;
        s.link.Anlage.AnlagenAuftragskey = 5;
        s.link.Anlage.VersuchAktiv = true;
        s.peer.trennen();
        QTRY_VERIFY_WITH_TIMEOUT(!s.link.isonline(), Geduld);
        QCOMPARE(s.link.Anlage.Anlagenstatus, quint8(2));
        QCOMPARE(s.link.Anlage.Betriebsart, quint8(0));
        QCOMPARE(s.link.Anlage.AnlagenAuftragskey, 0);
        QVERIFY(!s.link.Anlage.VersuchAktiv);
        QVERIFY(s.link.AntwortOffen());

        QTRY_VERIFY_WITH_TIMEOUT(s.peer.verbindungen.size() == 2 && s.peer.befehle.size() >= 3,
                                 Geduld);
        const ScriptedPeer::Befehl &erster = s.peer.befehle[1];
        QCOMPARE(erster.verbindung, 2);
        QCOMPARE(erster.text, QByteArray("Z;"));
        QVERIFY(erster.zeit - s.peer.verbindungen[1] >= timeout - 50);
        QCOMPARE(neueTimeouts(), 1);
        QCOMPARE(s.peer.befehle[2].verbindung, 2);
    }

    void uhr_wird_gestellt_data() {
        QTest::addColumn<int>("sekunden");
        QTest::addColumn<int>("uhrbefehle");
        QTest::newRow("in step") << 0 << 0;
        QTest::newRow("2:59 behind") << -179 << 0;
        QTest::newRow("3:01 behind") << -181 << 1;
        QTest::newRow("3:01 ahead") << 181 << 1;
    }
    void uhr_wird_gestellt() {
        QFETCH(int, sekunden);
        QFETCH(int, uhrbefehle);
        Strecke s(200, 2000);
        s.peer.skript = [&s, sekunden](const QByteArray &b) {
            if (b != "Z;") return standardantwort(b);
            // A stand whose clock was set runs in step afterwards.
            const bool gestellt = !mitBuchstabe(s.peer.texte(), 'T').isEmpty();
            const QDateTime uhr = QDateTime::currentDateTime().addSecs(gestellt ? 0 : sekunden);
            return sofort(Statusantwort().setzeUhr(uhr).bytes());
        };
        QVERIFY(s.starten());
        QTRY_VERIFY_WITH_TIMEOUT(s.peer.texte().count("Z;") >= 5, Geduld);
        const QList<QByteArray> t = mitBuchstabe(s.peer.texte(), 'T');
        QCOMPARE(t.size(), uhrbefehle);
        if (uhrbefehle == 0) return;
        QVERIFY(QRegularExpression(QStringLiteral("^T\\d{12};$")).match(t.first()).hasMatch());
        const QDateTime gesendet =
            QDateTime::fromString(QStringLiteral("20") + t.first().mid(1, 12), "yyyyMMddHHmmss");
        QVERIFY(qAbs(gesendet.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(s.peer.befehle[s.peer.texte().indexOf(t.first()) - 1].text, QByteArray("Z;"));
    }

    // The stand names a test that cannot be loaded: it is tried once, not at every status
    // reply; again when the stand names another key, and again after the repetition interval.
    void unladbarer_versuch_wird_nicht_bei_jeder_statusantwort_geladen() {
        Strecke s(100, 2000);
        qint32 key = 57;
        s.peer.skript = [&key](const QByteArray &befehl) {
            if (befehl == "Z;") return sofort(Statusantwort().setze(4, key).bytes());
            return sofort(befehl.left(1) + "0#");
        };
        QList<qint32> versuche;
        QObject::connect(&s.link, &TStandLink::StandAuftragGeaendert,
                         [&versuche](qint32 k) { versuche << k; }); // nothing loads
        s.link.Hooks.VersuchskopfAuftragskey = [] { return 0; };
        const auto statusantworten = [&s] { return s.peer.texte().count("Z;"); };
        QVERIFY(s.starten());
        QTRY_VERIFY_WITH_TIMEOUT(statusantworten() >= 10, Geduld);
        QCOMPARE(versuche, QList<qint32>{57});

        key = 58;
        QTRY_COMPARE_WITH_TIMEOUT(versuche.size(), 2, Geduld);
        const qsizetype bisher = statusantworten();
        QTRY_VERIFY_WITH_TIMEOUT(statusantworten() >= bisher + 10, Geduld);
        QCOMPARE(versuche, (QList<qint32>{57, 58}));

        s.link.setLadewiederholung(300);
        QTRY_VERIFY_WITH_TIMEOUT(versuche.size() >= 3, Geduld);
        QCOMPARE(versuche.last(), 58);
    }

    void verworfener_text_wird_selten_gemeldet() {
        COM_Logging = false; // megabytes of noise need not go to the day log
        Strecke s(60000, 5000);
        QVERIFY(s.starten());
        QTRY_VERIFY_WITH_TIMEOUT(s.link.Anlage.NeuerStatus, Geduld);
        const qint64 start = ScriptedPeer::jetzt();
        const QByteArray stueck(256 * 1024, 'x');
        for (int i = 0; i < 12; ++i)
            s.peer.sende(stueck);
        QTRY_VERIFY_WITH_TIMEOUT(s.link.Empfangspuffer().Verworfen() +
                                         s.link.Empfangspuffer().size() ==
                                     12 * stueck.size(),
                                 Geduld);
        const qint64 dauer = ScriptedPeer::jetzt() - start;
        COM_Logging = true;
        const int meldungen = s.zeilen(QStringLiteral("Empfangspuffer voll"));
        QVERIFY(meldungen >= 1);
        QVERIFY(meldungen <= dauer / 10000 + 1);
        QVERIFY(s.link.Empfangspuffer().size() <= TEmpfangspuffer::Kappe);
    }

    void programmende_beendet_das_warten() {
        Strecke s(60000, 5000);
        s.peer.skript = [](const QByteArray &) { return Antwort{}; };
        QVERIFY(s.starten());
        QTimer::singleShot(300, [] { Programmende = true; });
        const qint64 start = ScriptedPeer::jetzt();
        s.link.sendandwait(QStringLiteral("A;"));
        QVERIFY(ScriptedPeer::jetzt() - start < 5000);
        QVERIFY(!s.link.Sende(QStringLiteral("B;")));
        s.link.RestartConntimer();
        QTest::qWait(300);
        QCOMPARE(s.peer.roh, QByteArray("Z;"));
        QVERIFY(!s.link.TaktAktiv());
        QCOMPARE(neueTimeouts(), 0);
        s.link.Beenden();
        QVERIFY(s.link.Beendet());
        QTRY_VERIFY_WITH_TIMEOUT(!s.peer.verbunden(), Geduld);
    }

    // A reply cut off by a dropped connection is not joined to the first reply of the next
    // connection: the status that follows reads as it was sent.
    void replyCutOffByADroppedConnectionIsNotJoinedToTheNext() {
        Strecke s(100, 500);
        int teil = 0; // 0: cut the first status reply; 1: answer one status; 2: silence
        s.peer.skript = [&teil](const QByteArray &b) -> Antwort {
            if (b != "Z;") return sofort(b.left(1) + "0#");
            if (teil == 0) {
                teil = 1;
                return sofort("Z240501120000,1,0,");
            }
            if (teil == 1) {
                teil = 2;
                return sofort(Statusantwort().setze(3, 3).setze(4, 417).setze(13, 5).bytes());
            }
            return {};
        };
        QVERIFY(s.starten());
        QTRY_COMPARE_WITH_TIMEOUT(s.peer.antwortzeiten.size(), 1, Geduld);
        QTRY_VERIFY_WITH_TIMEOUT(!s.link.Empfangspuffer().Text().isEmpty(), Geduld);
        s.peer.trennen();
        QTRY_VERIFY_WITH_TIMEOUT(s.peer.verbindungen.size() == 2 && s.link.isonline(), Geduld);
        QTRY_COMPARE_WITH_TIMEOUT(s.link.Anlage.AnlagenAuftragskey, 417, Geduld);
        QCOMPARE(int(s.link.Anlage.Betriebsart), 3);
        QCOMPARE(s.link.Anlage.Datensaetze_Anlage, 5);
        QCOMPARE(s.zeilen(QStringLiteral("Unvollständige Antwort der letzten Verbindung")), 1);
    }

    // A data reply that comes after its time-out, while the link waits for the reply to a later
    // command, is a record that arrived: it is handed on, not thrown away with the text in
    // front of the expected reply.
    void dataReplyAfterItsTimeOutIsHandedOn() {
        Strecke s(3600000, 300);
        const QByteArray satz = "D417,240501120000,7,70,4,1,1,1,2,3,4,5,6,7,8,9,10,11,12,13,14#";
        s.peer.skript = [&satz](const QByteArray &b) -> Antwort {
            if (b == "D;") return sofort(satz, 800);
            return standardantwort(b);
        };
        QStringList daten;
        s.link.Hooks.Datenantwort = [&daten](const QString &p) { daten << p; };
        QVERIFY(s.starten());
        QTRY_VERIFY_WITH_TIMEOUT(!s.link.AntwortOffen(), Geduld);
        s.link.sendandwait(QStringLiteral("D;"));
        // The next command times out waiting for the data reply and goes out; its own reply
        // comes at once, the data reply after it.
        s.link.sendandwait(QStringLiteral("Z;"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.link.AntwortOffen() &&
                                     s.link.Empfangspuffer().Text().startsWith(QLatin1Char('D')),
                                 Geduld);
        QVERIFY(daten.isEmpty());
        s.link.sendandwait(QStringLiteral("Z;"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.link.AntwortOffen(), Geduld);
        QCOMPARE(daten, QStringList{QString::fromLatin1(satz.mid(1).chopped(1))});
        QVERIFY(s.link.Empfangspuffer().Text().isEmpty());
        QCOMPARE(s.zeilen(QStringLiteral("Datensatz nach dem Timeout erhalten")), 1);
    }

    // A reply handler that fails with every reply tells the operator once per interval, not
    // once per reply, and the link goes on taking replies.
    void failingHandlerIsToldOncePerInterval() {
        Strecke s(3600000, 5000);
        const QByteArray satz = "D417,240501120000,7,70,4,1,1,1,2,3,4,5,6,7,8,9,10,11,12,13,14#";
        s.peer.skript = [&satz](const QByteArray &b) -> Antwort {
            if (b == "D;") return sofort(satz);
            return standardantwort(b);
        };
        int aufgerufen = 0;
        s.link.Hooks.Datenantwort = [&aufgerufen](const QString &) {
            ++aufgerufen;
            throw std::runtime_error("Eichdatei nicht geschrieben");
        };
        QVERIFY(s.starten());
        QTRY_VERIFY_WITH_TIMEOUT(!s.link.AntwortOffen(), Geduld);
        const qsizetype vorher = gemeldet().size();
        for (int i = 1; i <= 3; ++i) {
            s.link.sendandwait(QStringLiteral("D;"));
            QTRY_VERIFY_WITH_TIMEOUT(aufgerufen >= i, Geduld);
        }
        QCOMPARE(gemeldet().mid(vorher).count(QStringLiteral("Eichdatei nicht geschrieben")), 1);
        s.link.sendandwait(QStringLiteral("Z;"));
        QTRY_VERIFY_WITH_TIMEOUT(!s.link.AntwortOffen(), Geduld);
    }
};

QTEST_MAIN(TestStandLink)
#include "tst_standlink.moc"
