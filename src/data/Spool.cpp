#include "data/Spool.h"

#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform_datei.h"

#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <algorithm>
#include <array>

namespace {

const QByteArray kennungSatz = "ZS1";
const QByteArray kennungQuittung = "ZQ1";
constexpr int felderSatz = 29; // tag, 26 data fields, checksum
constexpr int felderQuittung = 3;
// Far longer than any line written here; a longer one is damaged.
constexpr qint64 maxZeile = 4096;
// Acknowledgements the file may collect before it is written anew with the waiting entries.
constexpr qsizetype maxQuittungen = 1000;

quint32 crc32(const QByteArray &daten) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : daten) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray mitPruefsumme(const QByteArray &inhalt) {
    return inhalt + ';' + QByteArray::number(crc32(inhalt), 16);
}

// The fields of a line whose checksum is right; empty otherwise.
QList<QByteArray> gepruefteFelder(const QByteArray &zeile) {
    const qsizetype trenner = zeile.lastIndexOf(';');
    if (trenner < 0) return {};
    bool ok = false;
    const quint32 summe = zeile.mid(trenner + 1).toUInt(&ok, 16);
    if (!ok || summe != crc32(zeile.left(trenner))) return {};
    return zeile.split(';');
}

QByteArray zahl(double wert) {
    return QByteArray::number(wert, 'g', 17);
}

QByteArray zeitText(const QDateTime &t) {
    return t.isValid() ? t.toString(Qt::ISODateWithMs).toLatin1() : QByteArray();
}

// Reads the fields of a record line one after another; any bad field spoils the whole line.
class Leser {
public:
    explicit Leser(const QList<QByteArray> &felder) : m_felder(felder) {}
    bool ok() const { return m_ok; }
    const QByteArray &text() { return m_felder[m_n++]; }
    qint64 ganz() {
        bool ok = false;
        const qint64 wert = text().toLongLong(&ok);
        m_ok = m_ok && ok;
        return wert;
    }
    qint32 int32() {
        const qint64 wert = ganz();
        m_ok = m_ok && wert >= INT_MIN && wert <= INT_MAX;
        return qint32(wert);
    }
    qint16 int16() {
        const qint64 wert = ganz();
        m_ok = m_ok && wert >= SHRT_MIN && wert <= SHRT_MAX;
        return qint16(wert);
    }
    double dbl() {
        bool ok = false;
        const double wert = text().toDouble(&ok);
        m_ok = m_ok && ok;
        return wert;
    }
    bool flag() {
        const QByteArray &t = text();
        m_ok = m_ok && (t == "0" || t == "1");
        return t == "1";
    }
    QDateTime zeit() {
        const QByteArray &t = text();
        if (t.isEmpty()) return {};
        const QDateTime wert = QDateTime::fromString(QString::fromLatin1(t), Qt::ISODateWithMs);
        m_ok = m_ok && wert.isValid();
        return wert;
    }

private:
    const QList<QByteArray> &m_felder;
    int m_n = 1; // after the tag
    bool m_ok = true;
};

void werteLesen(Leser &l, TMessdatensatz &s) {
    TBauteilwerte &w = s.Werte;
    for (double *d : {&w.TEMP_MAX, &w.TEMP_MIN, &w.VF_ANFANG, &w.VF_ENDE, &w.VM_ANFANG, &w.VM_ENDE,
                      &w.TVM_ANFANG, &w.TVM_ENDE})
        *d = l.dbl();
    w.FUNKTION = l.int16();
    w.Bauteilstatus = l.int16();
    w.IG = l.dbl();
    w.VG = l.dbl();
    for (double *d : {&s.SUMMENSTROM, &s.TEMP, &s.TEMPVorlauf, &s.TEMPRuecklauf})
        *d = l.dbl();
}

} // namespace

QByteArray Spoolzeile(const TSpooleintrag &e) {
    const TMessdatensatz &s = e.Satz;
    const TBauteilwerte &w = s.Werte;
    QList<QByteArray> f{kennungSatz,
                        QByteArray::number(e.Nummer),
                        e.Messwerte ? "M" : "E",
                        e.Versucht ? "1" : "0",
                        QByteArray::number(e.Datensatznummer),
                        QByteArray::number(s.AUFTRAGKEY),
                        zeitText(s.ZEITPUNKT),
                        QByteArray::number(s.ZYKLUSNR),
                        QByteArray::number(s.BAUTEILNR),
                        QByteArray::number(s.STRANG),
                        QByteArray::number(s.EREIGNISNR),
                        ToAnsi(s.EREIGNISTEXT).toPercentEncoding()};
    for (double d : {w.TEMP_MAX, w.TEMP_MIN, w.VF_ANFANG, w.VF_ENDE, w.VM_ANFANG, w.VM_ENDE,
                     w.TVM_ANFANG, w.TVM_ENDE})
        f << zahl(d);
    f << QByteArray::number(w.FUNKTION) << QByteArray::number(w.Bauteilstatus) << zahl(w.IG)
      << zahl(w.VG);
    for (double d : {s.SUMMENSTROM, s.TEMP, s.TEMPVorlauf, s.TEMPRuecklauf})
        f << zahl(d);
    return mitPruefsumme(f.join(';'));
}

