// The plant status panel: LED, mode, error label, command enabling, the status grid, the string
// fields and the DUT displays, all brought up to date from the plant state in one call.
#include "app/uFoMainErfassung.h"

#include "app/Bedienregeln.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"
#include "charts/Chartanzeige.h"
#include "display/TLed.h"
#include "display/TNumLabel.h"
#include "display/uBZGroupanzeige2.h"
#include "forms/Versuchskopfpanel.h"
#include "link/Anlagentexte.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>

#include <utility>

namespace {

const QColor Lime(0, 0xFF, 0);

} // namespace

void TFoMainErfassung::CheckAnlagenanzeige() {
    zeigeLinkstatus();
    zeigeVersuchsnummer();
    schalteBefehlsknoepfe();
    Kopfpanel->ZeigeZaehler(Versuchskopf);
    Kopfpanel->CheckReadonly(Versuchskopf);
    zeigeStatusgrid();
    zeigeFehlerlabel();
    faerbeGroupVersuch();
    if (m_anlage.NeuerStatus) zeigeLivewerte();
    m_anlage.NeuerStatus = false;
    emit AnlagenanzeigeAktualisiert();
}

void TFoMainErfassung::AnlagenanzeigeAnfordern() {
    m_panelAngefordert = true;
    AnzeigeTimerStarten();
}

// Text shaping of the panel costs far more than a reply's parsing: whatever the link delivers,
// the panel and the listing are drawn at most once per Anzeigeabstand.
void TFoMainErfassung::AnzeigeTimerStarten() {
    if (m_anzeigeTimer.isActive() || Programmende) return;
    const qint64 seit =
        m_letzteAnzeige.isValid() ? m_letzteAnzeige.elapsed() : qint64(Anzeigeabstand);
    m_anzeigeTimer.start(
        int(qBound(qint64(0), qint64(Anzeigeabstand) - seit, qint64(Anzeigeabstand))));
}

void TFoMainErfassung::AnzeigeTimerTimer() {
    if (Programmende) return;
    m_letzteAnzeige.start();
    if (std::exchange(m_listingGeaendert, false)) ZeigeDebuglisting();
    if (std::exchange(m_panelAngefordert, false)) CheckAnlagenanzeige();
}

void TFoMainErfassung::ZeigeDebuglisting() {
    Debuglisting->clear();
    Debuglisting->addItems(m_link.Debuglisting());
    Debuglisting->scrollToBottom();
    emit DebuglistingAktualisiert();
}

void TFoMainErfassung::zeigeLinkstatus() {
    const TLinkanzeige l = Linkanzeige(m_anlage, m_link.isonline());
    StatusLed->setLit(l.Leuchtet);
    StatusLed->setCaption(l.Ledtext);
    LabBetriebsart->setText(l.Betriebsart);
    if (l.Leuchtet) return;
    Uhrzeit->setEnabled(false);
    Uhrzeit->setText(QStringLiteral("--:--"));
}

void TFoMainErfassung::zeigeVersuchsnummer() {
    if (m_anlage.VersuchAktiv) {
        EDVersuchsnr->setText(Versuchskopf.VERSUCHSNR);
        EDVersuchsnr->show();
        LookupVersuchsnr->hide();
        LookupVersuchsnr->setEnabled(false);
        return;
    }
    EDVersuchsnr->clear();
    EDVersuchsnr->hide();
    LookupVersuchsnr->show();
    LookupVersuchsnr->setEnabled(true);
}

void TFoMainErfassung::schalteBefehlsknoepfe() {
    const TBefehlsfreigabe f =
        Befehlsfreigabe(m_anlage, m_link.isonline(), Versuchskopf, EntwicklungsumgebungAktiv);
    BtnParamsenden->setEnabled(f.Paramsenden);
    BtnVorlauf->setEnabled(f.Vorlauf);
    BtnAufzeichnen->setEnabled(f.Aufzeichnen);
    BtnVersuchstoppen->setEnabled(f.Versuchstoppen);
    BtnMemoryloeschen->setEnabled(f.Memoryloeschen);
    BtnNeuerVersuch->setEnabled(f.NeuerVersuch);
    BtnEichkurve->setEnabled(f.Eichkurve);
    BtnVersuchbeenden->setEnabled(f.Versuchbeenden);
}

void TFoMainErfassung::zeigeStatusgrid() {
    const std::array<QString, 10> werte = Statusgridtexte(m_anlage);
    for (int n = 0; n < int(werte.size()); ++n)
        StatusAnzeige->item(0, n)->setText(werte[n]);
}

void TFoMainErfassung::setzeFehlerfarben(const QColor &text, const QColor &hintergrund) {
    QPalette pal = LABFehler->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, hintergrund);
    LABFehler->setPalette(pal);
}

void TFoMainErfassung::zeigeFehlerlabel() {
    const TFehleranzeige f = Fehleranzeige(m_anlage, Versuchskopf);
    if (!f.Aendern) return;
    LABFehler->setText(f.Text);
    if (!f.FarbenSetzen) return;
    setzeFehlerfarben(f.Textfarbe, f.Hintergrund);
    UeberwachungBlinken = f.Blinken;
}

void TFoMainErfassung::BlinktimerTimer() {
    if (!UeberwachungBlinken) return;
    QColor text, hintergrund;
    if (Blinkschritt(LABFehler->palette().color(QPalette::WindowText), text, hintergrund))
        setzeFehlerfarben(text, hintergrund);
}

void TFoMainErfassung::faerbeGroupVersuch() {
    const QColor farbe = Versuchsfarbe(m_anlage, Versuchskopf);
    GroupVersuchRahmen->setVisible(farbe.isValid());
    if (farbe.isValid()) Kopfpanel->SetzeFarbe(farbe);
}

void TFoMainErfassung::zeigeLivewerte() {
    const bool hell = StatusLed->isLit();
    for (int strang = 1; strang <= 3; ++strang) {
        TNumLabel *temp = Strangtemp[strang];
        TNumLabel *strom = Strangstrom[strang];
        for (TNumLabel *feld : {temp, strom}) {
            feld->setValueBackground(hell ? QColor(Qt::black) : SystemFarbe(15));
            feld->setValueColor(hell ? Lime : QColor(Qt::white));
        }
        temp->setEmpty(!hell);
        if (hell) temp->setValue(m_anlage.Strangtemperatur[strang]);
        const bool stromZeigen = hell && m_anlage.AktiverStrang == strang;
        strom->setEmpty(!stromZeigen);
        if (stromZeigen) strom->setValue(m_anlage.Iststrom);
    }
    const int bauteilart = Kopfpanel->Bauteilart();
    for (int i = 1; i <= MaxPosition; ++i) {
        TGroupanzeige2 *anzeige = Gruppenanzeigen[i];
        if (!anzeige) continue;
        const bool blinken = m_anlage.AktiverPruefling == i && m_anlage.Anlagenstatus == 1;
        const int bild = Versuchskopf.BELEGUNG_AKTUELL[i] ? bauteilart : 0;
        anzeige->setvalues(blinken, m_bauteilwerte[i], bild);
    }
}

void TFoMainErfassung::resizeAnzeigen() {
    // The string columns share the page in thirds through their layout; the chart pages lay
    // out their visible charts.
    if (Charts) Charts->resizeAnzeigen();
}
