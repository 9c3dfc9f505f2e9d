#include "BZLIB_STR.h"

#include <cmath>
#include <limits>

TFormate &Formate() {
    static TFormate formate;
    return formate;
}

QString Feld(QChar separator, int n, const QString &text) {
    if (n < 1) return {};
    int start = 0;
    for (int i = 1; i < n; ++i) {
        const int next = text.indexOf(separator, start);
        if (next < 0) return {};
        start = next + 1;
    }
    const int end = text.indexOf(separator, start);
    return text.mid(start, end < 0 ? -1 : end - start);
}

QString KommaFeld(const QString &text, int n) {
    return Feld(QLatin1Char(','), n, text);
}

int KommaFeldInt(const QString &text, int n) {
    bool ok = false;
    const int value = KommaFeld(text, n).toInt(&ok);
    return ok ? value : 0;
}

QString CsvFeld(const QString &text, int n) {
    return Feld(Formate().ListSeparator, n, text);
}

static bool istZahlzeichen(QChar c) {
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char(',') || c == QLatin1Char('-') ||
           c == QLatin1Char('.');
}

int IntAusText(const QString &text) {
    const QString t = text.trimmed();
    int len = 0;
    while (len < t.size() && istZahlzeichen(t.at(len)) && t.at(len).unicode() < 128)
        ++len;
    bool ok = false;
    const int value = t.left(len).toInt(&ok);
    return ok ? value : 0;
}

int CsvFeldInt(const QString &text, int n) {
    return IntAusText(CsvFeld(text, n));
}

bool ZahlAusText(const QString &text, double &value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        value = 0;
        return true;
    }
    if (t.compare(QLatin1String("Inf"), Qt::CaseInsensitive) == 0) {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if (t.compare(QLatin1String("NaN"), Qt::CaseInsensitive) == 0) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    // Every "." and "," is a decimal mark; everything but digits, "-" and the mark goes.
    QString clean;
    clean.reserve(t.size());
    int marks = 0;
    int digits = 0;
    for (QChar c : t) {
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            clean += QLatin1Char('.');
            ++marks;
        } else if (c == QLatin1Char('-') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            clean += c;
            if (c != QLatin1Char('-')) ++digits;
        }
    }
    if (marks > 1 || digits == 0 || clean.lastIndexOf(QLatin1Char('-')) > 0) return false;
    bool ok = false;
    const double v = clean.toDouble(&ok);
    if (!ok) return false;
    value = v;
    return true;
}

double ZahlAusText(const QString &text) {
    double value = 0;
    if (!ZahlAusText(text, value)) throw EConvertError(text);
    return value;
}

double CsvFeldFloat(const QString &text, int n) {
    return ZahlAusText(CsvFeld(text, n));
}

bool IstZahl(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!istZahlzeichen(c) || c.unicode() >= 128) return false;
    return true;
}

bool IstJaZeichen(const QString &text, int position) {
    if (position < 1 || position > text.size()) return false;
    return QStringLiteral("1JTYjty").contains(text.at(position - 1));
}

