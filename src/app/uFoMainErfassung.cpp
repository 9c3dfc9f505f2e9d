#include "app/uFoMainErfassung.h"

#include "app/Datenantwort.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_Eingabe.h"
#include "bzlib/BZLIB_FIL.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/bzlib_msg.h"
#include "bzlib/platform.h"
#include "bzlib/platform_signals.h"
#include "bzlib/platform_ui.h"
#include "charts/Chartanzeige.h"
#include "charts/uFoSetupcharts.h"
#include "data/udm418.h"
#include "display/TLed.h"
#include "display/TNumLabel.h"
#include "display/uBZGroupanzeige2.h"
#include "forms/Versuchskopfpanel.h"
#include "link/Linkeinstellungen.h"
#include "link/Parametertelegramm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The maker's web site, opened by a click on the logo.
const char *const Herstellerseite = "https://www.morvalde.example/";

const char *const Statusueberschriften[10] = {"COUNTER",     "LAUDA-Err",  "LAUDA-Si",  "SCHUTZTÜR",
                                              "NETZTEIL-Si", "DRUCKLUFT",  "SCHLÜSSEL", "ISTSTROM",
                                              "RÜCKLAUF",    "PKW-VORLAUF"};
const int Statusbreiten[10] = {100, 89, 101, 70, 70, 70, 70, 70, 70, 70};
constexpr int MaxSpaltenbreite = 1000; // px; a status grid column stored wider is held to this

// The status grid's column widths: section "mainform", key "sa_<n>_width"; read when the window
// is first shown, written at its end.
const QString SektionFenster = QStringLiteral("mainform");

QString Spaltenschluessel(int n) {
    return QStringLiteral("sa_%1_width").arg(n);
}

int SpaltenbreiteLesen(int n, int bisher, int schmalste) {
    return IniReadIntegerBereich(SektionFenster, Spaltenschluessel(n), bisher, schmalste,
                                 MaxSpaltenbreite);
}

void SpaltenbreiteSchreiben(int n, int breite) {
    IniWriteInteger(SektionFenster, Spaltenschluessel(n), breite);
}

TBounds AlsBounds(const QRect &r) {
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

} // namespace

TFoMainErfassung::TFoMainErfassung(QWidget *parent)
    : QMainWindow(parent), m_anlage(m_link.Anlage), m_bauteilwerte(m_link.Bauteilwerte) {
    setObjectName(QStringLiteral("FoMainErfassung"));
    // The window is left only through "Ende": no system menu, no close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(1230, 866);
    FormCreate();
}

TFoMainErfassung::~TFoMainErfassung() {
    qApp->removeEventFilter(this);
    SetBeendenFunktion({});
    // The chart object frees the pages it still owns; it goes while they all still exist.
    delete Charts;
    Charts = nullptr;
    delete m_datenantwort;
    m_datenantwort = nullptr;
}

