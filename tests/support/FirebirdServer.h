// A Firebird server of the test's own on a free loopback port: the `firebird` binary of package
// firebird3.0-server, started with a configuration, security database (SYSDBA with a password
// made up for this run), lock and temp folders in a temporary folder. The system's Firebird
// service is neither used nor needed. The server is stopped when the object goes.
#pragma once

#include "TempDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class FirebirdServer {
public:
    static QString programm() { return QStringLiteral("/usr/sbin/firebird"); }
    static QString bibliothek() { return QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0"); }

    FirebirdServer()
        : m_passwort(QUuid::createUuid().toString(QUuid::Id128).left(16)), m_port(freierPort()) {
        m_ok = m_dir.isValid() && einrichten() && starten();
    }

    ~FirebirdServer() { stoppen(); }

    FirebirdServer(const FirebirdServer &) = delete;
    FirebirdServer &operator=(const FirebirdServer &) = delete;

    bool isValid() const { return m_ok; }
    QString fehler() const { return m_fehler; }
    int port() const { return m_port; }
    QString passwort() const { return m_passwort; }
    QString ordner() const { return m_dir.path(); }
    // How the program's setting names a database file served by this server.
    QString adresse(const QString &datei) const {
        return QStringLiteral("127.0.0.1/%1:%2").arg(m_port).arg(datei);
    }

    // Stops the server (SIGTERM, then SIGKILL after 5 s: a server that served connections
    // does not always end on SIGTERM); safe to call twice.
    void stoppen() {
        if (m_prozess.state() == QProcess::NotRunning) return;
        m_prozess.terminate();
        if (!m_prozess.waitForFinished(5000)) {
            m_prozess.kill();
            m_prozess.waitForFinished(5000);
        }
    }
    bool laeuft() const { return m_prozess.state() == QProcess::Running; }

private:
    // Plain sockets: the data module's tests do not link Qt Network.
    static sockaddr_in loopback(int port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(quint16(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    static int freierPort() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(0);
        socklen_t laenge = sizeof(a);
        const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
                        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &laenge) == 0;
        if (fd >= 0) ::close(fd);
        return ok ? ntohs(a.sin_port) : 0;
    }

    static bool nimmtAn(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        const sockaddr_in a = loopback(port);
        const bool ok =
            fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof(a)) == 0;
        if (fd >= 0) ::close(fd);
        return ok;
    }

    QString pfad(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

    bool fehlschlag(const QString &text) {
        m_fehler = text;
        return false;
    }

    bool schreiben(const QString &name, const QByteArray &inhalt) {
        QFile f(pfad(name));
        return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
    }

    QProcessEnvironment umgebung() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD"), m_dir.path());
        env.insert(QStringLiteral("FIREBIRD_LOCK"), pfad(QStringLiteral("lock")));
        env.insert(QStringLiteral("FIREBIRD_TMP"), pfad(QStringLiteral("tmp")));
        return env;
    }

    // isql-fb on the embedded engine with this folder's configuration.
    bool isql(const QStringList &argumente, const QByteArray &eingabe) {
        QString aus;
        const bool ok =
            TempDatabase::werkzeug(QStringLiteral("isql-fb"), argumente, &aus, eingabe, umgebung());
        if (!ok || aus.contains(QLatin1String("Statement failed"))) return fehlschlag(aus);
        return true;
    }

    bool einrichten() {
        if (!QFileInfo::exists(programm()))
            return fehlschlag(programm() + QStringLiteral(" fehlt (Paket firebird3.0-server, "
                                                          "scripts/install-deps)"));
        if (m_port == 0) return fehlschlag(QStringLiteral("kein freier Port auf 127.0.0.1"));
        QDir d(m_dir.path());
        d.mkdir(QStringLiteral("lock"));
        d.mkdir(QStringLiteral("tmp"));
        for (const char *n : {"firebird.msg", "plugins", "plugins.conf"})
            QFile::link(bibliothek() + QLatin1Char('/') + QLatin1String(n), pfad(QLatin1String(n)));
        // The character sets: the server does not take them through symbolic links.
        d.mkdir(QStringLiteral("intl"));
        for (const char *n : {"intl/fbintl.conf", "intl/libfbintl.so"})
            QFile::copy(bibliothek() + QLatin1Char('/') + QLatin1String(n), pfad(QLatin1String(n)));
        const QString sicherheit = pfad(QStringLiteral("security3.fdb"));
        const QByteArray conf = QStringLiteral("RemoteServicePort = %1\n"
                                               "RemoteBindAddress = 127.0.0.1\n"
                                               "SecurityDatabase = %2\n"
                                               "AuthServer = Srp\n"
                                               "UserManager = Srp\n"
                                               "ServerMode = Super\n"
                                               "UdfAccess = None\n"
                                               "TempDirectories = %3\n")
                                    .arg(m_port)
                                    .arg(sicherheit, pfad(QStringLiteral("tmp")))
                                    .toUtf8();
        if (!schreiben(QStringLiteral("firebird.conf"), conf) ||
            !schreiben(QStringLiteral("databases.conf"), QByteArray()))
            return fehlschlag(QStringLiteral("Konfiguration nicht geschrieben"));
        return isql({QStringLiteral("-q"), QStringLiteral("-b")},
                    "CREATE DATABASE '" + sicherheit.toUtf8() + "' USER 'SYSDBA';\n") &&
               isql({QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-user"),
                     QStringLiteral("SYSDBA"), sicherheit},
                    "CREATE USER SYSDBA PASSWORD '" + m_passwort.toUtf8() +
                        "' USING PLUGIN Srp;\nCOMMIT;\n");
    }

    bool starten() {
        m_prozess.setProcessEnvironment(umgebung());
        m_prozess.setProcessChannelMode(QProcess::MergedChannels);
        m_prozess.start(programm(), {});
        if (!m_prozess.waitForStarted(10000))
            return fehlschlag(QStringLiteral("Server startet nicht: ") + m_prozess.errorString());
        QElapsedTimer uhr;
        uhr.start();
        while (uhr.elapsed() < 15000 && laeuft()) {
            if (nimmtAn(m_port)) return true;
            QThread::msleep(100);
        }
        return fehlschlag(QStringLiteral("Server nimmt keine Verbindung an: ") +
                          QString::fromLocal8Bit(m_prozess.readAll()));
    }

    QTemporaryDir m_dir;
    QString m_passwort;
    int m_port = 0;
    QProcess m_prozess;
    QString m_fehler;
    bool m_ok = false;
};