bool SpoolzeileLesen(const QByteArray &zeile, TSpooleintrag &eintrag) {
    const QList<QByteArray> felder = gepruefteFelder(zeile);
    if (felder.size() != felderSatz || felder.first() != kennungSatz) return false;
    Leser l(felder);
    TSpooleintrag e;
    e.Nummer = quint64(l.ganz());
    const QByteArray &art = l.text();
    e.Messwerte = art == "M";
    e.Versucht = l.flag();
    e.Datensatznummer = l.int32();
    TMessdatensatz &s = e.Satz;
    s.AUFTRAGKEY = l.int32();
    s.ZEITPUNKT = l.zeit();
    s.ZYKLUSNR = l.int32();
    s.BAUTEILNR = l.int32();
    s.STRANG = l.int32();
    s.EREIGNISNR = l.int32();
    s.EREIGNISTEXT = FromAnsi(QByteArray::fromPercentEncoding(l.text()));
    werteLesen(l, s);
    if (!l.ok() || e.Nummer == 0 || (art != "M" && art != "E")) return false;
    eintrag = e;
    return true;
}

bool SpoolzeileAblegen(const QString &datei, const TSpooleintrag &eintrag) {
    QFile f(datei);
    const bool neu = !f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray zeile = Spoolzeile(eintrag) + "\r\n";
    const bool ok = f.write(zeile) == zeile.size() && DateiAufPlatte(f);
    f.close();
    if (neu) OrdnerAufPlatte(QFileInfo(datei).absolutePath());
    return ok;
}

namespace {
const QByteArray kennungAntwort = "ZA1";
const QByteArray lesbar = ",.-+";

bool zeileAnhaengen(const QString &datei, const QByteArray &zeile) {
    QFile f(datei);
    const bool neu = !f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray daten = zeile + "\r\n";
    const bool ok = f.write(daten) == daten.size() && DateiAufPlatte(f);
    f.close();
    if (neu) OrdnerAufPlatte(QFileInfo(datei).absolutePath());
    return ok;
}
} // namespace

bool AntwortAblegen(const QString &datei, const QString &grund, const QString &antwort) {
    const QByteArray inhalt = kennungAntwort + ';' +
                              QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toLatin1() +
                              ';' + grund.toUtf8().toPercentEncoding(lesbar) + ';' +
                              antwort.toUtf8().toPercentEncoding(lesbar);
    return zeileAnhaengen(datei, mitPruefsumme(inhalt));
}

bool AntwortzeileLesen(const QByteArray &zeile, QString &grund, QString &antwort) {
    const QList<QByteArray> felder = gepruefteFelder(zeile);
    if (felder.size() != 5 || felder.first() != kennungAntwort) return false;
    grund = QString::fromUtf8(QByteArray::fromPercentEncoding(felder[2]));
    antwort = QString::fromUtf8(QByteArray::fromPercentEncoding(felder[3]));
    return true;
}

TSpool::TSpool(QString datei) : m_dateiname(std::move(datei)), m_datei(m_dateiname) {}

TSpool::~TSpool() {
    schliessen();
}

void TSpool::fehler(const QString &text) {
    m_fehler = text + QStringLiteral(": ") + m_dateiname;
}

bool TSpool::Laden() {
    schliessen();
    m_eintraege.clear();
    m_naechste = 1;
    m_quittungen = 0;
    m_beschaedigt = 0;
    m_neuSchreiben = false;
    m_geladen = true;
    QFile f(m_dateiname);
    if (!f.exists()) return true;
    if (!f.open(QIODevice::ReadOnly)) {
        fehler(QStringLiteral("Zwischenspeicher nicht lesbar"));
        return false;
    }
    while (!f.atEnd()) {
        QByteArray zeile = f.readLine(maxZeile);
        if (zeile.isEmpty()) break; // read error
        if (zeile.endsWith('\n')) {
            zeileVerarbeiten(zeile.trimmed());
            continue;
        }
        // Torn at the end, or longer than any line written here: skip to the next line end.
        ++m_beschaedigt;
        while (!zeile.isEmpty() && !zeile.endsWith('\n'))
            zeile = f.readLine(maxZeile);
    }
    f.close();
    if (m_beschaedigt > 0) {
        // Keep the file as it was for a look by hand before it is written anew.
        QFile::remove(m_dateiname + QStringLiteral(".alt"));
        QFile::copy(m_dateiname, m_dateiname + QStringLiteral(".alt"));
    }
    if (m_beschaedigt > 0 || m_quittungen > 0) neuSchreiben();
    return true;
}

