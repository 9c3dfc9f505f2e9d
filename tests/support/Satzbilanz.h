// The balance of one run: the records the stand simulator stored and handed out (its --log file
// has a "record" and a "handed" line for each) against the rows of the test in the operator
// database and the gaps the operator program told in its day logs. Each record is
// identified by its stand time stamp, cycle, event and DUT position; the rows are read in the
// order they were inserted, which a column filled by a trigger records in the test's copy of
// the database (reihenfolgeMerken, before the program opens it). Prints as one row of the fault
// table.
#pragma once

#include "TempDatabase.h"

#include "bzlib/BZLIB_STR.h"
#include "link/Anlagentexte.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include <cstdio>

struct Satzbilanz {
    QString stoerung;
    int erzeugt = 0;          // records the stand stored for the test
    int gespeichert = 0;      // rows of the test in the database
    int doppelt = 0;          // rows beyond the first of the same record
    int unterwegs = 0;        // handed out, never arrived, and told by the program as a gap
    int verlorenProgramm = 0; // every other record without a row (arrived, not handed out,
                              // or lost without a word)
    int zweimal = 0;          // hand-outs of a record that was handed out before
    int fremd = 0;            // rows that match no record of the stand
    bool geordnet = true;     // the rows follow the stand's numbering
    QString unordnung;        // where they do not, and which records are missing

    bool einwandfrei() const {
        return erzeugt > 0 && doppelt == 0 && verlorenProgramm == 0 && zweimal == 0 && fremd == 0 &&
               geordnet;
    }

    static QString kopfzeile() {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
            .arg(QStringLiteral("fault"), -48)
            .arg(QStringLiteral("produced"), 9)
            .arg(QStringLiteral("stored"), 7)
            .arg(QStringLiteral("duplicates"), 11)
            .arg(QStringLiteral("lost in transit (reported)"), 27)
            .arg(QStringLiteral("lost by the program"), 20)
            .arg(QStringLiteral("order"), 6);
    }
    QString zeile() const {
        return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                   .arg(stoerung, -48)
                   .arg(erzeugt, 9)
                   .arg(gespeichert, 7)
                   .arg(doppelt, 11)
                   .arg(unterwegs, 27)
                   .arg(verlorenProgramm, 20)
                   .arg(geordnet && fremd == 0 && zweimal == 0 ? QStringLiteral("ok")
                                                               : QStringLiteral("WRONG"),
                        6) +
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

    // Reads the simulator's log (its "record" and "handed" lines), the database rows of the test
    // key and the operator program's day logs: the gaps it told ("Datensätze 3 bis 4 beim Stand
    // abgeholt, aber nicht erhalten (Auftrag …)") and the data replies it received (kind I).
    template <class Datenbank>
    static Satzbilanz erstellen(const QString &stoerung, const QString &standlog, Datenbank &db,
                                qint32 key, const QStringList &tageslogs = {}) {
        Satzbilanz b;
        b.stoerung = stoerung;
        // Record number -> identity; a number appears once even when a restarted stand logs it.
        QMap<int, QString> stand;
        QSet<int> ausgegeben;
        QFile f(standlog);
        if (f.open(QIODevice::ReadOnly)) {
            static const QRegularExpression re(
                QStringLiteral(" record (\\d+) key=(-?\\d+) cycle=(\\d+) event=(\\d+) "
                               "index=(\\d+) string=\\d+ time=(\\d{12})"));
            static const QRegularExpression reAus(QStringLiteral(" handed (\\d+) key=(-?\\d+)$"));
            while (!f.atEnd()) {
                const QString zeile = QString::fromLatin1(f.readLine()).trimmed();
                const auto a = reAus.match(zeile);
                if (a.hasMatch() && a.captured(2).toInt() == key) {
                    if (ausgegeben.contains(a.captured(1).toInt())) ++b.zweimal;
                    ausgegeben.insert(a.captured(1).toInt());
                    continue;
                }
                const auto m = re.match(zeile);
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

        const QString versuchsnr =
            db.wert(QStringLiteral("SELECT VERSUCHSNR FROM AUFTRAEGE WHERE AUFTRAGKEY = ?"), {key})
                .toString();
        QSet<int> gemeldet, angekommen;
        tageslogsLesen(tageslogs, key, versuchsnr, gemeldet, angekommen);
        // The missing numbers as ranges, for the table, and each sorted into its column.
        int von = 0, bis = -1;
        const auto bereich = [&] {
            if (bis >= von && von > 0)
                b.unordnung += QStringLiteral(" fehlt %1-%2").arg(von).arg(bis);
        };
        for (auto it = stand.cbegin(); it != stand.cend(); ++it) {
            const int n = it.key();
            if (gesehen.contains(n)) continue;
            if (ausgegeben.contains(n) && gemeldet.contains(n) && !angekommen.contains(n))
                ++b.unterwegs;
            else
                ++b.verlorenProgramm;
            if (n != bis + 1) {
                bereich();
                von = n;
            }
            bis = n;
        }
        bereich();
        return b;
    }

    // From the day logs: the record numbers inside the gaps the program told for the test, and
    // the numbers of the test's data replies that arrived whole (the received text, kind I, put
    // together in the order it came).
    static void tageslogsLesen(const QStringList &logdateien, qint32 key, const QString &versuchsnr,
                               QSet<int> &gemeldet, QSet<int> &angekommen) {
        static const QRegularExpression luecke(
            QStringLiteral("Datens(?:atz|ätze) (\\d+)(?: bis (\\d+))? beim Stand abgeholt, aber "
                           "nicht erhalten \\(Auftrag (.*)\\)$"));
        static const QRegularExpression datensatz(
            QStringLiteral("D(-?\\d+),\\d{12},(\\d+),[0-9,\\-]*#"));
        for (const QString &datei : logdateien) {
            QFile f(datei);
            if (!f.open(QIODevice::ReadOnly)) continue;
            QString empfangen;
            for (const QString &zeile : FromAnsi(f.readAll()).split(QStringLiteral("\r\n"))) {
                const QString art = zeile.section(QLatin1Char(';'), 1, 1).trimmed();
                const QString text = zeile.section(QLatin1Char(';'), 2);
                if (art == QLatin1String("I")) {
                    empfangen += text;
                    continue;
                }
                const auto m = luecke.match(text);
                if (!m.hasMatch() || m.captured(3) != versuchsnr) continue;
                const int a = m.captured(1).toInt();
                const int e = m.captured(2).isEmpty() ? a : m.captured(2).toInt();
                for (int n = a; n <= e && n - a < 1000000; ++n)
                    gemeldet.insert(n);
            }
            for (auto it = datensatz.globalMatch(empfangen); it.hasNext();) {
                const auto m = it.next();
                if (m.captured(1).toInt() == key) angekommen.insert(m.captured(2).toInt());
            }
        }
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
