#include "model/Eichdaten.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_STR.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cmath>
#include <memory>

namespace {

const QLatin1Char Trenner(';');

bool gueltigePosition(int position) {
    return position >= 1 && position <= MaxPosition;
}

double segment(const TEichtabelle &t, int k, double v) {
    const double s0 = t.Spannung[k - 1];
    const double s1 = t.Spannung[k];
    if (s1 == s0) return 0;
    const double r = v == s1 ? t.Temperatur[k]
                             : t.Temperatur[k - 1] +
                                   (v - s0) * (t.Temperatur[k] - t.Temperatur[k - 1]) / (s1 - s0);
    return std::isfinite(r) ? r : 0;
}

void tabellenLeeren(TVersuchskopfDaten &Kopf) {
    for (int i = 1; i <= MaxPosition; ++i)
        Kopf.Eichdaten[i] = TEichtabelle();
}

// A field quoted for a message, cut short: a broken line may be megabytes long. Plain quotes:
// the day log keeps only printable ASCII and the German letters.
QString zitat(const QString &text) {
    const QString t = text.trimmed();
    return QLatin1Char('"') + (t.size() > 24 ? t.left(24) + QStringLiteral("...") : t) +
           QLatin1Char('"');
}

// A number in the form this system writes: an optional "-", digits, and optionally a decimal
// mark with digits. Files written elsewhere carry "." or ",", and a process decimal separator
// set otherwise writes that one. Blanks around the number are allowed; nothing else is: an
// exponent, "inf", "nan", a "+", grouping or a unit make the field no number.
bool eichzahl(const QString &text, double &wert) {
    const QString t = text.trimmed();
    const QChar dezimal = Formate().DecimalSeparator;
    QString zahl;
    zahl.reserve(t.size());
    int vorKomma = 0;
    int nachKomma = -1; // -1: no decimal mark yet
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            (nachKomma < 0 ? vorKomma : nachKomma) += 1;
            zahl += c;
        } else if (c == QLatin1Char('-') && i == 0) {
            zahl += c;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',') || c == dezimal) &&
                   nachKomma < 0 && vorKomma > 0) {
            nachKomma = 0;
            zahl += QLatin1Char('.');
        } else {
            return false;
        }
    }
    // 15 digits each side hold every value a stand sends; longer runs are no measurement.
    if (vorKomma == 0 || vorKomma > 15 || nachKomma == 0 || nachKomma > 15) return false;
    bool ok = false;
    wert = zahl.toDouble(&ok);
    return ok && std::isfinite(wert);
}

// A position as written: digits only, one of Pruefplaetze.
bool eichposition(const QString &text, int &position) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 2) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    position = t.toInt();
    return IstPruefplatz(position);
}

// One line of a calibration file; false with the reason when it is no point.
bool eichzeile(const QString &zeile, int &position, double &temperatur, double &spannung,
               QString &grund) {
    QStringList felder = zeile.split(Trenner);
    // A separator after the voltage closes the line; it does not open a field.
    if (felder.size() == 4 && felder.last().trimmed().isEmpty()) felder.removeLast();
    if (felder.size() != 3) {
        grund = QStringLiteral("%1 statt 3 Felder").arg(felder.size());
        return false;
    }
    if (!eichposition(felder[0], position)) {
        grund =
            QStringLiteral("Position ") + zitat(felder[0]) + QStringLiteral(" ist kein Prüfplatz");
        return false;
    }
    if (!eichzahl(felder[1], temperatur)) {
        grund =
            QStringLiteral("Temperatur ") + zitat(felder[1]) + QStringLiteral(" ist keine Zahl");
        return false;
    }
    if (!eichzahl(felder[2], spannung)) {
        grund = QStringLiteral("Spannung ") + zitat(felder[2]) + QStringLiteral(" ist keine Zahl");
        return false;
    }
    if (!EichpunktPlausibel(temperatur, spannung)) {
        grund = QStringLiteral("Punkt ") + zitat(felder[1] + Trenner + felder[2]) +
                QStringLiteral(" unmöglich (Temperatur %1 bis %2 Grad, Spannung -%3 bis %3 mV)")
                    .arg(FloatToStrNk(1, MinEichtemperatur), FloatToStrNk(0, MaxEichtemperatur),
                         FloatToStrNk(0, MaxEichspannungBetrag));
        return false;
    }
    return true;
}

// Lines the bytes hold: CR LF, LF and CR each end one; a last line without an end counts.
// Counting stops past the limit.
int zeilenzahl(const QByteArray &bytes, int grenze) {
    int n = 0;
    const qsizetype laenge = bytes.size();
    for (qsizetype i = 0; i < laenge && n <= grenze; ++i) {
        const char c = bytes.at(i);
        if (c == '\n' || (c == '\r' && (i + 1 == laenge || bytes.at(i + 1) != '\n'))) ++n;
    }
    if (laenge > 0 && bytes.back() != '\n' && bytes.back() != '\r') ++n;
    return n;
}

