// The test selection without its widgets: the pick list's items, the test a typed or picked
// number names, and the new-test flow from the dialog to the stored and listed new test.
#pragma once

#include "data/udm418.h"
#include "model/Versuchskopf.h"

#include <QStringList>
#include <QVector>

class TFoNeuerVersuch;

// The items of the pick list: the test numbers in the order of the list.
QStringList Auftragsnummern(const QVector<TAuftragsKeyID> &Auftragsliste);
// The first element whose test number equals the text without regard to case; -1 when none.
int AuftragIndex(const QVector<TAuftragsKeyID> &Auftragsliste, const QString &Versuchsnr);
// The key of that element; 0 when there is none.
qint32 AuftragKey(const QVector<TAuftragsKeyID> &Auftragsliste, const QString &Versuchsnr);

// The outcome of the new-test flow.
struct TNeuerVersuch {
    bool Bestaetigt = false; // the operator confirmed the dialog
    QString Versuchsnr;      // the new test's number as typed
    qint32 AUFTRAGKEY = 0;   // the key its row was read back with; 0 when not stored or not found
};

// Runs the dialog on a copy of Kopf (the header as the panel shows it). A confirmed test is
// stored as a new row and read back by its key; the order list is read again. When the test
// was not stored, or its row cannot be read back, the operator is told and no key comes back.
TNeuerVersuch NeuenVersuchAnlegen(TDM418 &dm, TFoNeuerVersuch &dialog,
                                  const TVersuchskopfDaten &Kopf);
