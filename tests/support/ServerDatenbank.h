// A database on a Firebird server, as a test reaches it with a login of its own (the
// administrator, or a station user with its role): statements with positional values, committed
// at once, and the rows of a select. The same calls as TempDatabase, so the record balance works
// with both.
#pragma once

#include "data/udm418.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

class ServerDatenbank {
public:
    // datenbank: "host/port:path" as the program's setting names it.
    ServerDatenbank(const QString &datenbank, const QString &benutzer, const QString &passwort,
                    const QString &rolle = QString())
        : m_datenbank(datenbank), m_benutzer(benutzer), m_passwort(passwort), m_rolle(rolle) {
        static QAtomicInt zaehler;
        m_verbindung = QStringLiteral("ServerDatenbank_%1").arg(zaehler.fetchAndAddRelaxed(1));
    }

    ~ServerDatenbank() {
        trennen();
        QSqlDatabase::removeDatabase(m_verbindung);
    }

    ServerDatenbank(const ServerDatenbank &) = delete;
    ServerDatenbank &operator=(const ServerDatenbank &) = delete;

    QString fehler() const { return m_fehler; }

    bool ausfuehren(const QString &sql, const QVariantList &werte = {}) {
        QSqlDatabase db = verbindung();
        if (!db.isOpen()) return false;
        if (!db.transaction()) return merken(db.lastError());
        bool ok = false;
        {
            QSqlQuery q(db);
            ok = q.prepare(sql);
            for (const QVariant &w : werte)
                q.addBindValue(w);
            ok = ok && q.exec();
            if (!ok) merken(q.lastError());
        }
        if (ok) return db.commit() || merken(db.lastError());
        db.rollback();
        return false;
    }

    QList<QVariantList> zeilen(const QString &sql, const QVariantList &werte = {}) {
        QList<QVariantList> ergebnis;
        QSqlDatabase db = verbindung();
        if (!db.isOpen() || !db.transaction()) {
            merken(db.lastError());
            return ergebnis;
        }
        {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(sql);
            for (const QVariant &w : werte)
                q.addBindValue(w);
            if (!q.exec()) merken(q.lastError());
            const int spalten = q.record().count();
            while (q.next()) {
                QVariantList zeile;
                for (int i = 0; i < spalten; ++i)
                    zeile << q.value(i);
                ergebnis << zeile;
            }
        }
        db.commit();
        return ergebnis;
    }

    QVariant wert(const QString &sql, const QVariantList &werte = {}) {
        const QList<QVariantList> z = zeilen(sql, werte);
        return z.isEmpty() || z.first().isEmpty() ? QVariant() : z.first().first();
    }

    void trennen() {
        if (QSqlDatabase::contains(m_verbindung))
            QSqlDatabase::database(m_verbindung, false).close();
    }

private:
    QSqlDatabase verbindung() {
        if (QSqlDatabase::contains(m_verbindung)) {
            QSqlDatabase db = QSqlDatabase::database(m_verbindung, false);
            if (db.isOpen() || db.open()) return db;
            merken(db.lastError());
            return db;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_verbindung);
        const TDatenbankOrt ort = DatenbankOrt(m_datenbank);
        db.setHostName(ort.Host);
        db.setPort(ort.Port);
        db.setDatabaseName(ort.Pfad);
        db.setUserName(m_benutzer);
        db.setPassword(m_passwort);
        if (!m_rolle.isEmpty())
            db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + m_rolle);
        if (!db.open()) merken(db.lastError());
        return db;
    }

    bool merken(const QSqlError &e) {
        m_fehler = e.text();
        return false;
    }

    QString m_datenbank, m_benutzer, m_passwort, m_rolle, m_verbindung, m_fehler;
};