QString zahlwort(int n, const char *einzahl, const char *mehrzahl) {
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n == 1 ? einzahl : mehrzahl);
}

// What was wrong with a file that was not read, for a message.
QString dateifehler(const TEichlesung &e) {
    switch (e.Zustand) {
    case TEichdateiZustand::Fehlt:
        return QStringLiteral("fehlt");
    case TEichdateiZustand::Unlesbar:
        return QStringLiteral("ist nicht lesbar (") + e.Grund + QLatin1Char(')');
    case TEichdateiZustand::ZuGross:
        return QStringLiteral("ist zu groß: %1 Bytes, höchstens %2 (%3 MB)")
            .arg(e.Groesse)
            .arg(MaxEichdateigroesse)
            .arg(MaxEichdateigroesse / (1024 * 1024));
    case TEichdateiZustand::ZuVieleZeilen:
        return QStringLiteral("hat mehr als %1 Zeilen").arg(MaxEichzeilen);
    case TEichdateiZustand::ZuVielePunkte:
        return QStringLiteral("hat für Position %1 mehr als %2 Punkte")
            .arg(e.VollePosition)
            .arg(MaxEichpunkte);
    case TEichdateiZustand::Gelesen:
        break;
    }
    return QString();
}

QString ersterFehler(const TEichlesung &e) {
    return QStringLiteral("Zeile %1: ").arg(e.ErsteFehlerzeile) + e.ErsterFehler;
}

} // namespace

bool EichpunktPlausibel(double Temperatur, double Spannung) {
    // Written so that NaN fails every comparison.
    return Temperatur >= MinEichtemperatur && Temperatur <= MaxEichtemperatur &&
           Spannung >= -MaxEichspannungBetrag && Spannung <= MaxEichspannungBetrag;
}

bool eichdaten_eintragen(TVersuchskopfDaten &Kopf, int Position, double Temperatur,
                         double Spannung) {
    if (!gueltigePosition(Position) || !EichpunktPlausibel(Temperatur, Spannung)) return false;
    TEichtabelle &t = Kopf.Eichdaten[Position];
    if (t.Anzahl < 0 || t.Anzahl >= MaxEichpunkte) return false;
    int k = ++t.Anzahl;
    while (k > 1 && t.Spannung[k - 1] > Spannung) {
        t.Spannung[k] = t.Spannung[k - 1];
        t.Temperatur[k] = t.Temperatur[k - 1];
        --k;
    }
    t.Spannung[k] = Spannung;
    t.Temperatur[k] = Temperatur;
    return true;
}

double tvj(const TVersuchskopfDaten &Kopf, int Position, double Spannung) {
    if (!Kopf.KALIBRIERWERTE_VORHANDEN || !gueltigePosition(Position)) return 0;
    if (!std::isfinite(Spannung)) return 0;
    const TEichtabelle &t = Kopf.Eichdaten[Position];
    const int anzahl = qMin(t.Anzahl, MaxEichpunkte);
    if (anzahl < 2) return 0;
    if (Spannung < t.Spannung[1]) return segment(t, 2, Spannung);
    int k = 2;
    while (anzahl > k && Spannung > t.Spannung[k])
        ++k;
    return segment(t, k, Spannung);
}

bool testeichdaten(const TVersuchskopfDaten &Kopf) {
    for (int i = 1; i <= MaxPosition; ++i)
        if (Kopf.BELEGUNG_AKTUELL[i] && Kopf.Eichdaten[i].Anzahl > 2) return true;
    return false;
}

bool btaktiv(const TVersuchskopfDaten &Kopf, int Position) {
    return IstPruefplatz(Position) && (Kopf.BELEGUNG[Position] || Kopf.BELEGUNG_AKTUELL[Position]);
}

void Eichkurve_Starten(TVersuchskopfDaten &Kopf, QStringList &Eichdatenliste) {
    for (int i = 1; i <= MaxPosition; ++i)
        Kopf.Eichdaten[i].Anzahl = 0;
    Kopf.KALIBRIERWERTE_VORHANDEN = false;
    Eichdatenliste.clear();
}

QString Eichzeile(int Position, double Temperatur, double Spannung) {
    return QString::number(Position) + Trenner + FloatToStrNk(1, Temperatur) + Trenner +
           FloatToStrNk(0, Spannung);
}

