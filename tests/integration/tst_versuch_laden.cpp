// ctest-label: integration
// The main window with its data module on a real database file (embedded engine), no stand:
// loading another test leaves nothing of the old one on the table page, and the notes of a test
// ("Anmerkungen", KOMMENTAR) keep their CR LF line breaks through the change note, the header
// editor, saving, loading and the CSV export.
#include "app/uFoMainErfassung.h"
#include "bzlib/BZInit.h"
#include "bzlib/platform.h"
#include "data/udm418.h"
#include "exchange/CsvExport.h"
#include "forms/Messtabelle.h"
#include "forms/UFoDoku.h"
#include "forms/Versuchskopfpanel.h"

#include "Bedienelement.h"
#include "OffscreenRuhig.h"
#include "Programmlauf.h"
#include "Pruefversuch.h"
#include "TempAppPath.h"
#include "TempDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QtTest>

#include <memory>

class TestVersuchLaden : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppPath> app;
    std::unique_ptr<TempDatabase> db;
    Programmlauf lauf;
    QTimer dokuAntwort;
    QString notiz; // the change note typed into the change documentation window; empty: cancel

    void programmStarten() {
        // Port 1 on loopback: nobody listens, the program stays offline.
        const QByteArray ini = Programmlauf::einstellungen(1, db->pfad());
        QVERIFY2(lauf.starten(*app, ini), qPrintable(lauf.fehler()));
    }

    qint32 versuch(const QString &nr, const QString &kommentar = {}) {
        TVersuchskopfDaten k = Pruefversuchskopf(nr, {1}, 100);
        k.KOMMENTAR = kommentar;
        return PruefversuchSpeichern(*lauf.dm(), k);
    }

    void zeilen(qint32 key, int anzahl, int ersterZyklus) {
        for (int i = 0; i < anzahl; ++i) {
            TMessdatensatz s;
            s.AUFTRAGKEY = key;
            s.ZEITPUNKT = QDateTime(QDate(2024, 5, 1), QTime(8, 0, i));
            s.ZYKLUSNR = ersterZyklus + i;
            s.EREIGNISNR = 4;
            s.BAUTEILNR = 1;
            s.STRANG = 1;
            QCOMPARE(lauf.dm()->SpeichereMessdatensatz(s), SpeichernErfolgreich);
        }
    }

    // The cycles the table page shows, top to bottom.
    QList<int> tabellenzyklen() const {
        QList<int> z;
        const QAbstractItemModel *m =
            Bedienelement<TMesstabelle>(*lauf.fenster())->Gridmessungen->model();
        for (int r = 0; r < m->rowCount(); ++r)
            z << m->index(r, Messung::ZYKLUSNR).data().toInt();
        return z;
    }

    QString kommentarInDb(qint32 key) {
        return db
            ->wert(QStringLiteral("SELECT KOMMENTAR FROM AUFTRAEGE WHERE AUFTRAGKEY = ?"), {key})
            .toString();
    }

    QStringList editorzeilen() const {
        QStringList z;
        const QTextDocument *d =
            Bedienelement<TVersuchskopfpanel>(*lauf.fenster())->EdKommentar->document();
        for (QTextBlock b = d->begin(); b.isValid(); b = b.next())
            z << b.text();
        return z;
    }

