// The header panel as real widgets on the offscreen platform: its editors with labels, ranges,
// units and defaults, the copy between record and editors, the lock once a test has run, the
// device kind that switches the gate editors, and the assignment cells that take 0..255 only.
#include "Fensterfoto.h"
#include "OffscreenRuhig.h"
#include "TempAppPath.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_Eingabe.h"
#include "bzlib/TBZCurrencyEdit.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"
#include "forms/Positionsgrid.h"
#include "forms/Versuchskopfpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

namespace {

// One notch of the mouse wheel over the middle of a widget, delivered the way the window system
// delivers it: a spontaneous event to the window, which finds the widget under the pointer.
// (sendEvent would take the spontaneous mark away, and the toolkit hands such a wheel event to
// no parent.)
void mausrad(QWidget *ueber, int delta) {
    QWidget *fenster = ueber->window();
    const QPointF pos = ueber->mapTo(fenster, ueber->rect().center());
    QWheelEvent e(pos, fenster->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(fenster->windowHandle(), &e);
}

// The value of a number field or the choice of a combo box, as text.
QString wertVon(const QWidget *feld) {
    if (const auto *c = qobject_cast<const QComboBox *>(feld)) return c->currentText();
    return static_cast<const QAbstractSpinBox *>(feld)->text();
}

TVersuchskopfDaten gelaufenerVersuch() {
    TVersuchskopfDaten k;
    InitVersuchskopf(k, true);
    k.AUFTRAGKEY = 17;
    k.VERSUCHSNR = QStringLiteral("V-17");
    k.BAUTEILTYP = QStringLiteral("FZ 1200 R33");
    k.BEDIENER = QStringLiteral("Jürgen Weiß");
    k.AENDERUNGSSTAND = QDateTime(QDate(2024, 3, 5), QTime(10, 20));
    k.DATENPFAD = QStringLiteral("d:\\Daten");
    k.KOMMENTAR = QStringLiteral("Zeile 1\r\nZeile 2 mit €");
    k.GESAMTZYKLUSANZAHL = 250000;
    k.ANZAHLZYKLENBISHER = 3;
    k.ANZAHLDATENSAETZE = 54;
    k.BAUTEILART = 1;
    k.WASSERKUEHLUNG = true;
    k.BELASTUNG_OHNEKUEHLUNG = true;
    k.KUEHLTEMPERATUR = 45;
    k.LASTSTROM = 150;
    k.MESSSTROM = 100;
    k.MESSVERZOEGERUNG = 250;
    k.GATESPANNUNG = 12000;
    k.LASTDAUER_T01_06 = 1.5;
    k.LASTDAUER_T11_16 = 2.5;
    k.LASTDAUER_T21_26 = 300;
    k.GRENZEN_AKTIV = true;
    k.OT_DELTA_I = 12;
    k.OT_TC = 150.5;
    k.OT_VM = 1800.5;
    k.OT_VGATE = 14000.5;
    k.OT_IGATE = 2.5;
    k.OT_VMANSTIEGPROZ = 7.5;
    k.KALIBRIERWERTE_VORHANDEN = true;
    k.TK_START = 150;
    k.TK_INC = 5;
    k.TK_END = 30;
    for (int p : {1, 6, 12, 26})
        k.BELEGUNG_AKTUELL[p] = true;
    k.TEMPZUORDNUNG[6] = 255;
    k.TEMPZUORDNUNG[12] = 0;
    return k;
}

QString beschriftungVon(const QWidget *panel, const QWidget *editor) {
    for (const QLabel *l : panel->findChildren<QLabel *>())
        if (l->buddy() == editor) return l->text();
    return {};
}

// Every editor that CheckReadonly switches, and the ones it leaves editable.
const QStringList gesperrtNachLauf = {"EdBediener",
                                      "EdWasserkuehlung",
                                      "EDuseGrenzen",
                                      "EdOT_DeltaI",
                                      "EdOT_Tc",
                                      "EDOT_Vm",
                                      "EdOT_VmProz",
                                      "EDOT_VGate",
                                      "EDOT_IGate",
                                      "EdLaststrom",
                                      "EdMessstrom",
                                      "EDMessverzoegerung",
                                      "EdGatespannung",
                                      "EdKommentar",
                                      "EdBauteilart",
                                      "EdLastdauer_T01_06",
                                      "EdLastdauer_T11_16",
                                      "EdLastdauer_T21_26",
                                      "EDEKStart",
                                      "EDEKInc",
                                      "EDEKEnde"};
const QStringList immerEditierbar = {"EDTyp", "EdGesamtzykluszahl", "edKuehltemp",
                                     "EdStrangabschalten"};

} // namespace

class TestVersuchskopfpanel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        OffscreenRuhig();
        MausradNurMitFokus(); // as the program does before its first window
        Startdatum = QDate(2024, 1, 2);
        Formate() = TFormate();
    }

    void mausradAendertNurDasFeldMitFokus_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("Schrittweite (number field)") << "EDEKInc";
        QTest::newRow("Laststrom (number field)") << "EdLaststrom";
        QTest::newRow("Zyklenzahl (spin box)") << "EdGesamtzykluszahl";
        QTest::newRow("Bauteilart (combo box)") << "EdBauteilart";
    }

    // The panel scrolls on a low screen; the wheel over an unfocused field scrolls the panel
    // and leaves the value alone. Only a field the operator clicked or tabbed into takes it.
    void mausradAendertNurDasFeldMitFokus() {
        QFETCH(QString, name);
        QScrollArea rahmen;
        auto *panel = new TVersuchskopfpanel;
        TVersuchskopfDaten kopf;
        InitVersuchskopf(kopf, true);
        kopf.BAUTEILART = 1;
        kopf.GESAMTZYKLUSANZAHL = 1000;
        panel->Record2Anzeige(kopf);
        rahmen.setWidgetResizable(true);
        rahmen.setWidget(panel);
        rahmen.resize(panel->sizeHint().width() + 40, 260);
        rahmen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rahmen));
        auto *feld = panel->findChild<QWidget *>(name);
        QVERIFY(feld);
        rahmen.ensureWidgetVisible(feld);
        QScrollBar *leiste = rahmen.verticalScrollBar();
        QVERIFY(leiste->maximum() > 0);
        // Towards the side the panel can still scroll to.
        const int delta = leiste->value() > 0 ? 120 : -120;
        const int vorher = leiste->value();
        const QString wert = wertVon(feld);

        mausrad(feld, delta);
        QCOMPARE(wertVon(feld), wert);
        QVERIFY(!feld->hasFocus());
        QVERIFY(leiste->value() != vorher);

        rahmen.ensureWidgetVisible(feld);
        rahmen.activateWindow();
        feld->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(feld->hasFocus());
        mausrad(feld, delta);
        QVERIFY(wertVon(feld) != wert);
    }

    void editorsShowTheirLabelRangeUnitAndDefault_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<QString>("einheit");
        QTest::addColumn<QString>("anzeige");
        auto row = [](const char *n, const char *l, double mi, double ma, const char *e,
                      const char *a) {
            QTest::newRow(n) << QString(n) << QString(l) << mi << ma << QString(e) << QString(a);
        };
        row("EDEKStart", "Start", 10, 200, "°C", "120 °C");
        row("EDEKInc", "Schrittweite", 1, 20, "°C", "10 °C");
        row("EDEKEnde", "Ende", 10, 200, "°C", "20 °C");
        row("EdLastdauer_T01_06", "Lastdauer", 0.5, 300, "s", "0,6 s");
        row("EdLastdauer_T11_16", "", 0.5, 300, "s", "0,6 s");
        row("EdLastdauer_T21_26", "", 0.5, 300, "s", "0,6 s");
        row("EdLaststrom", "Laststrom", 20, 300, "A", "20 A");
        row("EdGatespannung", "Gatespannung", 100, 20000, "mV", "15000 mV");
        row("EdMessstrom", "Messstrom", 10, 1000, "mA", "10 mA");
        row("EDMessverzoegerung", "Messverzögerung", 0, 5000, "µs", "10 µs");
        row("EdOT_DeltaI", "Delta I max", 1, 1000, "%", "1 %");
        row("EDOT_Vm", "Vm max", 0.1, 20000, "mV", "14000,0 mV");
        row("EdOT_VmProz", "VF Anstieg max", 0.1, 50, "%", "50,0 %");
        row("EDOT_IGate", "I Gate max", 1, 1000, "A", "1,0 A");
        row("EDOT_VGate", "V Gate min", 0.1, 20000, "mV", "16000,0 mV");
        row("EdOT_Tc", "Tc max", 0.1, 250, "°C", "160,0 °C");
        row("edKuehltemp", "", 0, 200, "°C", "30 °C");
    }
    void editorsShowTheirLabelRangeUnitAndDefault() {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(QString, einheit);
        QFETCH(QString, anzeige);
        TVersuchskopfpanel panel;
        auto *e = panel.findChild<TBZCurrencyEdit *>(name);
        QVERIFY(e);
        if (!label.isEmpty()) QCOMPARE(beschriftungVon(&panel, e), label);
        QCOMPARE(e->minimum(), min);
        QCOMPARE(e->maximum(), max);
        QCOMPARE(e->Einheit(), einheit);
        QCOMPARE(e->text(), anzeige);
    }

    void otherEditorsAndTheirLabels() {
        TVersuchskopfpanel panel;
        QCOMPARE(panel.objectName(), QStringLiteral("GroupVersuch"));
        QCOMPARE(beschriftungVon(&panel, panel.EDTyp), QStringLiteral("Typ"));
        QCOMPARE(beschriftungVon(&panel, panel.EdBediener), QStringLiteral("erstellt durch"));
        QCOMPARE(beschriftungVon(&panel, panel.Eddatum), QStringLiteral("Änderungsstand"));
        QCOMPARE(beschriftungVon(&panel, panel.EdAKtZyklusZahl), QStringLiteral("Zyklen bisher"));
        QCOMPARE(beschriftungVon(&panel, panel.EdAnzahldatensaetze), QStringLiteral("Datensätze"));
        QCOMPARE(beschriftungVon(&panel, panel.EdBauteilart), QStringLiteral("Bauteilart"));
        QCOMPARE(beschriftungVon(&panel, panel.EdGesamtzykluszahl),
                 QStringLiteral("Gesamtzykluszahl"));
        QCOMPARE(panel.EdGesamtzykluszahl->minimum(), 1);
        QCOMPARE(panel.EdGesamtzykluszahl->maximum(), 5000000);
        QCOMPARE(panel.EdGesamtzykluszahl->value(), 5000);
        QCOMPARE(panel.EdWasserkuehlung->text(), QStringLiteral("Temp. regeln"));
        QCOMPARE(panel.EdStrangabschalten->text(), QStringLiteral("Belastung ohne Kühlung"));
        QCOMPARE(panel.EDuseGrenzen->text(), QStringLiteral("Abbruch bei"));
        QCOMPARE(panel.EDEKvorhanden->text(), QStringLiteral("vorhanden"));
        QCOMPARE(panel.EdKommentar->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(panel.EdBauteilart->currentText(), QStringLiteral("IGBT"));
        QCOMPARE(panel.BauteilartText(), QStringLiteral("2"));
        QCOMPARE(panel.EdBauteilart->itemText(0), QStringLiteral("Diode"));
        QVERIFY(!panel.EdBauteilart->itemIcon(0).isNull());
        // The grids: position numbers as row headers, unchecked boxes, assignment 0.
        for (int s = 1; s <= 3; ++s) {
            const TPositionsgrid *g = panel.Positionsgrid(s);
            for (int r = 0; r < TPositionsgrid::Zeilen; ++r) {
                QCOMPARE(g->verticalHeaderItem(r)->text(), QString::number((s - 1) * 10 + r + 1));
                QVERIFY(!g->Belegt(r));
                QCOMPARE(g->Zuordnungstext(r), QStringLiteral("0"));
            }
        }
    }

    void recordRoundTripsThroughTheEditors() {
        TVersuchskopfpanel panel;
        TVersuchskopfDaten k = gelaufenerVersuch();
        panel.Record2Anzeige(k);
        QCOMPARE(panel.Eddatum->text(), QStringLiteral("05.03.2024"));
        QCOMPARE(panel.EdAKtZyklusZahl->text(), QStringLiteral("3"));
        QCOMPARE(panel.EdAnzahldatensaetze->text(), QStringLiteral("54"));
        QVERIFY(panel.EDEKvorhanden->isChecked());
        QCOMPARE(panel.EdBauteilart->currentText(), QStringLiteral("Diode"));

        // Fields without an editor stay as they are in the target record.
        TVersuchskopfDaten zurueck;
        zurueck.AUFTRAGKEY = 99;
        zurueck.VERSUCHSNR = QStringLiteral("unberührt");
        zurueck.ANZAHLZYKLENBISHER = 7;
        zurueck.KALIBRIERWERTE_VORHANDEN = false;
        zurueck.BELEGUNG[2] = true;
        QVERIFY(panel.Anzeige2Record(zurueck));
        QCOMPARE(zurueck.AUFTRAGKEY, 99);
        QCOMPARE(zurueck.VERSUCHSNR, QStringLiteral("unberührt"));
        QCOMPARE(zurueck.ANZAHLZYKLENBISHER, 7);
        QVERIFY(!zurueck.KALIBRIERWERTE_VORHANDEN);
        QVERIFY(zurueck.BELEGUNG[2]);

        QCOMPARE(zurueck.BAUTEILTYP, k.BAUTEILTYP);
        QCOMPARE(zurueck.BEDIENER, k.BEDIENER);
        QCOMPARE(zurueck.KOMMENTAR, k.KOMMENTAR);
        QCOMPARE(zurueck.GESAMTZYKLUSANZAHL, k.GESAMTZYKLUSANZAHL);
        QCOMPARE(zurueck.BAUTEILART, 1);
        QCOMPARE(zurueck.WASSERKUEHLUNG, true);
        QCOMPARE(zurueck.BELASTUNG_OHNEKUEHLUNG, true);
        QCOMPARE(zurueck.GRENZEN_AKTIV, true);
        QCOMPARE(zurueck.KUEHLTEMPERATUR, 45);
        QCOMPARE(zurueck.LASTSTROM, 150.0);
        QCOMPARE(zurueck.MESSSTROM, 100.0);
        QCOMPARE(zurueck.MESSVERZOEGERUNG, 250);
        QCOMPARE(zurueck.GATESPANNUNG, 12000.0);
        QCOMPARE(zurueck.LASTDAUER_T01_06, 1.5);
        QCOMPARE(zurueck.LASTDAUER_T11_16, 2.5);
        QCOMPARE(zurueck.LASTDAUER_T21_26, 300.0);
        QCOMPARE(zurueck.OT_DELTA_I, 12.0);
        QCOMPARE(zurueck.OT_TC, 150.5);
        QCOMPARE(zurueck.OT_VM, 1800.5);
        QCOMPARE(zurueck.OT_VGATE, 14000.5);
        QCOMPARE(zurueck.OT_IGATE, 2.5);
        QCOMPARE(zurueck.OT_VMANSTIEGPROZ, 7.5);
        QCOMPARE(zurueck.TK_START, 150);
        QCOMPARE(zurueck.TK_INC, 5);
        QCOMPARE(zurueck.TK_END, 30);
        QCOMPARE(zurueck.BELEGUNG_AKTUELL, k.BELEGUNG_AKTUELL);
        for (int p : Pruefplaetze)
            QCOMPARE(zurueck.TEMPZUORDNUNG[p], k.TEMPZUORDNUNG[p]);
    }

    void editorsLockOnceTheTestHasRun_data() {
        QTest::addColumn<int>("zyklen");
        QTest::addColumn<QStringList>("nurLesen");
        QTest::newRow("not run") << 0 << QStringList{"EDEKvorhanden"};
        QTest::newRow("3 cycles") << 3 << gesperrtNachLauf + QStringList{"EDEKvorhanden"};
    }
    void editorsLockOnceTheTestHasRun() {
        QFETCH(int, zyklen);
        QFETCH(QStringList, nurLesen);
        TVersuchskopfpanel panel;
        TVersuchskopfDaten k = gelaufenerVersuch();
        k.ANZAHLZYKLENBISHER = zyklen;
        panel.Record2Anzeige(k);
        for (const QString &name :
             gesperrtNachLauf + immerEditierbar + QStringList{"EDEKvorhanden"}) {
            const auto *e = panel.findChild<QWidget *>(name);
            QVERIFY2(e, qPrintable(name));
            QVERIFY2(IstNurLesen(e) == nurLesen.contains(name), qPrintable(name));
        }
        for (int s = 1; s <= 3; ++s)
            QVERIFY(panel.Positionsgrid(s)->item(0, 1)->flags() & Qt::ItemIsEditable);

        // A locked check box and choice ignore the operator.
        panel.show();
        const bool vorher = panel.EdWasserkuehlung->isChecked();
        QTest::mouseClick(panel.EdWasserkuehlung, Qt::LeftButton);
        QCOMPARE(panel.EdWasserkuehlung->isChecked(), zyklen > 0 ? vorher : !vorher);
        QTest::keyClick(panel.EdWasserkuehlung, Qt::Key_Space);
        QCOMPARE(panel.EdWasserkuehlung->isChecked(), vorher);
        QTest::keyClick(panel.EdBauteilart, Qt::Key_Down);
        QCOMPARE(panel.EdBauteilart->currentText(),
                 zyklen > 0 ? QStringLiteral("Diode") : QStringLiteral("IGBT"));
        QTest::mouseClick(panel.EDEKvorhanden, Qt::LeftButton);
        QVERIFY(panel.EDEKvorhanden->isChecked());
    }

    void deviceKindSwitchesTheGateEditors_data() {
        QTest::addColumn<QString>("wahl");
        QTest::addColumn<bool>("gateAktiv");
        QTest::addColumn<int>("gemeldet");
        QTest::newRow("Diode") << "Diode" << false << 1;
        QTest::newRow("IGBT") << "IGBT" << true << 2;
    }
    void deviceKindSwitchesTheGateEditors() {
        QFETCH(QString, wahl);
        QFETCH(bool, gateAktiv);
        QFETCH(int, gemeldet);
        TVersuchskopfpanel panel;
        panel.SetzeBauteilart(wahl == QLatin1String("IGBT") ? 1 : 2);
        QSignalSpy spy(&panel, &TVersuchskopfpanel::BauteilartGeaendert);
        panel.EdBauteilart->setCurrentIndex(panel.EdBauteilart->findText(wahl));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), gemeldet);
        QCOMPARE(panel.EdGatespannung->isEnabled(), gateAktiv);
        QCOMPARE(panel.EDOT_IGate->isEnabled(), gateAktiv);
        QCOMPARE(panel.EDOT_VGate->isEnabled(), gateAktiv);
        QVERIFY(panel.EdLaststrom->isEnabled());
        // Showing a record with the same kind again reports nothing.
        TVersuchskopfDaten k = gelaufenerVersuch();
        k.BAUTEILART = gemeldet;
        panel.Record2Anzeige(k);
        QCOMPARE(spy.size(), 1);
    }

    void unknownDeviceKindShowsNoChoice() {
        TVersuchskopfpanel panel;
        TVersuchskopfDaten k = gelaufenerVersuch();
        k.BAUTEILART = 0;
        panel.Record2Anzeige(k);
        QCOMPARE(panel.BauteilartText(), QString());
        QVERIFY(!panel.EdGatespannung->isEnabled());
        k.BAUTEILART = 5;
        QVERIFY(panel.Anzeige2Record(k));
        QCOMPARE(k.BAUTEILART, 0);
    }

    void assignmentCellTakesWholeNumbers0To255_data() {
        QTest::addColumn<QString>("getippt");
        QTest::addColumn<QString>("zelle");
        QTest::newRow("255") << "255"
                             << "255";
        QTest::newRow("300 stops at 30") << "300"
                                         << "30";
        QTest::newRow("letters refused") << "1a2"
                                         << "12";
        QTest::newRow("no sign") << "-7"
                                 << "7";
        QTest::newRow("no decimals") << "2,5"
                                     << "25";
    }
    void assignmentCellTakesWholeNumbers0To255() {
        QFETCH(QString, getippt);
        QFETCH(QString, zelle);
        TVersuchskopfpanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        TPositionsgrid *g = panel.EDBT11_16;
        g->editItem(g->item(2, TPositionsgrid::SpalteZuordnung));
        auto *editor = g->findChild<QSpinBox *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, getippt);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the view commits the editor's value queued
        QCOMPARE(g->Zuordnungstext(2), zelle);
        TVersuchskopfDaten k;
        QVERIFY(panel.Anzeige2Record(k));
        QCOMPARE(int(k.TEMPZUORDNUNG[13]), zelle.toInt());
    }

    void assignmentTextReadsAsAByte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("gueltig");
        QTest::addColumn<int>("wert");
        QTest::newRow("empty") << "" << true << 0;
        QTest::newRow("dash") << "-" << true << 0;
        QTest::newRow("decimal rounded") << "7,6" << true << 8;
        QTest::newRow("255") << "255" << true << 255;
        QTest::newRow("256") << "256" << false << 0;
        QTest::newRow("negative") << "-1" << false << 0;
        QTest::newRow("text") << "abc" << false << 0;
    }
    void assignmentTextReadsAsAByte() {
        QFETCH(QString, text);
        QFETCH(bool, gueltig);
        QFETCH(int, wert);
        TVersuchskopfpanel panel;
        panel.EDBT21_26->item(5, TPositionsgrid::SpalteZuordnung)->setText(text);
        TVersuchskopfDaten k;
        k.TEMPZUORDNUNG[26] = 99;
        QString fehler;
        QCOMPARE(panel.Anzeige2Record(k, &fehler), gueltig);
        QCOMPARE(fehler.isEmpty(), gueltig);
        if (gueltig) QCOMPARE(int(k.TEMPZUORDNUNG[26]), wert);
        if (!gueltig) QVERIFY(fehler.contains(QStringLiteral("Position 26")));
    }

    void newTestVariantLimitsCyclesAndShowsZeroCounters() {
        TVersuchskopfpanel panel(TKopfpanelArt::NeuerVersuch);
        QCOMPARE(panel.EdGesamtzykluszahl->maximum(), 500000);
        for (const QLineEdit *e : {panel.EdAKtZyklusZahl, panel.EdAnzahldatensaetze}) {
            QVERIFY(!e->isEnabled());
            QVERIFY(e->isReadOnly());
        }
        TVersuchskopfDaten k = gelaufenerVersuch();
        panel.Record2Anzeige(k);
        QCOMPARE(panel.EdAKtZyklusZahl->text(), QStringLiteral("0"));
        QCOMPARE(panel.EdAnzahldatensaetze->text(), QStringLiteral("0"));
        panel.show();
        QVERIFY(!panel.EDEKvorhanden->isVisible());
    }

    void inputLimitsFromTheSettingsKeepTheDesignedUnit() {
        TempAppPath app;
        app.aktivieren();
        QVERIFY(app.schreibeIni("[EINGABEN]\r\nEdLaststrom_Max=500\r\nEdLaststrom_Einheit=kA\r\n"
                                "EdMessstrom_NkStellen=2\r\n"));
        TVersuchskopfpanel panel;
        LadeEingaben(&panel); // the main window's rule over the whole window comes first
        panel.EingabenLaden();
        QCOMPARE(panel.EdLaststrom->maximum(), 500.0);
        QCOMPARE(panel.EdLaststrom->Einheit(), QStringLiteral("kA"));
        QCOMPARE(panel.EdMessstrom->decimals(), 2);
        QCOMPARE(panel.EdMessstrom->Einheit(), QStringLiteral("mA"));
        QCOMPARE(panel.EdMessstrom->text(), QStringLiteral("10,00 mA"));
        QCOMPARE(panel.EdMessstrom->toolTip(), QStringLiteral("10,00 mA - 1000,00 mA"));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("Eingaben"), QStringLiteral("EDEKStart_Max")),
                 QStringLiteral("200"));
    }

    void panelLooksLikeAnOperatorStation() {
        TVersuchskopfpanel panel;
        panel.Record2Anzeige(gelaufenerVersuch());
        panel.show();
        panel.resize(panel.sizeHint());
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Every label shows its whole text.
        for (const QLabel *l : panel.findChildren<QLabel *>())
            QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
        for (const auto *e : panel.findChildren<TBZCurrencyEdit *>())
            QVERIFY2(e->width() >= e->sizeHint().width() - 2, qPrintable(e->objectName()));
        Fensterfoto(&panel, QStringLiteral("versuchskopfpanel"));
        panel.SetzeFarbe(Qt::yellow);
        QCOMPARE(panel.Farbe(), QColor(Qt::yellow));
        Fensterfoto(&panel, QStringLiteral("versuchskopfpanel_gelb"));
    }
};

QTEST_MAIN(TestVersuchskopfpanel)
#include "tst_versuchskopfpanel.moc"
