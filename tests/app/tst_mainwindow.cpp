// The main window: plant status panel and status grid, keyboard, window settings, the chart pages
// at the smallest window and at full HD, and the orderly end.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "charts/Chartanzeige.h"
#include "display/TLed.h"
#include "display/TNumLabel.h"
#include "display/uBZGroupanzeige2.h"
#include "forms/Versuchskopfpanel.h"
#include "model/Eichdaten.h"

#include "Bedienelement.h"
#include "Fensterfoto.h"
#include "OffscreenRuhig.h"
#include "Statusantwort.h"
#include "TempAppPath.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <QtMath>

#include <functional>
#include <memory>

namespace {

// The positions a test has fitted in the chart checks, and one that is not fitted but sends
// records all the same.
const QList<int> Bestueckt = {1, 2, 3, 4, 21, 22};
const int Unbestueckt = 15;

QString zweistellig(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

TMessdatensatz satz(int position, int zyklus) {
    TMessdatensatz m;
    m.AUFTRAGKEY = 1;
    m.ZEITPUNKT = QDateTime(QDate(2024, 3, 4), QTime(8, 0)).addSecs(4 * zyklus);
    m.ZYKLUSNR = zyklus;
    m.BAUTEILNR = position;
    m.STRANG = StrangVonPosition(position);
    m.EREIGNISNR = 4;
    TBauteilwerte &w = m.Werte;
    w.TEMP_MAX = 118 + position % 10 + zyklus % 7;
    w.TEMP_MIN = 38 + position % 10;
    w.VF_ANFANG = 1480 + position;
    w.VF_ENDE = 1390 + position + zyklus / 20.0;
    w.VM_ANFANG = 430 - position;
    w.VM_ENDE = 395 - position;
    w.IG = 0.35 + 0.02 * (position % 10);
    w.VG = 15000;
    m.SUMMENSTROM = 200 + m.STRANG;
    m.TEMP = 44 + m.STRANG;
    return m;
}

// Extent in pixels of a tick label along its axis, as it is drawn (turned labels included).
double ausdehnung(const QCPAxis *achse, const QString &text) {
    const QRect r = QFontMetrics(achse->tickLabelFont()).boundingRect(text);
    const double w = qDegreesToRadians(achse->tickLabelRotation());
    const double c = std::fabs(std::cos(w)), s = std::fabs(std::sin(w));
    return achse->orientation() == Qt::Horizontal ? c * r.width() + s * r.height()
                                                  : s * r.width() + c * r.height();
}

} // namespace

class TestMainwindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TFoMainErfassung> fenster;

    // The temperature and current fields of string 1..3.
    TNumLabel *temp(int strang) const {
        return Bedienelement<TNumLabel>(
            *fenster, strang == 1
                          ? QStringLiteral("Temp_01_06")
                          : QStringLiteral("Temp_%1_%2").arg(strang * 10 - 9).arg(strang * 10 - 4));
    }
    TNumLabel *strom(int strang) const {
        return Bedienelement<TNumLabel>(
            *fenster,
            strang == 1 ? QStringLiteral("strom_01_06")
                        : QStringLiteral("Strom_%1_%2").arg(strang * 10 - 9).arg(strang * 10 - 4));
    }

    // Brings the link up against a silent peer on loopback: short reconnect timings through the
    // same settings a technician would use.
    QTcpServer peer;
    QTcpSocket *peerSocket = nullptr;
    // The stand's reply to the link's status request, as it arrives on the wire.
    void status(const Statusantwort &antwort) {
        fenster->Link().Sende(QStringLiteral("Z;"));
        fenster->Link().Empfangen(antwort.text());
    }

    // The eight flags of a status reply in the stand's order: LAUDA fault, LAUDA ready, door
    // locked, power supply fuse, LAUDA fuse, compressed air, cooling water missing, key switch.
    static QString flags(bool laudaStoerung, bool laudaBereit, bool tuer, bool netzteil,
                         bool laudaSi, bool druckluft, bool wasserFehlt, bool schluessel) {
        QString f;
        for (bool b : {laudaStoerung, laudaBereit, tuer, netzteil, laudaSi, druckluft, wasserFehlt,
                       schluessel})
            f += b ? QLatin1Char('1') : QLatin1Char('0');
        return f;
    }

    // The test shown, changed as a load or a new test would change it.
    void kopfAendern(const std::function<void(TVersuchskopfDaten &)> &aendern) {
        TVersuchskopfDaten k = fenster->Kopfdaten();
        aendern(k);
        fenster->VersuchskopfZeigen(k);
    }

    void online() {
        QVERIFY(peer.isListening() || peer.listen(QHostAddress::LocalHost, 0));
        connect(&peer, &QTcpServer::newConnection, this,
                [this] { peerSocket = peer.nextPendingConnection(); });
        TLinkeinstellungen e;
        e.Port = QString::number(peer.serverPort());
        e.Frequenz_Z = 100000;
        e.Timeout = 100;
        fenster->Link().Einstellen(e);
        fenster->Link().RestartConntimer();
        QTRY_VERIFY_WITH_TIMEOUT(fenster->Link().isonline(), 10000);
    }

