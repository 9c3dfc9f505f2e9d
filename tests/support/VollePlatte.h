// A small file system of its own (tmpfs) on a folder, for the faults of a full disk: filled to
// the last byte while a test runs, and freed again. Mounting needs the right to mount (root);
// where it is not given, montiert() is false, fehler() says why and the folder is as it was.
// The files the folder held are moved onto the new file system and go with it at the end.
#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStorageInfo>
#include <QString>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

class VollePlatte {
public:
    // Room for the folder's files and `frei` bytes more.
    VollePlatte(const QString &ordner, qint64 frei) : m_ordner(ordner) {
        QDir().mkpath(ordner);
        QHash<QString, QByteArray> dateien;
        qint64 groesse = frei;
        for (const QString &name : QDir(ordner).entryList(QDir::Files)) {
            QFile f(QDir(ordner).filePath(name));
            if (!f.open(QIODevice::ReadOnly)) {
                m_fehler = f.fileName() + QStringLiteral(": ") + f.errorString();
                return;
            }
            dateien.insert(name, f.readAll());
            groesse += f.size();
        }
        const QByteArray optionen = "size=" + QByteArray::number(groesse);
        if (::mount("tmpfs", QFile::encodeName(ordner).constData(), "tmpfs", 0,
                    optionen.constData()) != 0) {
            m_fehler = QStringLiteral("tmpfs auf %1: %2")
                           .arg(ordner, QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        m_eingehaengt = true;
        for (auto it = dateien.cbegin(); it != dateien.cend(); ++it) {
            QFile f(QDir(ordner).filePath(it.key()));
            if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size()) {
                m_fehler = f.fileName() + QStringLiteral(": ") + f.errorString();
                aushaengen();
                return;
            }
        }
    }

    ~VollePlatte() { aushaengen(); }

    VollePlatte(const VollePlatte &) = delete;
    VollePlatte &operator=(const VollePlatte &) = delete;

    bool montiert() const { return m_eingehaengt && m_fehler.isEmpty(); }
    QString fehler() const { return m_fehler; }

    // Fills what is free with one file, down to the last byte; true when nothing is left.
    bool fuellen() {
        QFile fueller(fuellerPfad());
        if (!fueller.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(1 << 16, 'x');
        // Smaller and smaller pieces for the rest, so not a byte stays free.
        for (qsizetype n = block.size(); n > 0; n /= 2)
            while (fueller.write(block.constData(), n) == n) {
            }
        fueller.close();
        return QStorageInfo(m_ordner).bytesAvailable() == 0;
    }

    void freigeben() { QFile::remove(fuellerPfad()); }

private:
    QString fuellerPfad() const { return QDir(m_ordner).filePath(QStringLiteral("fueller")); }

    // Detached: a file still open on it (the database engine's) stays usable until closed.
    void aushaengen() {
        if (m_eingehaengt) ::umount2(QFile::encodeName(m_ordner).constData(), MNT_DETACH);
        m_eingehaengt = false;
    }

    QString m_ordner;
    QString m_fehler;
    bool m_eingehaengt = false;
};
