// Cutting replies out of the receive buffer and reading the status reply: complete, split at
// every point, behind stale text, error replies, field conversions. No socket is involved: the
// buffer is fed as the data event would feed it.
#include "link/Anlagentexte.h"
#include "link/StandLink.h"

#include "Statusantwort.h"
#include "TempAppPath.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// The command of that letter went out (offline nothing is written): its reply is awaited.
void erwarte(TStandLink &l, QChar buchstabe) {
    l.Sende(QString(buchstabe));
}

void fuettere(TStandLink &l, const QString &text) {
    l.Empfangen(text);
}

// A status reply of a stand that holds a record the shown test lacks: the link will ask for it.
void datenanforderungAn(TStandLink &l) {
    const auto gezeigt = l.Hooks.VersuchskopfAuftragskey;
    l.Hooks.VersuchskopfAuftragskey = [] { return 9; };
    erwarte(l, QLatin1Char('Z'));
    fuettere(l, Statusantwort().setze(4, 9).setze(13, 1).text());
    l.Hooks.VersuchskopfAuftragskey = gezeigt;
    QVERIFY(l.DatenAnfordern());
}

// Everything a reply can change, as one comparable text.
QString abbild(const TStandLink &l) {
    const TAnlagenzustand &a = l.Anlage;
    QStringList t;
    t << a.Anlagenzeit.toString(Qt::ISODate) << QString::number(a.Anlagenstatus)
      << QString::number(a.Betriebsart) << QString::number(a.AnlagenAuftragskey)
      << QString::number(a.VersuchAktiv) << QString::number(a.AktiverStrang)
      << QString::number(a.AktiverPruefling) << QString::number(a.Fehlercode)
      << QString::number(a.Fehlerort) << QString::number(a.LaudaStoerung)
      << QString::number(a.LaudaBereit) << QString::number(a.SchutztuerVerriegelt)
      << QString::number(a.NetzteilSiOK) << QString::number(a.LaudaSiOK)
      << QString::number(a.DruckluftOK) << QString::number(a.KuehlwasserFehlt)
      << QString::number(a.SchluesselAktiv) << QString::number(a.Counter_Anlage)
      << QString::number(a.Datensaetze_Anlage) << QString::number(a.Temp_Ruecklauf)
      << QString::number(a.Temp_PKWVorlauf) << QString::number(a.Iststrom)
      << QString::number(a.Strangtemperatur[1]) << QString::number(a.Strangtemperatur[2])
      << QString::number(a.Strangtemperatur[3]) << QString::number(a.NeuerStatus);
    for (int p : Pruefplaetze) {
        const TBauteilwerte &w = l.Bauteilwerte[size_t(p)];
        for (double v : {w.TEMP_MAX, w.TEMP_MIN, w.VF_ANFANG, w.VF_ENDE, w.VM_ANFANG, w.VM_ENDE,
                         w.TVM_ANFANG, w.TVM_ENDE, w.IG, w.VG})
            t << QString::number(v);
        t << QString::number(w.Bauteilstatus) << QString::number(w.FUNKTION);
    }
    t << QString(l.ErwarteteAntwort()) << QString::number(l.AntwortOffen())
      << QString::number(l.StatusAbfragen()) << QString::number(l.DatenAnfordern())
      << QString::number(l.EichdatenAnfordern()) << QString::number(l.ZeitSenden()) << l.Uhrzeit()
      << l.Canstatus() << l.Empfangspuffer().Text();
    return t.join(QLatin1Char('|'));
}

