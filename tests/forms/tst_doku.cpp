// The change documentation window run modally on the offscreen platform and answered through
// its real buttons: what it hands back for each way of closing it, and which entries it keeps
// from one call to the next.
#include "Fensterfoto.h"
#include "OffscreenRuhig.h"

#include "forms/UFoDoku.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// What the operator does while the window is open; it runs inside the modal loop.
using TBedienung = std::function<void(TFoDoku *)>;

void sobaldOffen(TFoDoku *dlg, const TBedienung &bedienung) {
    auto *poll = new QTimer(dlg);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, dlg, bedienung] {
        if (!dlg->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        bedienung(dlg);
    });
    poll->start();
}

TBedienung tippen(const QString &memo, const QString &strang, const QString &element, bool ok) {
    return [=](TFoDoku *d) {
        d->EdDoku->setText(memo);
        d->EDStrang->setText(strang);
        d->EdElement->setText(element);
        (ok ? d->BitBtn2 : d->BitBtn1)->click();
    };
}

struct TAufruf {
    bool ergebnis = false;
    QString text = QStringLiteral("vorher");
    int strang = 7;
    int element = 8;
    int gesamt = 0;
};

TAufruf aufrufen(TFoDoku &dlg, qint32 auftrag, const TBedienung &bedienung, int gesamt = 0) {
    TAufruf a;
    a.gesamt = gesamt;
    sobaldOffen(&dlg, bedienung);
    a.ergebnis = dlg.DokuAbfragen(a.text, a.strang, a.element, auftrag, a.gesamt);
    return a;
}

} // namespace

class TestDoku : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { OffscreenRuhig(); }

    void closingHandsBack_data() {
        QTest::addColumn<QString>("memo");
        QTest::addColumn<QString>("strang");
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("ergebnis");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("strangZurueck");
        QTest::addColumn<int>("elementZurueck");
        QTest::newRow("cancel") << "Neu"
                                << "1"
                                << "2" << false << false << "vorher" << 7 << 8;
        QTest::newRow("OK, empty remark") << "   "
                                          << "1"
                                          << "2" << true << true << "vorher" << 7 << 8;
        QTest::newRow("OK, empty string field")
            << " Laststrom erhöht "
            << ""
            << "3" << true << true << "Laststrom erhöht" << 7 << 8;
        QTest::newRow("OK, string but no element") << "Tausch"
                                                   << "2"
                                                   << "" << true << true << "Tausch" << 2 << 8;
        QTest::newRow("OK, string and element") << "Tausch"
                                                << " 3 "
                                                << "13" << true << true << "Tausch" << 3 << 13;
        QTest::newRow("OK, string no number") << "Tausch"
                                              << "x"
                                              << "13" << true << true << "Tausch" << 7 << 8;
    }
    void closingHandsBack() {
        QFETCH(QString, memo);
        QFETCH(QString, strang);
        QFETCH(QString, element);
        QFETCH(bool, ok);
        QFETCH(bool, ergebnis);
        QFETCH(QString, text);
        QFETCH(int, strangZurueck);
        QFETCH(int, elementZurueck);
        TFoDoku dlg;
        const TAufruf a = aufrufen(dlg, 5, tippen(memo, strang, element, ok));
        QCOMPARE(a.ergebnis, ergebnis);
        QCOMPARE(a.text, text);
        QCOMPARE(a.strang, strangZurueck);
        QCOMPARE(a.element, elementZurueck);
        QCOMPARE(a.gesamt, 0);
        // Only an accepted remark makes the test the last one.
        QCOMPARE(dlg.LetzterAuftrag, text == QLatin1String("vorher") ? 0 : 5);
    }

    void sameTestKeepsTheEntriesAnotherTestStartsEmpty() {
        TFoDoku dlg;
        QVERIFY(aufrufen(dlg, 5, tippen(QStringLiteral("Lastdauer"), "1", "4", true)).ergebnis);

        QStringList gesehen;
        auto ansehenUndAbbrechen = [&gesehen](TFoDoku *d) {
            gesehen = {d->EdDoku->text(), d->EDStrang->text(), d->EdElement->text()};
            d->BitBtn1->click();
        };
        QVERIFY(!aufrufen(dlg, 5, ansehenUndAbbrechen).ergebnis);
        QCOMPARE(gesehen, (QStringList{"Lastdauer", "1", "4"}));
        QVERIFY(!aufrufen(dlg, 5, ansehenUndAbbrechen).ergebnis);
        QCOMPARE(gesehen, (QStringList{"Lastdauer", "1", "4"}));

        QVERIFY(!aufrufen(dlg, 6, ansehenUndAbbrechen).ergebnis);
        QCOMPARE(gesehen, (QStringList{"", "", ""}));
        QCOMPARE(dlg.LetzterAuftrag, 5);
    }

    void remarkHasTheFocusAndTotalCyclesShowOnlyWhenGiven() {
        TFoDoku dlg;
        bool fokus = false;
        bool sichtbar = true;
        TAufruf a = aufrufen(dlg, 1, [&](TFoDoku *d) {
            fokus = d->EdDoku->hasFocus() || QApplication::focusWidget() == d->EdDoku;
            sichtbar = d->EDGesamt->isVisible() || d->Label5->isVisible();
            Fensterfoto(d, QStringLiteral("doku"));
            QTest::keyClicks(d->EdDoku, QStringLiteral("Messstrom 20 mA"));
            QTest::keyClick(d->EdDoku, Qt::Key_Return);
        });
        QVERIFY(fokus);
        QVERIFY(!sichtbar);
        QVERIFY(a.ergebnis);
        QCOMPARE(a.text, QStringLiteral("Messstrom 20 mA"));

        a = aufrufen(
            dlg, 2,
            [&](TFoDoku *d) {
                sichtbar = d->EDGesamt->isVisible() && d->Label5->isVisible();
                QCOMPARE(d->EDGesamt->value(), 5000);
                Fensterfoto(d, QStringLiteral("doku_gesamt"));
                d->EdDoku->setText(QStringLiteral("länger"));
                d->EDGesamt->setValue(8000);
                d->BitBtn2->click();
            },
            5000);
        QVERIFY(sichtbar);
        QCOMPARE(a.gesamt, 8000);
    }

    void windowTextsAndNothingCutOff() {
        TFoDoku dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Änderungsdokumentation"));
        QCOMPARE(dlg.Label4->text(), QStringLiteral("Memo"));
        QCOMPARE(dlg.Label1->text(), QStringLiteral("Betriftt "));
        QCOMPARE(dlg.Label3->text(), QStringLiteral("Strang"));
        QCOMPARE(dlg.Label2->text(), QStringLiteral("Element"));
        QCOMPARE(dlg.Label5->text(), QStringLiteral("Gesamtzykluszahl"));
        // Each label ends before the field to its right begins.
        QVERIFY(dlg.Label4->geometry().right() < dlg.EdDoku->x());
        QVERIFY(dlg.Label1->geometry().right() < dlg.Label3->x());
        QVERIFY(dlg.Label3->geometry().right() < dlg.EDStrang->x());
        QVERIFY(dlg.Label2->geometry().right() < dlg.EdElement->x());
        QVERIFY(dlg.Label5->geometry().right() < dlg.EDGesamt->x());
        QVERIFY(dlg.rect().contains(dlg.BitBtn2->geometry()));
    }
};

QTEST_MAIN(TestDoku)
#include "tst_doku.moc"
