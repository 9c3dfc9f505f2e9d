// Text and number functions shared by the settings, the log, the link and the exchange code.
// Texts are QString inside; positions and field numbers count from 1.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <stdexcept>

// Thrown where a text that must be a number is not one (the stand's replies, files).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &text)
        : std::runtime_error(("'" + text + "' ist kein gültiger Zahlenwert").toStdString()) {}
};

// Process-wide formats, set at start-up from the settings file.
struct TWortpaar {
    QString Falsch;
    QString Wahr;
};

struct TFormate {
    QChar DecimalSeparator = QLatin1Char(',');
    QChar ListSeparator = QLatin1Char(';');
    bool Localized_Boolean = false;
    TWortpaar FailPass{QStringLiteral("fail"), QStringLiteral("pass")};
    TWortpaar InaktivAktiv{QStringLiteral("inaktiv"), QStringLiteral("aktiv")};
    TWortpaar FalseTrue{QStringLiteral("false"), QStringLiteral("true")};
    TWortpaar NeinJa{QStringLiteral("nein"), QStringLiteral("ja")};
    TWortpaar AusEin{QStringLiteral("aus"), QStringLiteral("ein")};
};

TFormate &Formate();

QString Feld(QChar separator, int n, const QString &text);
QString KommaFeld(const QString &text, int n);
int KommaFeldInt(const QString &text, int n);
QString CsvFeld(const QString &text, int n);
int IntAusText(const QString &text);
int CsvFeldInt(const QString &text, int n);
double ZahlAusText(const QString &text);              // throws EConvertError
bool ZahlAusText(const QString &text, double &value); // false instead of the exception
double CsvFeldFloat(const QString &text, int n);
bool IstZahl(const QString &text);
bool IstJaZeichen(const QString &text, int position);
bool TextToBool(const QString &text);
QString BoolToText(bool value);
QChar BoolToZiffer(bool value);
int BoolToInt(bool value);
QString WennText(bool condition, const QString &wennFalsch, const QString &wennWahr);
int WennInt(bool condition, int wennFalsch, int wennWahr);
QString FloatToStrNk(int decimals, double value);
QString FloatToStrGeneral(double value); // up to 15 significant digits, process separator
QString NullenLinks(qint64 value, int width);
QString AuffuellenRechts(const QString &text, int length);
QString ZeitStempel(const QDateTime &t);
QString ZeitMitMs(const QDateTime &t);
QDate DatumAusText(const QString &text);
QTime ZeitAusText(const QString &text);
QString Bezeichner(const QString &text);
QString ErsetzeErstes(const QString &text, const QString &alt, const QString &neu);
QString ErsetzeAlle(const QString &text, const QString &alt, const QString &neu);
QString Druckbar(const QString &text);
QString BitsAlsText(quint16 value);

// Windows-1252 is the encoding of every file and of the wire.
QByteArray ToAnsi(const QString &text);
QString FromAnsi(const QByteArray &bytes);
