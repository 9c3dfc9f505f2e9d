#include "exchange/CsvExport.h"

#include "bzlib/BZLIB_Eingabe.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform.h"
#include "data/udm418.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProgressDialog>
#include <QSaveFile>
#include <QSqlQuery>
#include <QVariant>

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

enum class TArt { Zeit, Ganz, Text, Zahl };

struct TFeld {
    Messung::Spalte spalte;
    TArt art;
};

// The columns of a DUT row in file order; a row without a DUT has the first six.
const TFeld felder[] = {{Messung::ZEITPUNKT, TArt::Zeit},    {Messung::ZYKLUSNR, TArt::Ganz},
                        {Messung::EREIGNISTEXT, TArt::Text}, {Messung::STRANG, TArt::Ganz},
                        {Messung::SUMMENSTROM, TArt::Zahl},  {Messung::TEMPERATUR, TArt::Zahl},
                        {Messung::BAUTEILNR, TArt::Ganz},    {Messung::TEMP_MAX, TArt::Zahl},
                        {Messung::TEMP_MIN, TArt::Zahl},     {Messung::VF_ANFANG, TArt::Zahl},
                        {Messung::VF_ENDE, TArt::Zahl},      {Messung::VM_ANFANG, TArt::Zahl},
                        {Messung::VM_ENDE, TArt::Zahl},      {Messung::TVM_ANFANG, TArt::Zahl},
                        {Messung::TVM_ENDE, TArt::Zahl},     {Messung::IG, TArt::Zahl},
                        {Messung::FUNKTION, TArt::Ganz}};
constexpr int FelderOhneBauteil = 6;
constexpr int FelderMitBauteil = 17;

char ansiZeichen(QChar c) {
    if (c.unicode() < 0x80) return char(c.unicode());
    const QByteArray b = ToAnsi(QString(c));
    return b.isEmpty() ? ';' : b.at(0);
}

// One line is put together here and appended in one go; the longest line (17 fields with an
// event text cut to 256 bytes) needs well under the buffer.
class TZeile {
public:
    TZeile()
        : mDezimal(ansiZeichen(Formate().DecimalSeparator)),
          mTrenner(ansiZeichen(Formate().ListSeparator)) {}

    void trenner() { *mP++ = mTrenner; }
    void ende() {
        *mP++ = '\r';
        *mP++ = '\n';
    }
    void an(QByteArray &ziel) const { ziel.append(mPuffer, mP - mPuffer); }

    void feld(const QVariant &wert, TArt art) {
        if (wert.isNull()) return;
        switch (art) {
        case TArt::Zeit:
            if (wert.typeId() == QMetaType::QDateTime)
                zeitpunkt(wert.toDateTime().date(),
                          wert.toDateTime().time().msecsSinceStartOfDay());
            else
                zeitpunkt(wert.toLongLong());
            break;
        case TArt::Ganz:
            mP = std::to_chars(mP, platz(24), wert.toLongLong()).ptr;
            break;
        case TArt::Text:
            text(wert.toString());
            break;
        case TArt::Zahl:
            zahl(wert.toDouble());
            break;
        }
    }

    // printf's "%.15g", as the process's general number format gives it, without its cost.
    void zahl(double wert) {
        if (!std::isfinite(wert) || (wert == 0 && std::signbit(wert))) {
            bytes(ToAnsi(FloatToStrGeneral(wert)));
            return;
        }
        char *anfang = mP;
        mP = std::to_chars(mP, platz(32), wert, std::chars_format::general, 15).ptr;
        for (char *p = anfang; p < mP; ++p) {
            if (*p == '.') *p = mDezimal;
            if (*p == 'e') *p = 'E';
        }
    }

private:
    char *platz(int n) { return mP + qMin<qsizetype>(n, mPuffer + sizeof mPuffer - mP); }

    // At most 256 bytes: more than a column holds, and with 17 fields still inside the buffer.
    void bytes(const QByteArray &b) {
        const qsizetype n = qMin<qsizetype>(b.size(), 256);
        memcpy(mP, b.constData(), size_t(n));
        mP += n;
    }

    void text(const QString &t) {
        bool ascii = t.size() <= 256;
        for (QChar c : t)
            ascii = ascii && c.unicode() < 0x80;
        if (!ascii) {
            bytes(ToAnsi(t));
            return;
        }
        for (QChar c : t)
            *mP++ = char(c.unicode());
    }

    void zwei(int n) {
        *mP++ = char('0' + n / 10 % 10);
        *mP++ = char('0' + n % 10);
    }

    // A wall-clock time as milliseconds since 1970-01-01 00:00:00: its date and time of day
    // by arithmetic, with no time zone involved.
    void zeitpunkt(qint64 ms) {
        constexpr qint64 tag = 24 * 3600 * 1000;
        const qint64 tage = ms >= 0 ? ms / tag : -((-ms + tag - 1) / tag);
        zeitpunkt(QDate::fromJulianDay(QDate(1970, 1, 1).toJulianDay() + tage),
                  int(ms - tage * tag));
    }

    // Process short date "DD.MM.YYYY", and the long time "HH:mm:ss" unless exactly midnight.
    void zeitpunkt(const QDate &d, int msImTag) {
        zwei(d.day());
        *mP++ = '.';
        zwei(d.month());
        *mP++ = '.';
        const int jahr = d.year();
        if (jahr >= 1000 && jahr <= 9999) {
            zwei(jahr / 100);
            zwei(jahr % 100);
        } else {
            bytes(QByteArray::number(jahr).rightJustified(4, '0'));
        }
        if (msImTag == 0) return;
        const QTime u = QTime::fromMSecsSinceStartOfDay(msImTag);
        *mP++ = ' ';
        zwei(u.hour());
        *mP++ = ':';
        zwei(u.minute());
        *mP++ = ':';
        zwei(u.second());
    }