void TFoMainErfassung::FormCreate() {
    ErsteAktivierung = true;
    UeberwachungBlinken = false;
    NeuerVersuchOffen = false;

    auto *zentrum = new QWidget(this);
    auto *haupt = new QVBoxLayout(zentrum);
    haupt->setContentsMargins(0, 0, 0, 0);
    haupt->setSpacing(0);
    haupt->addWidget(baueKopfleiste());
    auto *mitte = new QHBoxLayout;
    mitte->setContentsMargins(4, 4, 4, 4);
    mitte->addWidget(baueLinkesPanel());
    mitte->addWidget(baueRechtesPanel(), 1);
    haupt->addLayout(mitte, 1);
    setCentralWidget(zentrum);

    PageControl->setCurrentWidget(TabOnlineDaten);
    setWindowTitle(Produkinfo);

    // Both folders exist from the start on, for the export and the calibration import.
    ExportordnerLesen();
    ImportordnerLesen();
    const TEichkurvenEinstellungen eichkurve = LeseEichkurvenEinstellungen();
    TAU_Eichkurvenbestimmung = eichkurve.TAU_Eichkurvenbestimmung;
    Zyklusdauer_Eichkurvenbestimmung = eichkurve.Zyklusdauer_Eichkurvenbestimmung;
    const TLinkeinstellungen linkeinstellungen = LeseLinkeinstellungen();
    if (!linkeinstellungen.Meldung.isEmpty()) ErrInfo(linkeinstellungen.Meldung);

    PageControl->setTabVisible(PageControl->indexOf(TabLogging), DebugModus);
    schreibeStatuskopf();

    m_anlage.Datensaetze_Anlage = 0;
    m_anlage.Anlagenstatus = 0;
    Versuchskopf.AUFTRAGKEY = 0;
    Versuchskopf.VERSUCHSSTATUS = false;
    m_anlage.AnlagenAuftragskey = 0;

    EDVersuchsnr->clear();
    EDVersuchsnr->hide();
    Eichdatenliste.clear();

    verbindeLink();
    m_link.Einstellen(linkeinstellungen);

    InitChartdaten(Chartdaten);
    InitVersuchskopf(Versuchskopf, true);
    baueKopfpanelUndCharts();
    verbindeBefehle();

    Statusdatei.LeseEinstellungen();

    LadeEingaben(this);

    connect(&closetimer, &QTimer::timeout, this, &TFoMainErfassung::closetimerTimer);
    closetimer.setInterval(1000);
    // The warning "Versuchsüberwachung inaktiv!" alternates once a second during an endurance
    // run without limits: a steady red label is easy to overlook over weeks.
    connect(&Blinktimer, &QTimer::timeout, this, &TFoMainErfassung::BlinktimerTimer);
    Blinktimer.start(1000);

    qApp->installEventFilter(this);
    SetBeendenFunktion([this] { EndeBtnClick(); });
}

void TFoMainErfassung::verbindeLink() {
    m_anzeigeTimer.setSingleShot(true);
    connect(&m_anzeigeTimer, &QTimer::timeout, this, &TFoMainErfassung::AnzeigeTimerTimer);
    m_link.Hooks.CheckAnlagenanzeige = [this] { AnlagenanzeigeAnfordern(); };
    connect(&m_link, &TStandLink::StandAuftragGeaendert, this,
            [this](qint32 key) { LadeVersuch(key); });
    connect(&m_link, &TStandLink::Meldung, this, [](const QString &text) { ErrInfo(text); });
    m_link.Hooks.VersuchskopfAuftragskey = [this] { return Versuchskopf.AUFTRAGKEY; };
    m_link.Hooks.VersuchskopfDatensaetze = [this] { return Versuchskopf.ANZAHLDATENSAETZE; };
    m_link.Hooks.Save_Status_For_ZDA = [this] {
        // The tick also delivers records that wait for the database.
        if (m_datenantwort && !Programmende) m_datenantwort->SpoolNachliefern();
        if (!Programmende)
            Statusdatei.Save_Status_For_ZDA(ZDAEingaben(m_link.isonline(), m_anlage,
                                                        Versuchskopf.VERSUCHSSTATUS,
                                                        Versuchskopf.ANZAHLDATENSAETZE));
    };
    connect(&m_link, &TStandLink::DebuglistingGeaendert, this, [this] {
        m_listingGeaendert = true;
        AnzeigeTimerStarten();
    });
    connect(&m_link, &TStandLink::UhrzeitGeaendert, this, [this](const QString &uhrzeit) {
        Uhrzeit->setText(uhrzeit);
        Uhrzeit->setEnabled(true);
    });
    connect(
        &m_link, &TStandLink::CanstatusGeaendert, this,
        [this](const QString &text, TCanfarbe farbe) {
            Canstatus->setText(text);
            const char *hintergrund = farbe == TCanfarbe::Rot    ? "red"
                                      : farbe == TCanfarbe::Gelb ? "yellow"
                                                                 : "white";
            Canstatus->setStyleSheet(
                QStringLiteral("background: %1; color: black;").arg(QLatin1String(hintergrund)));
        });
}

