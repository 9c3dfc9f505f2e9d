// The plant status panel: LED, mode, error label, command enabling, the status grid, the string
// fields and the DUT displays, all brought up to date from the plant state in one call.
#include "app/uFoMainErfassung.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform.h"
#include "charts/Chartanzeige.h"
#include "data/Versuchskopfpanel.h"
#include "display/TLed.h"
#include "display/TNumLabel.h"
#include "display/uBZGroupanzeige2.h"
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

const QColor Silber(0xC0, 0xC0, 0xC0);
const QColor Grau(0x80, 0x80, 0x80);
const QColor Fuchsia(0xFF, 0, 0xFF);
const QColor Gelb(0xFF, 0xFF, 0);
const QColor Lime(0, 0xFF, 0);
const QColor Rot(0xFF, 0, 0);

QString MitEinerStelle(double wert, const char *einheit) {
    return FloatToStrNk(1, wert) + QLatin1Char(' ') + QString::fromUtf8(einheit);
}

QColor Panelfarbe(const TAnlagenzustand &a) {
    if (a.Anlagenstatus == 0) return Silber;
    if (a.Anlagenstatus != 1) return Rot;
    switch (a.Betriebsart) {
    case 1:
        return Fuchsia;
    case 2:
        return Gelb;
    case 3:
        return Lime;
    default:
        return Grau;
    }
}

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
    if (Anlage.NeuerStatus) zeigeLivewerte();
    Anlage.NeuerStatus = false;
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
    Debuglisting->addItems(Link.Debuglisting());
    Debuglisting->scrollToBottom();
    emit DebuglistingAktualisiert();
}

void TFoMainErfassung::zeigeLinkstatus() {
    if (Link.isonline()) {
        StatusLed->setLit(true);
        StatusLed->setCaption(Anlagenstatustexte[getAnlagenstatus(Anlage.Anlagenstatus)]);
        LabBetriebsart->setText(Betriebsarttexte[getBetriebsart(Anlage.Betriebsart)]);
        return;
    }
    StatusLed->setLit(false);
    StatusLed->setCaption(QStringLiteral("Offline"));
    LabBetriebsart->clear();
    Uhrzeit->setEnabled(false);
    Uhrzeit->setText(QStringLiteral("--:--"));
}

void TFoMainErfassung::zeigeVersuchsnummer() {
    if (Anlage.VersuchAktiv) {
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
    const bool alle = EntwicklungsumgebungAktiv;
    const bool online = Link.isonline();
    const bool aktiv = Anlage.VersuchAktiv;
    const bool eich = Versuchskopf.KALIBRIERWERTE_VORHANDEN;
    const int art = Anlage.Betriebsart;
    BtnParamsenden->setEnabled(alle || (online && Versuchskopf.AUFTRAGKEY > 0 && art < 3));
    BtnVorlauf->setEnabled(alle || (aktiv && eich && art == 0));
    BtnAufzeichnen->setEnabled(alle || (aktiv && eich && art == 2));
    BtnVersuchstoppen->setEnabled(alle || (aktiv && art > 0));
    BtnMemoryloeschen->setEnabled(alle || (aktiv && art == 0));
    BtnNeuerVersuch->setEnabled(alle || !aktiv);
    BtnEichkurve->setEnabled(alle || (aktiv && art == 0));
    BtnVersuchbeenden->setEnabled(alle || (aktiv && art > 0));
}

void TFoMainErfassung::zeigeStatusgrid() {
    const TAnlagenzustand &a = Anlage;
    QString lauda = a.LaudaStoerung ? QStringLiteral("Störung") : QString();
    if (!a.LaudaBereit)
        lauda = a.KuehlwasserFehlt ? QStringLiteral("nicht bereit, Kühlwasser fehlt")
                                   : QStringLiteral("nicht bereit");
    const QString werte[10] = {
        QStringLiteral("%1 / %2").arg(a.Datensaetze_Anlage).arg(a.Counter_Anlage),
        lauda,
        a.LaudaSiOK ? QStringLiteral("OK") : QStringLiteral("Fehler"),
        a.SchutztuerVerriegelt ? QStringLiteral("Verriegelt") : QStringLiteral("Offen"),
        a.NetzteilSiOK ? QStringLiteral("OK") : QStringLiteral("Fehler"),
        a.DruckluftOK ? QStringLiteral("OK") : QStringLiteral("fehlt"),
        a.SchluesselAktiv ? QStringLiteral("Aktiv") : QString(),
        MitEinerStelle(a.Iststrom, "A"),
        MitEinerStelle(a.Temp_Ruecklauf, "°C"),
        MitEinerStelle(a.Temp_PKWVorlauf, "°C"),
    };
    for (int n = 0; n < 10; ++n)
        StatusAnzeige->item(0, n)->setText(werte[n]);
}

void TFoMainErfassung::setzeFehlerfarben(const QColor &text, const QColor &hintergrund) {
    QPalette pal = LABFehler->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, hintergrund);
    LABFehler->setPalette(pal);
}

