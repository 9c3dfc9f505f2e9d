// The byte channel to the stand controller: one TCP connection, nothing above it. Supervision,
// commands and replies live in TStandLink; this class only opens, closes, writes and tells what
// the socket did.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>

class TStandkanal : public QObject {
    Q_OBJECT

public:
    explicit TStandkanal(QObject *parent = nullptr);
    ~TStandkanal() override;

    // Starts a connection attempt; Verbunden or Fehler follows.
    void Oeffnen(const QString &host, quint16 port);
    // Drops the connection at once, without waiting for unsent bytes.
    void Schliessen();
    // Writes the bytes and pushes them out; false when the channel is not connected.
    bool Schreiben(const QByteArray &daten);
    // Everything received and not yet read.
    QByteArray Lesen();

    bool IstVerbunden() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    bool IstGeschlossen() const { return m_socket.state() == QAbstractSocket::UnconnectedState; }
    // Received bytes not yet read.
    qint64 Wartend() const { return m_socket.bytesAvailable(); }
    QString Fehlertext() const { return m_socket.errorString(); }
    qintptr Deskriptor() const { return m_socket.socketDescriptor(); }

    // Bytes the socket reads ahead of the program at most.
    static constexpr qint64 Lesepuffer = 256 * 1024;

signals:
    void Verbunden();
    void Geschlossen();
    // New bytes wait to be read. Not emitted again while a receiver of it still runs.
    void DatenBereit();
    void Fehler(QAbstractSocket::SocketError fehler);
    void ZustandGeaendert(QAbstractSocket::SocketState zustand);

private:
    QTcpSocket m_socket;
};
