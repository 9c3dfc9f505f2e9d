#include "app/Bedienregeln.h"

#include "bzlib/BZLIB_STR.h"
#include "bzlib/platform.h"
#include "bzlib/platform_ui.h"
#include "link/Anlagentexte.h"

namespace {

const QColor Silber(0xC0, 0xC0, 0xC0);
const QColor Grau(0x80, 0x80, 0x80);
const QColor Fuchsia(0xFF, 0, 0xFF);
const QColor Gelb(0xFF, 0xFF, 0);
const QColor Lime(0, 0xFF, 0);
const QColor Rot(0xFF, 0, 0);

QString MitEinerStelle(double wert, const char *einheit) {
    return FloatToStrNk(1, wert) + QLatin1Char(' ') + QString::fromUtf8(einheit);
}

// A test that runs: the plant's state and its mode decide.
QColor Betriebsfarbe(const TAnlagenzustand &a) {
    if (a.Anlagenstatus == 0) return Silber;
    if (a.Anlagenstatus != 1) return Rot;
    switch (a.Betriebsart) {
    case 1:
        return Fuchsia;
    case 2:
        return Gelb;
    case 3:
        return Lime;
    default:
        return Grau;
    }
}

QString Laudatext(const TAnlagenzustand &a) {
    if (!a.LaudaBereit)
        return a.KuehlwasserFehlt ? QStringLiteral("nicht bereit, Kühlwasser fehlt")
                                  : QStringLiteral("nicht bereit");
    return a.LaudaStoerung ? QStringLiteral("Störung") : QString();
}

} // namespace

TBefehlsfreigabe Befehlsfreigabe(const TAnlagenzustand &anlage, bool online,
                                 const TVersuchskopfDaten &kopf, bool alleFrei) {
    const bool aktiv = anlage.VersuchAktiv;
    const bool eich = kopf.KALIBRIERWERTE_VORHANDEN;
    const int art = anlage.Betriebsart;
    TBefehlsfreigabe f;
    f.Paramsenden = alleFrei || (online && kopf.AUFTRAGKEY > 0 && art < 3);
    f.Vorlauf = alleFrei || (aktiv && eich && art == 0);
    f.Aufzeichnen = alleFrei || (aktiv && eich && art == 2);
    f.Versuchstoppen = alleFrei || (aktiv && art > 0);
    f.Memoryloeschen = alleFrei || (aktiv && art == 0);
    f.NeuerVersuch = alleFrei || !aktiv;
    f.Eichkurve = alleFrei || (aktiv && art == 0);
    f.Versuchbeenden = alleFrei || (aktiv && art > 0);
    return f;
}

TLinkanzeige Linkanzeige(const TAnlagenzustand &anlage, bool online) {
    TLinkanzeige l;
    l.Leuchtet = online;
    if (!online) {
        l.Ledtext = QStringLiteral("Offline");
        return l;
    }
    l.Ledtext = Anlagenstatustexte[getAnlagenstatus(anlage.Anlagenstatus)];
    l.Betriebsart = Betriebsarttexte[getBetriebsart(anlage.Betriebsart)];
    return l;
}

std::array<QString, 10> Statusgridtexte(const TAnlagenzustand &a) {
    return {
        QStringLiteral("%1 / %2").arg(a.Datensaetze_Anlage).arg(a.Counter_Anlage),
        Laudatext(a),
        a.LaudaSiOK ? QStringLiteral("OK") : QStringLiteral("Fehler"),
        a.SchutztuerVerriegelt ? QStringLiteral("Verriegelt") : QStringLiteral("Offen"),
        a.NetzteilSiOK ? QStringLiteral("OK") : QStringLiteral("Fehler"),
        a.DruckluftOK ? QStringLiteral("OK") : QStringLiteral("fehlt"),
        a.SchluesselAktiv ? QStringLiteral("Aktiv") : QString(),
        MitEinerStelle(a.Iststrom, "A"),
        MitEinerStelle(a.Temp_Ruecklauf, "°C"),
        MitEinerStelle(a.Temp_PKWVorlauf, "°C"),
    };
}

TFehleranzeige Fehleranzeige(const TAnlagenzustand &anlage, const TVersuchskopfDaten &kopf) {
    TFehleranzeige f;
    if (anlage.Fehlercode < 0) return f;
    f.Aendern = true;
    if (anlage.Fehlercode > 0) {
        f.Text = get_Ereignis_or_Fehler_text(anlage.Fehlercode);
        if (anlage.Fehlerort > 0) f.Text += QLatin1Char(' ') + FehlerortText(anlage.Fehlerort);
        return f;
    }
    f.FarbenSetzen = true;
    const int art = anlage.Betriebsart;
    if (!kopf.GRENZEN_AKTIV && (art == 2 || art == 3)) {
        f.Text = QStringLiteral("Versuchsüberwachung inaktiv!");
        f.Textfarbe = Qt::white;
        f.Hintergrund = Rot;
        f.Blinken = art == 3;
        return f;
    }
    f.Textfarbe = Qt::white;
    f.Hintergrund = SystemFarbe(15);
    return f;
}

bool Blinkschritt(const QColor &textfarbe, QColor &neueTextfarbe, QColor &neuerHintergrund) {
    if (textfarbe == QColor(Qt::white)) {
        neueTextfarbe = Rot;
        neuerHintergrund = SystemFarbe(15);
        return true;
    }
    if (textfarbe == Rot) {
        neueTextfarbe = Qt::white;
        neuerHintergrund = Rot;
        return true;
    }
    return false;
}

QColor Versuchsfarbe(const TAnlagenzustand &anlage, const TVersuchskopfDaten &kopf) {
    if (anlage.VersuchAktiv) return Betriebsfarbe(anlage);
    if (kopf.AUFTRAGKEY > 0) return SystemFarbe(15);
    return {};
}
