#include "link/Standkanal.h"

TStandkanal::TStandkanal(QObject *parent) : QObject(parent) {
    connect(&m_socket, &QTcpSocket::connected, this, &TStandkanal::Verbunden);
    connect(&m_socket, &QTcpSocket::disconnected, this, &TStandkanal::Geschlossen);
    connect(&m_socket, &QTcpSocket::readyRead, this, &TStandkanal::DatenBereit);
    connect(&m_socket, &QTcpSocket::stateChanged, this, &TStandkanal::ZustandGeaendert);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TStandkanal::Fehler);
    // A flood is taken in bounded pieces: the socket reads no further ahead than this, and the
    // sender waits (TCP flow control) instead of the program's memory growing.
    m_socket.setReadBufferSize(Lesepuffer);
}

TStandkanal::~TStandkanal() {
    m_socket.disconnect(this);
    m_socket.abort();
}

void TStandkanal::Oeffnen(const QString &host, quint16 port) {
    m_socket.connectToHost(host, port);
}

void TStandkanal::Schliessen() {
    m_socket.abort();
}

bool TStandkanal::Schreiben(const QByteArray &daten) {
    if (!IstVerbunden()) return false;
    m_socket.write(daten);
    m_socket.flush();
    return true;
}

QByteArray TStandkanal::Lesen() {
    return m_socket.readAll();
}