void Eichpunkt_Anhaengen(TVersuchskopfDaten &Kopf, QStringList &Eichdatenliste, int Position,
                         double Temperatur, double Spannung) {
    Eichdatenliste.append(Eichzeile(Position, Temperatur, Spannung));
    eichdaten_eintragen(Kopf, Position, Temperatur, Spannung);
}

TEichlesung Eichkurve_Erstellen(TVersuchskopfDaten &Kopf, const QStringList &Eichdatenliste) {
    TEichlesung e;
    e.Zustand = TEichdateiZustand::Gelesen;
    e.Zeilen = int(Eichdatenliste.size());
    tabellenLeeren(Kopf);
    for (int i = 0; i < e.Zeilen; ++i) {
        const QString &zeile = Eichdatenliste.at(i);
        if (zeile.trimmed().isEmpty()) continue;
        int position = 0;
        double temperatur = 0;
        double spannung = 0;
        QString grund;
        if (!eichzeile(zeile, position, temperatur, spannung, grund)) {
            if (e.Uebersprungen++ == 0) {
                e.ErsteFehlerzeile = i + 1;
                e.ErsterFehler = grund;
            }
            continue;
        }
        if (Kopf.Eichdaten[position].Anzahl >= MaxEichpunkte) {
            tabellenLeeren(Kopf);
            e.Zustand = TEichdateiZustand::ZuVielePunkte;
            e.VollePosition = position;
            e.Punkte = 0;
            return e;
        }
        eichdaten_eintragen(Kopf, position, temperatur, spannung);
        ++e.Punkte;
    }
    return e;
}

QString Eichdateiname(const QString &VERSUCHSNR) {
    const QString name = Bezeichner(VERSUCHSNR);
    if (name.isEmpty()) return QString();
    return Datapath + QLatin1Char('/') + name + QStringLiteral("_Eichdaten.csv");
}

TEichlesung EichdateiLesen(const QString &Dateiname, QStringList &Liste) {
    TEichlesung e;
    e.Datei = Dateiname;
    Liste.clear();
    if (Dateiname.isEmpty()) return e;
    const QFileInfo info(Dateiname);
    if (!info.exists()) return e;
    e.Zustand = TEichdateiZustand::Unlesbar;
    if (info.isDir()) {
        e.Grund = QStringLiteral("ein Verzeichnis, keine Datei");
        return e;
    }
    if (info.size() > MaxEichdateigroesse) {
        e.Zustand = TEichdateiZustand::ZuGross;
        e.Groesse = info.size();
        return e;
    }
    QFile datei(Dateiname);
    if (!datei.open(QIODevice::ReadOnly)) {
        e.Grund = datei.errorString();
        return e;
    }
    // One byte more than allowed tells a file that grew since, or a device without a size.
    const QByteArray bytes = datei.read(MaxEichdateigroesse + 1);
    if (datei.error() != QFileDevice::NoError) {
        e.Grund = datei.errorString();
        return e;
    }
    if (bytes.size() > MaxEichdateigroesse) {
        e.Zustand = TEichdateiZustand::ZuGross;
        e.Groesse = qMax(info.size(), qint64(bytes.size()));
        return e;
    }
    if (zeilenzahl(bytes, MaxEichzeilen) > MaxEichzeilen) {
        e.Zustand = TEichdateiZustand::ZuVieleZeilen;
        return e;
    }
    static const QRegularExpression zeilenende(QStringLiteral("\r\n|\r|\n"));
    Liste = FromAnsi(bytes).split(zeilenende);
    // A line end closes the last line; it does not open an empty one.
    if (!Liste.isEmpty() && Liste.last().isEmpty()) Liste.removeLast();
    e.Zustand = TEichdateiZustand::Gelesen;
    e.Zeilen = int(Liste.size());
    return e;
}

bool EichlisteLaden(const QString &Dateiname, QStringList &Liste) {
    return EichdateiLesen(Dateiname, Liste).Geladen();
}

bool EichlisteSpeichern(const QString &VERSUCHSNR, const QStringList &Liste) {
    const QString name = Eichdateiname(VERSUCHSNR);
    if (VERSUCHSNR.trimmed().isEmpty() || name.isEmpty()) return false;
    QDir().mkpath(Datapath);
    QString text;
    for (const QString &zeile : Liste)
        text += zeile + QStringLiteral("\r\n");
    QSaveFile datei(name);
    if (!datei.open(QIODevice::WriteOnly)) return false;
    datei.write(ToAnsi(text));
    return datei.commit();
}

