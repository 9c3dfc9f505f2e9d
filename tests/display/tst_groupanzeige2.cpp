// The display of one DUT position: values, inactive state, LED colours and blinking, layout.
#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"
#include "display/TLed.h"
#include "display/TNumLabel.h"
#include "display/uBZGroupanzeige2.h"

#include <QLabel>
#include <QtTest>

namespace {

TBauteilwerte beispielwerte() {
    TBauteilwerte w;
    w.TEMP_MIN = 25.04;
    w.TEMP_MAX = 148.26;
    w.VF_ANFANG = 1234.5;
    w.VF_ENDE = 1250.0;
    w.VM_ANFANG = 612.34;
    w.VM_ENDE = 598.0;
    w.TVM_ANFANG = 30.5;
    w.TVM_ENDE = 139.96;
    w.IG = -0.26;
    w.VG = 15012.6;
    w.Bauteilstatus = 1;
    return w;
}

void zeige(TGroupanzeige2 &a, const TBauteilwerte &w, int bild, bool blinken = false) {
    a.setvalues(blinken, w.Bauteilstatus, w.TEMP_MIN, w.TEMP_MAX, w.VF_ANFANG, w.VF_ENDE,
                w.VM_ANFANG, w.VM_ENDE, w.TVM_ANFANG, w.TVM_ENDE, w.IG, w.VG, bild);
}

} // namespace

class TestGroupanzeige2 : public QObject {
    Q_OBJECT

private slots:
    void init() { Formate() = TFormate(); }

