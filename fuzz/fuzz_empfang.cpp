// The receive side of the link: arbitrary bytes from the stand, split into pieces as the socket
// delivers them, go into the receive buffer and through Checkempfang, which cuts out replies
// and hands status, data and calibration replies to their readers (the status reply inside the
// link, data and calibration replies to the main window's reply handler).
//
// Input: 8 bytes choose the letters of the expected replies (in turn, a new one after every
// reply that was consumed), 8 bytes the sizes of the pieces (in turn, 1..256), the rest is what
// the stand sends. Every input runs twice: once in those pieces, once in one piece. Both runs
// must end in the same state — how TCP cuts the text must not change what the program reads
// (only text in front of the expected letter that belongs to no reply may differ).
#include "Fuzzumgebung.h"

#include "app/Datenantwort.h"
#include "bzlib/BZLIB_STR.h"
#include "link/StandLink.h"
#include "model/Eichdaten.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

constexpr char Buchstaben[] = "ZDKACEFMSTVBP";
constexpr size_t Kopflaenge = 16;

struct TEingabe {
    std::array<QChar, 8> buchstaben;
    std::array<int, 8> stuecke;
    QByteArray text;
};

TEingabe lesen(const uint8_t *data, size_t size) {
    TEingabe e;
    for (size_t i = 0; i < 8; ++i) {
        const uint8_t b = i < size ? data[i] : 0;
        e.buchstaben[i] = QLatin1Char(Buchstaben[b % (sizeof Buchstaben - 1)]);
        const uint8_t s = i + 8 < size ? data[i + 8] : 0;
        e.stuecke[i] = int(s) + 1;
    }
    if (size > Kopflaenge)
        e.text = QByteArray(reinterpret_cast<const char *>(data) + Kopflaenge,
                            qsizetype(size - Kopflaenge));
    return e;
}

// A test with a calibration table on a few positions, so that the junction temperatures of
// status and data replies go through the interpolation.
void versuchskopf(TVersuchskopfDaten &k) {
    k.AUFTRAGKEY = 7;
    k.KALIBRIERWERTE_VORHANDEN = true;
    for (int p : {1, 12, 26})
        for (int i = 0; i < 4; ++i)
            eichdaten_eintragen(k, p, 20.0 + 30 * i, 600.0 - 40 * i);
}

// One program's worth of receiving state: the link and the main window's reply handler.
struct TLauf {
    TVersuchskopfDaten kopf;
    TMessdatensatz satz;
    QStringList eichliste;
    TStandLink link;
    std::unique_ptr<TDatenantwort> antwort;
    const TEingabe &eingabe;
    size_t naechsterBuchstabe = 0;

    explicit TLauf(const TEingabe &e) : eingabe(e) {
        versuchskopf(kopf);
        TSpooleinstellungen s;
        // A folder that does not exist: records the (absent) database does not take stay in
        // memory and never reach the disk.
        s.Datei = TFuzzumgebung::Instanz().Pfad() + QStringLiteral("/fehlt/spool.txt");
        antwort = std::make_unique<TDatenantwort>(kopf, satz, link.Anlage, eichliste, nullptr, s);
        antwort->Hooks.ErrInfo = [](const QString &) {};
        antwort->Hooks.LadeVersuch = [this](qint32 key) { kopf.AUFTRAGKEY = key; };
        TLinkHooks &h = link.Hooks;
        h.tvj = [this](int p, double v) { return tvj(kopf, p, v); };
        QObject::connect(&link, &TStandLink::StandAuftragGeaendert,
                         [this](qint32 key) { kopf.AUFTRAGKEY = key; });
        h.Datenantwort = [this](const QString &t) { antwort->Datenantwort(t); };
        h.Eichantwort = [this](const QString &t) { antwort->Eichantwort(t); };
        h.VersuchskopfAuftragskey = [this] { return kopf.AUFTRAGKEY; };
        h.VersuchskopfDatensaetze = [this] { return kopf.ANZAHLDATENSAETZE; };
        erwarten();
    }

    void erwarten() {
        if (!link.ErwarteteAntwort().isNull()) return;
        link.Sende(QString(QChar(eingabe.buchstaben[naechsterBuchstabe++ % 8])));
    }

    // As the socket's data event: append, cut out, and a failing reader ends only this event.
    void empfangen(const QByteArray &stueck) {
        try {
            link.Empfangen(FromAnsi(stueck));
        } catch (const std::exception &) {
        }
        erwarten();
    }

    // Further data events without new text until nothing changes any more.
    void ausschoepfen() {
        for (int i = 0; i < 100000; ++i) {
            const QString vorher = link.Empfangspuffer().Text();
            const size_t buchstabe = naechsterBuchstabe;
            empfangen({});
            if (vorher == link.Empfangspuffer().Text() && buchstabe == naechsterBuchstabe) return;
        }
        std::fprintf(stderr, "receive buffer does not settle\n");
        std::abort();
    }
};