void TSpool::zeileVerarbeiten(const QByteArray &zeile) {
    if (zeile.startsWith(kennungQuittung + ';')) {
        const QList<QByteArray> felder = gepruefteFelder(zeile);
        bool ok = felder.size() == felderQuittung;
        const quint64 nr = ok ? felder[1].toULongLong(&ok) : 0;
        if (!ok) {
            ++m_beschaedigt;
            return;
        }
        ++m_quittungen;
        auto it = std::find_if(m_eintraege.begin(), m_eintraege.end(),
                               [nr](const TSpooleintrag &e) { return e.Nummer == nr; });
        if (it != m_eintraege.end()) m_eintraege.erase(it);
        m_naechste = std::max(m_naechste, nr + 1);
        return;
    }
    TSpooleintrag e;
    if (!SpoolzeileLesen(zeile, e) || e.Nummer < m_naechste) {
        // Damaged, or a number written twice (never by this class): the first one counts.
        ++m_beschaedigt;
        return;
    }
    m_naechste = e.Nummer + 1;
    m_eintraege.push_back(std::move(e));
}

bool TSpool::Anhaengen(TSpooleintrag eintrag) {
    if (!m_geladen) Laden(); // never number entries behind a file not read yet
    eintrag.Nummer = m_naechste++;
    m_eintraege.push_back(std::move(eintrag));
    return schreiben(Spoolzeile(m_eintraege.back()));
}

bool TSpool::KopfErledigt() {
    if (m_eintraege.empty()) return true;
    const quint64 nr = m_eintraege.front().Nummer;
    m_eintraege.pop_front();
    const bool ok = schreiben(mitPruefsumme(kennungQuittung + ';' + QByteArray::number(nr)));
    ++m_quittungen;
    if (m_eintraege.empty()) return entfernen() && ok;
    if (m_quittungen > maxQuittungen && m_quittungen > Anzahl()) return neuSchreiben() && ok;
    return ok;
}

bool TSpool::oeffnen() {
    if (m_datei.isOpen()) return true;
    const bool neu = !m_datei.exists();
    if (!m_datei.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    return !neu || OrdnerAufPlatte(QFileInfo(m_dateiname).absolutePath());
}

bool TSpool::schreiben(const QByteArray &zeile) {
    // After a failed write the file may end in a torn line: write it anew as a whole.
    if (m_neuSchreiben) return neuSchreiben();
    const QByteArray daten = zeile + "\r\n";
    if (oeffnen() && m_datei.write(daten) == daten.size() && DateiAufPlatte(m_datei)) return true;
    fehler(QStringLiteral("Zwischenspeicher nicht geschrieben"));
    schliessen();
    m_neuSchreiben = true;
    return false;
}

bool TSpool::neuSchreiben() {
    schliessen();
    if (m_eintraege.empty()) return entfernen();
    QSaveFile datei(m_dateiname);
    bool ok = datei.open(QIODevice::WriteOnly);
    for (const TSpooleintrag &e : m_eintraege) {
        if (!ok) break;
        const QByteArray zeile = Spoolzeile(e) + "\r\n";
        ok = datei.write(zeile) == zeile.size();
    }
    ok = ok && DateiAufPlatte(datei) && datei.commit() &&
         OrdnerAufPlatte(QFileInfo(m_dateiname).absolutePath());
    if (!ok) fehler(QStringLiteral("Zwischenspeicher nicht geschrieben"));
    m_neuSchreiben = !ok;
    if (ok) m_quittungen = 0;
    return ok;
}

bool TSpool::entfernen() {
    schliessen();
    const bool ok = !QFile::exists(m_dateiname) || QFile::remove(m_dateiname);
    OrdnerAufPlatte(QFileInfo(m_dateiname).absolutePath());
    if (ok) {
        m_quittungen = 0;
        m_neuSchreiben = false;
    } else {
        fehler(QStringLiteral("Zwischenspeicher nicht entfernt"));
    }
    return ok;
}

void TSpool::schliessen() {
    if (m_datei.isOpen()) m_datei.close();
}