QWidget *TFoMainErfassung::baueKopfleiste() {
    auto *leiste = new QFrame;
    leiste->setObjectName(QStringLiteral("Kopfleiste"));
    leiste->setStyleSheet(QStringLiteral("#Kopfleiste { background: #1f3a5f; }"
                                         "#Kopfleiste QLabel { color: white; }"));
    auto *zeile = new QHBoxLayout(leiste);
    zeile->setContentsMargins(10, 6, 10, 6);
    auto *logo = new QPushButton(QStringLiteral("ZYR"));
    logo->setObjectName(QStringLiteral("imgLogo"));
    logo->setFlat(true);
    logo->setCursor(Qt::PointingHandCursor);
    logo->setFixedSize(64, 44);
    logo->setStyleSheet(QStringLiteral("QPushButton { background: white; color: #1f3a5f;"
                                       " font: bold 20px Arial; border-radius: 4px; }"));
    connect(logo, &QPushButton::clicked, this, &TFoMainErfassung::imgLogoClick);
    zeile->addWidget(logo);
    auto *name = new QLabel(QStringLiteral("ZYR 418"));
    name->setStyleSheet(QStringLiteral("font: bold 26px Arial;"));
    zeile->addWidget(name);
    zeile->addSpacing(20);
    auto *unterzeile = new QLabel(QStringLiteral("TESTSYSTEM FÜR LASTWECHSELFESTIGKEIT "));
    unterzeile->setStyleSheet(QStringLiteral("font: bold 16px Arial;"));
    zeile->addWidget(unterzeile);
    zeile->addStretch(1);
    EndeBtn = new QPushButton(QStringLiteral("Ende"));
    EndeBtn->setObjectName(QStringLiteral("EndeBtn"));
    EndeBtn->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    EndeBtn->setMinimumSize(110, 34);
    EndeBtn->setStyleSheet(QStringLiteral("font: bold 14px;"));
    connect(EndeBtn, &QPushButton::clicked, this, &TFoMainErfassung::EndeBtnClick);
    zeile->addWidget(EndeBtn);
    return leiste;
}

QPushButton *TFoMainErfassung::neuerBefehlsknopf(const QString &name, const QString &caption) {
    auto *knopf = new QPushButton(caption);
    knopf->setObjectName(name);
    knopf->setMinimumSize(177, 28);
    knopf->setStyleSheet(QStringLiteral("font-weight: bold; text-align: left; padding-left: 6px;"));
    knopf->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    knopf->setEnabled(false);
    return knopf;
}

