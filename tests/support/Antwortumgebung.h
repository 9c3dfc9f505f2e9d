// The program's state around the data and calibration replies for tests: a temporary data
// folder and settings file, a fresh database file (embedded engine), the data module, the
// main window's records, and hooks that record what the main window would be asked to do.
#pragma once

#include "TempAppPath.h"
#include "TempDatabase.h"

#include "app/Datenantwort.h"
#include "bzlib/BZInit.h"
#include "data/udm418.h"

#include <QDir>
#include <QStringList>

#include <memory>

inline const QDateTime basiszeit(QDate(2024, 5, 1), QTime(12, 0, 0));

// The stand's time stamp of the n-th second after the base time.
inline QString zeit(int n) {
    return basiszeit.addSecs(n).toString(QStringLiteral("yyMMddHHmmss"));
}

inline const QList<int> dutA = {1234, 567, 1500, 1510, 600, 610, 3, 25, 15000, 7};
inline const QList<int> dutB = {999, 111, 1400, 1410, 500, 510, 1, 5, 14000, 2};
inline const QList<int> strA = {1205, 455, 305, 355};
inline const QList<int> strB = {800, 300, 200, 250};

// A data reply's payload; "%K" stands for the key of the test made for the test function.
inline QString daten(int nr, int zyklus, int ereignis, int index, int strang, QList<int> dut = {},
                     QList<int> str = {}, const QString &key = QStringLiteral("%K")) {
    QStringList f{key,
                  zeit(nr),
                  QString::number(nr),
                  QString::number(zyklus),
                  QString::number(ereignis),
                  QString::number(index),
                  QString::number(strang)};
    if (dut.isEmpty()) dut = QList<int>(10, 0);
    if (str.isEmpty()) str = QList<int>(4, 0);
    for (int w : dut + str)
        f << QString::number(w);
    return f.join(QLatin1Char(','));
}

// A calibration reply: step s gives every position (20 + 10 s) °C and 700 - 20 s - i mV.
inline QString eich(int s, int fertig) {
    QStringList f;
    for (int i = 1; i <= 18; ++i)
        f << QString::number((20 + 10 * s) * 10) << QString::number(700 - 20 * s - i);
    f << QString::number(fertig);
    return f.join(QLatin1Char(','));
}

// The program's state around the replies, with the hooks the main window would set.
struct Umgebung {
    TempAppPath app;
    TempDatabase db;
    std::unique_ptr<TDM418> dm;
    TVersuchskopfDaten Versuchskopf;
    TMessdatensatz Messdatensatz;
    TAnlagenzustand Anlage;
    QStringList Eichdatenliste;
    std::unique_ptr<TDatenantwort> da;
    QList<qint32> geladen;
    QList<TMessdatensatz> chart;
    QStringList log;
    QStringList meldungen;
    int anzeigen = 0;
    int panel = 0;
    int eichkurven = 0;
    int anforderungGeloescht = 0;

    Umgebung() {
        app.aktivieren();
        Datapath = app.pfad(QStringLiteral("Data"));
        QDir().mkpath(Datapath);
    }

    bool verbinden() {
        dm = std::make_unique<TDM418>(db.zugang());
        return dm->DataModuleCreate();
    }

    qint32 neuerVersuch(const QString &nr) {
        TVersuchskopfDaten k;
        InitVersuchskopf(k, true);
        k.VERSUCHSNR = nr;
        for (int p : Pruefplaetze)
            k.BELEGUNG_AKTUELL[p] = true;
        dm->SpeichereVersuchskopf(k, true);
        // Through the data module: the test's own connection to the file stays closed.
        dm->LadeAuftragsliste();
        for (const TAuftragsKeyID &a : dm->Auftragsliste)
            if (a.VERSUCHSNR == nr) return a.AUFTRAGKEY;
        return 0;
    }

    void starten() {
        da = std::make_unique<TDatenantwort>(Versuchskopf, Messdatensatz, Anlage, Eichdatenliste,
                                             dm.get(), LeseSpooleinstellungen());
        TDatenantwortHooks &h = da->Hooks;
        h.LadeVersuch = [this](qint32 key) {
            geladen << key;
            dm->LadeVersuchskopf(key, Versuchskopf);
        };
        h.CheckAnlagenanzeige = [this] { ++panel; };
        h.Record2Anzeige = [this] { ++anzeigen; };
        h.addNewvaluestoChart = [this](const TMessdatensatz &m) { chart << m; };
        h.Refresh_Eichkurven = [this] { ++eichkurven; };
        h.Logzeile = [this](int, const QString &t) { log << t; };
        h.ErrInfo = [this](const QString &t) { meldungen << t; };
        h.EichdatenAnfordernLoeschen = [this] { ++anforderungGeloescht; };
    }

    // Loads the test the way the main window does, then starts the reply handling.
    void laden(qint32 key) {
        dm->LadeVersuchskopf(key, Versuchskopf);
        starten();
    }

    // As after a status reply: the stand holds at least the record it hands out.
    void senden(const QString &payload, qint32 key) {
        const qint32 nummer = payload.section(QLatin1Char(','), 2, 2).toInt();
        Anlage.Datensaetze_Anlage = qMax(Anlage.Datensaetze_Anlage, nummer);
        da->Datenantwort(QString(payload).replace(QStringLiteral("%K"), QString::number(key)));
    }

    QStringList logMit(const QString &teil) const { return log.filter(teil); }
};