void TFoMainErfassung::zeigeFehlerlabel() {
    if (Anlage.Fehlercode < 0) return;
    if (Anlage.Fehlercode > 0) {
        QString text = get_Ereignis_or_Fehler_text(Anlage.Fehlercode);
        if (Anlage.Fehlerort > 0) text += QLatin1Char(' ') + FehlerortText(Anlage.Fehlerort);
        LABFehler->setText(text);
        return;
    }
    const bool ohneGrenzen = !Versuchskopf.GRENZEN_AKTIV;
    if (ohneGrenzen && (Anlage.Betriebsart == 2 || Anlage.Betriebsart == 3)) {
        LABFehler->setText(QStringLiteral("Versuchsüberwachung inaktiv!"));
        setzeFehlerfarben(Qt::white, Rot);
        UeberwachungBlinken = Anlage.Betriebsart == 3;
        return;
    }
    LABFehler->clear();
    setzeFehlerfarben(Qt::white, SystemFarbe(15));
    UeberwachungBlinken = false;
}

void TFoMainErfassung::BlinktimerTimer() {
    if (!UeberwachungBlinken) return;
    const QColor text = LABFehler->palette().color(QPalette::WindowText);
    if (text == QColor(Qt::white))
        setzeFehlerfarben(Rot, SystemFarbe(15));
    else if (text == Rot)
        setzeFehlerfarben(Qt::white, Rot);
}

void TFoMainErfassung::faerbeGroupVersuch() {
    QColor farbe;
    if (Anlage.VersuchAktiv)
        farbe = Panelfarbe(Anlage);
    else if (Versuchskopf.AUFTRAGKEY > 0)
        farbe = SystemFarbe(15);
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
        if (hell) temp->setValue(Anlage.Strangtemperatur[strang]);
        const bool stromZeigen = hell && Anlage.AktiverStrang == strang;
        strom->setEmpty(!stromZeigen);
        if (stromZeigen) strom->setValue(Anlage.Iststrom);
    }
    const int bauteilart = Kopfpanel->Bauteilart();
    for (int i = 1; i <= MaxPosition; ++i) {
        TGroupanzeige2 *anzeige = Gruppenanzeigen[i];
        if (!anzeige) continue;
        const bool blinken = Anlage.AktiverPruefling == i && Anlage.Anlagenstatus == 1;
        const int bild = Versuchskopf.BELEGUNG_AKTUELL[i] ? bauteilart : 0;
        anzeige->setvalues(blinken, Bauteilwerte[i], bild);
    }
}

void TFoMainErfassung::resizeAnzeigen() {
    // The string columns share the page in thirds through their layout; the chart pages lay
    // out their visible charts.
    if (Charts) Charts->resizeAnzeigen();
}
