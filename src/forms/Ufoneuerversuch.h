// The new-test dialog "Neuen Versuch erstellen": the header editors of the main window's panel
// plus the test number, started from the test shown before with number, comment, counters and
// positions cleared. OK closes only with a number that is given, at most 20 characters long,
// storable in the database's character set (Windows-1252) and not in use yet, and with at least
// one position.
#pragma once

#include "data/udm418.h"
#include "model/Versuchskopf.h"

#include <QDialog>

class QLineEdit;
class QMessageBox;
class QPushButton;
class TVersuchskopfpanel;

class TFoNeuerVersuch : public QDialog {
    Q_OBJECT

public:
    // The test number column holds 20 characters; a longer number would be cut when stored and
    // could then equal another test's number.
    static constexpr int MaxVersuchsnrLaenge = 20;

    // The duplicate check asks the database of the data module at OK (so a number another
    // station took meanwhile is refused too); the module must outlive the dialog.
    explicit TFoNeuerVersuch(TDM418 &DM, QWidget *parent = nullptr);

    // Resets Kopf (InitVersuchskopf with the positions), shows it and runs the dialog. True when
    // the operator confirmed valid data, which Kopf then holds; otherwise Kopf stays reset.
    bool NeuerVersuchAbfragen(TVersuchskopfDaten &Kopf);

    void Kopf2Dialog(const TVersuchskopfDaten &Kopf);
    // The test number as typed (not trimmed) and every editor of the panel. False, with the
    // reason in *fehler, when an assignment cell holds no number 0..255.
    bool Dialog2Kopf(TVersuchskopfDaten &Kopf, QString *fehler = nullptr) const;

    // Whether the window may close with this result; a refused OK shows its reason in ProDialog.
    bool FormCloseQuery(int Ergebnis);
    void done(int Ergebnis) override;

    QLineEdit *EdVersuchsnr;
    TVersuchskopfpanel *GroupVersuch;
    QPushButton *BitBtn1; // Abbrechen (also Escape)
    QPushButton *BitBtn2; // OK
    QMessageBox *ProDialog;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    QString Pruefung();
    void Meldung(const QString &text);

    TDM418 &m_dm;
};
