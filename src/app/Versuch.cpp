// The test shown: its header panel, the pick list, loading a stored test, a new test, the
// calibration data of the test, and the pages that show the test's records.
#include "app/uFoMainErfassung.h"

#include "app/Datenantwort.h"

#include "bzlib/BZInit.h"
#include "bzlib/bzlib_msg.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"
#include "charts/Chartanzeige.h"
#include "charts/Diagramm.h"
#include "charts/uFoSetupcharts.h"
#include "data/udm418.h"
#include "exchange/CsvExport.h"
#include "forms/Messtabelle.h"
#include "forms/UFoDoku.h"
#include "forms/Ufoneuerversuch.h"
#include "forms/Versuchsauswahl.h"
#include "forms/Versuchskopfpanel.h"
#include "lebensdauer/Lebensdauereinstellungen.h"
#include "lebensdauer/Lebensdauerseite.h"
#include "model/Eichdaten.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Restores the normal cursor however the database work ends.
struct TSanduhr {
    TSanduhr() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TSanduhr() {
        QApplication::restoreOverrideCursor();
        QApplication::processEvents();
    }
};

} // namespace

void TFoMainErfassung::baueKopfpanelUndCharts() {
    connect(Kopfpanel, &TVersuchskopfpanel::BauteilartGeaendert, this,
            &TFoMainErfassung::EdBauteilartChange);

    Charts = new TChartanzeige(Chartdaten, Versuchskopf, this);
    TABVorlauf->layout()->addWidget(Charts->SeiteVorlauf());
    TabAuswertung->layout()->addWidget(Charts->SeiteWerteverlauf());
    Lebensdauer = new TLebensdauerseite(Chartdaten, Versuchskopf, LeseLebensdauerkriterien(),
                                        ExportordnerLesen());
    TabLebensdauer->layout()->addWidget(Lebensdauer);
    auto *eichseite = static_cast<QVBoxLayout *>(TabEichkurven->layout());
    auto *importzeile = new QHBoxLayout;
    importzeile->setContentsMargins(4, 4, 4, 4);
    BtnImport = new QPushButton(QStringLiteral("Import Eichdaten (CSV)"));
    BtnImport->setObjectName(QStringLiteral("BtnImport"));
    connect(BtnImport, &QPushButton::clicked, this, &TFoMainErfassung::BtnImportClick);
    importzeile->addWidget(BtnImport);
    importzeile->addStretch(1);
    eichseite->addLayout(importzeile);
    eichseite->addWidget(Charts->SeiteEichkurven(), 1);
    // The charts take the whole page.
    for (QWidget *seite : {TabEichkurven, TABVorlauf, TabAuswertung})
        seite->layout()->setContentsMargins(0, 0, 0, 0);

    // The pop-up menu of the three chart pages: chart selection and clearing the pre-run.
    for (QWidget *seite : {TabEichkurven, TABVorlauf, TabAuswertung}) {
        seite->setContextMenuPolicy(Qt::ActionsContextMenu);
        seite->addAction(Charts->AktionSetup);
        seite->addAction(Charts->AktionVorlaufLoeschen);
    }
    m_link.Hooks.tvj = [this](int position, double vm) { return tvj(Versuchskopf, position, vm); };
    m_link.Hooks.VorlaufpunkteAnhaengen = [this] {
        Charts->VorlaufpunkteAnhaengen(m_anlage, m_bauteilwerte);
    };
    connect(LookupVersuchsnr, &QComboBox::textActivated, this,
            [this] { LookupVersuchsnrSelectionChange(); });
    LookupVersuchsnr->installEventFilter(this);
}

