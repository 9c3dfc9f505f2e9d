// A stored test for runs against the simulator: IGBTs on the given positions, 1 s load
// durations, the given planned cycles, stored as a new row; its key, 0 when it is not found.
#pragma once

#include "data/udm418.h"
#include "model/Versuchskopf.h"

#include <QList>
#include <QString>

inline TVersuchskopfDaten Pruefversuchskopf(const QString &nummer, const QList<int> &belegt,
                                            int zyklen) {
    TVersuchskopfDaten k;
    InitVersuchskopf(k, true);
    k.VERSUCHSNR = nummer;
    k.BAUTEILTYP = QStringLiteral("IGBT 1200 V");
    k.BAUTEILART = 2;
    for (int p : belegt)
        k.BELEGUNG_AKTUELL[p] = true;
    k.KUEHLTEMPERATUR = 25;
    k.LASTSTROM = 100;
    k.MESSSTROM = 100;
    k.MESSVERZOEGERUNG = 100;
    k.GATESPANNUNG = 15;
    k.LASTDAUER_T01_06 = 1;
    k.LASTDAUER_T11_16 = 1;
    k.LASTDAUER_T21_26 = 1;
    k.GESAMTZYKLUSANZAHL = zyklen;
    return k;
}

inline qint32 PruefversuchSpeichern(TDM418 &dm, TVersuchskopfDaten &k) {
    dm.SpeichereVersuchskopf(k, true);
    dm.LadeAuftragsliste();
    for (const TAuftragsKeyID &a : dm.Auftragsliste)
        if (a.VERSUCHSNR == k.VERSUCHSNR) return a.AUFTRAGKEY;
    return 0;
}

// The test stored through a data module of its own, which lets go of the file again; its key,
// 0 when it could not be stored.
inline qint32 PruefversuchAnlegen(const TDatenbankZugang &zugang, TVersuchskopfDaten &k) {
    TDM418 dm(zugang);
    const qint32 key = dm.DataModuleCreate() ? PruefversuchSpeichern(dm, k) : 0;
    dm.DataModuleDestroy();
    return key;
}