QString zahl(double w) {
    return QString::number(w, 'g', 17);
}

void werte(QStringList &t, const TBauteilwerte &w) {
    for (double v : {w.TEMP_MAX, w.TEMP_MIN, w.VF_ANFANG, w.VF_ENDE, w.VM_ANFANG, w.VM_ENDE,
                     w.TVM_ANFANG, w.TVM_ENDE, w.IG, w.VG})
        t << zahl(v);
    t << QString::number(w.Bauteilstatus) << QString::number(w.FUNKTION);
}

// The buffer from the expected letter on. Text in front of it that holds no "#" may be left
// when it came in separate pieces and dropped when it came at once; it never becomes part of
// a reply, since a reply starts at the first expected letter.
QString wartend(const TStandLink &link) {
    const QString &text = link.Empfangspuffer().Text();
    const qsizetype l =
        link.ErwarteteAntwort().isNull() ? -1 : text.indexOf(link.ErwarteteAntwort());
    if (l < 0) return text;
    if (text.left(l).contains(QLatin1Char('#')))
        return QStringLiteral("# before the letter: ") + text;
    return text.mid(l);
}

// Everything a reply changes, apart from the readings of the clock.
QString abbild(const TLauf &l) {
    const TAnlagenzustand &a = l.link.Anlage;
    QStringList t;
    t << a.Anlagenzeit.toString(Qt::ISODateWithMs);
    for (qint64 v : {qint64(a.Anlagenstatus), qint64(a.Betriebsart), qint64(a.AnlagenAuftragskey),
                     qint64(a.VersuchAktiv), qint64(a.AktiverStrang), qint64(a.AktiverPruefling),
                     qint64(a.Fehlercode), qint64(a.Fehlerort), qint64(a.LaudaBereit),
                     qint64(a.KuehlwasserFehlt), qint64(a.LaudaStoerung),
                     qint64(a.SchutztuerVerriegelt), qint64(a.NetzteilSiOK), qint64(a.LaudaSiOK),
                     qint64(a.DruckluftOK), qint64(a.SchluesselAktiv), qint64(a.Counter_Anlage),
                     qint64(a.Datensaetze_Anlage), qint64(a.NeuerStatus)})
        t << QString::number(v);
    for (double v : {a.Temp_Ruecklauf, a.Temp_PKWVorlauf, a.Iststrom, a.Strangtemperatur[1],
                     a.Strangtemperatur[2], a.Strangtemperatur[3]})
        t << zahl(v);
    for (int p : Pruefplaetze)
        werte(t, l.link.Bauteilwerte[size_t(p)]);
    const TMessdatensatz &m = l.satz;
    t << QString::number(m.AUFTRAGKEY) << m.ZEITPUNKT.toString(Qt::ISODateWithMs)
      << QString::number(m.ZYKLUSNR) << QString::number(m.BAUTEILNR) << QString::number(m.STRANG)
      << QString::number(m.EREIGNISNR) << m.EREIGNISTEXT << zahl(m.SUMMENSTROM) << zahl(m.TEMP)
      << zahl(m.TEMPVorlauf) << zahl(m.TEMPRuecklauf);
    werte(t, m.Werte);
    t << QString::number(l.kopf.AUFTRAGKEY) << QString::number(l.kopf.ANZAHLDATENSAETZE)
      << QString::number(l.kopf.ANZAHLZYKLENBISHER) << QString::number(l.kopf.VERSUCHSSTATUS)
      << QString::number(l.kopf.KALIBRIERWERTE_VORHANDEN) << l.eichliste.join(QLatin1Char('/'));
    t << QString(l.link.ErwarteteAntwort()) << QString::number(l.link.AntwortOffen())
      << QString::number(l.link.StatusAbfragen()) << QString::number(l.link.DatenAnfordern())
      << QString::number(l.link.EichdatenAnfordern()) << l.link.Uhrzeit() << l.link.Canstatus()
      << QString::number(int(l.link.Canstatusfarbe())) << wartend(l.link);
    return t.join(QLatin1Char('|'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzumgebung::Instanz();
    const TEingabe e = lesen(data, size);

    TLauf stueckweise(e);
    qsizetype pos = 0;
    for (size_t i = 0; pos < e.text.size(); ++i) {
        const int n = e.stuecke[i % 8];
        stueckweise.empfangen(e.text.mid(pos, n));
        pos += n;
    }
    stueckweise.ausschoepfen();

    TLauf am_stueck(e);
    am_stueck.empfangen(e.text);
    am_stueck.ausschoepfen();

    const QString a = abbild(stueckweise);
    const QString b = abbild(am_stueck);
    if (a != b) {
        std::fprintf(stderr, "pieces:   %s\nat once:  %s\n", qPrintable(a), qPrintable(b));
        std::abort();
    }
    return 0;
}