// A reply with a different value in every field, so that a shifted field shows.
Statusantwort volleAntwort() {
    Statusantwort s;
    s.setze(1, QStringLiteral("240131083015")).setze(2, 1).setze(3, 2).setze(4, 417);
    s.setze(5, 1).setze(6, 2).setze(7, 13).setze(8, 117).setze(9, 13);
    s.setze(10, QStringLiteral("0123456789ABCDE+GHIJKLMNOPQRSTabcdefghijklmnopqrst"));
    s.setze(11, QStringLiteral("01111101")).setze(12, 55).setze(13, 10);
    for (int k = 1; k <= 18; ++k) {
        const int werte[] = {1000 + k, 200 + k, 900 + k, 950 + k,  500 + k,
                             600 + k,  k,       10 + k,  15000 + k};
        for (int off = 0; off < 9; ++off)
            s.setzeBlock(k, off, werte[off]);
    }
    s.setzeBlock(1, 6, 65535);
    s.setze(176, 215).setze(177, -30).setze(178, 1505);
    s.setze(179, 301).setze(180, 302).setze(181, 303);
    return s;
}

QString spaeteDatenantwort() {
    return QStringLiteral("D417,240131083000,5,100,0,3,1,250,240,900,950,500,600,0,12,15000,0,"
                          "1500,300,250,240#");
}

} // namespace

class TestCheckempfang : public QObject {
    Q_OBJECT

    TempAppPath m_app;

private slots:
    void initTestCase() {
        m_app.aktivieren();
        AppName = QStringLiteral("tst_checkempfang");
        CommonAppPath = m_app.pfad(QStringLiteral("common"));
        COM_Logging = true;
    }

    void statusantwort_fuellt_anlage_und_bauteilwerte() {
        TStandLink l;
        QList<qint32> geladen;
        int vorlauf = 0;
        int anzeigen = 0;
        l.Hooks.tvj = [](int p, double vm) { return p * 1000.0 + vm; };
        QObject::connect(&l, &TStandLink::StandAuftragGeaendert,
                         [&](qint32 key) { geladen << key; });
        l.Hooks.VorlaufpunkteAnhaengen = [&] { ++vorlauf; };
        l.Hooks.CheckAnlagenanzeige = [&] { ++anzeigen; };
        l.Hooks.VersuchskopfDatensaetze = [] { return 8; };
        l.Bauteilwerte[11].FUNKTION = 77;
        l.StatusAnfordern();
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, volleAntwort().text());

        QVERIFY(l.Empfangspuffer().isEmpty());
        QVERIFY(!l.AntwortOffen());
        QVERIFY(l.ErwarteteAntwort().isNull());
        QVERIFY(!l.StatusAbfragen());
        const TAnlagenzustand &a = l.Anlage;
        QCOMPARE(a.Anlagenzeit, QDateTime(QDate(2024, 1, 31), QTime(8, 30, 15)));
        QCOMPARE(l.Uhrzeit(), QStringLiteral("08:30"));
        QVERIFY(l.ZeitSenden()); // a stand clock in 2024 is years off
        QCOMPARE(a.Anlagenstatus, quint8(1));
        QCOMPARE(a.Betriebsart, quint8(2));
        QCOMPARE(a.AnlagenAuftragskey, 417);
        QVERIFY(a.VersuchAktiv);
        QVERIFY(l.EichdatenAnfordern());
        QCOMPARE(a.AktiverStrang, 2);
        QCOMPARE(a.AktiverPruefling, 13);
        QCOMPARE(a.Fehlercode, 117);
        QCOMPARE(a.Fehlerort, 13);
        QCOMPARE(l.Canstatus(), QStringLiteral("0123456789 ABCDE+GHIJ KLMNOPQRST abcdefghij "
                                               "klmnopqrst"));
        QCOMPARE(l.Canstatusfarbe(), TCanfarbe::Gelb);
        QCOMPARE(a.Counter_Anlage, 55);
        QCOMPARE(a.Datensaetze_Anlage, 10);
        QCOMPARE(a.Temp_Ruecklauf, 21.5);
        QCOMPARE(a.Temp_PKWVorlauf, -3.0);
        QCOMPARE(a.Iststrom, 150.5);
        QCOMPARE(a.Strangtemperatur[1], 30.1);
        QCOMPARE(a.Strangtemperatur[3], 30.3);
        QVERIFY(a.NeuerStatus);
        QVERIFY(l.DatenAnfordern());
        QCOMPARE(geladen, QList<qint32>{417});
        QCOMPARE(vorlauf, 1);
        QVERIFY(anzeigen >= 1);

