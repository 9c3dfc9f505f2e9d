// ctest-label: integration
// The new-test dialog run modally on the offscreen platform and answered through its real
// buttons, with the duplicate check reading the order list of a real database file; and the
// new-test flow that stores the confirmed test and finds it again in the reread list.
#include "Fensterfoto.h"
#include "OffscreenRuhig.h"
#include "Tageslog.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include "bzlib/BZInit.h"
#include "bzlib/TBZCurrencyEdit.h"
#include "bzlib/platform.h"
#include "forms/Positionsgrid.h"
#include "forms/Ufoneuerversuch.h"
#include "forms/Versuchsauswahl.h"
#include "forms/Versuchskopfpanel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Runs aktion once bedingung holds, polled from the event loop (also inside modal loops).
void sobald(QObject *besitzer, std::function<bool()> bedingung, std::function<void()> aktion) {
    auto *poll = new QTimer(besitzer);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, bedingung, aktion] {
        if (!bedingung()) return;
        poll->stop();
        aktion();
    });
    poll->start();
}

// The test shown in the main window before "Neuer Versuch".
TVersuchskopfDaten gezeigterVersuch() {
    TVersuchskopfDaten k;
    InitVersuchskopf(k, true);
    k.AUFTRAGKEY = 5;
    k.VERSUCHSNR = QStringLiteral("ALT-1");
    k.KOMMENTAR = QStringLiteral("alter Kommentar");
    k.BAUTEILTYP = QStringLiteral("BYT 12");
    k.BEDIENER = QStringLiteral("Weiß");
    k.BAUTEILART = 1;
    k.GESAMTZYKLUSANZAHL = 20000;
    k.ANZAHLZYKLENBISHER = 1000;
    k.ANZAHLDATENSAETZE = 40;
    k.LASTSTROM = 120;
    k.MESSSTROM = 20;
    k.GATESPANNUNG = 15000;
    k.OT_TC = 150;
    k.LASTDAUER_T01_06 = 2;
    k.TK_START = 100;
    k.TK_INC = 10;
    k.TK_END = 20;
    k.KALIBRIERWERTE_VORHANDEN = true;
    k.BELEGUNG_AKTUELL[3] = true;
    k.BELEGUNG[3] = true;
    k.TEMPZUORDNUNG[3] = 40;
    return k;
}

} // namespace

class TestNeuerVersuch : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<TDM418> dm;
    std::unique_ptr<TFoNeuerVersuch> dlg;
    std::unique_ptr<QObject> timer;
    QStringList boxen;
    QTemporaryDir logordner;

    // A BEFORE INSERT trigger of other software on AUFTRAEGE, in place before the data module
    // connects again.
    void trigger(const QString &rumpf) {
        dm->DataModuleDestroy();
        QVERIFY(db->ausfuehren(QStringLiteral("CREATE EXCEPTION ABGEWIESEN 'abgewiesen'")));
        QVERIFY2(db->ausfuehren(QStringLiteral("CREATE TRIGGER FREMD_BI FOR AUFTRAEGE BEFORE "
                                               "INSERT POSITION 10 AS BEGIN ") +
                                rumpf + QStringLiteral(" END")),
                 qPrintable(db->fehler()));
        db->trennen();
        QVERIFY2(dm->DataModuleCreate(), qPrintable(dm->LetzterFehler()));
    }

    void anlegen(const QString &nr) {
        TVersuchskopfDaten k = gezeigterVersuch();
        k.VERSUCHSNR = nr;
        dm->SpeichereVersuchskopf(k, true);
    }

    // Types the number, checks the positions and presses OK; every message that follows is
    // answered and collected. Cancels when the window stays open after OK.
    void ausfuellenUndOk(const QString &nr, const QList<int> &positionen, QStringList *meldungen,
                         bool *offenGeblieben) {
        sobald(
            timer.get(), [this] { return dlg->isVisible(); },
            [=, this] {
                dlg->EdVersuchsnr->setText(nr);
                for (int p : positionen) {
                    int zeile = -1;
                    dlg->GroupVersuch->GridVonPosition(p, &zeile)->SetzeBelegt(zeile, true);
                }
                meldungAbfangen(meldungen);
                dlg->BitBtn2->click();
                *offenGeblieben = dlg->isVisible();
                if (*offenGeblieben) dlg->BitBtn1->click();
            });
    }

    void meldungAbfangen(QStringList *meldungen) {
        sobald(
            timer.get(), [this] { return dlg->ProDialog->isVisible(); },
            [=, this] {
                *meldungen << dlg->ProDialog->text();
                Fensterfoto(dlg->ProDialog, QStringLiteral("neuerversuch_meldung"));
                dlg->ProDialog->button(QMessageBox::Ok)->click();
                meldungAbfangen(meldungen);
            });
    }

