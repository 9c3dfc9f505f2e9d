#include "forms/Versuchsauswahl.h"

#include "bzlib/platform.h"
#include "forms/Ufoneuerversuch.h"

QStringList Auftragsnummern(const QVector<TAuftragsKeyID> &Auftragsliste) {
    QStringList nummern;
    nummern.reserve(Auftragsliste.size());
    for (const TAuftragsKeyID &a : Auftragsliste)
        nummern << a.VERSUCHSNR;
    return nummern;
}

int AuftragIndex(const QVector<TAuftragsKeyID> &Auftragsliste, const QString &Versuchsnr) {
    for (int i = 0; i < Auftragsliste.size(); ++i)
        if (Auftragsliste[i].VERSUCHSNR.compare(Versuchsnr, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

qint32 AuftragKey(const QVector<TAuftragsKeyID> &Auftragsliste, const QString &Versuchsnr) {
    const int i = AuftragIndex(Auftragsliste, Versuchsnr);
    return i < 0 ? 0 : Auftragsliste[i].AUFTRAGKEY;
}

TNeuerVersuch NeuenVersuchAnlegen(TDM418 &dm, TFoNeuerVersuch &dialog,
                                  const TVersuchskopfDaten &Kopf) {
    TNeuerVersuch ergebnis;
    TVersuchskopfDaten neu = Kopf;
    if (!dialog.NeuerVersuchAbfragen(neu)) return ergebnis;
    ergebnis.Bestaetigt = true;
    ergebnis.Versuchsnr = neu.VERSUCHSNR;
    const TKopfNeu gespeichert = dm.NeuerVersuchskopf(neu);
    // A failed reload keeps the list that was there (the data module logs it); the new test
    // is loaded by the key that came back all the same.
    dm.LadeAuftragsliste();
    if (gespeichert == TKopfNeu::Gespeichert) {
        ergebnis.AUFTRAGKEY = neu.AUFTRAGKEY;
        return ergebnis;
    }
    const QString text =
        gespeichert == TKopfNeu::NichtGespeichert
            ? QStringLiteral("Versuch ") + neu.VERSUCHSNR +
                  QStringLiteral(" wurde nicht gespeichert")
            : QStringLiteral("Versuch ") + neu.VERSUCHSNR +
                  QStringLiteral(" wurde gespeichert, aber nicht wiedergefunden.\n"
                                 "Er wird nicht geladen; bitte in der Versuchsliste wählen.");
    Meldungsbox(TBoxArt::Information, text, TBoxKnoepfe::Ok);
    return ergebnis;
}