TEichlesung Eichdaten_Laden_und_Anzeigen(TVersuchskopfDaten &Kopf, QStringList &Eichdatenliste,
                                         const QString &Dateiname) {
    const QString name = Dateiname.isEmpty() ? Eichdateiname(Kopf.VERSUCHSNR) : Dateiname;
    TEichlesung e = EichdateiLesen(name, Eichdatenliste);
    if (!e.Geladen()) {
        tabellenLeeren(Kopf);
        return e;
    }
    const TEichlesung kurve = Eichkurve_Erstellen(Kopf, Eichdatenliste);
    if (!kurve.Geladen()) Eichdatenliste.clear();
    e.Zustand = kurve.Zustand;
    e.Punkte = kurve.Punkte;
    e.Uebersprungen = kurve.Uebersprungen;
    e.ErsteFehlerzeile = kurve.ErsteFehlerzeile;
    e.ErsterFehler = kurve.ErsterFehler;
    e.VollePosition = kurve.VollePosition;
    return e;
}

QString Eichmeldung(const TEichlesung &Lesung, const TVersuchskopfDaten &Kopf) {
    const QString datei =
        QStringLiteral("Eichdatei ") +
        (Lesung.Datei.isEmpty() ? QStringLiteral("für Auftrag ") + Kopf.VERSUCHSNR : Lesung.Datei);
    const QString auftrag = QStringLiteral("Auftrag ") + Kopf.VERSUCHSNR;
    if (Lesung.Geladen()) {
        if (Lesung.Uebersprungen == 0) return QString();
        return datei +
               QStringLiteral(": %1 von %2 übersprungen (")
                   .arg(Lesung.Uebersprungen)
                   .arg(zahlwort(Lesung.Zeilen, "Zeile", "Zeilen")) +
               ersterFehler(Lesung) + QStringLiteral("); ") +
               zahlwort(Lesung.Punkte, "Punkt", "Punkte") + QStringLiteral(" von ") + auftrag +
               QStringLiteral(" geladen.");
    }
    if (Lesung.Zustand == TEichdateiZustand::Fehlt) {
        if (!Kopf.KALIBRIERWERTE_VORHANDEN) return QString();
        return datei + QStringLiteral(" fehlt. ") + auftrag +
               QStringLiteral(" bleibt als kalibriert gespeichert, bis eine neue Eichkurve "
                              "erfasst oder importiert wird.");
    }
    return datei + QLatin1Char(' ') + dateifehler(Lesung) + QStringLiteral(". Eichkurven von ") +
           auftrag +
           QStringLiteral(" nicht geladen; die gespeicherte Kalibrierung bleibt, "
                          "wie sie ist.");
}

bool ImportBrauchtRueckfrage(const TVersuchskopfDaten &Kopf) {
    return Kopf.KALIBRIERWERTE_VORHANDEN;
}

TEichimport EichImportLesen(const TVersuchskopfDaten &Kopf, const QString &Dateiname) {
    TEichimport import;
    const QString nicht =
        QStringLiteral("Eichdaten aus ") + Dateiname + QStringLiteral(" nicht importiert: ");
    const TEichlesung datei = EichdateiLesen(Dateiname, import.Eichdatenliste);
    if (!datei.Geladen()) {
        import.Fehler =
            nicht + QStringLiteral("die Datei ") + dateifehler(datei) + QLatin1Char('.');
        return import;
    }
    // On the heap: a header with its tables is some 90 KB, and the caller holds the import too.
    const auto probe = std::make_unique<TVersuchskopfDaten>(Kopf);
    const TEichlesung kurve = Eichkurve_Erstellen(*probe, import.Eichdatenliste);
    if (!kurve.Geladen()) {
        import.Fehler =
            nicht + QStringLiteral("die Datei ") + dateifehler(kurve) + QLatin1Char('.');
        return import;
    }
    if (kurve.Uebersprungen > 0) {
        import.Fehler = nicht + ersterFehler(kurve) +
                        QStringLiteral(" (%1 von %2 fehlerhaft).")
                            .arg(kurve.Uebersprungen)
                            .arg(zahlwort(kurve.Zeilen, "Zeile", "Zeilen"));
        return import;
    }
    import.Eichdaten = probe->Eichdaten;
    import.KALIBRIERWERTE_VORHANDEN = testeichdaten(*probe);
    import.ok = true;
    return import;
}

bool EichImportAnwenden(TVersuchskopfDaten &Kopf, QStringList &Eichdatenliste,
                        const TEichimport &Import, const TKopfSpeichern &Speichern) {
    if (!Import.ok) return false;
    Eichdatenliste = Import.Eichdatenliste;
    Kopf.Eichdaten = Import.Eichdaten;
    Kopf.KALIBRIERWERTE_VORHANDEN = Import.KALIBRIERWERTE_VORHANDEN;
    if (Kopf.AUFTRAGKEY != 0 && Speichern) Speichern(Kopf);
    return EichlisteSpeichern(Kopf.VERSUCHSNR, Eichdatenliste);
}