    char mPuffer[1024];
    char *mP = mPuffer;
    char mDezimal;
    char mTrenner;
};

// Shows the busy cursor while it lives.
struct TWarteCursor {
    TWarteCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWarteCursor() { QApplication::restoreOverrideCursor(); }
    TWarteCursor(const TWarteCursor &) = delete;
    TWarteCursor &operator=(const TWarteCursor &) = delete;
};

} // namespace

QByteArray CsvKopfzeile() {
    return QByteArrayLiteral(
        "ZEITPUNKT;ZYKLUSNR;EREIGNISTEXT;STRANG;STROM;TEMP_Strang;BAUTEILNR;TEMP_MAX;TEMP_MIN;"
        "VF_ANFANG;VF_ENDE;VM_ANFANG;VM_ENDE;tVM_ANFANG;tVM_ENDE;IG;FUNKTION;\r\n");
}

void CsvZahlAnhaengen(QByteArray &ziel, double wert) {
    TZeile z;
    z.zahl(wert);
    z.an(ziel);
}

void CsvZeileAnhaengen(QByteArray &ziel, const QSqlQuery &zeile) {
    const QVariant nr = zeile.value(Messung::BAUTEILNR);
    const bool bauteil = !nr.isNull() && nr.toInt() >= 1;
    const int anzahl = bauteil ? FelderMitBauteil : FelderOhneBauteil;
    TZeile z;
    for (int i = 0; i < anzahl; ++i) {
        if (i > 0) z.trenner();
        z.feld(i == 6 ? nr : zeile.value(felder[i].spalte), felder[i].art);
    }
    if (bauteil) z.trenner();
    z.ende();
    z.an(ziel);
}

QString CsvExportDateiname(const QString &exportpfad, const QString &VERSUCHSNR) {
    return exportpfad + QLatin1Char('/') + Bezeichner(VERSUCHSNR) + QStringLiteral("_Daten.csv");
}

TExportStatus ExportiereMessdaten(TDM418 &dm, const QString &datei,
                                  const std::function<bool(qint64)> &weiter) {
    TExportStatus status;
    QByteArray inhalt = CsvKopfzeile();
    bool abgebrochen = false;
    const bool gelesen = dm.QueryMessungLesen(
        [&](const QSqlQuery &q) {
            CsvZeileAnhaengen(inhalt, q);
            ++status.Zeilen;
            if (weiter && status.Zeilen % 1000 == 0 && !weiter(status.Zeilen)) {
                abgebrochen = true;
                return false;
            }
            return true;
        },
        TDM418::TZeitspalte::Millisekunden);
    if (abgebrochen) {
        status.Ergebnis = TExportErgebnis::Abgebrochen;
        return status;
    }
    if (!gelesen) {
        status.Fehler = QStringLiteral("Messdaten nicht gelesen: ") + dm.LetzterFehler();
        return status;
    }
    QSaveFile datei_(datei);
    if (!datei_.open(QIODevice::WriteOnly) || datei_.write(inhalt) != inhalt.size() ||
        !datei_.commit()) {
        status.Fehler = QStringLiteral("Fehler beim Schreiben von ") + datei +
                        QStringLiteral(": ") + datei_.errorString();
        return status;
    }
    status.Ergebnis = TExportErgebnis::Geschrieben;
    return status;
}

void BtnExportClick(QWidget *parent, TDM418 &dm, const QString &VERSUCHSNR,
                    const QString &exportpfad) {
    QFileDialog dialog(parent, QStringLiteral("Daten exportieren"), exportpfad);
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("*.csv"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(CsvExportDateiname(exportpfad, VERSUCHSNR));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString datei = dialog.selectedFiles().constFirst();
    if (!QFileInfo::exists(datei) &&
        !Frage(datei + QStringLiteral("\r\nDiese Datei ist nicht vorhanden.\r\n"
                                      "Soll sie erstellt werden?")))
        return;

    QProgressDialog fortschritt(QStringLiteral("Daten werden exportiert …"),
                                QStringLiteral("Abbrechen"), 0, 0, parent);
    fortschritt.setObjectName(QStringLiteral("ExportFortschritt"));
    fortschritt.setWindowTitle(QStringLiteral("Daten exportieren"));
    fortschritt.setWindowModality(Qt::WindowModal);
    fortschritt.setMinimumDuration(0);
    fortschritt.reset(); // shown below only when the export takes a while
    QElapsedTimer uhr;
    uhr.start();
    TExportStatus status;
    {
        TWarteCursor cursor;
        status = ExportiereMessdaten(dm, datei, [&](qint64 zeilen) {
            if (uhr.elapsed() > 500 && !fortschritt.isVisible()) fortschritt.show();
            fortschritt.setLabelText(QStringLiteral("%1 Datensätze gelesen").arg(zeilen));
            QCoreApplication::processEvents();
            return !fortschritt.wasCanceled();
        });
    }
    if (status.Ergebnis == TExportErgebnis::Fehler)
        Meldungsbox(TBoxArt::Information, status.Fehler, TBoxKnoepfe::Ok);
}
