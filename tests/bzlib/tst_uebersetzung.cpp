// Qt's own texts in German: the standard buttons of the start-up question, answered through the
// button that carries the German text, and the labels of the file dialog the exports open.
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

#include "offscreen_warnungen.h"

namespace {

QString ohneKuerzel(QString text) {
    return text.remove(QLatin1Char('&'));
}

} // namespace

class TestUebersetzung : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        OffscreenRaiseWarnungAus();
        OberflaecheEinrichten(); // the library's boxes as the program shows them
        QVERIFY(QtUebersetzungLaden());
        QVERIFY(QtUebersetzungLaden()); // a second call keeps the one translator
    }

    void frageboxSprichtDeutsch_data() {
        QTest::addColumn<QString>("knopf");
        QTest::addColumn<int>("ergebnis");
        QTest::newRow("Ignorieren") << "Ignorieren" << int(TBoxErgebnis::Ignorieren);
        QTest::newRow("Abbrechen") << "Abbrechen" << int(TBoxErgebnis::Abbrechen);
    }

    // The question of a start without settings file, as the operator sees it.
    void frageboxSprichtDeutsch() {
        QFETCH(QString, knopf);
        QFETCH(int, ergebnis);
        QStringList texte;
        QTimer antwort;
        antwort.setInterval(10);
        connect(&antwort, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) return;
            antwort.stop();
            for (QAbstractButton *b : box->buttons())
                texte << ohneKuerzel(b->text());
            for (QAbstractButton *b : box->buttons())
                if (ohneKuerzel(b->text()) == knopf) b->click();
            if (box->isVisible()) box->reject();
        });
        antwort.start();
        const TBoxErgebnis r = Meldungsbox(
            TBoxArt::Frage, QStringLiteral("INI-File nicht gefunden. Programm wird beendet."),
            TBoxKnoepfe::AbbrechenIgnorieren);
        texte.sort();
        QCOMPARE(texte, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Ignorieren")}));
        QCOMPARE(int(r), ergebnis);
    }

    // The save dialog of the CSV export (Qt's own dialog, as on a desktop without a native one).
    void dateidialogSprichtDeutsch() {
        QFileDialog dialog(nullptr, QStringLiteral("Daten exportieren"), QDir::tempPath());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto *suchen = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
        auto *name = dialog.findChild<QLabel *>(QStringLiteral("fileNameLabel"));
        auto *knoepfe = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QVERIFY(suchen && name && knoepfe);
        QCOMPARE(ohneKuerzel(suchen->text()), QStringLiteral("Suchen in:"));
        QCOMPARE(ohneKuerzel(name->text()), QStringLiteral("Dateiname:"));
        QStringList texte;
        for (QAbstractButton *b : knoepfe->buttons())
            texte << ohneKuerzel(b->text());
        texte.sort();
        QCOMPARE(texte, (QStringList{QStringLiteral("Abbrechen"), QStringLiteral("Speichern")}));
    }
};

QTEST_MAIN(TestUebersetzung)
#include "tst_uebersetzung.moc"