QWidget *TFoMainErfassung::baueLinkesPanel() {
    auto *panel = new QWidget;
    panel->setFixedWidth(440);
    auto *spalte = new QVBoxLayout(panel);
    spalte->setContentsMargins(0, 0, 4, 0);

    auto *statuszeile = new QHBoxLayout;
    StatusLed = new TLed;
    StatusLed->setObjectName(QStringLiteral("StatusLed"));
    StatusLed->setPalettes({{QColor(0x80, 0, 0), QColor(0, 0xFF, 0)}});
    StatusLed->setCaption(QStringLiteral("Offline"));
    QFont fett = StatusLed->font();
    fett.setBold(true);
    StatusLed->setFont(fett);
    statuszeile->addWidget(StatusLed, 1);
    Uhrzeit = new QLineEdit(QStringLiteral("--:--"));
    Uhrzeit->setObjectName(QStringLiteral("Uhrzeit"));
    Uhrzeit->setReadOnly(true);
    Uhrzeit->setEnabled(false);
    Uhrzeit->setAlignment(Qt::AlignCenter);
    Uhrzeit->setFixedWidth(70);
    statuszeile->addWidget(Uhrzeit);
    spalte->addLayout(statuszeile);

    LABFehler = new QLabel;
    LABFehler->setObjectName(QStringLiteral("LABFehler"));
    LABFehler->setMinimumSize(367, 30);
    LABFehler->setAlignment(Qt::AlignCenter);
    LABFehler->setAutoFillBackground(true);
    LABFehler->setStyleSheet(QStringLiteral("font: bold 16px Arial;"));
    setzeFehlerfarben(Qt::white, SystemFarbe(15));
    spalte->addWidget(LABFehler);

    auto *versuchszeile = new QHBoxLayout;
    versuchszeile->addWidget(new QLabel(QStringLiteral("Versuch")));
    EDVersuchsnr = new QLineEdit;
    EDVersuchsnr->setObjectName(QStringLiteral("EDVersuchsnr"));
    EDVersuchsnr->setReadOnly(true);
    versuchszeile->addWidget(EDVersuchsnr, 1);
    LookupVersuchsnr = new QComboBox;
    LookupVersuchsnr->setObjectName(QStringLiteral("LookupVersuchsnr"));
    LookupVersuchsnr->setMaxVisibleItems(20);
    versuchszeile->addWidget(LookupVersuchsnr, 1);
    LabBetriebsart = new QLabel;
    LabBetriebsart->setObjectName(QStringLiteral("LabBetriebsart"));
    LabBetriebsart->setMinimumWidth(100);
    LabBetriebsart->setStyleSheet(QStringLiteral("font-weight: bold;"));
    versuchszeile->addWidget(LabBetriebsart);
    spalte->addLayout(versuchszeile);

    auto *knoepfe = new QGridLayout;
    knoepfe->setSpacing(4);
    BtnNeuerVersuch =
        neuerBefehlsknopf(QStringLiteral("BtnNeuerVersuch"), QStringLiteral("Neuer Versuch"));
    BtnMemoryloeschen = neuerBefehlsknopf(QStringLiteral("BtnMemoryloeschen"),
                                          QStringLiteral("Versuch abmelden (M)"));
    BtnEichkurve =
        neuerBefehlsknopf(QStringLiteral("BtnEichkurve"), QStringLiteral("Eichkurve erfassen (E)"));
    BtnVersuchbeenden = neuerBefehlsknopf(QStringLiteral("BtnVersuchbeenden"),
                                          QStringLiteral("Versuch beenden (B)"));
    BtnVorlauf =
        neuerBefehlsknopf(QStringLiteral("BtnVorlauf"), QStringLiteral("Vorlauf starten (V)"));
    BtnVersuchstoppen = neuerBefehlsknopf(QStringLiteral("BtnVersuchstoppen"),
                                          QStringLiteral("Versuch stoppen  (A)"));
    BtnAufzeichnen = neuerBefehlsknopf(QStringLiteral("BtnAufzeichnen"),
                                       QStringLiteral("Aufzeichnung starten (S)"));
    BtnParamsenden =
        neuerBefehlsknopf(QStringLiteral("BtnParamsenden"), QStringLiteral("Parameter senden (P)"));
    knoepfe->addWidget(BtnNeuerVersuch, 0, 0);
    knoepfe->addWidget(BtnMemoryloeschen, 0, 1);
    knoepfe->addWidget(BtnEichkurve, 1, 0);
    knoepfe->addWidget(BtnVersuchbeenden, 1, 1);
    knoepfe->addWidget(BtnVorlauf, 2, 0);
    knoepfe->addWidget(BtnVersuchstoppen, 2, 1);
    knoepfe->addWidget(BtnAufzeichnen, 3, 0);
    knoepfe->addWidget(BtnParamsenden, 3, 1);
    spalte->addLayout(knoepfe);

    Kopfpanel = new TVersuchskopfpanel(TKopfpanelArt::Hauptfenster);
    GroupVersuch = Kopfpanel;
    // On a low screen the header editors keep their height and the panel scrolls.
    auto *rollbereich = new QScrollArea;
    GroupVersuchRahmen = rollbereich;
    rollbereich->setObjectName(QStringLiteral("GroupVersuchRollbereich"));
    rollbereich->setFrameShape(QFrame::NoFrame);
    rollbereich->setWidgetResizable(true);
    rollbereich->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rollbereich->setWidget(GroupVersuch);
    rollbereich->hide();
    spalte->addWidget(rollbereich, 1);
    spalte->addStretch(0); // keeps the controls at the top while no test is shown
    return panel;
}