    // A test with six fitted positions: records of 150 cycles (and some of an unfitted
    // position), 90 minutes of pre-run, calibration curves of the fitted positions.
    void mitVersuchsdaten() {
        TVersuchskopfDaten k = fenster->Kopfdaten();
        k.AUFTRAGKEY = 1;
        k.OT_VMANSTIEGPROZ = 5;
        for (int p : Bestueckt) {
            k.BELEGUNG_AKTUELL[p] = true;
            eichdaten_eintragen(k, p, 20, 600 + p);
            eichdaten_eintragen(k, p, 70, 500 + p);
            eichdaten_eintragen(k, p, 120, 400 + p);
        }
        k.KALIBRIERWERTE_VORHANDEN = true;
        fenster->VersuchskopfZeigen(k);
        for (int z = 10; z <= 1500; z += 10) {
            for (int p : Bestueckt)
                Bedienelement<TChartanzeige>(*fenster)->addNewvaluestoChart(satz(p, z));
            if (z > 700)
                Bedienelement<TChartanzeige>(*fenster)->addNewvaluestoChart(satz(Unbestueckt, z));
        }
        TBauteilwerteArray werte{};
        for (int p : Pruefplaetze) {
            werte[size_t(p)].TEMP_MAX = 100 + p;
            werte[size_t(p)].VF_ENDE = 1400 + p;
            werte[size_t(p)].IG = 0.3;
        }
        TAnlagenzustand a;
        a.Betriebsart = 2;
        a.AktiverPruefling = 3;
        a.AktiverStrang = 1;
        a.Iststrom = 200;
        a.Strangtemperatur = {0, 41, 42, 43};
        for (int minute = 0; minute <= 90; ++minute) {
            a.Anlagenzeit = QDateTime(QDate(2024, 3, 4), QTime(7, 0)).addSecs(60 * minute);
            Bedienelement<TChartanzeige>(*fenster)->VorlaufpunkteAnhaengen(a, werte);
        }
        Bedienelement<TChartanzeige>(*fenster)->Refresh_Eichkurven();
        fenster->Record2Anzeige();
    }

    // For every series of the chart pages: the quantity it adds to its chart's legend and the
    // position or string it adds to the page's legend.
    QHash<const QCPGraph *, QPair<QString, QString>> legendenbedeutung() const {
        const QList<QPair<TGroesse, QString>> groessen = {{gTempMax, "Temp Max"},
                                                          {gTempMin, "Temp Min"},
                                                          {gVFAnfang, "Vf Anfang"},
                                                          {gVFEnde, "Vf Ende"},
                                                          {gVMAnfang, "Vm Anfang"},
                                                          {gTVMAnfang, "tVm Anfang"},
                                                          {gVMEnde, "Vm Ende"},
                                                          {gTVMEnde, "tVm Ende"},
                                                          {gVFProzent, "VF %"},
                                                          {gIG, "IG"},
                                                          {gVG, "VG"}};
        const TChartanzeige *c = Bedienelement<TChartanzeige>(*fenster);
        QHash<const QCPGraph *, QPair<QString, QString>> b;
        for (int p : Pruefplaetze) {
            for (const auto &g : groessen) {
                b.insert(c->Serie(g.first, p), {g.second, zweistellig(p)});
                if (c->Vorlaufserie(g.first, p))
                    b.insert(c->Vorlaufserie(g.first, p), {g.second, zweistellig(p)});
            }
            b.insert(c->SerEichkurve(p), {QString(), zweistellig(p)});
        }
        for (int s = 1; s <= 3; ++s) {
            const QString strang = QStringLiteral("S%1").arg(s);
            b.insert(c->SerSummenstrom(s), {"Strom", strang});
            b.insert(c->VorSummenstrom(s), {"Strom", strang});
            b.insert(c->SerStrangtemperatur(s), {"Temperatur", strang});
            b.insert(c->VorStrangtemperatur(s), {"Temperatur", strang});
        }
        b.insert(c->SerGrenzwert, {"Grenzwert", QString()});
        return b;
    }

    // Shown: visible, and of a fitted position or string, or holding points.
    static bool gezeigt(const QCPGraph *g, const QString &farbe) {
        if (!g->visible()) return false;
        if (g->dataCount() > 0) return true;
        if (farbe == QLatin1String("S1") || farbe == QLatin1String("S3")) return true;
        for (int p : Bestueckt)
            if (farbe == zweistellig(p)) return true;
        return false;
    }

