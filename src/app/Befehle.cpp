// The operator's commands to the stand: run commands, calibration curve, parameter transfer with
// its change note, and the import of calibration data.
#include "app/uFoMainErfassung.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/bzlib_msg.h"
#include "charts/Chartanzeige.h"
#include "data/udm418.h"
#include "forms/UFoDoku.h"
#include "link/Parametertelegramm.h"
#include "model/Eichdaten.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

void TFoMainErfassung::verbindeBefehle() {
    connect(BtnVorlauf, &QPushButton::clicked, this, &TFoMainErfassung::BtnVorlaufClick);
    connect(BtnAufzeichnen, &QPushButton::clicked, this, &TFoMainErfassung::BtnAufzeichnenClick);
    connect(BtnVersuchstoppen, &QPushButton::clicked, this,
            &TFoMainErfassung::BtnVersuchstoppenClick);
    connect(BtnMemoryloeschen, &QPushButton::clicked, this,
            &TFoMainErfassung::BtnMemoryloeschenClick);
    connect(BtnVersuchbeenden, &QPushButton::clicked, this,
            &TFoMainErfassung::BtnVersuchbeendenClick);
    connect(BtnEichkurve, &QPushButton::clicked, this, &TFoMainErfassung::BtnEichkurveClick);
    connect(BtnParamsenden, &QPushButton::clicked, this, &TFoMainErfassung::BtnParameterStartClick);
    connect(BtnNeuerVersuch, &QPushButton::clicked, this, &TFoMainErfassung::BtnNeuerVersuchClick);
}

// The clicked button is disabled at once so that a second click cannot queue the command twice;
// the next panel refresh after the reply decides its state again.
void TFoMainErfassung::einfacherBefehl(QPushButton *knopf, const QString &befehl) {
    knopf->setEnabled(false);
    m_link.sendandwait(befehl);
}

void TFoMainErfassung::BtnVorlaufClick() {
    einfacherBefehl(BtnVorlauf, BefehlVorlauf);
}
void TFoMainErfassung::BtnAufzeichnenClick() {
    einfacherBefehl(BtnAufzeichnen, BefehlAufzeichnen);
}
void TFoMainErfassung::BtnVersuchstoppenClick() {
    einfacherBefehl(BtnVersuchstoppen, BefehlStoppen);
}
void TFoMainErfassung::BtnMemoryloeschenClick() {
    einfacherBefehl(BtnMemoryloeschen, BefehlAbmelden);
}
void TFoMainErfassung::BtnVersuchbeendenClick() {
    einfacherBefehl(BtnVersuchbeenden, BefehlBeenden);
}

void TFoMainErfassung::BtnEichkurveClick() {
    BtnEichkurve->setEnabled(false);
    Charts->Eichkurvenloeschen();
    Eichkurve_Starten(Versuchskopf, Eichdatenliste);
    m_link.sendandwait(BefehlEichkurve);
}

// A recording stand takes no parameters; nothing is saved or sent then.
bool TFoMainErfassung::parameterGesperrt() {
    if (!m_link.Daueraufzeichnung()) return false;
    // The message names the test shown; the hidden picker may still hold an older choice.
    ErrInfo(QStringLiteral("Parameter für Auftrag ") + Versuchskopf.VERSUCHSNR +
            QStringLiteral(" können nicht übertragen werden."));
    return true;
}

void TFoMainErfassung::BtnParameterStartClick() {
    if (parameterGesperrt() || !Anzeige2Record()) return;
    QString notiz;
    int strang = 0;
    int element = 0;
    int gesamtzyklen = 0;
    const bool dokumentiert = FoDoku && FoDoku->DokuAbfragen(notiz, strang, element,
                                                             Versuchskopf.AUFTRAGKEY, gesamtzyklen);
    // The stand may have begun to record while the change note was written.
    if (parameterGesperrt()) return;
    if (dokumentiert) {
        if (!notiz.isEmpty())
            Versuchskopf.KOMMENTAR += QStringLiteral("\r\n") +
                                      QDateTime::currentDateTime().toString(
                                          ShortDateFormat + QLatin1Char(' ') + ShortTimeFormat) +
                                      QLatin1Char(' ') + notiz;
        Messdatensatz.AUFTRAGKEY = Versuchskopf.AUFTRAGKEY;
        Messdatensatz.ZYKLUSNR = Versuchskopf.ANZAHLZYKLENBISHER;
        Messdatensatz.ZEITPUNKT = QDateTime::currentDateTime();
        Messdatensatz.STRANG = strang;
        Messdatensatz.BAUTEILNR = element;
        Messdatensatz.EREIGNISNR = 0;
        Messdatensatz.EREIGNISTEXT = notiz.left(80);
        if (DM418) DM418->SpeichereEreignis(Messdatensatz);
    }
    speichereKopf();
    Record2Anzeige();
    if (m_link.isonline())
        m_link.sendandwait(Parametertelegramm(
            Versuchskopf, {TAU_Eichkurvenbestimmung, Zyklusdauer_Eichkurvenbestimmung}));
}

void TFoMainErfassung::BtnImportClick() {
    if (ImportBrauchtRueckfrage(Versuchskopf) &&
        QMessageBox::warning(this, QStringLiteral("Achtung"),
                             QStringLiteral("Eichdaten existieren bereits,\ntrotzdem importieren?"),
                             QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
        return;
    const QString datei =
        QFileDialog::getOpenFileName(this, QStringLiteral("Eichdaten importieren"),
                                     ImportordnerLesen(), QStringLiteral("CSV-Dateien (*.csv)"));
    if (datei.isEmpty()) return;
    ImportordnerSchreiben(QFileInfo(datei).absolutePath());
    const TEichimport import = EichImportLesen(Versuchskopf, datei);
    if (!import.ok) {
        ErrInfo(import.Fehler);
        return;
    }
    if (!EichImportAnwenden(Versuchskopf, Eichdatenliste, import,
                            [this](const TVersuchskopfDaten &) { speichereKopf(); }))
        ErrInfo(QStringLiteral("Eichdatei für ") + Versuchskopf.VERSUCHSNR +
                QStringLiteral(" konnte nicht geschrieben werden."));
    Charts->Refresh_Eichkurven();
    Record2Anzeige();
    CheckAnlagenanzeige();
}