void TFoMainErfassung::DatenmodulVerbunden() {
    if (!DM418) return;
    FoDoku = new TFoDoku(this);
    FoNeuerVersuch = new TFoNeuerVersuch(*DM418, this);
    Messtabelle = new TMesstabelle(*DM418, TabTabelle);
    TabTabelle->layout()->addWidget(Messtabelle);
    connect(Messtabelle, &TMesstabelle::ExportAngefordert, this, &TFoMainErfassung::BtnExportClick);
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == TabTabelle) Refreshmessdatengrid();
    });
    AssignAuftragsliste();

    m_datenantwort = new TDatenantwort(Versuchskopf, Messdatensatz, m_anlage, Eichdatenliste, DM418,
                                       LeseSpooleinstellungen());
    TDatenantwortHooks &h = m_datenantwort->Hooks;
    h.LadeVersuch = [this](qint32 key) { m_link.StandVersuchLaden(key); };
    h.CheckAnlagenanzeige = [this] { AnlagenanzeigeAnfordern(); };
    h.Record2Anzeige = [this] { Record2Anzeige(); };
    h.addNewvaluestoChart = [this](const TMessdatensatz &satz) {
        Charts->addNewvaluestoChart(satz);
        Lebensdauer->Anfordern();
    };
    h.Refresh_Eichkurven = [this] { Charts->Refresh_Eichkurven(); };
    h.Logzeile = [this](int art, const QString &text) { m_link.Logzeile(art, text); };
    h.EichdatenAnfordernLoeschen = [this] { m_link.EichdatenAnfordernLoeschen(); };
    m_link.Hooks.Datenantwort = [this](const QString &p) { m_datenantwort->Datenantwort(p); };
    m_link.Hooks.Eichantwort = [this](const QString &p) { m_datenantwort->Eichantwort(p); };
    m_datenantwort->SpoolStart();
}

void TFoMainErfassung::VersuchskopfZeigen(const TVersuchskopfDaten &kopf) {
    Versuchskopf = kopf;
    Record2Anzeige();
}

void TFoMainErfassung::Record2Anzeige() {
    Kopfpanel->Record2Anzeige(Versuchskopf);
    // The legends name the fitted positions of the header shown.
    Charts->LegendenAktualisieren();
}

bool TFoMainErfassung::Anzeige2Record() {
    QString fehler;
    if (Kopfpanel->Anzeige2Record(Versuchskopf, &fehler)) return true;
    ErrInfo(fehler);
    return false;
}

void TFoMainErfassung::speichereKopf() {
    if (DM418) DM418->SpeichereVersuchskopf(Versuchskopf, false);
}

// Reading the file changes nothing in the database: the header keeps the calibration flag as
// stored, so there is nothing to store here.
void TFoMainErfassung::Eichdaten_Laden_und_Anzeigen() {
    const TEichlesung lesung = ::Eichdaten_Laden_und_Anzeigen(Versuchskopf, Eichdatenliste);
    const QString meldung = Eichmeldung(lesung, Versuchskopf);
    if (!meldung.isEmpty() && meldung != m_letzteEichmeldung) ErrInfo(meldung);
    m_letzteEichmeldung = meldung;
    Charts->Refresh_Eichkurven();
    Record2Anzeige();
}

void TFoMainErfassung::LadeVersuch(qint32 AUFTRAGKEY) {
    if (AUFTRAGKEY == 0 || AUFTRAGKEY == Versuchskopf.AUFTRAGKEY || !DM418) return;
    TSanduhr sanduhr;
    Charts->Vorlaufloeschen(true);
    Charts->Eichkurvenloeschen();
    if (DM418->LadeVersuchskopf(AUFTRAGKEY, Versuchskopf)) {
        m_ladefehlerGemeldet.clear();
    } else {
        // An unreadable header shows no test rather than the former test under another key.
        if (DM418->KopfLesefehler()) InitVersuchskopf(Versuchskopf, true);
        LadefehlerMelden(AUFTRAGKEY);
    }
    Eichdaten_Laden_und_Anzeigen();
    if (!DM418->LadeChartdaten(AUFTRAGKEY, Chartdaten)) InitChartdaten(Chartdaten);
    // The table page shows nothing of the test before: the new test's rows when it is open,
    // otherwise nothing until it is opened (which reads them).
    if (Messtabelle) {
        if (PageControl->currentWidget() == TabTabelle)
            Refreshmessdatengrid();
        else
            Messtabelle->Leeren();
    }
    QApplication::processEvents();
    Record2Anzeige();
    Charts->Showallseries(true);
    Charts->Chartdatenrefresh();
    Lebensdauer->Anfordern();
    Kopfpanel->SetzeFarbe(SystemFarbe(15));
    GroupVersuchRahmen->show();
    BtnNeuerVersuch->setEnabled(true);
}