bool TextToBool(const QString &text) {
    static const char *const jaWorte[] = {"yes", "true", "ja",     "on",    "pass", "1",    "-1",
                                          "ein", "wahr", "active", "aktiv", "IO",   "I.O.", "OK"};
    const QString t = text.trimmed();
    for (const char *wort : jaWorte)
        if (t.compare(QLatin1String(wort), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString BoolToText(bool value) {
    const TWortpaar &paar = Formate().Localized_Boolean ? Formate().NeinJa : Formate().FalseTrue;
    return value ? paar.Wahr : paar.Falsch;
}

QChar BoolToZiffer(bool value) {
    return value ? QLatin1Char('1') : QLatin1Char('0');
}
int BoolToInt(bool value) {
    return value ? 1 : 0;
}

QString WennText(bool condition, const QString &wennFalsch, const QString &wennWahr) {
    return condition ? wennWahr : wennFalsch;
}

int WennInt(bool condition, int wennFalsch, int wennWahr) {
    return condition ? wennWahr : wennFalsch;
}

static QString mitDezimaltrenner(QString text) {
    text.replace(QLatin1Char('.'), Formate().DecimalSeparator);
    return text;
}

QString FloatToStrNk(int decimals, double value) {
    return mitDezimaltrenner(QString::number(value, 'f', qBound(0, decimals, 18)));
}

QString FloatToStrGeneral(double value) {
    return mitDezimaltrenner(QString::number(value, 'g', 15).toUpper());
}

QString NullenLinks(qint64 value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0')).left(width);
}

QString AuffuellenRechts(const QString &text, int length) {
    return text.leftJustified(length, QLatin1Char(' '), true);
}

QString ZeitStempel(const QDateTime &t) {
    return t.toString(QStringLiteral("yyMMddHHmmss"));
}
QString ZeitMitMs(const QDateTime &t) {
    return t.toString(QStringLiteral("HH:mm:ss:zzz"));
}

QDate DatumAusText(const QString &text) {
    const QDate fallback(2099, 12, 31);
    QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("000000") ||
        t == QLatin1String("00000000"))
        return fallback;
    if (t.size() == 6) t.prepend(QLatin1String("20"));
    bool okY = false, okM = false, okD = false;
    const int y = t.mid(0, 4).toInt(&okY);
    const int m = t.mid(4, 2).toInt(&okM);
    const int d = t.mid(6, 2).toInt(&okD);
    const QDate date(y, m, d);
    return okY && okM && okD && date.isValid() ? date : fallback;
}

QTime ZeitAusText(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == QLatin1String("0") || t == QLatin1String("000000")) return QTime(0, 0);
    bool okH = false, okM = false, okS = false;
    const QTime time(t.mid(0, 2).toInt(&okH), t.mid(2, 2).toInt(&okM), t.mid(4, 2).toInt(&okS));
    return okH && okM && okS && time.isValid() ? time : QTime(0, 0);
}

QString Bezeichner(const QString &text) {
    QString out;
    bool inTag = false;
    for (QChar c : text) {
        if (inTag) {
            inTag = c != QLatin1Char('>');
            continue;
        }
        const ushort u = c.unicode();
        if (c == QLatin1Char('<'))
            inTag = true;
        else if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
            out += c.toUpper();
        else if ((u >= '0' && u <= '9') || u == '-' || u == '_')
            out += c;
        else if (u == ' ' || u == '"' || u == '.' || u == '/' || u == '\\')
            out += QLatin1Char('_');
        else if (u == 0xC4 || u == 0xE4)
            out += QLatin1String("AE");
        else if (u == 0xD6 || u == 0xF6)
            out += QLatin1String("OE");
        else if (u == 0xDC || u == 0xFC)
            out += QLatin1String("UE");
        else if (u == 0xDF)
            out += QLatin1String("SS");
    }
    return out;
}

QString ErsetzeErstes(const QString &text, const QString &alt, const QString &neu) {
    if (alt.isEmpty()) return text;
    const int i = text.indexOf(alt, 0, Qt::CaseInsensitive);
    if (i < 0) return text;
    QString out = text;
    return out.replace(i, alt.size(), neu);
}

QString ErsetzeAlle(const QString &text, const QString &alt, const QString &neu) {
    if (alt.isEmpty()) return text;
    QString out = text;
    return out.replace(alt, neu, Qt::CaseInsensitive);
}

QString Druckbar(const QString &text) {
    static const QString behalten =
        QStringLiteral("\u20AC\u00B5\u00C4\u00D6\u00DC\u00DF\u00E4\u00F6\u00FC");
    QString out = text;
    for (QChar &c : out) {
        const ushort u = c.unicode();
        if ((u < 32 || u > 127) && !behalten.contains(c)) c = QLatin1Char(' ');
    }
    return out;
}

QString BitsAlsText(quint16 value) {
    QString out(16, QLatin1Char('0'));
    for (int i = 0; i < 16; ++i)
        if (value & (1u << i)) out[i] = QLatin1Char('1');
    return out;
}

// Windows-1252 code points 0x80..0x9F; 0 marks the five codes that are undefined.
static const ushort cp1252Hoch[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QByteArray ToAnsi(const QString &text) {
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char *out = bytes.data();
    for (QChar c : text) {
        const ushort u = c.unicode();
        // The five bytes Windows-1252 leaves undefined come in as U+0081 ... U+009D and go
        // out as the same bytes, so that such a byte in a file survives reading and writing.
        const bool undefiniert = u >= 0x80 && u < 0xA0 && cp1252Hoch[u - 0x80] == 0;
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || undefiniert) {
            *out++ = char(u);
            continue;
        }
        char b = '?';
        for (int i = 0; i < 32; ++i)
            if (cp1252Hoch[i] == u && u != 0) b = char(0x80 + i);
        *out++ = b;
    }
    return bytes;
}

QString FromAnsi(const QByteArray &bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (char ch : bytes) {
        const uchar b = uchar(ch);
        if (b >= 0x80 && b < 0xA0)
            *out++ = QChar(cp1252Hoch[b - 0x80] ? cp1252Hoch[b - 0x80] : b);
        else
            *out++ = QChar(b);
    }
    return text;
}
