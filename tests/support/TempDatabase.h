// A fresh database for tests: scripts/create-db builds one from db/schema.sql per test program
// (embedded engine, no server), and every TempDatabase gets its own copy in a temporary folder. A
// connection of its own lets a test put rows in place the way other software might have written
// them, and read back exactly what was stored.
#pragma once

#include "data/udm418.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>
#include <QVariant>

#include <functional>

class TempDatabase {
public:
    explicit TempDatabase(const QString &dateiname = QStringLiteral("ZYR418.FDB"))
        : m_pfad(m_dir.path() + QLatin1Char('/') + dateiname) {
        static QAtomicInt zaehler;
        m_verbindung = QStringLiteral("TempDatabase_%1").arg(zaehler.fetchAndAddRelaxed(1));
        m_ok = m_dir.isValid() && kopieren(m_pfad, &m_fehler);
    }

    ~TempDatabase() {
        if (QSqlDatabase::contains(m_verbindung)) {
            QSqlDatabase::database(m_verbindung, false).close();
            QSqlDatabase::removeDatabase(m_verbindung);
        }
    }

    TempDatabase(const TempDatabase &) = delete;
    TempDatabase &operator=(const TempDatabase &) = delete;

    // Runs a tool (stdout and stderr together into *ausgabe); true when it ended with 0.
    static bool werkzeug(const QString &programm, const QStringList &argumente,
                         QString *ausgabe = nullptr, const QByteArray &eingabe = {},
                         const QProcessEnvironment &umgebung = {}) {
        QProcess p;
        if (!umgebung.isEmpty()) p.setProcessEnvironment(umgebung);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programm, argumente);
        if (!eingabe.isEmpty()) p.write(eingabe);
        p.closeWriteChannel();
        const bool ok = p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit &&
                        p.exitCode() == 0;
        if (ausgabe)
            *ausgabe = programm + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll());
        return ok;
    }

    // Runs scripts/create-db; the text of a failure goes to *fehler.
    static bool erzeugen(const QString &pfad, QString *fehler = nullptr) {
        QString aus;
        const bool ok = werkzeug(QStringLiteral(ZYR_SOURCE_DIR "/scripts/create-db"), {pfad}, &aus);
        if (!ok && fehler) *fehler = aus;
        return ok;
    }

    // Test databases write without forced writes: a commit then waits for no disk flush, which
    // on a shared, busy machine can take seconds per commit and stretch a recording test by
    // minutes. The engine still hands every committed page to the system at the commit, so a
    // program killed hard loses nothing; only a power loss could, which no test makes.
    static bool ohneErzwungenesSchreiben(const QString &pfad, QString *fehler) {
        QString aus;
        const bool ok = werkzeug(QStringLiteral("gfix"),
                                 {QStringLiteral("-write"), QStringLiteral("async"), pfad}, &aus);
        if (!ok && fehler) *fehler = aus;
        return ok;
    }

    // A copy of the program's pattern database, which is created at the first call.
    static bool kopieren(const QString &pfad, QString *fehler = nullptr) {
        static QTemporaryDir ordner;
        static const QString muster = ordner.path() + QStringLiteral("/Muster.FDB");
        static QString musterFehler;
        static const bool musterOk = ordner.isValid() && erzeugen(muster, &musterFehler) &&
                                     ohneErzwungenesSchreiben(muster, &musterFehler);
        if (!musterOk) {
            if (fehler) *fehler = musterFehler;
            return false;
        }
        return QFile::copy(muster, pfad);
    }

    bool isValid() const { return m_ok; }
    QString fehler() const { return m_fehler; }
    QString pfad() const { return m_pfad; }
    QString ordner() const { return m_dir.path(); }

    // Login for the embedded engine (which checks no password).
    TDatenbankZugang zugang() const {
        TDatenbankZugang z;
        z.Datenbank = m_pfad;
        z.Benutzer = QStringLiteral("SYSDBA");
        return z;
    }

    // One statement with positional values ("?"), committed at once.
    bool ausfuehren(const QString &sql, const QVariantList &werte = {}) {
        QSqlDatabase db = verbindung();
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

    // The rows of a select, each as a list of its column values.
    QList<QVariantList> zeilen(const QString &sql, const QVariantList &werte = {}) {
        QList<QVariantList> ergebnis;
        QSqlDatabase db = verbindung();
        if (!db.transaction()) {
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

    // The first column of the first row; invalid when there is none.
    QVariant wert(const QString &sql, const QVariantList &werte = {}) {
        const QList<QVariantList> z = zeilen(sql, werte);
        return z.isEmpty() || z.first().isEmpty() ? QVariant() : z.first().first();
    }

    // Closes the test's own connection, so that another process can open the file.
    void trennen() {
        if (QSqlDatabase::contains(m_verbindung))
            QSqlDatabase::database(m_verbindung, false).close();
    }

    // The database becomes unreachable: its file is moved away, so no connection can be
    // opened, and every open connection (of every program on the file) is cut.
    bool abschalten() {
        return kappen([this] { return QFile::rename(m_pfad, m_pfad + QStringLiteral(".weg")); }) &&
               !QFile::exists(m_pfad);
    }

    // gfix on the file while programs of this process have it open: gfix is a process of its
    // own and needs the file for itself, so every connection is cut, and gfix is run until the
    // engine of this process has let go of the file. Nothing in between lets a program of this
    // process run and connect again.
    bool gfixBeiOffenerDatei(const QStringList &argumente) {
        if (!kappen()) return false;
        QElapsedTimer frist;
        frist.start();
        while (!werkzeug(QStringLiteral("gfix"), argumente + QStringList{m_pfad}, &m_fehler)) {
            if (frist.hasExpired(60000)) return false;
            QThread::msleep(20);
        }
        return true;
    }

    // A statement as it is, without placeholders (a procedure's body names its parameters with
    // ":"), committed.
    bool rohAusfuehren(const QString &sql) {
        QSqlDatabase db = verbindung();
        if (!db.transaction()) return merken(db.lastError());
        bool ok = false;
        {
            QSqlQuery q(db);
            ok = q.exec(sql) || merken(q.lastError());
        }
        if (ok) return db.commit() || merken(db.lastError());
        db.rollback();
        return false;
    }

    // The CREATE PROCEDURE statement of a procedure in db/schema.sql, up to its END.
    static QString schemaProzedur(const QString &name) {
        QFile f(QStringLiteral(ZYR_SOURCE_DIR "/db/schema.sql"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QString schema = QString::fromUtf8(f.readAll());
        const qsizetype von = schema.indexOf(QStringLiteral("CREATE PROCEDURE ") + name + ' ');
        if (von < 0) return {};
        return schema.mid(von, schema.indexOf(QStringLiteral("END^"), von) + 3 - von);
    }

    // Rows of no test (key 0) until the engine finds no room for the next one on the disk:
    // from then on every new row needs a page the file system cannot give. True when the engine
    // failed for that reason.
    bool bisPlatteVoll() {
        for (int i = 0; i < 1000000; ++i) {
            if (!ausfuehren(
                    QStringLiteral("INSERT INTO MESSDATEN (AUFTRAGKEY, ZYKLUSNR, "
                                   "ZEITPUNKT, EREIGNIS) VALUES (0, ?, CURRENT_TIMESTAMP, 4)"),
                    {i}))
                return m_fehler.contains(QLatin1String("No space left on device"));
        }
        return false;
    }

    // MESSDATEN as an upgraded schema may hold it: one more column, in front, and the columns
    // in another order. Run while no other connection is open on the file.
    bool messdatenUmbauen() {
        for (const char *sql :
             {"ALTER TABLE MESSDATEN ADD PRUEFSTAND VARCHAR(20) DEFAULT 'ZYR418-2'",
              "ALTER TABLE MESSDATEN ALTER PRUEFSTAND POSITION 1",
              "ALTER TABLE MESSDATEN ALTER TEMP_VORLAUF POSITION 2",
              "ALTER TABLE MESSDATEN ALTER VM_ANFANG POSITION 4",
              "ALTER TABLE MESSDATEN ALTER ZEITPUNKT POSITION 10",
              "ALTER TABLE MESSDATEN ALTER EREIGNISTEXT POSITION 15"})
            if (!ausfuehren(QLatin1String(sql))) return false;
        trennen();
        return true;
    }

    // The file moved away by abschalten() is back in its place.
    bool zurueckholen() { return QFile::rename(m_pfad + QStringLiteral(".weg"), m_pfad); }

private:
    QSqlDatabase verbindung() {
        if (QSqlDatabase::contains(m_verbindung)) return QSqlDatabase::database(m_verbindung);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_verbindung);
        db.setDatabaseName(m_pfad);
        db.setUserName(QStringLiteral("SYSDBA"));
        if (!db.open()) merken(db.lastError());
        return db;
    }

    // Opens a connection of its own, runs dabei, and cuts every other connection to the file,
    // this object's own too.
    bool kappen(const std::function<bool()> &dabei = {}) {
        const QString name = m_verbindung + QStringLiteral("_Abschalter");
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(m_pfad);
            db.setUserName(QStringLiteral("SYSDBA"));
            ok = db.open() && (!dabei || dabei());
            QSqlQuery q(db);
            ok = ok && q.exec(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE "
                                             "MON$ATTACHMENT_ID <> CURRENT_CONNECTION"));
            if (!ok) merken(q.lastError().isValid() ? q.lastError() : db.lastError());
            q.clear();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        trennen();
        return ok;
    }

    bool merken(const QSqlError &e) {
        m_fehler = e.text();
        return false;
    }

    QTemporaryDir m_dir;
    QString m_pfad;
    QString m_verbindung;
    QString m_fehler;
    bool m_ok = false;
};