        for (int k = 1; k <= 18; ++k) {
            const int p = Pruefplaetze[size_t(k - 1)];
            const TBauteilwerte &w = l.Bauteilwerte[size_t(p)];
            QCOMPARE(w.TEMP_MAX, (1000 + k) / 10.0);
            QCOMPARE(w.TEMP_MIN, (200 + k) / 10.0);
            QCOMPARE(w.VF_ANFANG, 900.0 + k);
            QCOMPARE(w.VF_ENDE, 950.0 + k);
            QCOMPARE(w.VM_ANFANG, 500.0 + k);
            QCOMPARE(w.VM_ENDE, 600.0 + k);
            QCOMPARE(w.TVM_ANFANG, p * 1000.0 + 500 + k);
            QCOMPARE(w.TVM_ENDE, p * 1000.0 + 600 + k);
            QCOMPARE(w.Bauteilstatus, qint16(k == 1 ? -1 : k));
            QCOMPARE(w.IG, (10 + k) / 10.0);
            QCOMPARE(w.VG, 15000.0 + k);
        }
        QCOMPARE(l.Bauteilwerte[11].TEMP_MAX, 100.7); // block 7
        QCOMPARE(l.Bauteilwerte[21].TEMP_MAX, 101.3); // block 13
        QCOMPARE(l.Bauteilwerte[11].FUNKTION, qint16(77));
        QCOMPARE(l.Bauteilwerte[7].TEMP_MAX, 0.0);
    }

    void zehntel_data() {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<double>("wert");
        QTest::newRow("1234 -> 123.4") << "1234" << 123.4;
        QTest::newRow("negative") << "-5" << -0.5;
        QTest::newRow("not a number reads 0") << "12a" << 0.0;
        QTest::newRow("empty reads 0") << "" << 0.0;
    }
    void zehntel() {
        QFETCH(QString, feld);
        QFETCH(double, wert);
        TStandLink l;
        l.Anlage.Iststrom = -99;
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, Statusantwort().setze(178, feld).text());
        QCOMPARE(l.Anlage.Iststrom, wert);
    }

    void uhr_data() {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QDateTime>("zeit");
        QTest::addColumn<QString>("anzeige");
        QTest::newRow("24 01 31 08 30 15")
            << "240131083015" << QDateTime(QDate(2024, 1, 31), QTime(8, 30, 15)) << "08:30";
        QTest::newRow("four-digit year")
            << "20240131083015" << QDateTime(QDate(2024, 1, 31), QTime(8, 30, 15)) << "08:30";
        QTest::newRow("invalid date gives 2099-12-31")
            << "241341083015" << QDateTime(QDate(2099, 12, 31), QTime(8, 30, 15)) << "08:30";
        QTest::newRow("invalid time gives midnight")
            << "240131256199" << QDateTime(QDate(2024, 1, 31), QTime(0, 0)) << "25:61";
    }
    void uhr() {
        QFETCH(QString, feld);
        QFETCH(QDateTime, zeit);
        QFETCH(QString, anzeige);
        TStandLink l;
        QSignalSpy spy(&l, &TStandLink::UhrzeitGeaendert);
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, Statusantwort().setze(1, feld).text());
        QCOMPARE(l.Anlage.Anlagenzeit, zeit);
        QCOMPARE(l.Uhrzeit(), anzeige);
        QCOMPARE(spy.count(), 1);
    }

    void uhrabweichung_data() {
        QTest::addColumn<int>("sekunden");
        QTest::addColumn<bool>("zeitSenden");
        QTest::newRow("same time") << 0 << false;
        QTest::newRow("2:59 behind") << -179 << false;
        QTest::newRow("2:59 ahead") << 179 << false;
        QTest::newRow("3:01 behind") << -181 << true;
        QTest::newRow("3:01 ahead") << 181 << true;
    }
    void uhrabweichung() {
        QFETCH(int, sekunden);
        QFETCH(bool, zeitSenden);
        TStandLink l;
        // A reply before it leaves the opposite decision.
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, Statusantwort()
                        .setzeUhr(QDateTime::currentDateTime().addSecs(zeitSenden ? 0 : 3600))
                        .text());
        QCOMPARE(l.ZeitSenden(), !zeitSenden);
        erwarte(l, QLatin1Char('Z'));
        fuettere(l,
                 Statusantwort().setzeUhr(QDateTime::currentDateTime().addSecs(sekunden)).text());
        QCOMPARE(l.ZeitSenden(), zeitSenden);
    }

    void flags_data() {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("vollstaendig");
        // Expected flags in field order; the old values are all true.
        QTest::newRow("0,1,1,1,1,1,0,1") << "01111101"
                                         << "01111101" << true;
        QTest::newRow("any other digit is true") << "90000005"
                                                 << "10000001" << true;
        QTest::newRow("extra characters ignored") << "000000001"
                                                  << "00000000" << true;
        QTest::newRow("seven characters stop at the eighth") << "0000000"
                                                             << "00000001" << false;
        QTest::newRow("letter stops the reply") << "00x00000"
                                                << "00111111" << false;
        QTest::newRow("empty field") << ""
                                     << "11111111" << false;
    }
    void flags() {
        QFETCH(QString, feld);
        QFETCH(QString, flags);
        QFETCH(bool, vollstaendig);
        TStandLink l;
        datenanforderungAn(l);
        TAnlagenzustand &a = l.Anlage;
        a.NeuerStatus = false;
        for (bool *f : {&a.LaudaStoerung, &a.LaudaBereit, &a.SchutztuerVerriegelt, &a.NetzteilSiOK,
                        &a.LaudaSiOK, &a.DruckluftOK, &a.KuehlwasserFehlt, &a.SchluesselAktiv})
            *f = true;
        a.Counter_Anlage = -1;
        a.Temp_Ruecklauf = -1;
        l.Bauteilwerte[1].TEMP_MAX = -1;
        int anzeigen = 0;
        l.Hooks.CheckAnlagenanzeige = [&] { ++anzeigen; };
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, Statusantwort().setze(11, feld).setze(12, 5).setzeBlock(1, 0, 300).text());

        const bool ist[] = {a.LaudaStoerung,    a.LaudaBereit,    a.SchutztuerVerriegelt,
                            a.NetzteilSiOK,     a.LaudaSiOK,      a.DruckluftOK,
                            a.KuehlwasserFehlt, a.SchluesselAktiv};
        QString istText;
        for (bool b : ist)
            istText += b ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(istText, flags);
        QCOMPARE(a.Counter_Anlage, vollstaendig ? 5 : -1);
        QCOMPARE(a.Temp_Ruecklauf, vollstaendig ? 0.0 : -1.0);
        QCOMPARE(l.Bauteilwerte[1].TEMP_MAX, vollstaendig ? 30.0 : -1.0);
        QCOMPARE(a.NeuerStatus, vollstaendig);
        QCOMPARE(l.DatenAnfordern(), !vollstaendig);
        QCOMPARE(a.Anlagenstatus, quint8(1)); // fields before 11 are stored in any case
        QVERIFY(!l.StatusAbfragen());
        QCOMPARE(anzeigen, 1);
    }

    void canstatus_data() {
        QTest::addColumn<QString>("feld");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("farbe");
        const QString plain = QStringLiteral("AAAAAAAAAABBBBBBBBBBCCCCCCCCCCDDDDDDDDDDEEEEEEEEEE");
        const QString bloecke =
            QStringLiteral("AAAAAAAAAA BBBBBBBBBB CCCCCCCCCC DDDDDDDDDD EEEEEEEEEE");
        QTest::newRow("plain is white") << plain << bloecke << int(TCanfarbe::Weiss);
        QTest::newRow("+ is yellow")
            << QString(plain).replace(12, 1, QLatin1Char('+')) << QString() << int(TCanfarbe::Gelb);
        QTest::newRow("? is yellow")
            << QString(plain).replace(49, 1, QLatin1Char('?')) << QString() << int(TCanfarbe::Gelb);
        QTest::newRow("F wins over ?")
            << QStringLiteral("?F") << QStringLiteral("?F    ") << int(TCanfarbe::Rot);
        QTest::newRow("empty field")
            << QString() << QStringLiteral("    ") << int(TCanfarbe::Weiss);
    }
    void canstatus() {
        QFETCH(QString, feld);
        QFETCH(QString, text);
        QFETCH(int, farbe);
        TStandLink l;
        QSignalSpy spy(&l, &TStandLink::CanstatusGeaendert);
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, Statusantwort().setze(10, feld).text());
        if (!text.isEmpty()) QCOMPARE(l.Canstatus(), text);
        QCOMPARE(int(l.Canstatusfarbe()), farbe);
        QCOMPARE(spy.count(), 1);
    }

    void datenanfordern_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("stand");
        QTest::addColumn<int>("kopf");
        QTest::addColumn<bool>("anfordern");
        QTest::newRow("stand holds more") << 417 << 10 << 8 << true;
        QTest::newRow("caught up") << 417 << 10 << 10 << false;
        QTest::newRow("no test registered") << 0 << 10 << 8 << false;
        QTest::newRow("header ahead") << 417 << 8 << 10 << false;
    }
    void datenanfordern() {
        QFETCH(int, key);
        QFETCH(int, stand);
        QFETCH(int, kopf);
        QFETCH(bool, anfordern);
        TStandLink l;
        if (!anfordern) datenanforderungAn(l);
        l.Hooks.VersuchskopfAuftragskey = [key] { return key; };
        l.Hooks.VersuchskopfDatensaetze = [kopf] { return kopf; };
        int geladen = 0;
        QObject::connect(&l, &TStandLink::StandAuftragGeaendert, [&](qint32) { ++geladen; });
        QCOMPARE(l.DatenAnfordern(), !anfordern);
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, Statusantwort().setze(4, key).setze(13, stand).text());
        QCOMPARE(l.DatenAnfordern(), anfordern);
        QCOMPARE(geladen, 0); // the registered test is the one shown
    }

    void statusantwort_in_stuecken_data() {
        QTest::addColumn<QString>("text");
        const QString antwort = volleAntwort().text();
        QTest::newRow("reply alone") << antwort;
        QTest::newRow("leading #") << QLatin1Char('#') + antwort;
        QTest::newRow("late data reply in front") << spaeteDatenantwort() + antwort;
    }
    void statusantwort_in_stuecken() {
        QFETCH(QString, text);
        int datenantworten = 0;
        auto neu = [&] {
            auto l = std::make_unique<TStandLink>();
            l->Hooks.Datenantwort = [&](const QString &) { ++datenantworten; };
            erwarte(*l, QLatin1Char('Z'));
            return l;
        };
        auto ganz = neu();
        fuettere(*ganz, text);
        const QString erwartet = abbild(*ganz);
        QVERIFY(ganz->Anlage.NeuerStatus);

        for (int i = 1; i < text.size(); ++i) {
            auto l = neu();
            fuettere(*l, text.left(i));
            QVERIFY2(!l->Anlage.NeuerStatus && l->AntwortOffen(), qPrintable(QString::number(i)));
            fuettere(*l, text.mid(i));
            QCOMPARE(abbild(*l), erwartet);
        }
        auto einzeln = neu();
        for (QChar c : text)
            fuettere(*einzeln, QString(c));
        QCOMPARE(abbild(*einzeln), erwartet);
        // A late data reply in front is a record that arrived: each link hands it on once.
        const bool spaet = text.startsWith(QLatin1Char('D'));
        QCOMPARE(datenantworten, spaet ? int(text.size()) + 1 : 0);
    }

    void zwei_antworten_in_einem_stueck() {
        TStandLink l;
        QStringList daten;
        l.Hooks.Datenantwort = [&](const QString &p) { daten << p; };
        const QString status = Statusantwort().text();
        erwarte(l, QLatin1Char('D'));
        fuettere(l, QStringLiteral("D1,2#") + status);
        QCOMPARE(daten, QStringList{QStringLiteral("1,2")});
        QCOMPARE(l.Empfangspuffer().Text(), status);
        QVERIFY(!l.Anlage.NeuerStatus);

        l.Checkempfang(); // no reply expected: the status reply waits
        QCOMPARE(l.Empfangspuffer().Text(), status);
        erwarte(l, QLatin1Char('Z'));
        l.Checkempfang();
        QVERIFY(l.Anlage.NeuerStatus);
        QVERIFY(l.Empfangspuffer().isEmpty());
    }

    void text_vor_dem_buchstaben_geht_mit_der_antwort() {
        TStandLink l;
        erwarte(l, QLatin1Char('S'));
        fuettere(l, QStringLiteral("xyS0#rest"));
        QVERIFY(!l.AntwortOffen());
        QVERIFY(l.StatusAbfragen());
        QCOMPARE(l.Empfangspuffer().Text(), QStringLiteral("rest"));
    }

    // A control character belongs to no reply: junk that holds the expected letter and a "#"
    // is not taken for the reply, the reply behind it is; a reply with a control character in
    // it is none and stays awaited. The rest of the buffer is what the search left.
    void steuerzeichen_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("zaehler"); // Counter_Anlage read, 0 = no status reply
        QTest::addColumn<QString>("rest");
        const QString z = Statusantwort().setze(12, 7).text();
        const QString q(QChar(0x01));
        QTest::newRow("junk with the letter, then the reply") << "xZ\x01" + z << 7 << "";
        QTest::newRow("junk pieces with the letter, each ending in #")
            << QStringLiteral("aZb") + q + "c#Z" + q + "#dZ" + QChar(0x1f) + "Z" + q + "#" + z << 7
            << "";
        QTest::newRow("junk after the letter in the same piece")
            << QStringLiteral("Z12,") + QChar(0x7f) + "3#" + z << 7 << "";
        QTest::newRow("NUL inside the reply: none yet")
            << QString(z).replace(20, 1, QChar(0)) << 0 << z.mid(21);
        QTest::newRow("C1 control from a Windows-1252 text")
            << QStringLiteral("Z") + QChar(0x8d) + z << 7 << "";
        QTest::newRow("umlauts and euro sign are text")
            << Statusantwort()
                   .setze(10, QStringLiteral("äöüß€µ°").leftJustified(50, QLatin1Char('.')))
                   .setze(12, 7)
                   .text()
            << 7 << "";
    }
    void steuerzeichen() {
        QFETCH(QString, text);
        QFETCH(int, zaehler);
        QFETCH(QString, rest);
        TStandLink l;
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, text);
        QCOMPARE(l.Anlage.Counter_Anlage, zaehler);
        QCOMPARE(l.AntwortOffen(), zaehler == 0);
        QCOMPARE(l.Empfangspuffer().Text(), rest);
    }

    void verschachtelter_aufruf_sieht_keinen_erwarteten_buchstaben() {
        TStandLink l;
        int geladen = 0;
        QObject::connect(&l, &TStandLink::StandAuftragGeaendert, [&](qint32) {
            ++geladen;
            l.Checkempfang(); // as if a data event ran while the test was loading
        });
        const QString zweite = Statusantwort().setze(12, 2).text();
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, Statusantwort().setze(4, 5).setze(12, 1).text() + zweite);
        QCOMPARE(geladen, 1);
        QCOMPARE(l.Anlage.Counter_Anlage, 1);
        QCOMPARE(l.Empfangspuffer().Text(), zweite);
    }

    void antworten_nach_buchstabe_data() {
        QTest::addColumn<QString>("befehl");
        QTest::addColumn<QString>("antwort");
        QTest::addColumn<int>("fehlercode");
        QTest::addColumn<bool>("statusAbfragen");
        QTest::addColumn<QString>("meldung");
        QTest::addColumn<int>("datenantworten");
        const int alt = 7;
        QTest::newRow("SE104") << "S"
                               << "SE104#" << 104 << true << "ZYR418 - Anlage nicht bereit" << 0;
        QTest::newRow("S?") << "S"
                            << "S?#" << alt << true << "Befehl S unbekannt" << 0;
        QTest::newRow("Z?") << "Z"
                            << "Z?#" << alt << false << "Befehl Z unbekannt" << 0;
        QTest::newRow("ZE4 event") << "Z"
                                   << "ZE4#" << 4 << false << "ZYR418 - DZyklus" << 0;
        QTest::newRow("DF117") << "D"
                               << "DF117#" << 117 << false << "ZYR418 - LAUDA" << 0;
        QTest::newRow("EE109 has no text") << "E"
                                           << "EE109#" << 109 << true << "ZYR418 -" << 0;
        QTest::newRow("acknowledgement A0") << "A"
                                            << "A0#" << alt << true << "" << 0;
        QTest::newRow("acknowledgement M1") << "M"
                                            << "M1#" << alt << true << "" << 0;
        QTest::newRow("bare letter") << "A"
                                     << "A#" << alt << false << "" << 0;
        QTest::newRow("V is no acknowledgement") << "V"
                                                 << "V0#" << alt << false << "" << 0;
        QTest::newRow("lower-case letter") << "s"
                                           << "s0#" << alt << false << "" << 0;
        QTest::newRow("data reply") << "D"
                                    << "D1,2,3#" << alt << false << "" << 1;
    }
    void antworten_nach_buchstabe() {
        QFETCH(QString, befehl);
        QFETCH(QString, antwort);
        QFETCH(int, fehlercode);
        QFETCH(bool, statusAbfragen);
        QFETCH(QString, meldung);
        QFETCH(int, datenantworten);
        TStandLink l;
        QSignalSpy gemeldet(&l, &TStandLink::Meldung);
        l.Anlage.Fehlercode = 7;
        int daten = 0;
        l.Hooks.Datenantwort = [&](const QString &) { ++daten; };
        erwarte(l, befehl.at(0));
        fuettere(l, antwort);
        QVERIFY(!l.AntwortOffen());
        QVERIFY(l.Empfangspuffer().isEmpty());
        QVERIFY(!l.Anlage.NeuerStatus);
        QCOMPARE(l.Anlage.Fehlercode, fehlercode);
        QCOMPARE(l.StatusAbfragen(), statusAbfragen);
        QCOMPARE(daten, datenantworten);
        QStringList meldungen;
        for (const QList<QVariant> &m : gemeldet)
            meldungen << m.first().toString().trimmed(); // as the day log keeps it
        QCOMPARE(meldungen, meldung.isEmpty() ? QStringList() : QStringList{meldung});
    }

    void eichantwort_beendet_die_anforderung() {
        TStandLink l;
        QString nutzdaten;
        l.Hooks.Eichantwort = [&](const QString &p) { nutzdaten = p; };
        erwarte(l, QLatin1Char('Z'));
        fuettere(l, Statusantwort().setze(5, 1).text());
        QVERIFY(l.EichdatenAnfordern());
        erwarte(l, QLatin1Char('K'));
        fuettere(l, QStringLiteral("K1200,1834,1#"));
        QVERIFY(!l.EichdatenAnfordern());
        QCOMPARE(nutzdaten, QStringLiteral("1200,1834,1"));
    }

    void ohne_erwartung_bleibt_alles_im_puffer() {
        TStandLink l;
        const QString status = Statusantwort().text();
        fuettere(l, QLatin1Char('#') + status);
        QCOMPARE(l.Empfangspuffer().Text(), status);
        QVERIFY(!l.Anlage.NeuerStatus);
    }
};

QTEST_MAIN(TestCheckempfang)
#include "tst_checkempfang.moc"
