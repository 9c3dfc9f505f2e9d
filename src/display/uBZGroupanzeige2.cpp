#include "uBZGroupanzeige2.h"

#include "Bauteilbilder.h"
#include "TLed.h"
#include "TNumLabel.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"

#include <QEvent>
#include <QLabel>

#include <array>

namespace {

constexpr int ClBtnFace = 15;
constexpr int Startbreite = 320;
constexpr int Bildaufloesung = 32; // the pictures are drawn once at this size and scaled

// Arial 11 px; where Arial is missing a narrow face keeps the same amount of text in a row.
QFont anzeigeschrift() {
    QFont f;
    f.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans Condensed")});
    f.setPixelSize(11);
    return f;
}

QColor wertHintergrund(bool aktiv) {
    return aktiv ? QColor(Qt::black) : SystemFarbe(ClBtnFace);
}

} // namespace

struct TGroupanzeige2::TSpalten {
    std::array<int, 2> linkerText{}; // left text width of the left and the right column
    int einheit = 0;                 // unit width, the same in both columns
    int box = 0;                     // smallest value box that shows a typical number whole
    int abstand = 0;                 // gap between the two columns
    int rand = 0;                    // strip on the left for the LED and the picture
};

TGroupanzeige2::TGroupanzeige2(QWidget *parent) : TGroupanzeige2(QString(), parent) {}

TGroupanzeige2::TGroupanzeige2(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), tmin(neuesLabel(QStringLiteral("t-min"), QStringLiteral("°C"), 1)),
      tmax(neuesLabel(QStringLiteral("t-max"), QStringLiteral("°C"), 1)),
      vfanfang(neuesLabel(QStringLiteral("Vf Anfang"), QStringLiteral("mV"), 1)),
      vfende(neuesLabel(QStringLiteral("Vf Ende"), QStringLiteral("mV"), 1)),
      vmanfang(neuesLabel(QStringLiteral("Vm Anfang"), QStringLiteral("mV"), 1)),
      vmende(neuesLabel(QStringLiteral("Vm Ende"), QStringLiteral("mV"), 1)),
      tvmanfang(neuesLabel(QStringLiteral("tVm Anfang"), QStringLiteral("°C"), 1)),
      tvmende(neuesLabel(QStringLiteral("tVm Ende"), QStringLiteral("°C"), 1)),
      VG(neuesLabel(QStringLiteral("VG"), QStringLiteral("mV"), 0)),
      ig(neuesLabel(QStringLiteral("IG"), QStringLiteral("µA"), 1)), BT(new QLabel(this)),
      LedFunktion(new TLed(this)), ImageListBauteileart(Bauteilbilder(Bildaufloesung)) {
    setFont(anzeigeschrift());
    BT->setScaledContents(true);
    LedFunktion->setPalettes({{Qt::red, Qt::red},
                              {QColor(0, 0xFF, 0), QColor(0, 0xFF, 0)},
                              {Qt::black, Qt::yellow},
                              {QColor(0xC0, 0xC0, 0xC0), QColor(0xC0, 0xC0, 0xC0)}});
    LedFunktion->setColorIndex(LedMessung);
    LedFunktion->setLit(true);
    LedFunktion->hide();
    resize(Startbreite, Mindesthoehe);
    setMinimumHeight(Mindesthoehe);
    ControlGroupBoxCreate();
}

TNumLabel *TGroupanzeige2::neuesLabel(const QString &leftText, const QString &unit, int decimals) {
    auto *label = new TNumLabel(this);
    label->setLeftText(leftText);
    label->setUnit(unit);
    label->setDecimals(decimals);
    label->setValueColor(QColor(0, 0xFF, 0));
    label->setOuterColor(Qt::black);
    return label;
}

// The labels take the box's own colour around their value boxes; the display starts
// inactive: disabled, blank and without picture.
void TGroupanzeige2::ControlGroupBoxCreate() {
    uebernimmFarbe();
    for (TNumLabel *label : labels()) {
        label->setEmpty(true);
        label->setValueBackground(wertHintergrund(false));
    }
    setEnabled(false);
    BT->hide();
}

void TGroupanzeige2::uebernimmFarbe() {
    const QColor eigene = palette().color(QPalette::Active, backgroundRole());
    for (TNumLabel *label : labels())
        label->setOuterBackground(eigene);
}

QVector<TNumLabel *> TGroupanzeige2::labels() const {
    return {tmin, tmax, vfanfang, vfende, vmanfang, vmende, tvmanfang, tvmende, VG, ig};
}

void TGroupanzeige2::setAktiv(bool v) {
    if (v == aktiv()) return;
    setEnabled(v);
    for (TNumLabel *label : labels()) {
        label->setEmpty(!v);
        label->setValueBackground(wertHintergrund(v));
    }
    BT->setVisible(v);
    LedFunktion->setVisible(v);
    if (!v) LedFunktion->setBlinking(false); // hidden; no need to keep it ticking
}

