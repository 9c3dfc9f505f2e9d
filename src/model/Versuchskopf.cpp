#include "model/Versuchskopf.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"

void InitVersuchskopf(TVersuchskopfDaten &Kopf, bool BelegungLoeschen) {
    Kopf.AUFTRAGKEY = 0;
    Kopf.KALIBRIERWERTE_VORHANDEN = false;
    Kopf.VERSUCHSSTATUS = false;
    Kopf.ANZAHLZYKLENBISHER = 0;
    Kopf.ANZAHLDATENSAETZE = 0;
    Kopf.AENDERUNGSSTAND = Startdatum.startOfDay();
    Kopf.VERSUCHSSTART = Startdatum.startOfDay();
    Kopf.KOMMENTAR.clear();
    for (int i = 1; i <= MaxPosition; ++i) {
        if (BelegungLoeschen) {
            Kopf.BELEGUNG[i] = false;
            Kopf.BELEGUNG_AKTUELL[i] = false;
            Kopf.TEMPZUORDNUNG[i] = quint8(i);
        }
        Kopf.Eichdaten[i].Anzahl = 0;
    }
    Kopf.VERSUCHSNR.clear();
}

QString Positionstext(const TPositionsflags &positionen) {
    QString text;
    text.reserve(int(Pruefplaetze.size()));
    for (int p : Pruefplaetze)
        text += BoolToZiffer(positionen[p]);
    return text;
}

TPositionsflags PositionenAusText(const QString &text) {
    TPositionsflags positionen{};
    int k = 1;
    for (int p : Pruefplaetze)
        positionen[p] = IstJaZeichen(text, k++);
    return positionen;
}

QString Nummernliste(const TPositionsbytes &werte) {
    QString text;
    for (int p : Pruefplaetze)
        text += QString::number(werte[p]) + QLatin1Char(',');
    return text;
}

TPositionsbytes NummernAusListe(const QString &text) {
    TPositionsbytes werte{};
    int k = 1;
    for (int p : Pruefplaetze) {
        const int wert = KommaFeldInt(text, k++);
        werte[p] = (wert >= 0 && wert <= 255) ? quint8(wert) : 0;
    }
    return werte;
}