    // No two labels of the axis overlap: the distance of neighbouring ticks in pixels is at
    // least half the extent of each of the two labels.
    static void labelsGetrennt(const QCPAxis *achse, const QString &name) {
        if (!achse->visible() || !achse->tickLabels()) return;
        const QVector<double> ticks = achse->tickVector();
        const QVector<QString> labels = achse->tickVectorLabels();
        QCOMPARE(labels.size(), ticks.size());
        QVERIFY2(ticks.size() >= 2, qPrintable(name));
        for (int i = 1; i < ticks.size(); ++i) {
            const double abstand =
                std::fabs(achse->coordToPixel(ticks[i]) - achse->coordToPixel(ticks[i - 1]));
            const double noetig =
                (ausdehnung(achse, labels[i]) + ausdehnung(achse, labels[i - 1])) / 2;
            QVERIFY2(abstand >= noetig,
                     qPrintable(QStringLiteral("%1: %2 and %3 %4 px apart, %5 px needed")
                                    .arg(name, labels[i - 1], labels[i])
                                    .arg(abstand)
                                    .arg(noetig)));
        }
    }

private slots:
    void initTestCase() { OffscreenRuhig(); }

    void diagrammeLesbar_data() {
        QTest::addColumn<QSize>("groesse");
        QTest::addColumn<QString>("seite");
        for (QSize g : {QSize(1230, 866), QSize(1920, 1080)})
            for (const char *s : {"Vorlauf", "Werteverlauf", "Eichkurven"})
                QTest::addRow("%dx%d %s", g.width(), g.height(), s) << g << QString::fromLatin1(s);
    }
    void diagrammeLesbar() {
        QFETCH(QSize, groesse);
        QFETCH(QString, seite);
        fenster->show();
        QTRY_VERIFY(fenster->Aktiviert());
        fenster->setGeometry(QRect(QPoint(0, 0), groesse));
        QTRY_COMPARE(fenster->size(), groesse);
        mitVersuchsdaten();
        TChartanzeige *c = Bedienelement<TChartanzeige>(*fenster);
        const QHash<QString, QPair<QWidget *, TChartseite *>> seiten = {
            {"Vorlauf", {Bedienelement<QWidget>(*fenster, "TABVorlauf"), c->SeiteVorlauf()}},
            {"Werteverlauf",
             {Bedienelement<QWidget>(*fenster, "TabAuswertung"), c->SeiteWerteverlauf()}},
            {"Eichkurven",
             {Bedienelement<QWidget>(*fenster, "TabEichkurven"), c->SeiteEichkurven()}}};
        Bedienelement<QTabWidget>(*fenster, "PageControl")->setCurrentWidget(seiten[seite].first);
        TChartseite *s = seiten[seite].second;
        QTRY_VERIFY(s->isVisible() && !s->NeuzeichnenAngefordert());
        // Layouts the showing posted may resize the page once more.
        QCoreApplication::sendPostedEvents();
        QTRY_VERIFY(!s->NeuzeichnenAngefordert());
        Fensterfoto(fenster.get(), QStringLiteral("diagramme_%1x%2_%3")
                                       .arg(groesse.width())
                                       .arg(groesse.height())
                                       .arg(seite));

        // Every chart in view at once, each plot at least 120 px high.
        QCOMPARE(s->verticalScrollBar()->maximum(), 0);
        const auto bedeutung = legendenbedeutung();
        QStringList farbenErwartet;
        for (TDiagramm *d : s->SichtbareDiagramme()) {
            const QString name = d->objectName();
            QVERIFY2(d->axisRect()->height() >= 120,
                     qPrintable(name + QStringLiteral(": %1 px").arg(d->axisRect()->height())));
            QVERIFY(d->geometry().bottom() < s->viewport()->height());
            for (const QCPAxis *achse : {d->xAxis, d->yAxis, d->yAxis2})
                labelsGetrennt(achse, name);

            // The chart's legend: the quantities of its shown series, in a block beside the plot
            // that takes at most a quarter of the chart's width and fits its height.
            QStringList groessen;
            for (int i = 0; i < d->graphCount(); ++i) {
                const QCPGraph *g = d->graph(i);
                QVERIFY2(bedeutung.contains(g), qPrintable(g->name()));
                const auto [groesse, farbe] = bedeutung[g];
                const bool da = g == c->SerGrenzwert ? g->visible() : gezeigt(g, farbe);
                if (!da) continue;
                if (!groesse.isEmpty() && !groessen.contains(groesse)) groessen.append(groesse);
                if (!farbe.isEmpty() && !farbenErwartet.contains(farbe))
                    farbenErwartet.append(farbe);
            }
            QStringList legende = d->Legendentexte();
            legende.sort();
            groessen.sort();
            QCOMPARE(legende, groessen);
            const QRect block = d->Legendenrechteck();
            QVERIFY2(block.width() <= d->width() / 4, qPrintable(name));
            QVERIFY(block.isEmpty() || d->rect().contains(block));
            QVERIFY(block.isEmpty() || block.left() >= d->axisRect()->right());
        }
        // The page's legend: the positions and strings of the shown series, beside the charts.
        QStringList farben;
        for (const TLegendeneintrag &e : s->Legende()->Eintraege())
            farben.append(e.text);
        farben.sort();
        farbenErwartet.sort();
        QCOMPARE(farben, farbenErwartet);
        QVERIFY(farben.size() < 18);
        QVERIFY(s->Legende()->width() <= s->width() / 4);
        QVERIFY(s->Legende()->geometry().bottom() < s->viewport()->height());
    }