QWidget *TFoMainErfassung::baueStrangspalte(int strang) {
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("Panel_Strang%1").arg(strang));
    auto *spalte = new QVBoxLayout(panel);
    spalte->setContentsMargins(1, 1, 1, 1);
    spalte->setSpacing(0);
    for (int i = 1; i <= 6; ++i) {
        const int position = (strang - 1) * 10 + i;
        auto *anzeige = new TGroupanzeige2(QStringLiteral("T %1").arg(position));
        anzeige->setObjectName(QStringLiteral("t%1").arg(position));
        anzeige->setMinimumWidth(278);
        Gruppenanzeigen[position] = anzeige;
        spalte->addWidget(anzeige);
    }
    spalte->addStretch(1);
    auto *strangzeile = new QHBoxLayout;
    auto *temp = new TNumLabel;
    temp->setObjectName(
        strang == 1 ? QStringLiteral("Temp_01_06")
                    : QStringLiteral("Temp_%1_%2").arg(strang * 10 - 9).arg(strang * 10 - 4));
    temp->setLeftText(QStringLiteral("Temp"));
    temp->setUnit(QStringLiteral("°C"));
    temp->setDecimals(1);
    auto *strom = new TNumLabel;
    strom->setObjectName(
        strang == 1 ? QStringLiteral("strom_01_06")
                    : QStringLiteral("Strom_%1_%2").arg(strang * 10 - 9).arg(strang * 10 - 4));
    strom->setLeftText(QStringLiteral("Strom"));
    strom->setUnit(QStringLiteral("A"));
    strom->setDecimals(1);
    Strangtemp[strang] = temp;
    Strangstrom[strang] = strom;
    strangzeile->setSpacing(12);
    strangzeile->addWidget(temp, 11);
    strangzeile->addWidget(strom, 12);
    spalte->addLayout(strangzeile);
    return panel;
}

QWidget *TFoMainErfassung::baueLoggingseite() {
    auto *seite = new QWidget;
    auto *spalte = new QVBoxLayout(seite);
    Debuglisting = new QListWidget;
    Debuglisting->setObjectName(QStringLiteral("Debuglisting"));
    Debuglisting->setFont(QFont(QStringLiteral("Monospace"), 9));
    spalte->addWidget(Debuglisting, 1);
    auto *zeile = new QHBoxLayout;
    CheckStop = new QCheckBox(QStringLiteral("Anzeige stoppen"));
    CheckStop->setObjectName(QStringLiteral("CheckStop"));
    connect(CheckStop, &QCheckBox::toggled, this,
            [this](bool an) { m_link.setAnzeigeStoppen(an); });
    zeile->addWidget(CheckStop);
    zeile->addSpacing(20);
    zeile->addWidget(new QLabel(QStringLiteral("CAN:")));
    Canstatus = new QLabel;
    Canstatus->setObjectName(QStringLiteral("Canstatus"));
    Canstatus->setFont(QFont(QStringLiteral("Monospace"), 9));
    Canstatus->setStyleSheet(QStringLiteral("background: white; color: black;"));
    zeile->addWidget(Canstatus, 1);
    spalte->addLayout(zeile);
    return seite;
}

QWidget *TFoMainErfassung::baueRechtesPanel() {
    auto *panel = new QWidget;
    auto *spalte = new QVBoxLayout(panel);
    spalte->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget;
    PageControl->setObjectName(QStringLiteral("PageControl"));

    TabOnlineDaten = new QWidget;
    TabOnlineDaten->setObjectName(QStringLiteral("TabOnlineDaten"));
    auto *straenge = new QHBoxLayout(TabOnlineDaten);
    straenge->setContentsMargins(1, 1, 1, 1);
    straenge->setSpacing(1);
    for (int strang = 1; strang <= 3; ++strang)
        straenge->addWidget(baueStrangspalte(strang), 1);

    TabEichkurven = new QWidget;
    TabEichkurven->setObjectName(QStringLiteral("TabEichkurven"));
    TABVorlauf = new QWidget;
    TABVorlauf->setObjectName(QStringLiteral("TABVorlauf"));
    TabAuswertung = new QWidget;
    TabAuswertung->setObjectName(QStringLiteral("TabAuswertung"));
    TabLebensdauer = new QWidget;
    TabLebensdauer->setObjectName(QStringLiteral("TabLebensdauer"));
    TabTabelle = new QWidget;
    TabTabelle->setObjectName(QStringLiteral("TabTabelle"));
    TabLogging = baueLoggingseite();
    TabLogging->setObjectName(QStringLiteral("TabLogging"));
    for (QWidget *seite : {TabEichkurven, TABVorlauf, TabAuswertung, TabLebensdauer, TabTabelle})
        new QVBoxLayout(seite);

    PageControl->addTab(TabOnlineDaten, QStringLiteral("Prüfstandwerte"));
    PageControl->addTab(TabEichkurven, QStringLiteral("Eichkurven"));
    PageControl->addTab(TABVorlauf, QStringLiteral("Vorlauf"));
    PageControl->addTab(TabAuswertung, QStringLiteral("Werteverlauf"));
    PageControl->addTab(TabTabelle, QStringLiteral("Tabelle"));
    PageControl->addTab(TabLogging, QStringLiteral("Logging"));
    // After the pages the function keys reach (F1 … F7 ask for the indices 0 … 6).
    PageControl->addTab(TabLebensdauer, QStringLiteral("Lebensdauer"));
    connect(PageControl, &QTabWidget::currentChanged, this, [this] { resizeAnzeigen(); });
    spalte->addWidget(PageControl, 1);

    // The header row is the grid's header: the operator widens a column by dragging its border
    // there (a double-click on the border fits the column to its text).
    StatusAnzeige = new QTableWidget(1, 10);
    StatusAnzeige->setObjectName(QStringLiteral("StatusAnzeige"));
    StatusAnzeige->verticalHeader()->hide();
    StatusAnzeige->verticalHeader()->setDefaultSectionSize(18);
    QHeaderView *kopf = StatusAnzeige->horizontalHeader();
    kopf->setDefaultSectionSize(70);
    kopf->setSectionResizeMode(QHeaderView::Interactive);
    kopf->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    kopf->setHighlightSections(false);
    StatusAnzeige->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StatusAnzeige->setSelectionMode(QAbstractItemView::NoSelection);
    StatusAnzeige->setFocusPolicy(Qt::NoFocus);
    StatusAnzeige->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    StatusAnzeige->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The design widths, widened where a bold header would not fit the font in use.
    QFont fett = StatusAnzeige->font();
    fett.setBold(true);
    const QFontMetrics fm(fett);
    for (int n = 0; n < 10; ++n)
        StatusAnzeige->setColumnWidth(
            n, qMax(Statusbreiten[n],
                    fm.horizontalAdvance(QString::fromUtf8(Statusueberschriften[n])) + 12));
    spalte->addWidget(StatusAnzeige);
    return panel;
}

