#include "forms/Versuchskopfpanel.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_Eingabe.h"
#include "bzlib/TBZCurrencyEdit.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"
#include "forms/Positionsgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int MaxZyklenHauptfenster = 5000000;
constexpr int MaxZyklenNeuerVersuch = 500000;
constexpr int ZahlBreite = 86;
constexpr const char *NurLesenMerker = "zyrNurLesen";
constexpr const char *EigeneEinheit = "zyrEigeneEinheit"; // the unit an editor is designed with

// Swallows what would change a check box or a choice while it is marked read-only; Tab still
// moves the focus on.
class TNurLesenFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *objekt, QEvent *event) override {
        if (!objekt->property(NurLesenMerker).toBool()) return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            return false;
        }
    }
};

TBZCurrencyEdit *waehrung(const char *name, double min, double max, int stellen,
                          const QString &einheit, double wert) {
    auto *e = new TBZCurrencyEdit;
    e->setObjectName(QLatin1String(name));
    e->SetzeEingabe(min, max, stellen, einheit);
    e->setProperty(EigeneEinheit, einheit);
    e->setValue(wert);
    e->setMinimumWidth(ZahlBreite);
    return e;
}

QLineEdit *textfeld(const char *name, bool nurLesen = false) {
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(nurLesen);
    return e;
}

QCheckBox *checkfeld(const char *name, const QString &text) {
    auto *c = new QCheckBox(text);
    c->setObjectName(QLatin1String(name));
    return c;
}

QLabel *beschriftung(const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

// A label and its editor in one row of a grid; the unit is part of the editor.
void zeile(QGridLayout *g, int row, int col, const QString &text, QWidget *editor) {
    g->addWidget(beschriftung(text, editor), row, col);
    g->addWidget(editor, row, col + 1);
}

QGroupBox *gruppe(const QString &titel, QLayout *layout) {
    auto *g = new QGroupBox(titel);
    g->setLayout(layout);
    return g;
}

QGridLayout *raster() {
    auto *g = new QGridLayout;
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    g->setContentsMargins(6, 4, 6, 6);
    return g;
}

void zeichneDiode(QPainter &p) {
    p.drawLine(1, 8, 15, 8);
    QPainterPath dreieck;
    dreieck.moveTo(5, 3);
    dreieck.lineTo(5, 13);
    dreieck.lineTo(11, 8);
    dreieck.closeSubpath();
    p.fillPath(dreieck, p.pen().color());
    p.drawLine(11, 3, 11, 13);
}

void zeichneIgbt(QPainter &p) {
    p.drawLine(1, 8, 5, 8);    // gate
    p.drawLine(5, 3, 5, 13);   // gate plate
    p.drawLine(7, 2, 7, 14);   // channel
    p.drawLine(7, 5, 14, 1);   // collector
    p.drawLine(7, 11, 14, 15); // emitter
    p.drawLine(14, 15, 11, 15);
    p.drawLine(14, 15, 13, 12);
}

} // namespace

void SetzeNurLesen(QWidget *editor, bool nurLesen) {
    if (!editor) return;
    if (auto *e = qobject_cast<QLineEdit *>(editor)) return e->setReadOnly(nurLesen);
    if (auto *e = qobject_cast<QAbstractSpinBox *>(editor)) return e->setReadOnly(nurLesen);
    if (auto *e = qobject_cast<QPlainTextEdit *>(editor)) return e->setReadOnly(nurLesen);
    if (!editor->property("zyrNurLesenFilter").toBool()) {
        editor->installEventFilter(new TNurLesenFilter(editor));
        editor->setProperty("zyrNurLesenFilter", true);
    }
    editor->setProperty(NurLesenMerker, nurLesen);
}

bool IstNurLesen(const QWidget *editor) {
    if (auto *e = qobject_cast<const QLineEdit *>(editor)) return e->isReadOnly();
    if (auto *e = qobject_cast<const QAbstractSpinBox *>(editor)) return e->isReadOnly();
    if (auto *e = qobject_cast<const QPlainTextEdit *>(editor)) return e->isReadOnly();
    return editor && editor->property(NurLesenMerker).toBool();
}

