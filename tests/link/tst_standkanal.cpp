// The byte channel on its own, against a TCP server on loopback: connect, bytes both ways,
// the peer closing, and a refused connection.
#include "link/Standkanal.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {
constexpr int Geduld = 20000;
}

class TestStandkanal : public QObject {
    Q_OBJECT

private slots:
    void bytes_in_beide_richtungen_und_schliessen() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TStandkanal kanal;
        QSignalSpy verbunden(&kanal, &TStandkanal::Verbunden);
        QSignalSpy geschlossen(&kanal, &TStandkanal::Geschlossen);
        QVERIFY(!kanal.Schreiben("Z;")); // nothing to write to yet
        kanal.Oeffnen(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_COMPARE_WITH_TIMEOUT(verbunden.size(), 1, Geduld);
        QVERIFY(kanal.IstVerbunden());
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), Geduld);
        QTcpSocket *stand = server.nextPendingConnection();

        QVERIFY(kanal.Schreiben("Z;"));
        QByteArray angekommen;
        QTRY_VERIFY_WITH_TIMEOUT((angekommen += stand->readAll()) == "Z;", Geduld);

        QSignalSpy bereit(&kanal, &TStandkanal::DatenBereit);
        stand->write("Z1,2#");
        QByteArray gelesen;
        QTRY_VERIFY_WITH_TIMEOUT((gelesen += kanal.Lesen()) == "Z1,2#", Geduld);
        QVERIFY(!bereit.isEmpty());
        QCOMPARE(kanal.Wartend(), 0);

        stand->close();
        QTRY_COMPARE_WITH_TIMEOUT(geschlossen.size(), 1, Geduld);
        QVERIFY(kanal.IstGeschlossen());
    }

    void abgewiesene_verbindung_meldet_einen_fehler() {
        quint16 port = 0;
        {
            QTcpServer frei; // a port nobody listens on once this server is gone
            QVERIFY(frei.listen(QHostAddress::LocalHost, 0));
            port = frei.serverPort();
        }
        TStandkanal kanal;
        QSignalSpy fehler(&kanal, &TStandkanal::Fehler);
        kanal.Oeffnen(QStringLiteral("127.0.0.1"), port);
        QTRY_VERIFY_WITH_TIMEOUT(!fehler.isEmpty(), Geduld);
        QCOMPARE(fehler.first().first().value<QAbstractSocket::SocketError>(),
                 QAbstractSocket::ConnectionRefusedError);
        QVERIFY(!kanal.IstVerbunden());
        QVERIFY(!kanal.Fehlertext().isEmpty());
    }

    // The socket reads no further ahead than its bound: a flood waits in the sender.
    void liest_hoechstens_den_puffer_voraus() {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        TStandkanal kanal;
        kanal.Oeffnen(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_VERIFY_WITH_TIMEOUT(kanal.IstVerbunden() && server.hasPendingConnections(), Geduld);
        QTcpSocket *stand = server.nextPendingConnection();
        stand->write(QByteArray(4 * TStandkanal::Lesepuffer, 'x'));
        QSignalSpy bereit(&kanal, &TStandkanal::DatenBereit);
        QTRY_VERIFY_WITH_TIMEOUT(kanal.Wartend() > 0, Geduld);
        // Let the event loop take whatever the socket offers, without reading it.
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QVERIFY(kanal.Wartend() <= TStandkanal::Lesepuffer);
        qint64 gelesen = 0;
        QTRY_VERIFY_WITH_TIMEOUT((gelesen += kanal.Lesen().size()) == 4 * TStandkanal::Lesepuffer,
                                 Geduld);
    }
};

QTEST_GUILESS_MAIN(TestStandkanal)
#include "tst_standkanal.moc"