void TFoMainErfassung::schreibeStatuskopf() {
    QFont fett = StatusAnzeige->font();
    fett.setBold(true);
    for (int n = 0; n < 10; ++n) {
        auto *kopf = new QTableWidgetItem(QString::fromUtf8(Statusueberschriften[n]));
        kopf->setFont(fett);
        StatusAnzeige->setHorizontalHeaderItem(n, kopf);
        StatusAnzeige->setItem(0, n, new QTableWidgetItem);
    }
    // Header, the row of values and room for the scroll bar that a widened column brings.
    const int rollbalken = StatusAnzeige->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    StatusAnzeige->setFixedHeight(StatusAnzeige->horizontalHeader()->sizeHint().height() +
                                  StatusAnzeige->rowHeight(0) + 2 * StatusAnzeige->frameWidth() +
                                  rollbalken);
}

void TFoMainErfassung::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The first showing stands for the first activation: an offscreen or remote session may
    // never activate the window, and the link must start all the same.
    if (ErsteAktivierung) QTimer::singleShot(0, this, &TFoMainErfassung::FormActivate);
}

void TFoMainErfassung::FormActivate() {
    if (!ErsteAktivierung) return;
    ErsteAktivierung = false;
    move(x(), 0);
    setWindowTitle(Produkinfo);
    LABFehler->clear();
    m_anlage.VersuchAktiv = false;
    InitVersuchskopf(Versuchskopf, true);
    LookupVersuchsnr->clear();
    EDVersuchsnr->clear();
    if (IniReadBool(QStringLiteral("Programm"), QStringLiteral("ShowMaximized"), true)) {
        showMaximized();
    } else {
        // Stored bounds from another screen, or absurd ones, would put the window out of reach
        // or make it too large to draw: they are held to the screen's free area.
        const QScreen *bildschirm = screen() ? screen() : QGuiApplication::primaryScreen();
        const QRect bereich = bildschirm ? bildschirm->availableVirtualGeometry() : geometry();
        const TBounds b = LoadFormBounds(QStringLiteral("mainform"), AlsBounds(geometry()), bereich,
                                         minimumSize());
        setGeometry(b.left, b.top, b.right - b.left, b.bottom - b.top);
    }
    // A width edited by hand to nothing would hide its column for good.
    const int schmalste = StatusAnzeige->horizontalHeader()->minimumSectionSize();
    for (int n = 0; n < 10; ++n)
        StatusAnzeige->setColumnWidth(
            n, SpaltenbreiteLesen(n, StatusAnzeige->columnWidth(n), schmalste));
    m_anlage.NeuerStatus = true;
    CheckAnlagenanzeige();
    m_link.RestartConntimer();
}

