// The balance of one run: the records the stand simulator stored (its --log file has a
// "record" line for each) against the rows of the test in the operator database. Each record is
// identified by its stand time stamp, cycle, event and DUT position; the rows are read in the
// order they were inserted, which a column filled by a trigger records in the test's copy of
// the database (reihenfolgeMerken, before the program opens it). Prints as one row of the fault
// table.
#pragma once

#include "TempDatabase.h"

#include "link/Anlagentexte.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

struct Satzbilanz {
    QString stoerung;
    int erzeugt = 0;        // records the stand stored for the test
    int gespeichert = 0;    // rows of the test in the database
    int doppelt = 0;        // rows beyond the first of the same record
    int verloren = 0;       // records of the stand without a row
    int fremd = 0;          // rows that match no record of the stand
    bool geordnet = true;   // the rows follow the stand's numbering
    QString unordnung;      // where they do not
    int nachgefordert = -1; // requests to hand out lost records again (-1: not known)

    bool einwandfrei() const {
        return erzeugt > 0 && doppelt == 0 && verloren == 0 && fremd == 0 && geordnet;
    }

    static QString kopfzeile() {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
            .arg(QStringLiteral("fault"), -42)
            .arg(QStringLiteral("produced"), 9)
            .arg(QStringLiteral("stored"), 7)
            .arg(QStringLiteral("duplicates"), 11)
            .arg(QStringLiteral("lost"), 5)
            .arg(QStringLiteral("order"), 6)
            .arg(QStringLiteral("re-asked"), 9);
    }
    QString zeile() const {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(stoerung, -42)
                   .arg(erzeugt, 9)
                   .arg(gespeichert, 7)
                   .arg(doppelt, 11)
                   .arg(verloren, 5)
                   .arg(geordnet && fremd == 0 ? QStringLiteral("ok") : QStringLiteral("WRONG"), 6)
                   .arg(nachgefordert < 0 ? QStringLiteral("-") : QString::number(nachgefordert),
                        9) +
               unordnung.left(200);
    }

    // Adds the insert order column to the test's database (a TempDatabase, or anything with
    // its ausfuehren and zeilen).
    template <class Datenbank> static bool reihenfolgeMerken(Datenbank &db) {
        return db.ausfuehren(QStringLiteral("CREATE GENERATOR GEN_TESTFOLGE")) &&
               db.ausfuehren(QStringLiteral("ALTER TABLE MESSDATEN ADD TESTFOLGE BIGINT")) &&
               db.ausfuehren(QStringLiteral(
                   "CREATE TRIGGER MESSDATEN_TESTFOLGE FOR MESSDATEN BEFORE INSERT AS BEGIN "
                   "NEW.TESTFOLGE = GEN_ID(GEN_TESTFOLGE, 1); END")) &&
               // The trigger also fires for a station user that holds only the station role.
               db.ausfuehren(QStringLiteral("GRANT USAGE ON GENERATOR GEN_TESTFOLGE TO TRIGGER "
                                            "MESSDATEN_TESTFOLGE"));
    }

    // Reads the simulator's log and the database rows of the test key.
    template <class Datenbank>
    static Satzbilanz erstellen(const QString &stoerung, const QString &standlog, Datenbank &db,
                                qint32 key) {
        Satzbilanz b;
        b.stoerung = stoerung;
        // Record number -> identity; a number appears once even when a restarted stand logs it.
        QMap<int, QString> stand;
        QFile f(standlog);
        if (f.open(QIODevice::ReadOnly)) {
            static const QRegularExpression re(
                QStringLiteral(" record (\\d+) key=(-?\\d+) cycle=(\\d+) event=(\\d+) "
                               "index=(\\d+) string=\\d+ time=(\\d{12})"));
            while (!f.atEnd()) {
                const auto m = re.match(QString::fromLatin1(f.readLine()));
                if (!m.hasMatch() || m.captured(2).toInt() != key) continue;
                stand.insert(m.captured(1).toInt(),
                             kennung(m.captured(6), m.captured(3).toInt(), m.captured(4).toInt(),
                                     IndexZuPosition(m.captured(5).toInt())));
            }
        }
        QHash<QString, int> nummerVon;
        for (auto it = stand.cbegin(); it != stand.cend(); ++it)
            nummerVon.insert(it.value(), it.key());
        b.erzeugt = int(stand.size());

        const QList<QVariantList> zeilen = db.zeilen(
            QStringLiteral("SELECT ZEITPUNKT, ZYKLUSNR, EREIGNIS, BAUTEILNR FROM MESSDATEN "
                           "WHERE AUFTRAGKEY = ? ORDER BY TESTFOLGE"),
            {key});
        b.gespeichert = int(zeilen.size());
        QHash<int, int> gesehen;
        int letzte = 0;
        for (const QVariantList &z : zeilen) {
            const QString k =
                kennung(z.value(0).toDateTime().toString(QStringLiteral("yyMMddHHmmss")),
                        z.value(1).toInt(), z.value(2).toInt(), z.value(3).toInt());
            const int nummer = nummerVon.value(k, 0);
            if (nummer == 0) {
                ++b.fremd;
                continue;
            }
            if (++gesehen[nummer] > 1) {
                ++b.doppelt;
                continue;
            }
            if (nummer < letzte) {
                b.geordnet = false;
                b.unordnung += QStringLiteral(" %1 nach %2").arg(nummer).arg(letzte);
            }
            letzte = nummer;
        }
        b.verloren = b.erzeugt - int(gesehen.size());
        // The lost numbers as ranges, for the table.
        int von = 0, bis = -1;
        const auto bereich = [&] {
            if (bis >= von && von > 0)
                b.unordnung += QStringLiteral(" fehlt %1-%2").arg(von).arg(bis);
        };
        for (auto it = stand.cbegin(); it != stand.cend(); ++it) {
            if (gesehen.contains(it.key())) continue;
            if (it.key() != bis + 1) {
                bereich();
                von = it.key();
            }
            bis = it.key();
        }
        bereich();
        return b;
    }

    // Lines of day logs that asked the stand for lost records again.
    static int nachforderungenIn(const QStringList &logdateien) {
        int n = 0;
        for (const QString &datei : logdateien) {
            QFile f(datei);
            if (f.open(QIODevice::ReadOnly))
                n += int(f.readAll().count("beim Stand neu angefordert"));
        }
        return n;
    }

    static void tabelleDrucken(const QList<Satzbilanz> &zeilen) {
        QString text = QStringLiteral("\n") + kopfzeile() + QLatin1Char('\n');
        for (const Satzbilanz &b : zeilen)
            text += b.zeile() + QLatin1Char('\n');
        std::fputs(text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }

private:
    static QString kennung(const QString &zeit, int zyklus, int ereignis, int position) {
        return QStringLiteral("%1/%2/%3/%4").arg(zeit).arg(zyklus).arg(ereignis).arg(position);
    }
};
