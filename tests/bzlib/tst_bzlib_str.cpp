// Text and number functions: field splitting, tolerant number and date parsing, identifiers.
#include "bzlib/BZLIB_STR.h"

#include <QtTest>

#include <cmath>

class TestBzlibStr : public QObject {
    Q_OBJECT

private slots:
    void init() { Formate() = TFormate(); }

    void felder_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("feld");
        QTest::newRow("third of a,,c") << "a,,c" << 3 << "c";
        QTest::newRow("empty field counts") << "a,,c" << 2 << "";
        QTest::newRow("beyond the end") << "a,b" << 4 << "";
        QTest::newRow("first") << "Z1,2#" << 1 << "Z1";
        QTest::newRow("last without separator") << "a,b" << 2 << "b";
        QTest::newRow("n = 0") << "a,b" << 0 << "";
    }
    void felder() {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, feld);
        QCOMPARE(KommaFeld(text, n), feld);
        Formate().ListSeparator = QLatin1Char(',');
        QCOMPARE(CsvFeld(text, n), feld);
    }

    void ganzzahlen_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("komma");
        QTest::addColumn<int>("intAusText");
        QTest::newRow("plain") << "42" << 42 << 42;
        QTest::newRow("x7 is no number") << "x7" << 0 << 0;
        QTest::newRow("12,5 is no integer") << "12,5" << 12 << 0;
        QTest::newRow("leading run") << "17 V" << 0 << 17;
        QTest::newRow("negative") << "-3" << -3 << -3;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("overflow") << "99999999999" << 0 << 0;
    }
    void ganzzahlen() {
        QFETCH(QString, text);
        QFETCH(int, komma);
        QFETCH(int, intAusText);
        // KommaFeldInt reads the first field: "12,5" gives the field "12".
        QCOMPARE(KommaFeldInt(text, 1), komma);
        QCOMPARE(IntAusText(text), intAusText);
    }

    void zahlAusText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("wert");
        QTest::newRow("comma") << "12,5" << true << 12.5;
        QTest::newRow("point with unit") << "12.5 V" << true << 12.5;
        QTest::newRow("blanks around negative") << "  -3,25  " << true << -3.25;
        QTest::newRow("empty") << "" << true << 0.0;
        QTest::newRow("two marks") << "1.234,5" << false << 0.0;
        QTest::newRow("letters only") << "V" << false << 0.0;
        QTest::newRow("minus inside") << "1-2" << false << 0.0;
    }
    void zahlAusText() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, wert);
        double v = -1;
        QCOMPARE(ZahlAusText(text, v), ok);
        if (ok)
            QCOMPARE(v, wert);
        else
            QVERIFY_THROWS_EXCEPTION(EConvertError, ZahlAusText(text));
    }

    void zahlAusTextSonderwerte() {
        QVERIFY(std::isinf(ZahlAusText(QStringLiteral("inf"))));
        QVERIFY(std::isnan(ZahlAusText(QStringLiteral("NAN"))));
        Formate().DecimalSeparator = QLatin1Char('.');
        QCOMPARE(ZahlAusText(QStringLiteral("7,25")), 7.25);
    }

    void formatierung() {
        QCOMPARE(NullenLinks(5, 3), QStringLiteral("005"));
        QCOMPARE(NullenLinks(1234, 3), QStringLiteral("123"));
        QCOMPARE(AuffuellenRechts(QStringLiteral("LOG"), 10), QStringLiteral("LOG       "));
        QCOMPARE(AuffuellenRechts(QStringLiteral("ABCDEFGHIJKL"), 10),
                 QStringLiteral("ABCDEFGHIJ"));
        QCOMPARE(FloatToStrNk(2, 3.14159), QStringLiteral("3,14"));
        QCOMPARE(FloatToStrNk(0, 3.6), QStringLiteral("4"));
        QCOMPARE(FloatToStrGeneral(12.5), QStringLiteral("12,5"));
        Formate().DecimalSeparator = QLatin1Char('.');
        QCOMPARE(FloatToStrNk(3, -1.5), QStringLiteral("-1.500"));
        QCOMPARE(BitsAlsText(0x0005), QStringLiteral("1010000000000000"));
        const QDateTime t(QDate(2024, 1, 31), QTime(7, 5, 9, 42));
        QCOMPARE(ZeitStempel(t), QStringLiteral("240131070509"));
        QCOMPARE(ZeitMitMs(t), QStringLiteral("07:05:09:042"));
    }

    void datumUndZeit_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("datum");
        QTest::newRow("six digits") << "240131" << QDate(2024, 1, 31);
        QTest::newRow("eight digits") << "20240131" << QDate(2024, 1, 31);
        QTest::newRow("zeros") << "000000" << QDate(2099, 12, 31);
        QTest::newRow("month 13") << "241301" << QDate(2099, 12, 31);
        QTest::newRow("blank") << "  " << QDate(2099, 12, 31);
        QTest::newRow("garbage") << "ab" << QDate(2099, 12, 31);
    }
    void datumUndZeit() {
        QFETCH(QString, text);
        QFETCH(QDate, datum);
        QCOMPARE(DatumAusText(text), datum);
    }

    void zeitAusText() {
        QCOMPARE(ZeitAusText(QStringLiteral("235959")), QTime(23, 59, 59));
        QCOMPARE(ZeitAusText(QStringLiteral("0")), QTime(0, 0));
        QCOMPARE(ZeitAusText(QStringLiteral("256000")), QTime(0, 0));
    }

    void wahrheitswerte() {
        QVERIFY(TextToBool(QStringLiteral("  Ja ")));
        QVERIFY(TextToBool(QStringLiteral("i.o.")));
        QVERIFY(TextToBool(QStringLiteral("-1")));
        QVERIFY(!TextToBool(QStringLiteral("nein")));
        QVERIFY(!TextToBool(QString()));
        QCOMPARE(BoolToText(true), QStringLiteral("true"));
        Formate().Localized_Boolean = true;
        QCOMPARE(BoolToText(false), QStringLiteral("nein"));
        QVERIFY(IstJaZeichen(QStringLiteral("0J"), 2));
        QVERIFY(!IstJaZeichen(QStringLiteral("0J"), 3));
        QVERIFY(IstZahl(QStringLiteral(" -1,5 ")));
        QVERIFY(!IstZahl(QStringLiteral("1e5")));
    }

    void bezeichner_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("ergebnis");
        QTest::newRow("umlaut and dot") << QStringLiteral("Prüfstand 2.ini") << "PRUEFSTAND_2_INI";
        QTest::newRow("tag dropped") << "a<b>c"
                                     << "AC";
        QTest::newRow("sharp s and slash") << QStringLiteral("Maß/x\\y") << "MASS_X_Y";
        QTest::newRow("other characters dropped") << "a;b*c€"
                                                  << "ABC";
        QTest::newRow("quote") << "\"x\""
                               << "_X_";
    }
    void bezeichner() {
        QFETCH(QString, text);
        QFETCH(QString, ergebnis);
        QCOMPARE(Bezeichner(text), ergebnis);
    }

    void ersetzen() {
        QCOMPARE(ErsetzeErstes(QStringLiteral("aXbxc"), QStringLiteral("x"), QStringLiteral("-")),
                 QStringLiteral("a-bxc"));
        QCOMPARE(ErsetzeAlle(QStringLiteral("aXbxc"), QStringLiteral("x"), QString()),
                 QStringLiteral("abc"));
        // The inserted text is not searched again.
        QCOMPARE(ErsetzeAlle(QStringLiteral("ab"), QStringLiteral("a"), QStringLiteral("aa")),
                 QStringLiteral("aab"));
    }

    void druckbar() {
        QCOMPARE(Druckbar(QStringLiteral("a\tb\r\nc")), QStringLiteral("a b  c"));
        const QString behalten = QStringLiteral("€µÄÖÜßäöü");
        QCOMPARE(Druckbar(behalten), behalten);
        QCOMPARE(Druckbar(QStringLiteral("é„")), QStringLiteral("  "));
    }

    void windows1252() {
        const QString text = QStringLiteral("Prüfung € µ „x“");
        const QByteArray bytes = ToAnsi(text);
        QCOMPARE(bytes, QByteArray("Pr\xfc"
                                   "fung \x80 \xb5 \x84x\x93"));
        QCOMPARE(FromAnsi(bytes), text);
        QCOMPARE(ToAnsi(QStringLiteral("日")), QByteArray("?"));
    }

    void windows1252UndefinierteBytesBleiben() {
        // 0x81, 0x8D, 0x8F, 0x90 and 0x9D name no character; a file holding one is written
        // back with the same byte.
        const QByteArray bytes("a\x81"
                               "b\x8d\x8f\x90\x9d",
                               7);
        QCOMPARE(ToAnsi(FromAnsi(bytes)), bytes);
        QCOMPARE(ToAnsi(QString(QChar(0x80))), QByteArray("?"));
    }
};

QTEST_GUILESS_MAIN(TestBzlibStr)
#include "tst_bzlib_str.moc"