    void setvaluesShowsEveryValueWithItsUnitAndPrecision_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("leftText");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("text");
        QTest::newRow("tmin") << "tmin"
                              << "t-min"
                              << "°C"
                              << "25,0";
        QTest::newRow("tmax") << "tmax"
                              << "t-max"
                              << "°C"
                              << "148,3";
        QTest::newRow("vfanfang") << "vfanfang"
                                  << "Vf Anfang"
                                  << "mV"
                                  << "1234,5";
        QTest::newRow("vfende") << "vfende"
                                << "Vf Ende"
                                << "mV"
                                << "1250,0";
        QTest::newRow("vmanfang") << "vmanfang"
                                  << "Vm Anfang"
                                  << "mV"
                                  << "612,3";
        QTest::newRow("vmende") << "vmende"
                                << "Vm Ende"
                                << "mV"
                                << "598,0";
        QTest::newRow("tvmanfang") << "tvmanfang"
                                   << "tVm Anfang"
                                   << "°C"
                                   << "30,5";
        QTest::newRow("tvmende") << "tvmende"
                                 << "tVm Ende"
                                 << "°C"
                                 << "140,0";
        QTest::newRow("VG without decimals") << "VG"
                                             << "VG"
                                             << "mV"
                                             << "15013";
        QTest::newRow("ig") << "ig"
                            << "IG"
                            << "µA"
                            << "-0,3";
    }
    void setvaluesShowsEveryValueWithItsUnitAndPrecision() {
        QFETCH(QString, label);
        QFETCH(QString, leftText);
        QFETCH(QString, unit);
        QFETCH(QString, text);
        TGroupanzeige2 a(QStringLiteral("T 1"));
        TNumLabel *l = labelNamens(a, label);
        QCOMPARE(l->text(), QString()); // starts empty
        zeige(a, beispielwerte(), 1);
        QCOMPARE(l->leftText(), leftText);
        QCOMPARE(l->unit(), unit);
        QCOMPARE(l->text(), text);

        // The record form puts every field into the same label.
        TGroupanzeige2 b;
        b.setvalues(false, beispielwerte(), 1);
        QCOMPARE(labelNamens(b, label)->text(), text);
    }

    void inactiveDisplayIsBlankWithoutPictureAndLed() {
        TGroupanzeige2 a(QStringLiteral("T 11"));
        a.show();
        QVERIFY(!a.aktiv());
        zeige(a, beispielwerte(), 0);
        QVERIFY(!a.aktiv());
        QVERIFY(!a.isEnabled());
        for (TNumLabel *l : a.findChildren<TNumLabel *>()) {
            QCOMPARE(l->text(), QString());
            QCOMPARE(l->valueBackground(), SystemFarbe(15)); // button face
        }
        QVERIFY(!a.BT->isVisible());
        QVERIFY(!a.LedFunktion->isVisible());

        zeige(a, beispielwerte(), 2);
        QVERIFY(a.aktiv());
        QCOMPARE(a.bildindex(), 2);
        QVERIFY(a.BT->isVisible());
        QCOMPARE(a.BT->pixmap().toImage(), a.ImageListBauteileart.at(2).toImage());
        QVERIFY(a.LedFunktion->isVisible());
        QCOMPARE(a.tmax->text(), QStringLiteral("148,3"));
        QCOMPARE(a.tmax->valueBackground(), QColor(Qt::black));

        zeige(a, beispielwerte(), 0); // position switched off again
        QVERIFY(!a.aktiv());
        QCOMPARE(a.tmax->text(), QString());
        QVERIFY(!a.BT->isVisible());
        QVERIFY(!a.LedFunktion->isVisible());
    }

    void valuesWrittenWhileInactiveShowOnActivation() {
        TGroupanzeige2 a;
        TBauteilwerte w = beispielwerte();
        w.TEMP_MAX = 77.0;
        zeige(a, w, 0);
        a.setAktiv(true);
        QCOMPARE(a.tmax->text(), QStringLiteral("77,0"));
    }

    void settingAktivToItsValueChangesNothing() {
        TGroupanzeige2 a;
        zeige(a, beispielwerte(), 1);
        a.setAktiv(true);
        QCOMPARE(a.tmin->text(), QStringLiteral("25,0"));
        a.setAktiv(false);
        a.tmin->setEmpty(false); // a filled label survives a repeated "inactive"
        a.setAktiv(false);
        QCOMPARE(a.tmin->text(), QStringLiteral("25,0"));
    }

    void aktivIgnoresADisabledParent() {
        QWidget panel;
        auto *a = new TGroupanzeige2(&panel);
        zeige(*a, beispielwerte(), 1);
        panel.setEnabled(false);
        QVERIFY(a->aktiv());
        zeige(*a, beispielwerte(), 0);
        QVERIFY(!a->aktiv());
        QCOMPARE(a->tmin->text(), QString());
    }

    void ledColourFollowsStatusAndMeasurement_data() {
        QTest::addColumn<bool>("blinken");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("farbindex");
        QTest::addColumn<QColor>("low");
        QTest::addColumn<QColor>("high");
        const QColor lime(0, 0xFF, 0);
        QTest::newRow("status 1 works: lime") << false << 1 << 2 << lime << lime;
        QTest::newRow("status 0 failed: red")
            << false << 0 << 1 << QColor(Qt::red) << QColor(Qt::red);
        QTest::newRow("negative word: red")
            << false << -32768 << 1 << QColor(Qt::red) << QColor(Qt::red);
        QTest::newRow("measured, status 1: black/yellow")
            << true << 1 << 3 << QColor(Qt::black) << QColor(Qt::yellow);
        QTest::newRow("measured, status 0: black/yellow")
            << true << 0 << 3 << QColor(Qt::black) << QColor(Qt::yellow);
    }
    void ledColourFollowsStatusAndMeasurement() {
        QFETCH(bool, blinken);
        QFETCH(int, status);
        QFETCH(int, farbindex);
        QFETCH(QColor, low);
        QFETCH(QColor, high);
        TGroupanzeige2 a;
        TBauteilwerte w = beispielwerte();
        w.Bauteilstatus = qint16(status);
        a.setvalues(blinken, w, 2);
        QCOMPARE(a.LedFunktion->colorIndex(), farbindex);
        QCOMPARE(a.LedFunktion->isBlinking(), blinken);
        const TLedFarben f = a.LedFunktion->palettes().at(farbindex - 1);
        QCOMPARE(f.Low, low);
        QCOMPARE(f.High, high);
    }

    void measuredLedBlinksAndStopsWhenTheStandMovesOn() {
        TGroupanzeige2 a;
        a.show();
        a.setvalues(true, beispielwerte(), 1);
        QCOMPARE(a.LedFunktion->blinkInterval(), 200);
        QTRY_COMPARE(a.LedFunktion->currentColor(), QColor(Qt::yellow));
        QTRY_COMPARE(a.LedFunktion->currentColor(), QColor(Qt::black));

        a.setvalues(false, beispielwerte(), 1);
        QVERIFY(!a.LedFunktion->isBlinking());
        QCOMPARE(a.LedFunktion->currentColor(), QColor(0, 0xFF, 0));
    }

    void unknownDeviceKindShowsNoPicture() {
        TGroupanzeige2 a;
        a.setvalues(false, beispielwerte(), 2);
        a.setvalues(false, beispielwerte(), 7);
        QVERIFY(a.aktiv());
        QCOMPARE(a.bildindex(), 0);
        QVERIFY(a.BT->pixmap().isNull());
    }

    // Everything stays inside the frame, the labels neither overlap nor get less than they
    // need, and the value boxes of one column line up - from the narrowest column to full HD,
    // and with a larger font, where the display grows beyond its usual height.
    void layoutFitsColumnWidthAndFont_data() {
        QTest::addColumn<int>("breite");
        QTest::addColumn<int>("schrift");
        QTest::newRow("minimum column 278") << 278 << 11;
        QTest::newRow("1230 x 866 window") << 283 << 11;
        QTest::newRow("full HD column") << 512 << 11;
        QTest::newRow("16 px font at its minimum size") << 0 << 16;
    }
    void layoutFitsColumnWidthAndFont() {
        QFETCH(int, breite);
        QFETCH(int, schrift);
        TGroupanzeige2 a(QStringLiteral("T 26"));
        QFont f = a.font();
        f.setPixelSize(schrift);
        a.setFont(f);
        const QSize min = a.minimumSizeHint();
        QCOMPARE(min.width() <= 278, schrift == 11);
        QCOMPARE(min.height() > TGroupanzeige2::Mindesthoehe, schrift > 11);
        a.resize(qMax(breite, min.width()), min.height());
        a.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a));
        const QRect innen = a.contentsRect();
        const QList<TNumLabel *> alle = {a.tmin,   a.tmax,      a.vfanfang, a.vfende, a.vmanfang,
                                         a.vmende, a.tvmanfang, a.tvmende,  a.VG,     a.ig};
        for (int i = 0; i < alle.size(); ++i) {
            const QRect r = alle.at(i)->geometry();
            QVERIFY2(innen.contains(r), qPrintable(alle.at(i)->leftText()));
            QVERIFY(r.width() >= alle.at(i)->minimumSizeHint().width());
            if (i % 2 == 0) QVERIFY(r.right() < alle.at(i + 1)->geometry().left());
            if (i >= 2) QCOMPARE(r.right(), alle.at(i - 2)->geometry().right());
            if (i >= 2) QVERIFY(r.top() > alle.at(i - 2)->geometry().bottom());
        }
        QVERIFY(innen.contains(a.LedFunktion->geometry()));
        QVERIFY(innen.contains(a.BT->geometry()));
        QVERIFY(a.LedFunktion->geometry().right() < a.tmin->geometry().left());
        QVERIFY(a.BT->geometry().right() < a.tmin->geometry().left());
    }

private:
    static TNumLabel *labelNamens(TGroupanzeige2 &a, const QString &name) {
        const QHash<QString, TNumLabel *> namen = {{"tmin", a.tmin},
                                                   {"tmax", a.tmax},
                                                   {"vfanfang", a.vfanfang},
                                                   {"vfende", a.vfende},
                                                   {"vmanfang", a.vmanfang},
                                                   {"vmende", a.vmende},
                                                   {"tvmanfang", a.tvmanfang},
                                                   {"tvmende", a.tvmende},
                                                   {"VG", a.VG},
                                                   {"ig", a.ig}};
        return namen.value(name);
    }
};

QTEST_MAIN(TestGroupanzeige2)
#include "tst_groupanzeige2.moc"
