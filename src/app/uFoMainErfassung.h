// The main window: the link to the stand, the plant status panel, the DUT displays, the pages
// and the orderly shutdown. It owns the program's state and wires the parts together; the
// parts themselves (link, database module, charts, exporters) live in their own modules.
#pragma once

#include "exchange/Statusdatei.h"
#include "link/StandLink.h"
#include "model/Chartdaten.h"
#include "model/Versuchskopf.h"
#include "model/records.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QVBoxLayout;
class TChartanzeige;
class TDatenantwort;
class TFoDoku;
class TFoNeuerVersuch;
class TGroupanzeige2;
class TLebensdauerseite;
class TLed;
class TMesstabelle;
class TNumLabel;
class TVersuchskopfpanel;

class TFoMainErfassung : public QMainWindow {
    Q_OBJECT

public:
    explicit TFoMainErfassung(QWidget *parent = nullptr);
    ~TFoMainErfassung() override;

    // The link to the stand: the program's input, through which the plant state arrives (and
    // where a test feeds replies in).
    TStandLink &Link() { return m_link; }
    const TStandLink &Link() const { return m_link; }
    // The plant state shown here, as the last status reply left it.
    const TAnlagenzustand &Anlage() const { return m_anlage; }
    const TBauteilwerteArray &Bauteilwerte() const { return m_bauteilwerte; }

    // The header of the test shown.
    const TVersuchskopfDaten &Kopfdaten() const { return Versuchskopf; }
    // Shows a header read elsewhere (a test built by hand, a header from another source): the
    // panel and the legends follow it, the charts keep their data.
    void VersuchskopfZeigen(const TVersuchskopfDaten &kopf);

    // After the first activation, which resets the header shown.
    bool Aktiviert() const { return !ErsteAktivierung; }
    // The warning "Versuchsüberwachung inaktiv!" blinks.
    bool UeberwachungBlinkt() const { return UeberwachungBlinken; }
    QString Exportpfad() const;
    QString Importpfad() const;
    // The records path; null until the data module is connected.
    const TDatenantwort *Datenantwort() const { return m_datenantwort; }

    // Brings the plant status panel and the DUT displays up to date now.
    void CheckAnlagenanzeige();
    // The same from the link and the records path: coalesced, at most once per Anzeigeabstand
    // ms, in the event loop. The debug listing follows the same way.
    void AnlagenanzeigeAnfordern();
    static constexpr int Anzeigeabstand = 100;
    void resizeAnzeigen();

    // Test selection and header: the test shown, its panel, the pick list, a new test.
    void LadeVersuch(qint32 AUFTRAGKEY);
    void Record2Anzeige();
    bool Anzeige2Record();
    void AssignAuftragsliste();
    void LookupVersuchsnrSelectionChange();
    void BtnNeuerVersuchClick();
    void EdBauteilartChange(int bauteilart);
    void Refreshmessdatengrid();
    void Eichdaten_Laden_und_Anzeigen();

    // Everything that needs the data module: the table page, the dialogs and the records path.
    // Called once by the program start right after the data module was created.
    void DatenmodulVerbunden();

    // Commands to the stand.
    void BtnVorlaufClick();
    void BtnAufzeichnenClick();
    void BtnVersuchstoppenClick();
    void BtnMemoryloeschenClick();
    void BtnVersuchbeendenClick();
    void BtnEichkurveClick();
    void BtnParameterStartClick();
    void BtnImportClick();
    void BtnExportClick();
    void EndeBtnClick();
    void closetimerTimer();
    void Savesettings();
    void imgLogoClick();
    void BlinktimerTimer();

signals:
    // After every refresh of the panel (CheckAnlagenanzeige) and of the debug listing.
    void AnlagenanzeigeAktualisiert();
    void DebuglistingAktualisiert();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The link to the stand; its Anlage and Bauteilwerte are the plant state shown here.
    TStandLink m_link;
    TAnlagenzustand &m_anlage;
    TBauteilwerteArray &m_bauteilwerte;
    TDatenantwort *m_datenantwort = nullptr;

    TVersuchskopfDaten Versuchskopf;