private slots:
    void initTestCase() {
        OffscreenRuhig();
        SetMeldungsboxHandler(
            [](TBoxArt, const QString &, TBoxKnoepfe) { return TBoxErgebnis::Ok; });
        // The change documentation window is modal: a timer answers it.
        dokuAntwort.setInterval(20);
        connect(&dokuAntwort, &QTimer::timeout, this, [this] {
            auto *d = qobject_cast<TFoDoku *>(QApplication::activeModalWidget());
            if (!d) return;
            if (notiz.isEmpty()) {
                d->reject();
                return;
            }
            d->EdDoku->setText(notiz);
            d->BitBtn2->click();
        });
        dokuAntwort.start();
    }

    void init() {
        QVERIFY2(LaufordnerAnlegen(app, db), qPrintable(db->fehler()));
        notiz.clear();
        programmStarten();
    }

    void cleanup() {
        QVERIFY(lauf.beenden());
        db.reset();
        app.reset();
        Programmende = false;
    }

    // Whether the table page is shown or not when the other test is loaded, it never shows a
    // row of the test before.
    void tablePageBelongsToTheLoadedTest_data() {
        QTest::addColumn<bool>("tabelleOffen");
        QTest::newRow("table page shown") << true;
        QTest::newRow("another page shown") << false;
    }

    void tablePageBelongsToTheLoadedTest() {
        QFETCH(bool, tabelleOffen);
        const qint32 a = versuch(QStringLiteral("ALT"));
        const qint32 b = versuch(QStringLiteral("NEU"));
        zeilen(a, 3, 100);
        zeilen(b, 2, 200);
        TFoMainErfassung &f = *lauf.fenster();
        f.LadeVersuch(a);
        SeiteWaehlen(f, QStringLiteral("TabTabelle"));
        QCOMPARE(tabellenzyklen(), (QList<int>{100, 101, 102}));
        if (!tabelleOffen) SeiteWaehlen(f, QStringLiteral("TabOnlineDaten"));

        f.LadeVersuch(b);
        QCOMPARE(tabellenzyklen(), tabelleOffen ? (QList<int>{200, 201}) : QList<int>());
        SeiteWaehlen(f, QStringLiteral("TabTabelle"));
        QCOMPARE(tabellenzyklen(), (QList<int>{200, 201}));
    }

    // The notes of a test with line breaks, as the change note appends them (CR LF), stay
    // line by line through the transfer's change note, the header editor, saving, loading and
    // an export of the test's records.
    void notesKeepTheirLineBreaks() {
        const QString alt = QStringLiteral("Erste Zeile\r\nzweite Zeile");
        const qint32 a = versuch(QStringLiteral("NOTIZ"), alt);
        const qint32 b = versuch(QStringLiteral("ANDERER"));
        zeilen(a, 2, 1);
        TFoMainErfassung &f = *lauf.fenster();
        f.LadeVersuch(a);
        QCOMPARE(editorzeilen(), (QStringList{"Erste Zeile", "zweite Zeile"}));

        // "Parameter senden" with a change note (offline: the header is saved, nothing sent).
        notiz = QStringLiteral("Laststrom erhöht");
        f.BtnParameterStartClick();
        const QString mitNotiz = f.Kopfdaten().KOMMENTAR;
        QVERIFY2(mitNotiz.startsWith(alt + QStringLiteral("\r\n")) &&
                     mitNotiz.endsWith(QStringLiteral(" Laststrom erhöht")) &&
                     mitNotiz.count(QStringLiteral("\r\n")) == 2 &&
                     mitNotiz.count(QLatin1Char('\n')) == 2,
                 qPrintable(mitNotiz));
        QCOMPARE(kommentarInDb(a), mitNotiz);
        QCOMPARE(editorzeilen().size(), 3);

        // Once more without a note: the header editor is read back and saved unchanged.
        notiz.clear();
        f.BtnParameterStartClick();
        QCOMPARE(kommentarInDb(a), mitNotiz);

        // A line typed in the editor joins the others with CR LF.
        Bedienelement<TVersuchskopfpanel>(f)->EdKommentar->appendPlainText(
            QStringLiteral("von Hand"));
        f.BtnParameterStartClick();
        const QString vonHand = mitNotiz + QStringLiteral("\r\nvon Hand");
        QCOMPARE(kommentarInDb(a), vonHand);

        // An export of the test's records leaves the notes as they are.
        const QString datei = app->pfad(QStringLiteral("notiz.csv"));
        QCOMPARE(int(ExportiereMessdaten(*lauf.dm(), datei).Ergebnis),
                 int(TExportErgebnis::Geschrieben));
        QCOMPARE(kommentarInDb(a), vonHand);

        // After loading another test and this one again, the notes show line by line.
        f.LadeVersuch(b);
        QCOMPARE(editorzeilen(), QStringList{QString()});
        f.LadeVersuch(a);
        QCOMPARE(f.Kopfdaten().KOMMENTAR, vonHand);
        const QStringList gezeigt = editorzeilen();
        QCOMPARE(gezeigt.size(), 4);
        QCOMPARE(gezeigt.first(), QStringLiteral("Erste Zeile"));
        QCOMPARE(gezeigt.last(), QStringLiteral("von Hand"));
    }
};

QTEST_MAIN(TestVersuchLaden)
#include "tst_versuch_laden.moc"
