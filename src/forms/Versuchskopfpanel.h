// The header panel GroupVersuch: every editor of a test header with its label, range, unit and
// default, the three position grids, the copy between record and editors and the lock of the
// editors once a test has run. The main window shows it on its left side; the new-test dialog
// shows a second one with the dialog's differences.
#pragma once

#include "model/Versuchskopf.h"

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TBZCurrencyEdit;
class TPositionsgrid;

// Where the panel is shown. The new-test dialog allows at most 500000 planned cycles, shows both
// counters disabled at "0" and has no "vorhanden" check box.
enum class TKopfpanelArt { Hauptfenster, NeuerVersuch };

// Read-only for every kind of editor of the panel; a check box or choice that is read-only keeps
// its look but ignores mouse, keys and wheel.
void SetzeNurLesen(QWidget *editor, bool nurLesen);
bool IstNurLesen(const QWidget *editor);

// The notes (KOMMENTAR) keep CR LF between their lines, as the change notes are appended; the
// editor knows only LF. KommentarZeilen gives the editor's text (any CR LF, CR or LF a line
// break), KommentarText the notes from it (every line break CR LF).
QString KommentarZeilen(const QString &KOMMENTAR);
QString KommentarText(const QString &Zeilen);

// The picture of a device kind (1 Diode, 2 IGBT) for the choice, 16 x 16 pixels.
QIcon BauteilartBild(int bauteilart);

class TVersuchskopfpanel : public QFrame {
    Q_OBJECT

public:
    explicit TVersuchskopfpanel(TKopfpanelArt art = TKopfpanelArt::Hauptfenster,
                                QWidget *parent = nullptr);

    TKopfpanelArt Art() const { return m_art; }

    // Shows the record in the editors (the test number is not part of the panel), then
    // CheckReadonly. A change of the device kind runs EdBauteilartChange.
    void Record2Anzeige(const TVersuchskopfDaten &Kopf);
    // Reads the editors back into the record; fields without an editor or with a read-only
    // display (key, test number, dates, status, data path, counters, BELEGUNG, calibration
    // tables and KALIBRIERWERTE_VORHANDEN) are left alone. False, with the reason in *fehler,
    // when an assignment cell holds no number 0..255; the fields read before it are changed.
    bool Anzeige2Record(TVersuchskopfDaten &Kopf, QString *fehler = nullptr) const;
    // Once the test has run (ANZAHLZYKLENBISHER > 0) its parameters, limits, operator, comment,
    // device kind, load durations and calibration-curve settings become read-only.
    void CheckReadonly(const TVersuchskopfDaten &Kopf);
    // The change date and both counters, then CheckReadonly (the plant status display).
    void ZeigeZaehler(const TVersuchskopfDaten &Kopf);

    // Applies the input limits of section "Eingaben" to the currency editors; an editor for
    // which the settings give no unit keeps the unit it was designed with (also when an earlier
    // LadeEingaben over the whole window has taken it away).
    void EingabenLaden();

    // The device kind chosen: 1 Diode, 2 IGBT, 0 when none is chosen.
    int Bauteilart() const;
    void SetzeBauteilart(int bauteilart);
    // The choice's text: the device kind in decimal, empty when none is chosen.
    QString BauteilartText() const;
    // Enables the gate voltage and both gate limits exactly for IGBT and reports the kind.
    void EdBauteilartChange();

    // Background colour of the panel (the plant status display colours it).
    void SetzeFarbe(const QColor &farbe);
    QColor Farbe() const;

    // The grid of string 1..3 and the grid and row that show a position (nullptr / -1 when
    // the position does not exist).
    TPositionsgrid *Positionsgrid(int strang) const;
    TPositionsgrid *GridVonPosition(int position, int *zeile) const;

    QLineEdit *EDTyp;
    QLineEdit *EdBediener;
    QLineEdit *Eddatum;
    QSpinBox *EdGesamtzykluszahl;
    QLineEdit *EdAKtZyklusZahl;
    QLineEdit *EdAnzahldatensaetze;
    TBZCurrencyEdit *EDEKStart;
    TBZCurrencyEdit *EDEKInc;
    TBZCurrencyEdit *EDEKEnde;
    QCheckBox *EDEKvorhanden;
    QComboBox *EdBauteilart;
    TBZCurrencyEdit *EdLastdauer_T01_06;
    TBZCurrencyEdit *EdLastdauer_T11_16;
    TBZCurrencyEdit *EdLastdauer_T21_26;
    TPositionsgrid *EDBT01_06;
    TPositionsgrid *EDBT11_16;
    TPositionsgrid *EDBT21_26;
    TBZCurrencyEdit *EdLaststrom;
    TBZCurrencyEdit *EdGatespannung;
    TBZCurrencyEdit *EdMessstrom;
    TBZCurrencyEdit *EDMessverzoegerung;
    QCheckBox *EDuseGrenzen;
    TBZCurrencyEdit *EdOT_DeltaI;
    TBZCurrencyEdit *EDOT_Vm;
    TBZCurrencyEdit *EdOT_VmProz;
    TBZCurrencyEdit *EDOT_IGate;
    TBZCurrencyEdit *EDOT_VGate;
    TBZCurrencyEdit *EdOT_Tc;
    QCheckBox *EdWasserkuehlung;
    TBZCurrencyEdit *edKuehltemp;
    QCheckBox *EdStrangabschalten;
    QPlainTextEdit *EdKommentar;

signals:
    // The device kind changed (1 Diode, 2 IGBT, 0 none); the main window switches the gate
    // series off for a diode.
    void BauteilartGeaendert(int bauteilart);

private:
    QWidget *kopfGruppe();
    QWidget *belegungGruppe();
    QWidget *parameterGruppe();
    QWidget *grenzenGruppe();
    QWidget *eichkurveGruppe();
    QWidget *kommentarGruppe();
    void zeigeZaehlerfelder(const TVersuchskopfDaten &Kopf);
    void zeigePositionen(const TVersuchskopfDaten &Kopf);
    bool lesePositionen(TVersuchskopfDaten &Kopf, QString *fehler) const;
    QList<QWidget *> gesperrteEditoren() const;

    TKopfpanelArt m_art;
};