    TMessdatensatz Messdatensatz;
    TChartDaten Chartdaten;
    QStringList Eichdatenliste;
    int TAU_Eichkurvenbestimmung = 100;
    int Zyklusdauer_Eichkurvenbestimmung = 100;
    bool NeuerVersuchOffen = false;
    bool UeberwachungBlinken = false;
    bool ErsteAktivierung = true;
    TZDAStatusdatei Statusdatei;

    QTimer closetimer;
    QTimer Blinktimer;

    void FormCreate();
    void FormActivate();
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormClose();

    QWidget *baueKopfleiste();
    QWidget *baueLinkesPanel();
    QWidget *baueRechtesPanel();
    QWidget *baueStrangspalte(int strang);
    QWidget *baueLoggingseite();
    QPushButton *neuerBefehlsknopf(const QString &name, const QString &caption);
    void verbindeLink();
    void schreibeStatuskopf();
    void zeigeLinkstatus();
    void zeigeVersuchsnummer();
    void schalteBefehlsknoepfe();
    void zeigeStatusgrid();
    void zeigeFehlerlabel();
    void faerbeGroupVersuch();
    void zeigeLivewerte();
    void setzeFehlerfarben(const QColor &text, const QColor &hintergrund);
    void klickeWennAktiv(QPushButton *knopf);
    void baueKopfpanelUndCharts();
    void verbindeBefehle();
    void einfacherBefehl(QPushButton *knopf, const QString &befehl);
    bool parameterGesperrt();
    void speichereKopf();
    void LadefehlerMelden(qint32 AUFTRAGKEY);
    void AnzeigeTimerStarten();
    void AnzeigeTimerTimer();
    void ZeigeDebuglisting();

    // The DUT display of each position 1..26; null for 7..10 and 17..20.
    std::array<TGroupanzeige2 *, MaxPosition + 1> Gruppenanzeigen{};
    // The controls, by the names the operator documentation uses (also their object names,
    // by which tests find them the way an operator does).
    QTabWidget *PageControl = nullptr;
    QTableWidget *StatusAnzeige = nullptr;
    TLed *StatusLed = nullptr;
    QLabel *LabBetriebsart = nullptr;
    QLineEdit *Uhrzeit = nullptr;
    QLabel *LABFehler = nullptr;
    QLineEdit *EDVersuchsnr = nullptr;
    QComboBox *LookupVersuchsnr = nullptr;
    QFrame *GroupVersuch = nullptr;
    QWidget *GroupVersuchRahmen = nullptr; // scrolls the panel on a low screen
    QPushButton *EndeBtn = nullptr;
    QPushButton *BtnNeuerVersuch = nullptr;
    QPushButton *BtnMemoryloeschen = nullptr;
    QPushButton *BtnEichkurve = nullptr;
    QPushButton *BtnVersuchbeenden = nullptr;
    QPushButton *BtnVorlauf = nullptr;
    QPushButton *BtnVersuchstoppen = nullptr;
    QPushButton *BtnAufzeichnen = nullptr;
    QPushButton *BtnParamsenden = nullptr;
    std::array<TNumLabel *, 4> Strangtemp{}; // strings 1..3
    std::array<TNumLabel *, 4> Strangstrom{};
    QListWidget *Debuglisting = nullptr;
    QCheckBox *CheckStop = nullptr;
    QLabel *Canstatus = nullptr;
    QWidget *TabOnlineDaten = nullptr;
    QWidget *TabEichkurven = nullptr;
    QWidget *TABVorlauf = nullptr;
    QWidget *TabAuswertung = nullptr;
    QWidget *TabLebensdauer = nullptr;
    QWidget *TabTabelle = nullptr;
    QWidget *TabLogging = nullptr;
    QPushButton *BtnImport = nullptr;
    TVersuchskopfpanel *Kopfpanel = nullptr;
    TChartanzeige *Charts = nullptr;
    TLebensdauerseite *Lebensdauer = nullptr;
    TMesstabelle *Messtabelle = nullptr;
    TFoDoku *FoDoku = nullptr;
    TFoNeuerVersuch *FoNeuerVersuch = nullptr;

    bool m_schliessenErlaubt = false;
    // The last message about a calibration file: the same file read again is not told again.
    QString m_letzteEichmeldung;
    QString m_ladefehlerGemeldet; // the last load failure shown to the operator
    QTimer m_anzeigeTimer;
    QElapsedTimer m_letzteAnzeige;
    bool m_panelAngefordert = false;
    bool m_listingGeaendert = false;
};