void TFoMainErfassung::changeEvent(QEvent *event) {
    QMainWindow::changeEvent(event);
    // At every activation an open chart selection window closes as with OK.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && Charts)
        Charts->SetupDialog()->HauptfensterAktiviert();
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && ErsteAktivierung)
        FormActivate();
}

bool TFoMainErfassung::eventFilter(QObject *watched, QEvent *event) {
    if (watched == LookupVersuchsnr && event->type() == QEvent::FocusIn &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason &&
        LookupVersuchsnr->isEnabled())
        AssignAuftragsliste();
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto *w = static_cast<QWidget *>(watched);
    if (w->window() != this) return QMainWindow::eventFilter(watched, event);
    auto *ke = static_cast<QKeyEvent *>(event);
    // Space only reaches editors: on a focused button it would give a command.
    if (ke->key() == Qt::Key_Space && qobject_cast<QAbstractButton *>(w)) return true;
    return FormKeyDown(ke->key(), ke->modifiers()) || QMainWindow::eventFilter(watched, event);
}

void TFoMainErfassung::klickeWennAktiv(QPushButton *knopf) {
    if (knopf->isEnabled()) knopf->click();
}

bool TFoMainErfassung::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    if (key >= Qt::Key_F1 && key <= Qt::Key_F7) {
        const int seite = key - Qt::Key_F1;
        if (seite < PageControl->indexOf(TabLebensdauer)) PageControl->setCurrentIndex(seite);
        return true;
    }
    if (!(modifiers & Qt::AltModifier)) return false;
    QPushButton *knopf = nullptr;
    switch (key) {
    case Qt::Key_A:
        knopf = BtnVersuchstoppen;
        break;
    case Qt::Key_B:
        knopf = BtnVersuchbeenden;
        break;
    case Qt::Key_K:
        knopf = BtnEichkurve;
        break;
    case Qt::Key_M:
        knopf = BtnMemoryloeschen;
        break;
    case Qt::Key_N:
        knopf = BtnNeuerVersuch;
        break;
    case Qt::Key_P:
        knopf = BtnParamsenden;
        break;
    case Qt::Key_S:
        knopf = BtnAufzeichnen;
        break;
    case Qt::Key_V:
        knopf = BtnVorlauf;
        break;
    default:
        return false;
    }
    klickeWennAktiv(knopf);
    return true;
}

void TFoMainErfassung::EndeBtnClick() {
    if (Programmende && closetimer.isActive()) return;
    Programmende = true;
    m_link.TaktAnhalten();
    closetimer.start();
}

void TFoMainErfassung::closetimerTimer() {
    Programmende = true;
    m_link.TaktAnhalten();
    closetimer.stop();
    Blinktimer.stop();
    if (DM418) DM418->DataModuleDestroy();
    m_link.Beenden();
    for (int i = 0; i < 50 && !m_link.Beendet(); ++i)
        Warte(100);
    // A question or message box still open would keep the program alive after the window.
    for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i)
        QApplication::activeModalWidget()->close();
    m_schliessenErlaubt = true;
    close();
}

void TFoMainErfassung::closeEvent(QCloseEvent *event) {
    if (!m_schliessenErlaubt) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TFoMainErfassung::FormClose() {
    Programmende = true;
    if (Charts) Charts->Vorlaufloeschen(true);
    InitChartdaten(Chartdaten);
    Savesettings();
}

void TFoMainErfassung::Savesettings() {
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    SaveFormBounds(QStringLiteral("mainform"), AlsBounds(r));
    for (int n = 0; n < 10; ++n)
        SpaltenbreiteSchreiben(n, StatusAnzeige->columnWidth(n));
}

QString TFoMainErfassung::Exportpfad() const {
    return Exportpath;
}

QString TFoMainErfassung::Importpfad() const {
    return ImportordnerLesen();
}

void TFoMainErfassung::imgLogoClick() {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(Herstellerseite)));
}