QIcon BauteilartBild(int bauteilart) {
    QPixmap bild(16, 16);
    bild.fill(Qt::transparent);
    QPainter p(&bild);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 128), 1.4));
    if (bauteilart == 1) zeichneDiode(p);
    if (bauteilart == 2) zeichneIgbt(p);
    return QIcon(bild);
}

TVersuchskopfpanel::TVersuchskopfpanel(TKopfpanelArt art, QWidget *parent)
    : QFrame(parent), m_art(art) {
    setObjectName(QStringLiteral("GroupVersuch"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    SetzeFarbe(SystemFarbe(15));

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(4);
    v->addWidget(kopfGruppe());
    v->addWidget(belegungGruppe());
    v->addWidget(parameterGruppe());
    v->addWidget(grenzenGruppe());
    v->addWidget(eichkurveGruppe());
    v->addWidget(kommentarGruppe(), 1);

    connect(EdBauteilart, &QComboBox::currentIndexChanged, this,
            &TVersuchskopfpanel::EdBauteilartChange);
    SetzeBauteilart(2);
    EdBauteilartChange();
    SetzeNurLesen(EDEKvorhanden, true);
    if (m_art == TKopfpanelArt::NeuerVersuch) {
        EdGesamtzykluszahl->setMaximum(MaxZyklenNeuerVersuch);
        for (QLineEdit *e : {EdAKtZyklusZahl, EdAnzahldatensaetze}) {
            e->setText(QStringLiteral("0"));
            e->setEnabled(false);
        }
        EDEKvorhanden->hide();
    }
}

QWidget *TVersuchskopfpanel::kopfGruppe() {
    EDTyp = textfeld("EDTyp");
    EdBediener = textfeld("EdBediener");
    Eddatum = textfeld("Eddatum", true);
    EdGesamtzykluszahl = new QSpinBox;
    EdGesamtzykluszahl->setObjectName(QStringLiteral("EdGesamtzykluszahl"));
    EdGesamtzykluszahl->setRange(1, MaxZyklenHauptfenster);
    EdGesamtzykluszahl->setValue(5000);
    EdGesamtzykluszahl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EdAKtZyklusZahl = textfeld("EdAKtZyklusZahl", true);
    EdAnzahldatensaetze = textfeld("EdAnzahldatensaetze", true);
    for (QLineEdit *e : {Eddatum, EdAKtZyklusZahl, EdAnzahldatensaetze})
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EdBauteilart = new QComboBox;
    EdBauteilart->setObjectName(QStringLiteral("EdBauteilart"));
    EdBauteilart->addItem(BauteilartBild(1), QStringLiteral("Diode"), 1);
    EdBauteilart->addItem(BauteilartBild(2), QStringLiteral("IGBT"), 2);

    auto *g = raster();
    zeile(g, 0, 0, QStringLiteral("Typ"), EDTyp);
    zeile(g, 0, 2, QStringLiteral("Bauteilart"), EdBauteilart);
    zeile(g, 1, 0, QStringLiteral("erstellt durch"), EdBediener);
    zeile(g, 1, 2, QStringLiteral("Änderungsstand"), Eddatum);
    zeile(g, 2, 0, QStringLiteral("Gesamtzykluszahl"), EdGesamtzykluszahl);
    zeile(g, 2, 2, QStringLiteral("Zyklen bisher"), EdAKtZyklusZahl);
    zeile(g, 3, 2, QStringLiteral("Datensätze"), EdAnzahldatensaetze);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    auto *w = new QWidget;
    w->setLayout(g);
    g->setContentsMargins(2, 2, 2, 2);
    return w;
}

QWidget *TVersuchskopfpanel::belegungGruppe() {
    EDBT01_06 = new TPositionsgrid(1);
    EDBT11_16 = new TPositionsgrid(2);
    EDBT21_26 = new TPositionsgrid(3);
    EDBT01_06->setObjectName(QStringLiteral("EDBT01_06"));
    EDBT11_16->setObjectName(QStringLiteral("EDBT11_16"));
    EDBT21_26->setObjectName(QStringLiteral("EDBT21_26"));
    const QString s = QStringLiteral("s");
    EdLastdauer_T01_06 = waehrung("EdLastdauer_T01_06", 0.5, 300, 1, s, 0.6);
    EdLastdauer_T11_16 = waehrung("EdLastdauer_T11_16", 0.5, 300, 1, s, 0.6);
    EdLastdauer_T21_26 = waehrung("EdLastdauer_T21_26", 0.5, 300, 1, s, 0.6);

    auto *g = raster();
    TPositionsgrid *grids[] = {EDBT01_06, EDBT11_16, EDBT21_26};
    TBZCurrencyEdit *dauern[] = {EdLastdauer_T01_06, EdLastdauer_T11_16, EdLastdauer_T21_26};
    for (int s = 0; s < 3; ++s) {
        g->addWidget(grids[s], 0, s + 1);
        g->addWidget(dauern[s], 1, s + 1);
    }
    g->addWidget(beschriftung(QStringLiteral("Lastdauer"), EdLastdauer_T01_06), 1, 0);
    return gruppe(QStringLiteral("Belegung/Tempzuordnung"), g);
}

QWidget *TVersuchskopfpanel::parameterGruppe() {
    EdLaststrom = waehrung("EdLaststrom", 20, 300, 0, QStringLiteral("A"), 20);
    EdGatespannung = waehrung("EdGatespannung", 100, 20000, 0, QStringLiteral("mV"), 15000);
    EdMessstrom = waehrung("EdMessstrom", 10, 1000, 0, QStringLiteral("mA"), 10);
    EDMessverzoegerung = waehrung("EDMessverzoegerung", 0, 5000, 0, QStringLiteral("µs"), 10);
    EdWasserkuehlung = checkfeld("EdWasserkuehlung", QStringLiteral("Temp. regeln"));
    edKuehltemp = waehrung("edKuehltemp", 0, 200, 0, QStringLiteral("°C"), 30);
    EdStrangabschalten = checkfeld("EdStrangabschalten", QStringLiteral("Belastung ohne Kühlung"));

    auto *g = raster();
    zeile(g, 0, 0, QStringLiteral("Laststrom"), EdLaststrom);
    zeile(g, 0, 2, QStringLiteral("Messstrom"), EdMessstrom);
    zeile(g, 1, 0, QStringLiteral("Gatespannung"), EdGatespannung);
    zeile(g, 1, 2, QStringLiteral("Messverzögerung"), EDMessverzoegerung);
    g->addWidget(EdWasserkuehlung, 2, 0);
    g->addWidget(edKuehltemp, 2, 1);
    g->addWidget(EdStrangabschalten, 2, 2, 1, 2);
    return gruppe(QStringLiteral("Parameter"), g);
}

QWidget *TVersuchskopfpanel::grenzenGruppe() {
    EDuseGrenzen = checkfeld("EDuseGrenzen", QStringLiteral("Abbruch bei"));
    EdOT_DeltaI = waehrung("EdOT_DeltaI", 1, 1000, 0, QStringLiteral("%"), 1);
    EDOT_Vm = waehrung("EDOT_Vm", 0.1, 20000, 1, QStringLiteral("mV"), 14000);
    EdOT_VmProz = waehrung("EdOT_VmProz", 0.1, 50, 1, QStringLiteral("%"), 50);
    EDOT_IGate = waehrung("EDOT_IGate", 1, 1000, 1, QStringLiteral("A"), 1);
    EDOT_VGate = waehrung("EDOT_VGate", 0.1, 20000, 1, QStringLiteral("mV"), 16000);
    EdOT_Tc = waehrung("EdOT_Tc", 0.1, 250, 1, QStringLiteral("°C"), 160);

    auto *g = raster();
    g->addWidget(EDuseGrenzen, 0, 0, 1, 4);
    zeile(g, 1, 0, QStringLiteral("Delta I max"), EdOT_DeltaI);
    zeile(g, 1, 2, QStringLiteral("Tc max"), EdOT_Tc);
    zeile(g, 2, 0, QStringLiteral("Vm max"), EDOT_Vm);
    zeile(g, 2, 2, QStringLiteral("VF Anstieg max"), EdOT_VmProz);
    zeile(g, 3, 0, QStringLiteral("I Gate max"), EDOT_IGate);
    zeile(g, 3, 2, QStringLiteral("V Gate min"), EDOT_VGate);
    return gruppe(QStringLiteral("Grenzwerte"), g);
}

QWidget *TVersuchskopfpanel::eichkurveGruppe() {
    EDEKStart = waehrung("EDEKStart", 10, 200, 0, QStringLiteral("°C"), 120);
    EDEKInc = waehrung("EDEKInc", 1, 20, 0, QStringLiteral("°C"), 10);
    EDEKEnde = waehrung("EDEKEnde", 10, 200, 0, QStringLiteral("°C"), 20);
    EDEKvorhanden = checkfeld("EDEKvorhanden", QStringLiteral("vorhanden"));
    for (TBZCurrencyEdit *e : {EDEKStart, EDEKInc, EDEKEnde})
        e->setMinimumWidth(60);

    auto *g = raster();
    zeile(g, 0, 0, QStringLiteral("Start"), EDEKStart);
    zeile(g, 0, 2, QStringLiteral("Schrittweite"), EDEKInc);
    zeile(g, 0, 4, QStringLiteral("Ende"), EDEKEnde);
    g->addWidget(EDEKvorhanden, 1, 0, 1, 6);
    return gruppe(QStringLiteral("Ermittlung Eichkurve"), g);
}

QWidget *TVersuchskopfpanel::kommentarGruppe() {
    EdKommentar = new QPlainTextEdit;
    EdKommentar->setObjectName(QStringLiteral("EdKommentar"));
    EdKommentar->setLineWrapMode(QPlainTextEdit::NoWrap);
    EdKommentar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    EdKommentar->setMinimumHeight(60);
    auto *v = new QVBoxLayout;
    v->setContentsMargins(6, 4, 6, 6);
    v->addWidget(EdKommentar);
    return gruppe(QStringLiteral("Anmerkungen"), v);
}

void TVersuchskopfpanel::Record2Anzeige(const TVersuchskopfDaten &Kopf) {
    EdBediener->setText(Kopf.BEDIENER);
    EDTyp->setText(Kopf.BAUTEILTYP);
    EdGesamtzykluszahl->setValue(Kopf.GESAMTZYKLUSANZAHL);
    EdWasserkuehlung->setChecked(Kopf.WASSERKUEHLUNG);
    edKuehltemp->setValue(Kopf.KUEHLTEMPERATUR);
    EdStrangabschalten->setChecked(Kopf.BELASTUNG_OHNEKUEHLUNG);
    EDuseGrenzen->setChecked(Kopf.GRENZEN_AKTIV);
    EdOT_DeltaI->setValue(Kopf.OT_DELTA_I);
    EdOT_Tc->setValue(Kopf.OT_TC);
    EDOT_Vm->setValue(Kopf.OT_VM);
    EdOT_VmProz->setValue(Kopf.OT_VMANSTIEGPROZ);
    EDOT_VGate->setValue(Kopf.OT_VGATE);
    EDOT_IGate->setValue(Kopf.OT_IGATE);
    EdLaststrom->setValue(Kopf.LASTSTROM);
    EdMessstrom->setValue(Kopf.MESSSTROM);
    EDMessverzoegerung->setValue(Kopf.MESSVERZOEGERUNG);
    EdGatespannung->setValue(Kopf.GATESPANNUNG);
    EdKommentar->setPlainText(KommentarZeilen(Kopf.KOMMENTAR));
    zeigeZaehlerfelder(Kopf);
    zeigePositionen(Kopf);
    EdLastdauer_T01_06->setValue(Kopf.LASTDAUER_T01_06);
    EdLastdauer_T11_16->setValue(Kopf.LASTDAUER_T11_16);
    EdLastdauer_T21_26->setValue(Kopf.LASTDAUER_T21_26);
    EDEKStart->setValue(Kopf.TK_START);
    EDEKInc->setValue(Kopf.TK_INC);
    EDEKEnde->setValue(Kopf.TK_END);
    EDEKvorhanden->setChecked(Kopf.KALIBRIERWERTE_VORHANDEN);
    SetzeBauteilart(Kopf.BAUTEILART);
    CheckReadonly(Kopf);
}

void TVersuchskopfpanel::ZeigeZaehler(const TVersuchskopfDaten &Kopf) {
    zeigeZaehlerfelder(Kopf);
    CheckReadonly(Kopf);
}

void TVersuchskopfpanel::zeigeZaehlerfelder(const TVersuchskopfDaten &Kopf) {
    Eddatum->setText(Kopf.AENDERUNGSSTAND.date().toString(ShortDateFormat));
    if (m_art == TKopfpanelArt::Hauptfenster) {
        EdAnzahldatensaetze->setText(QString::number(Kopf.ANZAHLDATENSAETZE));
        EdAKtZyklusZahl->setText(QString::number(Kopf.ANZAHLZYKLENBISHER));
    }
}

void TVersuchskopfpanel::zeigePositionen(const TVersuchskopfDaten &Kopf) {
    for (int p : Pruefplaetze) {
        int zeile = -1;
        TPositionsgrid *grid = GridVonPosition(p, &zeile);
        grid->SetzeBelegt(zeile, Kopf.BELEGUNG_AKTUELL[p]);
        grid->SetzeZuordnung(zeile, Kopf.TEMPZUORDNUNG[p]);
    }
}

bool TVersuchskopfpanel::Anzeige2Record(TVersuchskopfDaten &Kopf, QString *fehler) const {
    Kopf.BAUTEILTYP = EDTyp->text();
    Kopf.BEDIENER = EdBediener->text();
    Kopf.GESAMTZYKLUSANZAHL = EdGesamtzykluszahl->value();
    Kopf.WASSERKUEHLUNG = EdWasserkuehlung->isChecked();
    Kopf.BELASTUNG_OHNEKUEHLUNG = EdStrangabschalten->isChecked();
    Kopf.GRENZEN_AKTIV = EDuseGrenzen->isChecked();
    Kopf.KUEHLTEMPERATUR = qint32(std::lround(edKuehltemp->value()));
    Kopf.OT_DELTA_I = EdOT_DeltaI->value();
    Kopf.OT_TC = EdOT_Tc->value();
    Kopf.OT_IGATE = EDOT_IGate->value();
    Kopf.OT_VGATE = EDOT_VGate->value();
    Kopf.OT_VMANSTIEGPROZ = EdOT_VmProz->value();
    Kopf.OT_VM = EDOT_Vm->value();
    Kopf.LASTSTROM = EdLaststrom->value();
    Kopf.MESSSTROM = EdMessstrom->value();
    Kopf.MESSVERZOEGERUNG = qint32(std::lround(EDMessverzoegerung->value()));
    Kopf.GATESPANNUNG = EdGatespannung->value();
    Kopf.KOMMENTAR = KommentarText(EdKommentar->toPlainText());
    Kopf.BAUTEILART = Bauteilart();
    if (!lesePositionen(Kopf, fehler)) return false;
    Kopf.LASTDAUER_T01_06 = EdLastdauer_T01_06->value();
    Kopf.LASTDAUER_T11_16 = EdLastdauer_T11_16->value();
    Kopf.LASTDAUER_T21_26 = EdLastdauer_T21_26->value();
    Kopf.TK_START = qint32(std::lround(EDEKStart->value()));
    Kopf.TK_INC = qint32(std::lround(EDEKInc->value()));
    Kopf.TK_END = qint32(std::lround(EDEKEnde->value()));
    return true;
}

bool TVersuchskopfpanel::lesePositionen(TVersuchskopfDaten &Kopf, QString *fehler) const {
    for (int p : Pruefplaetze) {
        int zeile = -1;
        const TPositionsgrid *grid = GridVonPosition(p, &zeile);
        Kopf.BELEGUNG_AKTUELL[p] = grid->Belegt(zeile);
        if (!grid->Zuordnung(zeile, Kopf.TEMPZUORDNUNG[p], fehler)) return false;
    }
    return true;
}

QList<QWidget *> TVersuchskopfpanel::gesperrteEditoren() const {
    return {EdBediener,
            EdWasserkuehlung,
            EDuseGrenzen,
            EdOT_DeltaI,
            EdOT_Tc,
            EDOT_Vm,
            EdOT_VmProz,
            EDOT_VGate,
            EDOT_IGate,
            EdLaststrom,
            EdMessstrom,
            EDMessverzoegerung,
            EdGatespannung,
            EdKommentar,
            EdBauteilart,
            EdLastdauer_T01_06,
            EdLastdauer_T11_16,
            EdLastdauer_T21_26,
            EDEKStart,
            EDEKInc,
            EDEKEnde};
}

void TVersuchskopfpanel::CheckReadonly(const TVersuchskopfDaten &Kopf) {
    // A new test has not run; the dialog never locks its editors.
    const bool gelaufen = m_art == TKopfpanelArt::Hauptfenster && Kopf.ANZAHLZYKLENBISHER > 0;
    for (QWidget *e : gesperrteEditoren())
        SetzeNurLesen(e, gelaufen);
    SetzeNurLesen(EDEKvorhanden, true);
}

void TVersuchskopfpanel::EingabenLaden() {
    LadeEingaben(this);
    for (TBZCurrencyEdit *e : findChildren<TBZCurrencyEdit *>()) {
        const QString einheit = e->property(EigeneEinheit).toString();
        if (!e->Einheit().isEmpty() || einheit.isEmpty()) continue;
        const double wert = e->value();
        e->SetzeEingabe(e->minimum(), e->maximum(), e->decimals(), einheit);
        e->setValue(wert);
    }
}

int TVersuchskopfpanel::Bauteilart() const {
    return EdBauteilart->currentIndex() < 0 ? 0 : EdBauteilart->currentData().toInt();
}

void TVersuchskopfpanel::SetzeBauteilart(int bauteilart) {
    EdBauteilart->setCurrentIndex(EdBauteilart->findData(bauteilart));
}

QString TVersuchskopfpanel::BauteilartText() const {
    const int art = Bauteilart();
    return art == 0 ? QString() : QString::number(art);
}

void TVersuchskopfpanel::EdBauteilartChange() {
    const bool igbt = BauteilartText() == QLatin1String("2");
    for (QWidget *e : {static_cast<QWidget *>(EdGatespannung), static_cast<QWidget *>(EDOT_IGate),
                       static_cast<QWidget *>(EDOT_VGate)})
        e->setEnabled(igbt);
    emit BauteilartGeaendert(Bauteilart());
}

void TVersuchskopfpanel::SetzeFarbe(const QColor &farbe) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, farbe);
    setPalette(pal);
}

QColor TVersuchskopfpanel::Farbe() const {
    return palette().color(QPalette::Window);
}

TPositionsgrid *TVersuchskopfpanel::Positionsgrid(int strang) const {
    switch (strang) {
    case 1:
        return EDBT01_06;
    case 2:
        return EDBT11_16;
    case 3:
        return EDBT21_26;
    default:
        return nullptr;
    }
}

TPositionsgrid *TVersuchskopfpanel::GridVonPosition(int position, int *zeile) const {
    if (!IstPruefplatz(position)) {
        if (zeile) *zeile = -1;
        return nullptr;
    }
    if (zeile) *zeile = position % 10 - 1;
    return Positionsgrid(StrangVonPosition(position));
}

QString KommentarZeilen(const QString &KOMMENTAR) {
    QString t = KOMMENTAR;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString KommentarText(const QString &Zeilen) {
    QString t = KommentarZeilen(Zeilen);
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}