private slots:
    void initTestCase() {
        OffscreenRuhig();
        Startdatum = QDate(2024, 1, 2);
        AppName = QStringLiteral("tst_neuerversuch");
        CommonAppPath = logordner.path();
        COM_Logging = true;
    }

    void init() {
        app = std::make_unique<TempAppPath>();
        app->aktivieren();
        boxen.clear();
        SetMeldungsboxHandler([this](TBoxArt, const QString &text, TBoxKnoepfe) {
            boxen << text;
            return TBoxErgebnis::Ok;
        });
        db = std::make_unique<TempDatabase>();
        QVERIFY2(db->isValid(), qPrintable(db->fehler()));
        dm = std::make_unique<TDM418>(db->zugang());
        QVERIFY2(dm->DataModuleCreate(), qPrintable(dm->LetzterFehler()));
        anlegen(QStringLiteral("ABC-1"));
        anlegen(QStringLiteral("Zyr 7"));
        QVERIFY(dm->LadeAuftragsliste());
        QCOMPARE(dm->Auftragsliste.size(), 2);
        timer = std::make_unique<QObject>();
        dlg = std::make_unique<TFoNeuerVersuch>(*dm);
    }

    void cleanup() {
        timer.reset();
        dlg.reset();
        dm.reset();
        db.reset();
        app.reset();
        SetMeldungsboxHandler(nullptr);
    }

    void windowHasCaptionNoCloseBoxAndItsMessageBox() {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Neuen Versuch erstellen"));
        QVERIFY(!(dlg->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(dlg->ProDialog->windowTitle(), QStringLiteral("Überprüfung Versuchsdaten"));
        QCOMPARE(dlg->ProDialog->icon(), QMessageBox::Critical);
        QCOMPARE(dlg->BitBtn1->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(dlg->BitBtn2->text(), QStringLiteral("OK"));
        // The input limits were applied at creation: the keys are in the settings file.
        QCOMPARE(app->wertAufPlatte(QStringLiteral("Eingaben"), QStringLiteral("EdLaststrom_Min")),
                 QStringLiteral("20"));
    }

    void validationRefusesOrAccepts_data() {
        QTest::addColumn<QString>("nr");
        QTest::addColumn<QList<int>>("positionen");
        QTest::addColumn<QString>("meldung");
        const QString fehlt = QStringLiteral("Versuchsnr. oder Bauteilbelegung\nnicht angegeben");
        const QString existiert = QStringLiteral("Versuchsnr. existiert bereits");
        QTest::newRow("only blanks") << "   " << QList<int>{1, 11} << fehlt;
        QTest::newRow("no position") << "V-9" << QList<int>{} << fehlt;
        QTest::newRow("existing number, other case") << "abc-1" << QList<int>{26} << existiert;
        QTest::newRow("existing number, blank inside kept")
            << "ZYR 7" << QList<int>{5} << existiert;
        QTest::newRow("21 characters")
            << "123456789012345678901" << QList<int>{1}
            << QStringLiteral("Versuchsnr. zu lang\n(höchstens 20 Zeichen)");
        QTest::newRow("trailing blank accepted") << "ABC-1 " << QList<int>{1} << QString();
        QTest::newRow("20 characters accepted")
            << "12345678901234567890" << QList<int>{21} << QString();
        QTest::newRow("characters outside Windows-1252")
            << "Prüf✓ Łódź" << QList<int>{1}
            << QStringLiteral("Versuchsnr. enthält Zeichen, die nicht gespeichert werden "
                              "können:\n✓Łź");
        QTest::newRow("outside the Basic Multilingual Plane")
            << "V-\U0001F600" << QList<int>{1}
            << QStringLiteral("Versuchsnr. enthält Zeichen, die nicht gespeichert werden "
                              "können:\n\U0001F600");
        QTest::newRow("umlauts and euro sign are Windows-1252")
            << "Prüf €-ß" << QList<int>{1} << QString();
    }
    void validationRefusesOrAccepts() {
        QFETCH(QString, nr);
        QFETCH(QList<int>, positionen);
        QFETCH(QString, meldung);
        QStringList meldungen;
        bool offen = false;
        ausfuellenUndOk(nr, positionen, &meldungen, &offen);
        TVersuchskopfDaten kopf = gezeigterVersuch();
        const bool ok = dlg->NeuerVersuchAbfragen(kopf);
        QCOMPARE(ok, meldung.isEmpty());
        QCOMPARE(offen, !meldung.isEmpty());
        QCOMPARE(meldungen, meldung.isEmpty() ? QStringList() : QStringList{meldung});
        QCOMPARE(kopf.VERSUCHSNR, ok ? nr : QString());
        for (int p : Pruefplaetze)
            QCOMPARE(kopf.BELEGUNG_AKTUELL[p], ok && positionen.contains(p));
    }

    // Several stations share one database: a number another station stored after this one
    // read its list is found when OK is pressed. The check asks the database, not the list.
    void numberTakenMeanwhileByAnotherStationIsRefused() {
        {
            TDM418 andereStation(db->zugang());
            QVERIFY(andereStation.DataModuleCreate());
            TVersuchskopfDaten k = gezeigterVersuch();
            k.VERSUCHSNR = QStringLiteral("Nachbar-1");
            andereStation.SpeichereVersuchskopf(k, true);
        }
        QCOMPARE(dm->Auftragsliste.size(), 2);
        QStringList meldungen;
        bool offen = false;
        ausfuellenUndOk(QStringLiteral("NACHBAR-1"), {2}, &meldungen, &offen);
        TVersuchskopfDaten kopf = gezeigterVersuch();
        QVERIFY(!dlg->NeuerVersuchAbfragen(kopf));
        QVERIFY(offen);
        QCOMPARE(meldungen, QStringList{QStringLiteral("Versuchsnr. existiert bereits")});
    }

    // An empty pick list (its load failed) lets no number in use pass.
    void numberCheckDoesNotRelyOnThePickList() {
        dm->Auftragsliste.clear();
        QStringList meldungen;
        bool offen = false;
        ausfuellenUndOk(QStringLiteral("zyr 7"), {2}, &meldungen, &offen);
        TVersuchskopfDaten kopf = gezeigterVersuch();
        QVERIFY(!dlg->NeuerVersuchAbfragen(kopf));
        QCOMPARE(meldungen, QStringList{QStringLiteral("Versuchsnr. existiert bereits")});
    }

    // A database that cannot be asked refuses the number instead of letting it pass.
    void numberThatCannotBeCheckedIsRefused() {
        QVERIFY(db->abschalten());
        const auto zurueck = qScopeGuard([this] { db->zurueckholen(); });
        QStringList meldungen;
        bool offen = false;
        ausfuellenUndOk(QStringLiteral("V-77"), {2}, &meldungen, &offen);
        TVersuchskopfDaten kopf = gezeigterVersuch();
        QVERIFY(!dlg->NeuerVersuchAbfragen(kopf));
        QVERIFY(offen);
        QCOMPARE(meldungen, QStringList{QStringLiteral(
                                "Versuchsnr. kann nicht geprüft werden:\nDatenbank nicht "
                                "erreichbar")});
    }

    // A failed reload of the pick list keeps the list that was there and says so in the log.
    void failedReloadKeepsTheList() {
        const QVector<TAuftragsKeyID> vorher = dm->Auftragsliste;
        QVERIFY(db->abschalten());
        const auto zurueck = qScopeGuard([this] { db->zurueckholen(); });
        QVERIFY(!dm->LadeAuftragsliste());
        QCOMPARE(Auftragsnummern(dm->Auftragsliste), Auftragsnummern(vorher));
        QVERIFY(dm->LetzterFehler().contains(QStringLiteral("die bisherige Liste bleibt")));
        QVERIFY(!Tageslog(QStringLiteral("Datenbank"))
                     .filter(QStringLiteral("Auftragsliste nicht gelesen - die bisherige Liste "
                                            "bleibt"))
                     .isEmpty());
    }

    void cancelLeavesTheRecordResetWithoutAnyCheck() {
        sobald(
            timer.get(), [this] { return dlg->isVisible(); },
            [this] {
                dlg->EdVersuchsnr->setText(QStringLiteral("abc-1"));
                QTest::keyClick(dlg.get(), Qt::Key_Escape);
            });
        TVersuchskopfDaten kopf = gezeigterVersuch();
        QVERIFY(!dlg->NeuerVersuchAbfragen(kopf));
        QVERIFY(!dlg->ProDialog->isVisible());
        QCOMPARE(kopf.AUFTRAGKEY, 0);
        QCOMPARE(kopf.VERSUCHSNR, QString());
        QCOMPARE(kopf.KOMMENTAR, QString());
        QCOMPARE(kopf.ANZAHLZYKLENBISHER, 0);
        QCOMPARE(kopf.ANZAHLDATENSAETZE, 0);
        QVERIFY(!kopf.KALIBRIERWERTE_VORHANDEN);
        QCOMPARE(kopf.AENDERUNGSSTAND.date(), Startdatum);
        for (int p : Pruefplaetze) {
            QVERIFY(!kopf.BELEGUNG_AKTUELL[p]);
            QCOMPARE(int(kopf.TEMPZUORDNUNG[p]), p);
        }
        // The parameters of the test shown before survive.
        QCOMPARE(kopf.BAUTEILTYP, QStringLiteral("BYT 12"));
        QCOMPARE(kopf.LASTSTROM, 120.0);
        QCOMPARE(kopf.BAUTEILART, 1);
    }

    void dialogStartsFromTheShownTestWithDiodeGateEditorsDisabled() {
        bool gateAus = false;
        QStringList anzeige;
        sobald(
            timer.get(), [this] { return dlg->isVisible(); },
            [&, this] {
                const TVersuchskopfpanel *g = dlg->GroupVersuch;
                gateAus = !g->EdGatespannung->isEnabled() && !g->EDOT_IGate->isEnabled() &&
                          !g->EDOT_VGate->isEnabled();
                anzeige << dlg->EdVersuchsnr->text() << g->EDTyp->text()
                        << g->EdKommentar->toPlainText() << g->EdAKtZyklusZahl->text()
                        << g->EdAnzahldatensaetze->text() << g->EdLaststrom->text()
                        << g->EdBauteilart->currentText() << g->Eddatum->text();
                Fensterfoto(dlg.get(), QStringLiteral("neuerversuch"));
                dlg->EdVersuchsnr->setText(QStringLiteral("neu-2"));
                dlg->GroupVersuch->EDBT11_16->SetzeBelegt(0, true);
                dlg->GroupVersuch->EdKommentar->setPlainText(QStringLiteral("neu"));
                dlg->BitBtn2->click();
            });
        TVersuchskopfDaten kopf = gezeigterVersuch();
        QVERIFY(dlg->NeuerVersuchAbfragen(kopf));
        QVERIFY(gateAus);
        QCOMPARE(anzeige,
                 (QStringList{"", "BYT 12", "", "0", "0", "120 A", "Diode", "02.01.2024"}));
        // Every editor is open although the shown test had run.
        QVERIFY(!IstNurLesen(dlg->GroupVersuch->EdLaststrom));
        QCOMPARE(kopf.VERSUCHSNR, QStringLiteral("neu-2"));
        QCOMPARE(kopf.KOMMENTAR, QStringLiteral("neu"));
        QCOMPARE(kopf.BAUTEILART, 1);
        QCOMPARE(kopf.GESAMTZYKLUSANZAHL, 20000);
        QCOMPARE(kopf.ANZAHLZYKLENBISHER, 0);
        QVERIFY(kopf.BELEGUNG_AKTUELL[11]);
        QVERIFY(!kopf.BELEGUNG_AKTUELL[3]);
        QCOMPARE(int(kopf.TEMPZUORDNUNG[3]), 3);
    }

    void newTestIsStoredAndFoundByItsUpperCasedNumber() {
        sobald(
            timer.get(), [this] { return dlg->isVisible(); },
            [this] {
                dlg->EdVersuchsnr->setText(QStringLiteral("klein-3 "));
                dlg->GroupVersuch->EDBT01_06->SetzeBelegt(5, true);
                dlg->BitBtn2->click();
            });
        const TNeuerVersuch neu = NeuenVersuchAnlegen(*dm, *dlg, gezeigterVersuch());
        QVERIFY(neu.Bestaetigt);
        QCOMPARE(neu.Versuchsnr, QStringLiteral("klein-3 "));
        QVERIFY(neu.AUFTRAGKEY > 0);
        QCOMPARE(dm->Auftragsliste.size(), 3);
        QCOMPARE(AuftragKey(dm->Auftragsliste, QStringLiteral("KLEIN-3 ")), neu.AUFTRAGKEY);
        QCOMPARE(Auftragsnummern(dm->Auftragsliste), (QStringList{"ABC-1", "klein-3 ", "Zyr 7"}));
        TVersuchskopfDaten gelesen;
        QVERIFY(dm->LadeVersuchskopf(neu.AUFTRAGKEY, gelesen));
        QCOMPARE(gelesen.VERSUCHSNR, QStringLiteral("klein-3 "));
        QVERIFY(gelesen.BELEGUNG[6]);
        QCOMPARE(gelesen.ANZAHLZYKLENBISHER, 0);
        QCOMPARE(gelesen.LASTSTROM, 120.0);
        QVERIFY(boxen.isEmpty());
    }

    void cancelledFlowStoresNothing() {
        sobald(
            timer.get(), [this] { return dlg->isVisible(); }, [this] { dlg->BitBtn1->click(); });
        const TNeuerVersuch neu = NeuenVersuchAnlegen(*dm, *dlg, gezeigterVersuch());
        QVERIFY(!neu.Bestaetigt);
        QCOMPARE(neu.AUFTRAGKEY, 0);
        QCOMPARE(db->wert(QStringLiteral("SELECT COUNT(*) FROM AUFTRAEGE")).toInt(), 2);
    }

    void aTestThatWasNotStoredIsReported() {
        // Other software refuses the number when the row is inserted.
        trigger(QStringLiteral("IF (NEW.VERSUCHSNR = 'V-100') THEN EXCEPTION ABGEWIESEN;"));
        sobald(
            timer.get(), [this] { return dlg->isVisible(); },
            [this] {
                dlg->EdVersuchsnr->setText(QStringLiteral("V-100"));
                dlg->GroupVersuch->EDBT01_06->SetzeBelegt(0, true);
                dlg->BitBtn2->click();
            });
        const TNeuerVersuch neu = NeuenVersuchAnlegen(*dm, *dlg, gezeigterVersuch());
        QVERIFY(neu.Bestaetigt);
        QCOMPARE(neu.AUFTRAGKEY, 0);
        QCOMPARE(boxen, QStringList{QStringLiteral("Versuch V-100 wurde nicht gespeichert")});
        QCOMPARE(db->wert(QStringLiteral("SELECT COUNT(*) FROM AUFTRAEGE")).toInt(), 2);
    }

    // The new row is read back from the database and the header bound to the key that came
    // back. A trigger of other software may give the row another key (found by its number) or
    // change its number too (not found: the operator is told, and the header of the test shown
    // still goes to that test's own row, never into the new one).
    void newRowIsReadBackAndTheHeaderBoundToIt_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("gespeichertAls");
        QTest::addColumn<bool>("gefunden");
        QTest::newRow("as inserted") << QString() << "NEU-5" << true;
        QTest::newRow("another key") << "NEW.AUFTRAGKEY = NEW.AUFTRAGKEY + 1000;"
                                     << "NEU-5" << true;
        QTest::newRow("another number") << "NEW.VERSUCHSNR = NEW.VERSUCHSNR || '-X';"
                                        << "NEU-5-X" << false;
        QTest::newRow("another key and number")
            << "NEW.AUFTRAGKEY = NEW.AUFTRAGKEY + 1000; NEW.VERSUCHSNR = NEW.VERSUCHSNR || "
               "'-X';"
            << "NEU-5-X" << false;
    }

    void newRowIsReadBackAndTheHeaderBoundToIt() {
        QFETCH(QString, trigger);
        QFETCH(QString, gespeichertAls);
        QFETCH(bool, gefunden);
        if (!trigger.isEmpty()) this->trigger(trigger);
        // The test shown in the main window.
        TVersuchskopfDaten gezeigt;
        const qint32 alt = AuftragKey(dm->Auftragsliste, QStringLiteral("ABC-1"));
        QVERIFY(dm->LadeVersuchskopf(alt, gezeigt));
        sobald(
            timer.get(), [this] { return dlg->isVisible(); },
            [this] {
                dlg->EdVersuchsnr->setText(QStringLiteral("NEU-5"));
                dlg->GroupVersuch->EDBT01_06->SetzeBelegt(0, true);
                dlg->BitBtn2->click();
            });
        const TNeuerVersuch neu = NeuenVersuchAnlegen(*dm, *dlg, gezeigt);
        const QVariant neuerKey =
            db->wert(QStringLiteral("SELECT AUFTRAGKEY FROM AUFTRAEGE WHERE VERSUCHSNR = ?"),
                     {gespeichertAls});
        QVERIFY(neuerKey.isValid());
        if (gefunden) {
            QCOMPARE(neu.AUFTRAGKEY, neuerKey.toInt());
            QVERIFY(boxen.isEmpty());
            // The header is bound to the new row: an update goes there.
            TVersuchskopfDaten k;
            QVERIFY(dm->LadeVersuchskopf(neu.AUFTRAGKEY, k));
            k.KOMMENTAR = QStringLiteral("Notiz");
            QVERIFY(dm->SpeichereVersuchskopf(k, false));
            QCOMPARE(
                db->wert(QStringLiteral("SELECT KOMMENTAR FROM AUFTRAEGE WHERE AUFTRAGKEY = ?"),
                         {neu.AUFTRAGKEY})
                    .toString(),
                QStringLiteral("Notiz"));
            return;
        }
        QCOMPARE(neu.AUFTRAGKEY, 0);
        QCOMPARE(boxen, QStringList{QStringLiteral(
                            "Versuch NEU-5 wurde gespeichert, aber nicht wiedergefunden.\nEr wird "
                            "nicht geladen; bitte in der Versuchsliste wählen.")});
        // The panel's header of the test shown is written on: it reaches its own row only.
        gezeigt.KOMMENTAR = QStringLiteral("geändert");
        QVERIFY(dm->SpeichereVersuchskopf(gezeigt, false));
        QCOMPARE(
            db->wert(QStringLiteral("SELECT KOMMENTAR FROM AUFTRAEGE WHERE AUFTRAGKEY = ?"), {alt})
                .toString(),
            QStringLiteral("geändert"));
        const QList<QVariantList> neueZeile = db->zeilen(
            QStringLiteral("SELECT VERSUCHSNR, KOMMENTAR FROM AUFTRAEGE WHERE AUFTRAGKEY = ?"),
            {neuerKey});
        QCOMPARE(neueZeile.value(0).value(0).toString(), gespeichertAls);
        QVERIFY(neueZeile.value(0).value(1).isNull());
        // A header of another test than the one the module stands on is not written at all.
        TVersuchskopfDaten fremd = gezeigt;
        fremd.AUFTRAGKEY = neuerKey.toInt();
        QVERIFY(!dm->SpeichereVersuchskopf(fremd, false));
    }

    void pickListLookupIgnoresCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index");
        QTest::newRow("same") << "ABC-1" << 0;
        QTest::newRow("lower case") << "zyr 7" << 1;
        QTest::newRow("trailing blank is another number") << "ABC-1 " << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void pickListLookupIgnoresCase() {
        QFETCH(QString, text);
        QFETCH(int, index);
        QCOMPARE(AuftragIndex(dm->Auftragsliste, text), index);
        QCOMPARE(AuftragKey(dm->Auftragsliste, text),
                 index < 0 ? 0 : dm->Auftragsliste[index].AUFTRAGKEY);
    }
};

QTEST_MAIN(TestNeuerVersuch)
#include "tst_neuerversuch.moc"