// The operator hears of a test that cannot be loaded once, not at every status reply or record
// that names it again.
void TFoMainErfassung::LadefehlerMelden(qint32 AUFTRAGKEY) {
    const QString text = DM418->KopfLesefehler()
                             ? QStringLiteral("Auftrag %1 kann nicht geladen werden: %2")
                                   .arg(AUFTRAGKEY)
                                   .arg(DM418->LetzterFehler())
                             : QStringLiteral("Auftrag %1 nicht in der Datenbank").arg(AUFTRAGKEY);
    if (text == m_ladefehlerGemeldet) return;
    m_ladefehlerGemeldet = text;
    ErrInfo(text);
}

void TFoMainErfassung::AssignAuftragsliste() {
    if (m_anlage.AnlagenAuftragskey > 0 || !DM418) return;
    const QStringList nummern = Auftragsnummern(DM418->Auftragsliste);
    QStringList jetzt;
    for (int i = 0; i < LookupVersuchsnr->count(); ++i)
        jetzt << LookupVersuchsnr->itemText(i);
    // Refilling an unchanged list would throw away the operator's choice in the open list.
    if (jetzt == nummern) return;
    const QString text = LookupVersuchsnr->currentText();
    const QSignalBlocker sperre(LookupVersuchsnr);
    LookupVersuchsnr->clear();
    LookupVersuchsnr->addItems(nummern);
    LookupVersuchsnr->setCurrentIndex(LookupVersuchsnr->findText(text));
}

void TFoMainErfassung::LookupVersuchsnrSelectionChange() {
    if (NeuerVersuchOffen || !DM418) return;
    const qint32 key = AuftragKey(DM418->Auftragsliste, LookupVersuchsnr->currentText());
    if (key != 0 && key != Versuchskopf.AUFTRAGKEY) LadeVersuch(key);
    Refreshmessdatengrid();
    CheckAnlagenanzeige();
}

void TFoMainErfassung::BtnNeuerVersuchClick() {
    if (!DM418 || !FoNeuerVersuch || NeuerVersuchOffen) return;
    NeuerVersuchOffen = true;
    if (Anzeige2Record()) {
        const TNeuerVersuch neu = NeuenVersuchAnlegen(*DM418, *FoNeuerVersuch, Versuchskopf);
        if (neu.Bestaetigt) {
            AssignAuftragsliste();
            const QSignalBlocker sperre(LookupVersuchsnr);
            LookupVersuchsnr->setCurrentIndex(
                LookupVersuchsnr->findText(neu.Versuchsnr.toUpper(), Qt::MatchFixedString));
            if (neu.AUFTRAGKEY != 0 && neu.AUFTRAGKEY != Versuchskopf.AUFTRAGKEY)
                LadeVersuch(neu.AUFTRAGKEY);
            CheckAnlagenanzeige();
        }
    }
    NeuerVersuchOffen = false;
}

void TFoMainErfassung::EdBauteilartChange(int bauteilart) {
    if (bauteilart != 1) return;
    Charts->Serienauswahl[31] = false;
    Charts->Serienauswahl[32] = false;
    Charts->ChartauswahlAnwenden();
}

void TFoMainErfassung::Refreshmessdatengrid() {
    if (Messtabelle) Messtabelle->Refreshmessdatengrid();
}

void TFoMainErfassung::BtnExportClick() {
    if (!DM418) return;
    Refreshmessdatengrid();
    ::BtnExportClick(this, *DM418, Versuchskopf.VERSUCHSNR, Exportpath);
}