    void init() {
        Programmende = false;
        EntwicklungsumgebungAktiv = false;
        app = std::make_unique<TempAppPath>();
        app->aktivieren();
        app->schreibeIni("[PROGRAMM]\nShowMaximized=nein\n");
        fenster = std::make_unique<TFoMainErfassung>();
    }

    void cleanup() {
        fenster.reset();
        if (peer.isListening()) peer.close();
        peer.disconnect(this);
        peerSocket = nullptr;
        app.reset();
        Programmende = false;
    }

    void offlinePanel() {
        kopfAendern([](TVersuchskopfDaten &k) { k.AUFTRAGKEY = 5; });
        fenster->CheckAnlagenanzeige();
        QCOMPARE(Bedienelement<TLed>(*fenster, "StatusLed")->caption(), QStringLiteral("Offline"));
        QVERIFY(!Bedienelement<TLed>(*fenster, "StatusLed")->isLit());
        QVERIFY(Bedienelement<QLabel>(*fenster, "LabBetriebsart")->text().isEmpty());
        QCOMPARE(Bedienelement<QLineEdit>(*fenster, "Uhrzeit")->text(), QStringLiteral("--:--"));
        QVERIFY(!Bedienelement<QLineEdit>(*fenster, "Uhrzeit")->isEnabled());
        QVERIFY(!Bedienelement<QPushButton>(*fenster, "BtnParamsenden")->isEnabled());
        QVERIFY(Bedienelement<QPushButton>(*fenster, "BtnNeuerVersuch")->isEnabled());
        // A loaded test that the stand has not registered shows its panel in the frame colour.
        QVERIFY(!Bedienelement<QWidget>(*fenster, "GroupVersuchRollbereich")->isHidden());
    }