void TGroupanzeige2::setvalues(bool Blinken, qint16 Status, double TMin, double TMax,
                               double VFAnfang, double VFEnde, double VMAnfang, double VMEnde,
                               double TVMAnfang, double TVMEnde, double IGWert, double VGWert,
                               int Bildindex) {
    tmax->setValue(TMax);
    tmin->setValue(TMin);
    vfanfang->setValue(VFAnfang);
    vfende->setValue(VFEnde);
    vmanfang->setValue(VMAnfang);
    vmende->setValue(VMEnde);
    tvmanfang->setValue(TVMAnfang);
    tvmende->setValue(TVMEnde);
    ig->setValue(IGWert);
    VG->setValue(VGWert);
    if (Bildindex <= 0) {
        setAktiv(false);
        return;
    }
    // A device kind without a picture shows none rather than a stale one.
    m_bildindex = Bildindex < ImageListBauteileart.size() ? Bildindex : 0;
    if (m_bildindex > 0)
        BT->setPixmap(ImageListBauteileart.at(m_bildindex));
    else
        BT->clear();
    if (Blinken) {
        LedFunktion->setColorIndex(LedMessung);
        LedFunktion->setBlinking(true);
    } else {
        LedFunktion->setBlinking(false);
        LedFunktion->setColorIndex(Status > 0 ? LedLime : LedRot);
    }
    setAktiv(true);
}

void TGroupanzeige2::setvalues(bool Blinken, const TBauteilwerte &werte, int Bildindex) {
    setvalues(Blinken, werte.Bauteilstatus, werte.TEMP_MIN, werte.TEMP_MAX, werte.VF_ANFANG,
              werte.VF_ENDE, werte.VM_ANFANG, werte.VM_ENDE, werte.TVM_ANFANG, werte.TVM_ENDE,
              werte.IG, werte.VG, Bildindex);
}

int TGroupanzeige2::symbolgroesse() const {
    return qMax(16, fontMetrics().height());
}

int TGroupanzeige2::zeilenhoehe() const {
    return tmin->minimumSizeHint().height();
}

TGroupanzeige2::TSpalten TGroupanzeige2::spalten() const {
    TSpalten s;
    const QVector<TNumLabel *> alle = labels();
    for (int i = 0; i < alle.size(); ++i) {
        TNumLabel *label = alle.at(i);
        int &links = s.linkerText[i % 2];
        links = qMax(links, label->naturalLeftTextWidth());
        s.einheit = qMax(s.einheit, label->naturalUnitWidth());
        s.box = qMax(s.box, label->minimumBoxWidth());
    }
    s.abstand = fontMetrics().averageCharWidth();
    s.rand = symbolgroesse() + 6;
    return s;
}

QSize TGroupanzeige2::minimumSizeHint() const {
    const TSpalten s = spalten();
    const QMargins m = contentsMargins();
    const int breite = m.left() + m.right() + 4 + s.rand + s.linkerText[0] + s.linkerText[1] +
                       2 * (s.box + s.einheit) + s.abstand;
    const int hoehe = m.top() + m.bottom() + 3 + 5 * zeilenhoehe();
    return {breite, qMax(Mindesthoehe, hoehe)};
}

QSize TGroupanzeige2::sizeHint() const {
    const QSize min = minimumSizeHint();
    return {qMax(Startbreite, min.width()), min.height()};
}

void TGroupanzeige2::resizeEvent(QResizeEvent *event) {
    QGroupBox::resizeEvent(event);
    anordnen();
}

void TGroupanzeige2::changeEvent(QEvent *event) {
    QGroupBox::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) uebernimmFarbe();
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        anordnen();
    }
}

// Five rows of two labels, spread evenly over the height; LED and picture in a strip on the
// left. The value boxes of both columns are equally wide and grow with the width up to twice
// their minimum; beyond that the right column moves to the middle of the box.
void TGroupanzeige2::anordnen() {
    const QRect c = contentsRect().adjusted(2, 0, -2, -2);
    const TSpalten s = spalten();
    const int zh = zeilenhoehe();
    const int schritt = qMax(0, (c.height() - zh) / 4);
    auto zeileOben = [&](int zeile) { return c.top() + zeile * schritt; };

    const int sym = symbolgroesse();
    const int symLinks = c.left() + (s.rand - sym) / 2;
    LedFunktion->setGeometry(symLinks, zeileOben(0) + (zh - sym) / 2, sym, sym);
    BT->setGeometry(symLinks, zeileOben(2) + (zh - sym) / 2, sym, sym);

    const int x0 = c.left() + s.rand;
    const int breite = c.right() + 1 - x0;
    const int frei = breite - s.abstand - s.linkerText[0] - s.linkerText[1] - 2 * s.einheit;
    const int box = qBound(0, frei / 2, 2 * s.box);
    const std::array<int, 2> spaltenbreite = {s.linkerText[0] + box + s.einheit,
                                              s.linkerText[1] + box + s.einheit};
    const std::array<int, 2> spaltenLinks = {x0,
                                             x0 + qMax(spaltenbreite[0] + s.abstand, breite / 2)};

    const QVector<TNumLabel *> alle = labels();
    for (int i = 0; i < alle.size(); ++i) {
        const int spalte = i % 2;
        TNumLabel *label = alle.at(i);
        label->setLeftTextWidth(s.linkerText[spalte]);
        label->setUnitWidth(s.einheit);
        label->setGeometry(spaltenLinks[spalte], zeileOben(i / 2), spaltenbreite[spalte], zh);
    }
}
