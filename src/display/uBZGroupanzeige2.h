// The display of one DUT position: a framed box captioned with the position ("T 1") showing
// the last measured temperatures, voltages and gate values, a picture of the device kind and
// an LED for the function state (lime works, red failed, black/yellow blinking while this DUT
// is being measured). An inactive display is greyed and blank, without picture and LED.
#pragma once

#include "model/records.h"

#include <QGroupBox>
#include <QPixmap>
#include <QVector>

class QLabel;
class TLed;
class TNumLabel;

class TGroupanzeige2 : public QGroupBox {
    Q_OBJECT

public:
    static constexpr int Mindesthoehe = 110;

    // LED colour indices, each a low/high pair it alternates between while blinking.
    enum TLedFarbe { LedRot = 1, LedLime = 2, LedMessung = 3, LedSilber = 4 };

    // The box sets its own font, Arial 11 px with metric-compatible or narrow fallbacks; a
    // font set later re-lays the box out, and a larger one makes it taller than 110.
    explicit TGroupanzeige2(QWidget *parent = nullptr);
    explicit TGroupanzeige2(const QString &title, QWidget *parent = nullptr);

    // Shows one DUT. Blinken: this position is being measured while the stand runs; Status:
    // the position's Bauteilstatus word (> 0 works); Bildindex: device kind when the position
    // is fitted, else 0 (which makes the display inactive).
    void setvalues(bool Blinken, qint16 Status, double TMin, double TMax, double VFAnfang,
                   double VFEnde, double VMAnfang, double VMEnde, double TVMAnfang, double TVMEnde,
                   double IG, double VG, int Bildindex);
    // The same from a position's record, every field into its own label.
    void setvalues(bool Blinken, const TBauteilwerte &werte, int Bildindex);

    // The display's own enabled switch (a disabled parent does not make it inactive).
    bool aktiv() const { return !testAttribute(Qt::WA_ForceDisabled); }
    void setAktiv(bool v);

    // The device kind whose picture BT shows; 0 when it shows none.
    int bildindex() const { return m_bildindex; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The children, owned by the box.
    TNumLabel *tmin;
    TNumLabel *tmax;
    TNumLabel *vfanfang;
    TNumLabel *vfende;
    TNumLabel *vmanfang;
    TNumLabel *vmende;
    TNumLabel *tvmanfang;
    TNumLabel *tvmende;
    TNumLabel *VG;
    TNumLabel *ig;
    QLabel *BT;
    TLed *LedFunktion;
    // Pictures by device kind: 1 diode, 2 IGBT; index 0 stands for no DUT.
    QVector<QPixmap> ImageListBauteileart;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct TSpalten; // the column widths both label columns share
    TNumLabel *neuesLabel(const QString &leftText, const QString &unit, int decimals);
    void ControlGroupBoxCreate();
    void uebernimmFarbe();
    QVector<TNumLabel *> labels() const;
    TSpalten spalten() const;
    int symbolgroesse() const;
    int zeilenhoehe() const;
    void anordnen();

    int m_bildindex = 0;
};
