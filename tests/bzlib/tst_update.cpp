// The update file: its line kinds, its numbered archive, and the file helpers it uses
// (copy with SZDD expansion, delete with notices).
#include "TempAppPath.h"
#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_Eingabe.h"
#include "bzlib/BZLIB_FIL.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/platform_ui.h"

#include <QtTest>

#include <QLabel>
#include <QPushButton>

namespace {

const QString keiner = QStringLiteral("<none>");

// A small SZDD ("compress.exe") compressor: header, then groups of a flag byte and eight items,
// a set bit a literal byte, a clear bit a two-byte reference into the 4096-byte ring window.
QByteArray szdd(const QByteArray &daten) {
    QByteArray out("SZDD\x88\xF0\x27\x33", 8);
    out += 'A';
    out += '\0';
    for (int i = 0; i < 4; ++i)
        out += char((quint32(daten.size()) >> (8 * i)) & 0xFF);
    const int n = int(daten.size());
    int pos = 0;
    while (pos < n) {
        const qsizetype flagIndex = out.size();
        out += '\0';
        quint8 flags = 0;
        for (int bit = 0; bit < 8 && pos < n; ++bit) {
            int bestLen = 0, bestAt = 0;
            for (int k = std::max(0, pos - 4000); k < pos; ++k) {
                int l = 0;
                while (l < 18 && pos + l < n && daten[k + l] == daten[pos + l])
                    ++l;
                if (l > bestLen) {
                    bestLen = l;
                    bestAt = k;
                }
            }
            if (bestLen >= 3) {
                const int ring = (bestAt + 4096 - 16) & 0xFFF;
                out += char(ring & 0xFF);
                out += char(((ring >> 4) & 0xF0) | (bestLen - 3));
                pos += bestLen;
            } else {
                flags |= quint8(1u << bit);
                out += daten[pos++];
            }
        }
        out[flagIndex] = char(flags);
    }
    return out;
}

QByteArray beispieltext() {
    QByteArray text;
    for (int i = 0; i < 60; ++i)
        text += "[PROGRAMM]\r\nHintdauer=" + QByteArray::number(i * 37) + "\r\nCOM_Logging=ja\r\n";
    return text;
}

QByteArray zufall(int n) {
    QByteArray b;
    quint32 x = 12345;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b += char(x >> 24);
    }
    return b;
}

// Answers every notice dialog that opens and keeps its text.
class THinweise : public QObject {
public:
    QStringList texte;
    THinweise() {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto *d = qobject_cast<TFoEingabe *>(QApplication::activeModalWidget())) {
                texte << d->Label1->text();
                d->OKBtn->click();
            }
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

} // namespace

class TestUpdate : public QObject {
    Q_OBJECT