    void panelfarbe_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("art");
        QTest::addColumn<QColor>("farbe");
        QTest::newRow("standby") << 0 << 3 << QColor(0xC0, 0xC0, 0xC0);
        QTest::newRow("running, inactive") << 1 << 0 << QColor(0x80, 0x80, 0x80);
        QTest::newRow("running, calibration") << 1 << 1 << QColor(0xFF, 0, 0xFF);
        QTest::newRow("running, pre-run") << 1 << 2 << QColor(0xFF, 0xFF, 0);
        QTest::newRow("running, endurance") << 1 << 3 << QColor(0, 0xFF, 0);
        QTest::newRow("fault, any mode") << 2 << 2 << QColor(0xFF, 0, 0);
    }
    void panelfarbe() {
        QFETCH(int, status);
        QFETCH(int, art);
        QFETCH(QColor, farbe);
        this->status(Statusantwort().setze(2, status).setze(3, art).setze(4, 3));
        fenster->CheckAnlagenanzeige();
        QVERIFY(!Bedienelement<QWidget>(*fenster, "GroupVersuchRollbereich")->isHidden());
        QCOMPARE(Bedienelement<TVersuchskopfpanel>(*fenster)->Farbe(), farbe);
        // A registered test shows the fixed number instead of the picker.
        QVERIFY(Bedienelement<QComboBox>(*fenster, "LookupVersuchsnr")->isHidden());
        QVERIFY(!Bedienelement<QPushButton>(*fenster, "BtnNeuerVersuch")->isEnabled());
    }

    void statusgrid_data() {
        QTest::addColumn<bool>("stoerung");
        QTest::addColumn<bool>("bereit");
        QTest::addColumn<bool>("wasserFehlt");
        QTest::addColumn<QString>("lauda");
        QTest::newRow("all well") << false << true << false << "";
        QTest::newRow("fault") << true << true << false << QStringLiteral("Störung");
        QTest::newRow("not ready") << true << false << false << "nicht bereit";
        QTest::newRow("not ready, no water")
            << true << false << true << QStringLiteral("nicht bereit, Kühlwasser fehlt");
    }
    void statusgrid() {
        QFETCH(bool, stoerung);
        QFETCH(bool, bereit);
        QFETCH(bool, wasserFehlt);
        QFETCH(QString, lauda);
        status(
            Statusantwort()
                .setze(11, flags(stoerung, bereit, true, false, false, false, wasserFehlt, false))
                .setze(12, 34)
                .setze(13, 12)
                .setze(176, -30)
                .setze(178, 125));
        fenster->CheckAnlagenanzeige();
        const QTableWidget *g = Bedienelement<QTableWidget>(*fenster, "StatusAnzeige");
        QCOMPARE(g->horizontalHeaderItem(1)->text(), QStringLiteral("LAUDA-Err"));
        QCOMPARE(g->item(0, 0)->text(), QStringLiteral("12 / 34"));
        QCOMPARE(g->item(0, 1)->text(), lauda);
        QCOMPARE(g->item(0, 2)->text(), QStringLiteral("Fehler"));
        QCOMPARE(g->item(0, 3)->text(), QStringLiteral("Verriegelt"));
        QCOMPARE(g->item(0, 5)->text(), QStringLiteral("fehlt"));
        QCOMPARE(g->item(0, 7)->text(), QStringLiteral("12,5 A"));
        QCOMPARE(g->item(0, 8)->text(), QStringLiteral("-3,0 °C"));
    }

    // At the smallest window the operator widens the LAUDA-Err column by dragging the border of
    // its header until the longest text shows in full; the widths come back at the next start.
    void statusspalteBreiterGezogen() {
        fenster->show();
        QTRY_VERIFY(fenster->Aktiviert());
        fenster->setGeometry(0, 0, 1230, 866);
        QTRY_COMPARE(fenster->size(), QSize(1230, 866));
        status(Statusantwort().setze(11, flags(true, false, true, true, true, true, true, true)));
        fenster->CheckAnlagenanzeige();
        QTableWidget *g = Bedienelement<QTableWidget>(*fenster, "StatusAnzeige");
        QHeaderView *kopf = g->horizontalHeader();
        const QStringList titel = {"COUNTER",     "LAUDA-Err",  "LAUDA-Si",  "SCHUTZTÜR",
                                   "NETZTEIL-Si", "DRUCKLUFT",  "SCHLÜSSEL", "ISTSTROM",
                                   "RÜCKLAUF",    "PKW-VORLAUF"};
        QVERIFY(kopf->isVisible());
        QVERIFY(g->rowViewportPosition(0) >= 0);
        QVERIFY(g->rowViewportPosition(0) + g->rowHeight(0) <= g->viewport()->height());
        for (int n = 0; n < 10; ++n) {
            QCOMPARE(g->horizontalHeaderItem(n)->text(), titel[n]);
            QCOMPARE(kopf->sectionResizeMode(n), QHeaderView::Interactive);
            // every header in full at the widths the window starts with
            const QFontMetrics fett(g->horizontalHeaderItem(n)->font());
            QVERIFY2(fett.horizontalAdvance(titel[n]) < kopf->sectionSize(n), qPrintable(titel[n]));
        }
        const QString text = QStringLiteral("nicht bereit, Kühlwasser fehlt");
        QCOMPARE(g->item(0, 1)->text(), text);
        const int rand =
            2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
        const int noetig = QFontMetrics(g->font()).horizontalAdvance(text) + rand;
        const QModelIndex zelle = g->model()->index(0, 1);
        QVERIFY(g->visualRect(zelle).width() < noetig);

        const int x = kopf->sectionViewportPosition(1) + kopf->sectionSize(1) - 1;
        const QPoint von(x, kopf->height() / 2);
        const QPoint bis = von + QPoint(noetig - kopf->sectionSize(1) + 4, 0);
        QTest::mousePress(kopf->viewport(), Qt::LeftButton, {}, von);
        QMouseEvent ziehen(QEvent::MouseMove, bis, kopf->viewport()->mapToGlobal(bis), Qt::NoButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(kopf->viewport(), &ziehen);
        QTest::mouseRelease(kopf->viewport(), Qt::LeftButton, {}, bis);
        const QRect r = g->visualRect(zelle);
        QVERIFY2(r.width() >= noetig,
                 qPrintable(QStringLiteral("%1 < %2").arg(r.width()).arg(noetig)));
        QVERIFY(g->viewport()->rect().contains(r));

        const int breite = g->columnWidth(1);
        fenster->Savesettings();
        QCOMPARE(app->wertAufPlatte(QStringLiteral("mainform"), QStringLiteral("sa_1_width")),
                 QString::number(breite));
        fenster.reset();
        IniClose();
        fenster = std::make_unique<TFoMainErfassung>();
        fenster->show();
        QTRY_VERIFY(fenster->Aktiviert());
        QCOMPARE(Bedienelement<QTableWidget>(*fenster, "StatusAnzeige")->columnWidth(1), breite);
    }

    // A width edited to nothing by hand does not hide its column.
    void spaltenbreiteNullBleibtSichtbar() {
        fenster.reset();
        IniClose();
        app->schreibeIni("[PROGRAMM]\nShowMaximized=nein\n[MAINFORM]\nsa_4_width=0\n");
        fenster = std::make_unique<TFoMainErfassung>();
        fenster->show();
        QTRY_VERIFY(fenster->Aktiviert());
        QVERIFY(Bedienelement<QTableWidget>(*fenster, "StatusAnzeige")->columnWidth(4) > 0);
    }

    void fehlerlabel_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("ort");
        QTest::addColumn<QString>("text");
        QTest::newRow("error with position") << 117 << 13 << "LAUDA 21";
        QTest::newRow("error with string") << 103 << 150 << "Fehler Canbus LS 50";
        QTest::newRow("event alone") << 4 << 0 << "DZyklus";
        QTest::newRow("error without text") << 109 << 250 << " 50";
    }
    void fehlerlabel() {
        QFETCH(int, code);
        QFETCH(int, ort);
        QFETCH(QString, text);
        status(Statusantwort().setze(8, code).setze(9, ort));
        fenster->CheckAnlagenanzeige();
        QCOMPARE(Bedienelement<QLabel>(*fenster, "LABFehler")->text(), text);
    }

    void ueberwachungswarnung() {
        const QString warnung = QStringLiteral("Versuchsüberwachung inaktiv!");
        status(Statusantwort().setze(3, 2));
        fenster->CheckAnlagenanzeige();
        QCOMPARE(Bedienelement<QLabel>(*fenster, "LABFehler")->text(), warnung);
        QCOMPARE(Bedienelement<QLabel>(*fenster, "LABFehler")->palette().color(QPalette::Window),
                 QColor(Qt::red));
        QVERIFY(!fenster->UeberwachungBlinkt());
        fenster->BlinktimerTimer();
        QCOMPARE(Bedienelement<QLabel>(*fenster, "LABFehler")->palette().color(QPalette::Window),
                 QColor(Qt::red));

        status(Statusantwort().setze(3, 3));
        fenster->CheckAnlagenanzeige();
        QVERIFY(fenster->UeberwachungBlinkt());
        fenster->BlinktimerTimer();
        QCOMPARE(
            Bedienelement<QLabel>(*fenster, "LABFehler")->palette().color(QPalette::WindowText),
            QColor(Qt::red));
        fenster->BlinktimerTimer();
        QCOMPARE(
            Bedienelement<QLabel>(*fenster, "LABFehler")->palette().color(QPalette::WindowText),
            QColor(Qt::white));

        // An error replaces the text but keeps the red label; without it the warning returns.
        status(Statusantwort().setze(3, 3).setze(8, 105));
        fenster->CheckAnlagenanzeige();
        QCOMPARE(Bedienelement<QLabel>(*fenster, "LABFehler")->text(),
                 QStringLiteral("Kein Versuch"));
        QCOMPARE(Bedienelement<QLabel>(*fenster, "LABFehler")->palette().color(QPalette::Window),
                 QColor(Qt::red));
        status(Statusantwort().setze(3, 3));
        fenster->CheckAnlagenanzeige();
        QCOMPARE(Bedienelement<QLabel>(*fenster, "LABFehler")->text(), warnung);

        kopfAendern([](TVersuchskopfDaten &k) { k.GRENZEN_AKTIV = true; });
        fenster->CheckAnlagenanzeige();
        QVERIFY(Bedienelement<QLabel>(*fenster, "LABFehler")->text().isEmpty());
        QVERIFY(!fenster->UeberwachungBlinkt());
    }

    void befehlsknoepfe_data() {
        QTest::addColumn<bool>("aktiv");
        QTest::addColumn<bool>("eich");
        QTest::addColumn<int>("art");
        QTest::addColumn<QString>("freigegeben");
        QTest::newRow("loaded, not registered") << false << false << 0 << "NP";
        QTest::newRow("registered, idle") << true << false << 0 << "MEP";
        QTest::newRow("idle with calibration") << true << true << 0 << "MEVP";
        QTest::newRow("pre-run") << true << true << 2 << "ABSP";
        QTest::newRow("endurance") << true << true << 3 << "AB";
    }
    void befehlsknoepfe() {
        QFETCH(bool, aktiv);
        QFETCH(bool, eich);
        QFETCH(int, art);
        QFETCH(QString, freigegeben);
        online();
        kopfAendern([eich](TVersuchskopfDaten &k) {
            k.AUFTRAGKEY = 7;
            k.KALIBRIERWERTE_VORHANDEN = eich;
        });
        status(Statusantwort().setze(2, 1).setze(3, art).setze(4, aktiv ? 7 : 0));
        fenster->CheckAnlagenanzeige();
        const QList<QPair<QChar, QPushButton *>> knoepfe = {
            {'N', Bedienelement<QPushButton>(*fenster, "BtnNeuerVersuch")},
            {'M', Bedienelement<QPushButton>(*fenster, "BtnMemoryloeschen")},
            {'E', Bedienelement<QPushButton>(*fenster, "BtnEichkurve")},
            {'B', Bedienelement<QPushButton>(*fenster, "BtnVersuchbeenden")},
            {'V', Bedienelement<QPushButton>(*fenster, "BtnVorlauf")},
            {'A', Bedienelement<QPushButton>(*fenster, "BtnVersuchstoppen")},
            {'S', Bedienelement<QPushButton>(*fenster, "BtnAufzeichnen")},
            {'P', Bedienelement<QPushButton>(*fenster, "BtnParamsenden")}};
        for (const auto &k : knoepfe)
            QVERIFY2(k.second->isEnabled() == freigegeben.contains(k.first),
                     qPrintable(k.second->objectName()));
    }

    void livewerte() {
        online();
        kopfAendern([](TVersuchskopfDaten &k) {
            k.BAUTEILART = 2;
            k.BELEGUNG_AKTUELL[2] = true;
        });
        // in operation, endurance run, string 0 (none), DUT 2 of 88.8 °C in status 1, the
        // strings at 21.5, 22.5 and 23.5 °C, 150 A
        const auto antwort = [](int strang) {
            return Statusantwort()
                .setze(2, 1)
                .setze(3, 3)
                .setze(6, strang)
                .setze(7, 2)
                .setzeBlock(2, 0, 888)
                .setzeBlock(2, 6, 1)
                .setze(178, 1500)
                .setze(179, 215)
                .setze(180, 225)
                .setze(181, 235);
        };
        status(antwort(0));
        fenster->CheckAnlagenanzeige();
        QCOMPARE(Bedienelement<TLed>(*fenster, "StatusLed")->caption(),
                 QStringLiteral("in Betrieb"));
        QCOMPARE(Bedienelement<QLabel>(*fenster, "LabBetriebsart")->text(),
                 QStringLiteral("Dauerversuch"));
        for (int s = 1; s <= 3; ++s) {
            QVERIFY(strom(s)->isEmpty());
            QVERIFY(!temp(s)->isEmpty());
        }
        QCOMPARE(temp(2)->text(), QStringLiteral("22,5"));
        QVERIFY(Bedienelement<TGroupanzeige2>(*fenster, QStringLiteral("t%1").arg(2))->aktiv());
        QCOMPARE(Bedienelement<TGroupanzeige2>(*fenster, QStringLiteral("t%1").arg(2))->bildindex(),
                 2);
        QVERIFY(!Bedienelement<TGroupanzeige2>(*fenster, QStringLiteral("t%1").arg(1))->aktiv());
        QVERIFY(!fenster->Anlage().NeuerStatus);

        // A reply broken in its flags brings the head (string 2) but no new live values: they
        // stay as they are until a whole reply comes.
        status(antwort(2).setze(11, QStringLiteral("01x11101")));
        fenster->CheckAnlagenanzeige();
        QCOMPARE(fenster->Anlage().AktiverStrang, 2);
        QVERIFY(strom(2)->isEmpty());
        status(antwort(2));
        fenster->CheckAnlagenanzeige();
        QCOMPARE(strom(2)->text(), QStringLiteral("150,0"));
    }

    void tastatur() {
        fenster->show();
        QSignalSpy eich(Bedienelement<QPushButton>(*fenster, "BtnEichkurve"),
                        &QPushButton::clicked);
        QSignalSpy neu(Bedienelement<QPushButton>(*fenster, "BtnNeuerVersuch"),
                       &QPushButton::clicked);
        fenster->CheckAnlagenanzeige(); // no test registered: only "Neuer Versuch" enabled
        QTest::keyClick(Bedienelement<QTabWidget>(*fenster, "PageControl"), Qt::Key_E,
                        Qt::AltModifier);
        QTest::keyClick(Bedienelement<QTabWidget>(*fenster, "PageControl"), Qt::Key_K,
                        Qt::AltModifier);
        QCOMPARE(eich.count(), 0);

        EntwicklungsumgebungAktiv = true; // every command button enabled
        fenster->CheckAnlagenanzeige();
        QTest::keyClick(Bedienelement<QTabWidget>(*fenster, "PageControl"), Qt::Key_E,
                        Qt::AltModifier);
        QCOMPARE(eich.count(), 0);
        QTest::keyClick(Bedienelement<QTabWidget>(*fenster, "PageControl"), Qt::Key_K,
                        Qt::AltModifier);
        QCOMPARE(eich.count(), 1);

        Bedienelement<QPushButton>(*fenster, "BtnNeuerVersuch")->setFocus();
        QTest::keyClick(Bedienelement<QPushButton>(*fenster, "BtnNeuerVersuch"), Qt::Key_Space);
        QCOMPARE(neu.count(), 0);
        // An editor still takes blanks.
        QTest::keyClick(Bedienelement<QComboBox>(*fenster, "LookupVersuchsnr"), Qt::Key_Space);

        QTest::keyClick(Bedienelement<QTabWidget>(*fenster, "PageControl"), Qt::Key_F3);
        QCOMPARE(Bedienelement<QTabWidget>(*fenster, "PageControl")->currentWidget(),
                 Bedienelement<QWidget>(*fenster, "TABVorlauf"));
        QTest::keyClick(Bedienelement<QTabWidget>(*fenster, "PageControl"), Qt::Key_F7);
        QCOMPARE(Bedienelement<QTabWidget>(*fenster, "PageControl")->currentWidget(),
                 Bedienelement<QWidget>(*fenster, "TABVorlauf"));
    }

    void fensterlageUndSpaltenbreiten() {
        fenster->show();
        QTRY_VERIFY(fenster->Aktiviert());
        fenster->setGeometry(30, 40, 1300, 900);
        Bedienelement<QTableWidget>(*fenster, "StatusAnzeige")->setColumnWidth(3, 123);
        fenster->Savesettings();
        QCOMPARE(app->wertAufPlatte(QStringLiteral("mainform"), QStringLiteral("sa_3_width")),
                 QStringLiteral("123"));
        fenster.reset();
        IniClose();

        fenster = std::make_unique<TFoMainErfassung>();
        fenster->show();
        QTRY_VERIFY(fenster->Aktiviert());
        QCOMPARE(Bedienelement<QTableWidget>(*fenster, "StatusAnzeige")->columnWidth(3), 123);
        // Held to the screen's free area, never below the window's minimum: on a screen smaller
        // than the stored size (the offscreen platform has 800 x 600) the minimum comes back.
        const QRect frei = fenster->screen()->availableVirtualGeometry();
        QCOMPARE(fenster->size(), QSize(qBound(1230, 1300, qMax(1230, frei.width())),
                                        qBound(866, 900, qMax(866, frei.height()))));
    }

    // A status reply that arrives one byte per TCP segment refreshes the panel once, when it is
    // complete; the debug listing, which changes with every segment, is redrawn at most every
    // Anzeigeabstand ms.
    void einAnzeigenJeAntwort() {
        online();
        QByteArray befehle;
        const auto abgefragt = [&] {
            if (peerSocket) befehle += peerSocket->readAll();
            return befehle.endsWith("Z;");
        };
        QTRY_VERIFY_WITH_TIMEOUT(abgefragt(), 10000);
        QSignalSpy panel(fenster.get(), &TFoMainErfassung::AnlagenanzeigeAktualisiert);
        QSignalSpy listing(fenster.get(), &TFoMainErfassung::DebuglistingAktualisiert);
        QSignalSpy zeilen(&fenster->Link(), &TStandLink::DebuglistingGeaendert);
        QElapsedTimer uhr;
        uhr.start();
        for (int n = 1; n <= 2; ++n) {
            const QByteArray antwort = Statusantwort().setze(12, 40 + n).bytes();
            qsizetype gesendet = 0;
            int panelVorher = -1; // panel refreshes seen while the reply was incomplete, at most
            QTimer pumpe;
            pumpe.setTimerType(Qt::PreciseTimer);
            connect(&pumpe, &QTimer::timeout, this, [&] {
                if (gesendet == antwort.size()) return;
                panelVorher = qMax(panelVorher, int(panel.count()));
                peerSocket->write(antwort.constData() + gesendet++, 1);
                peerSocket->flush();
            });
            pumpe.start(1);
            QTRY_COMPARE_WITH_TIMEOUT(fenster->Anlage().Counter_Anlage, 40 + n, 30000);
            pumpe.stop();
            QCOMPARE(panelVorher, n - 1);
            QTRY_COMPARE(panel.count(), n);
            if (n == 1) {
                befehle.clear();
                fenster->Link().StatusAnfordern();
                QTRY_VERIFY_WITH_TIMEOUT(abgefragt(), 10000);
            }
        }
        QCOMPARE(panel.count(), 2);
        QVERIFY(zeilen.count() > 100);
        QVERIFY2(listing.count() <= uhr.elapsed() / TFoMainErfassung::Anzeigeabstand + 2,
                 qPrintable(QStringLiteral("%1 listing refreshes in %2 ms")
                                .arg(listing.count())
                                .arg(uhr.elapsed())));
        // The listing catches up with the last line.
        QTRY_COMPARE(Bedienelement<QListWidget>(*fenster, "Debuglisting")
                         ->item(Bedienelement<QListWidget>(*fenster, "Debuglisting")->count() - 1)
                         ->text(),
                     fenster->Link().Debuglisting().last());
    }

    // The local folders exist after the start, the import folder of the calibration data too.
    void importordnerBeimStartAngelegt() {
        QVERIFY(QFileInfo(app->pfad(QStringLiteral("Import"))).isDir());
        QCOMPARE(fenster->Importpfad(), app->pfad(QStringLiteral("Import")));
        QVERIFY(QFileInfo(fenster->Exportpfad()).isDir());
    }

    // The technician edits the settings file while the program runs; "Ende" saves the window's
    // settings and keeps the edit.
    void handbearbeitungUeberstehtDasEnde() {
        fenster->show();
        QTRY_VERIFY(fenster->Aktiviert());
        QByteArray datei = app->liesIni();
        QVERIFY(datei.contains("Port=1209"));
        datei.replace("Port=1209", "Port=1310");
        QVERIFY(app->schreibeIni(datei));
        Bedienelement<QPushButton>(*fenster, "EndeBtn")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!fenster->isVisible(), 5000);
        QCOMPARE(app->wertAufPlatte(QStringLiteral("ZYR418"), QStringLiteral("Port")),
                 QStringLiteral("1310"));
        bool gefunden = false;
        app->wertAufPlatte(QStringLiteral("FORMS"), QStringLiteral("MAINFORM.bounds"), &gefunden);
        QVERIFY(gefunden);
    }

    void endeSchliesstNachEinerSekunde() {
        fenster->show();
        QTRY_VERIFY(fenster->Aktiviert());
        // The window cannot be closed from outside the "Ende" path.
        QVERIFY(!fenster->close());
        QVERIFY(fenster->isVisible());
        QElapsedTimer uhr;
        uhr.start();
        Bedienelement<QPushButton>(*fenster, "EndeBtn")->click();
        QVERIFY(Programmende);
        QTRY_VERIFY_WITH_TIMEOUT(!fenster->isVisible(), 5000);
        QVERIFY(uhr.elapsed() >= 900);
        bool gefunden = false;
        app->wertAufPlatte(QStringLiteral("FORMS"), QStringLiteral("MAINFORM.bounds"), &gefunden);
        QVERIFY(gefunden);
    }
};

QTEST_MAIN(TestMainwindow)
#include "tst_mainwindow.moc"