    QString update(const TempAppPath &app) const {
        return app.configPath() + QStringLiteral("/UPDATE.INI");
    }
    QString archiv(const TempAppPath &app, const QString &nummer) const {
        return app.configPath() + QStringLiteral("/UPDATES/Update_") + nummer +
               QStringLiteral(".INI");
    }

private slots:
    void initTestCase() { OberflaecheEinrichten(); } // the notices appear as the program shows them
    void zeilen_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QByteArray>("upd");
        QTest::addColumn<QStringList>("erwartet"); // SECTION|key|value, value <none> = missing
        const QByteArray ab = "[A]\r\nx=1\r\n[B]\r\ny=2\r\nz=3\r\n";
        QTest::newRow("key=value in a section")
            << ab << QByteArray("[B]\r\ny=20\r\nneu=wert mit = drin\r\n")
            << QStringList{"B|y|20", "B|neu|wert mit = drin", "A|x|1"};
        QTest::newRow("new section")
            << ab << QByteArray("[Neu]\r\nk=v\r\n") << QStringList{"NEU|k|v"};
        QTest::newRow("section names in any case")
            << ab << QByteArray("[b]\r\nY=22\r\n") << QStringList{"B|y|22"};
        QTest::newRow("key before any section ignored")
            << ab << QByteArray("x=5\r\n[A]\r\n") << QStringList{"A|x|1"};
        QTest::newRow("REN_KEY before any section")
            << QByteArray("[PROGRAMM]\r\nHintdauer=3000\r\n")
            << QByteArray("REN_KEY PROGRAMM,Hintdauer,Tooltipzeit\r\n")
            << QStringList{"PROGRAMM|Hintdauer|<none>", "PROGRAMM|Tooltipzeit|3000"};
        QTest::newRow("REN_KEY blanks and any case")
            << ab << QByteArray("ren_key  b , y ,  w  \r\n") << QStringList{"B|y|<none>", "B|w|2"};
        QTest::newRow("REN_KEY of a missing key changes nothing")
            << ab << QByteArray("REN_KEY B,fehlt,z\r\n") << QStringList{"B|z|3"};
        QTest::newRow("REN_KEY to its own name keeps the value")
            << ab << QByteArray("REN_KEY B,y,Y\r\n") << QStringList{"B|y|2"};
        QTest::newRow("DEL_SECTION")
            << ab << QByteArray("DEL_SECTION a\r\n") << QStringList{"A|x|<none>", "B|y|2"};
        QTest::newRow("DEL_KEY") << ab << QByteArray("Del_Key B, y\r\n")
                                 << QStringList{"B|y|<none>", "B|z|3"};
        QTest::newRow("comments")
            << ab << QByteArray("; DEL_SECTION A\r\n// DEL_SECTION B\r\n[B]\r\ny=7 // alt 2\r\n")
            << QStringList{"A|x|1", "B|y|7"};
        QTest::newRow("commands in order") << ab << QByteArray("DEL_SECTION B\r\n[B]\r\ny=9\r\n")
                                           << QStringList{"B|y|9", "B|z|<none>"};
        QTest::newRow("header without ] ends the section")
            << ab << QByteArray("[B]\r\n[C\r\ny=8\r\n") << QStringList{"B|y|2", "C|y|<none>"};
        QTest::newRow("malformed commands change nothing")
            << ab
            << QByteArray("DEL_SECTION\r\nDEL_SECTIONA\r\nDEL_KEY\r\nDEL_KEY ,x\r\nDEL_KEY A\r\n"
                          "DEL_KEY A,\r\nREN_KEY\r\nREN_KEY A\r\nREN_KEY A,x\r\nREN_KEY ,,\r\n"
                          "REN_KEY A,x,\r\n[\r\n[]\r\n=x\r\nohne Gleich\r\n")
            << QStringList{"A|x|1", "B|y|2", "B|z|3"};
        QTest::newRow("binary bytes")
            << ab << QByteArray("\x00\x01[B\x00]\r\n\xff\xfe=\x00\r\n[B]\r\ny=\x80\r\n", 24)
            << QStringList{"A|x|1", "B|y|€", "B|z|3"};
        QTest::newRow("lone CR line ends")
            << ab << QByteArray("[A]\rx=4\r[B]\rz=5") << QStringList{"A|x|4", "B|z|5"};
    }
    void zeilen() {
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, upd);
        QFETCH(QStringList, erwartet);
        TempAppPath app;
        app.schreibeIni(ini);
        TempAppPath::schreiben(update(app), upd);
        app.aktivieren();
        ApplyUpdateIni();
        IniFreigeben();
        for (const QString &e : erwartet) {
            const QStringList t = e.split(QLatin1Char('|'));
            bool gefunden = false;
            const QString wert = app.wertAufPlatte(t[0], t[1], &gefunden);
            QCOMPARE(t[0] + '|' + t[1] + '|' + (gefunden ? wert : keiner), e);
        }
        QCOMPARE(TempAppPath::lesen(archiv(app, QStringLiteral("001"))), upd);
    }

    void zweiUpdatesArchiviert() {
        TempAppPath app;
        app.schreibeIni("[A]\r\nx=1\r\n");
        app.aktivieren();
        const QByteArray erstes = "[A]\r\nx=2\r\n";
        const QByteArray zweites = "[A]\r\ny=3\r\n";
        TempAppPath::schreiben(update(app), erstes);
        ApplyUpdateIni();
        QVERIFY(!QFile::exists(update(app)));
        TempAppPath::schreiben(update(app), zweites);
        ApplyUpdateIni();
        QVERIFY(!QFile::exists(update(app)));
        QCOMPARE(TempAppPath::lesen(archiv(app, QStringLiteral("001"))), erstes);
        QCOMPARE(TempAppPath::lesen(archiv(app, QStringLiteral("002"))), zweites);
        QCOMPARE(app.wertAufPlatte(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("2"));
        QCOMPARE(app.wertAufPlatte(QStringLiteral("A"), QStringLiteral("y")), QStringLiteral("3"));
    }

    void archivnummer_data() {
        QTest::addColumn<QList<int>>("vorhanden");
        QTest::addColumn<QString>("neu");
        QTest::newRow("first") << QList<int>() << "001";
        QTest::newRow("after two") << QList<int>{1, 2} << "003";
        QTest::newRow("smallest gap") << QList<int>{1, 3} << "002";
        QList<int> alle;
        for (int i = 1; i <= 999; ++i)
            alle << i;
        QTest::newRow("beyond 999") << alle << "1000";
    }
    void archivnummer() {
        QFETCH(QList<int>, vorhanden);
        QFETCH(QString, neu);
        TempAppPath app;
        app.aktivieren();
        for (int n : vorhanden)
            TempAppPath::schreiben(
                archiv(app, QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'))), "alt");
        TempAppPath::schreiben(update(app), "[A]\r\nx=1\r\n");
        ApplyUpdateIni();
        QCOMPARE(TempAppPath::lesen(archiv(app, neu)), QByteArray("[A]\r\nx=1\r\n"));
        QCOMPARE(QDir(app.configPath() + QStringLiteral("/UPDATES")).count(),
                 uint(vorhanden.size() + 3)); // with . and ..
    }

    // Without an update file nothing happens; an update that cannot be archived is not applied
    // and stays for the next start.
    void nichtAngewendet_data() {
        QTest::addColumn<QString>("lage");
        QTest::newRow("no update file") << "keine";
        QTest::newRow("archive folder cannot be made") << "updatesdatei";
    }
    void nichtAngewendet() {
        QFETCH(QString, lage);
        TempAppPath app;
        const QByteArray ini = "[A]\r\nx=1\r\n";
        app.schreibeIni(ini);
        app.aktivieren();
        if (lage == QLatin1String("updatesdatei")) {
            TempAppPath::schreiben(app.configPath() + QStringLiteral("/UPDATES"), "Datei");
            TempAppPath::schreiben(update(app), "[A]\r\nx=2\r\n");
        }
        ApplyUpdateIni();
        QCOMPARE(app.liesIni(), ini);
        QCOMPARE(QFile::exists(update(app)), lage != QLatin1String("keine"));
        if (lage == QLatin1String("keine"))
            QVERIFY(!QFile::exists(app.configPath() + QStringLiteral("/UPDATES")));
    }

    void kopieren_data() {
        QTest::addColumn<QByteArray>("quelle"); // bytes of the source file
        QTest::addColumn<QByteArray>("ziel");   // expected bytes of the target
        QTest::addColumn<bool>("ok");
        const QByteArray text = beispieltext();
        const QByteArray binaer = zufall(700) + QByteArray(300, '\0') + zufall(200);
        QTest::newRow("plain text unchanged") << text << text << true;
        QTest::newRow("binary unchanged") << binaer << binaer << true;
        QTest::newRow("empty file") << QByteArray() << QByteArray() << true;
        QTest::newRow("SZDD text expanded") << szdd(text) << text << true;
        QTest::newRow("SZDD binary expanded") << szdd(binaer) << binaer << true;
        QTest::newRow("SZDD of literals only") << szdd("abc") << QByteArray("abc") << true;
        QTest::newRow("SZDD of nothing") << szdd(QByteArray()) << QByteArray() << true;
        QByteArray kaputt = szdd(text);
        kaputt[8] = 'X'; // unknown compression mode
        QTest::newRow("broken SZDD header") << kaputt << QByteArray("vorher") << false;
    }
    void kopieren() {
        QFETCH(QByteArray, quelle);
        QFETCH(QByteArray, ziel);
        QFETCH(bool, ok);
        TempAppPath app;
        app.aktivieren();
        const QString von = app.pfad(QStringLiteral("quelle.in_"));
        const QString nach = app.pfad(QStringLiteral("ziel.ini"));
        TempAppPath::schreiben(von, quelle);
        TempAppPath::schreiben(nach, "vorher");
        QCOMPARE(KopiereDatei(von, nach), ok);
        QCOMPARE(TempAppPath::lesen(nach), ziel);
        QCOMPARE(TempAppPath::lesen(von), quelle);
    }

    void kopierenScheitert_data() {
        QTest::addColumn<QString>("von");
        QTest::addColumn<QString>("nach");
        QTest::newRow("source missing") << "fehlt.txt"
                                        << "ziel.txt";
        QTest::newRow("target folder missing") << "da.txt"
                                               << "fehlt/ziel.txt";
        QTest::newRow("target is a folder") << "da.txt"
                                            << "Config";
    }
    void kopierenScheitert() {
        QFETCH(QString, von);
        QFETCH(QString, nach);
        TempAppPath app;
        app.aktivieren();
        TempAppPath::schreiben(app.pfad(QStringLiteral("da.txt")), "inhalt");
        QVERIFY(!KopiereDatei(app.pfad(von), app.pfad(nach)));
        QVERIFY(!QFile::exists(app.pfad(QStringLiteral("ziel.txt"))));
    }

    void kopierenMitMakros() {
        TempAppPath app;
        app.aktivieren();
        // The names keep their case after the macro: this file system tells case apart.
        TempAppPath::schreiben(app.pfad(QStringLiteral("Quelle.txt")), szdd("Makro"));
        QVERIFY(
            KopiereDatei(QStringLiteral("$APPPATH/Quelle.txt"), QStringLiteral("$APPPATH/z.txt")));
        QCOMPARE(TempAppPath::lesen(app.pfad(QStringLiteral("z.txt"))), QByteArray("Makro"));
    }

    void loeschen_data() {
        QTest::addColumn<QString>("lage");
        QTest::addColumn<bool>("geloescht");
        QTest::addColumn<QStringList>("hinweise"); // parts of each notice, in order
        QTest::newRow("plain file") << "datei" << true << QStringList();
        QTest::newRow("read-only file") << "schreibgeschuetzt" << true << QStringList();
        QTest::newRow("name with macro") << "makro" << true << QStringList();
        QTest::newRow("missing file: no notices") << "fehlt" << false << QStringList();
        QTest::newRow("undeletable: three notices")
            << "ordner" << false
            << QStringList{"konnte nicht gelöscht werden:(V1)|Attributs: 0000100000000000",
                           "konnte nicht gelöscht werden(V2):|Attributs: 0000100000000000",
                           "konnte nicht gelöscht werden(V3)"};
    }
    void loeschen() {
        QFETCH(QString, lage);
        QFETCH(bool, geloescht);
        QFETCH(QStringList, hinweise);
        TempAppPath app;
        app.aktivieren();
        QString name = app.pfad(QStringLiteral("weg.txt"));
        QString datei = name;
        if (lage == QLatin1String("makro")) {
            name = QStringLiteral("$APPPATH/weg.txt");
            datei = app.pfad(QStringLiteral("weg.txt"));
        }
        if (lage == QLatin1String("ordner"))
            TempAppPath::schreiben(datei + QStringLiteral("/inhalt"), "x"); // a full folder
        else if (lage != QLatin1String("fehlt"))
            TempAppPath::schreiben(datei, "x");
        if (lage == QLatin1String("schreibgeschuetzt"))
            QFile::setPermissions(datei, QFileDevice::ReadOwner);

        THinweise notices;
        QCOMPARE(LoescheDatei(name), geloescht);
        QCOMPARE(notices.texte.size(), hinweise.size());
        for (int i = 0; i < hinweise.size(); ++i)
            for (const QString &teil : hinweise[i].split(QLatin1Char('|')))
                QVERIFY2(notices.texte[i].contains(teil), qPrintable(notices.texte[i]));
        QCOMPARE(QFileInfo::exists(datei), lage == QLatin1String("ordner"));
    }
};

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"
