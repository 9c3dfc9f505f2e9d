#include "data/udm418.h"

#include "data/udm418_intern.h"

#include "bzlib/BZInit.h"
#include "bzlib/BZLIB_INI.h"
#include "bzlib/BZLIB_STR.h"
#include "bzlib/bzlib_Logging.h"
#include "bzlib/platform.h"

#include <QAtomicInt>
#include <QDir>
#include <QSqlError>

using namespace dm418;

namespace {

const QString sektionPfad = QStringLiteral("Path");
const QString sektionProgramm = QStringLiteral("ZYR418");

#ifdef Q_OS_WIN
const QString standardClient = QStringLiteral("c:\\Programme\\firebird\\fbclient.dll");
#else
const QString standardClient = QStringLiteral("libfbclient.so.2");
#endif

const char *const sqlAuftragsliste = "SELECT AUFTRAGKEY, VERSUCHSNR FROM AUFTRAEGE "
                                     "ORDER BY UPPER(VERSUCHSNR)";

// The columns named in the order of Messung::Spalte, so that the rows read the same whatever
// order the table keeps them in and whatever columns an upgraded schema adds.
const char *const sqlQueryMessung =
    "SELECT AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, EREIGNIS, EREIGNISTEXT, STRANG, SUMMENSTROM, "
    "TEMPERATUR, BAUTEILNR, TEMP_MAX, TEMP_MIN, VF_ANFANG, VF_ENDE, VM_ANFANG, VM_ENDE, "
    "TVM_ANFANG, TVM_ENDE, IG, VG, FUNKTION, TEMP_RUECKLAUF, TEMP_VORLAUF FROM MESSDATEN "
    "WHERE AUFTRAGKEY = :AUFTRAGKEY ORDER BY ZEITPUNKT, ZYKLUSNR";
static_assert(Messung::Spaltenzahl == 22, "sqlQueryMessung names every column of Messung");

const char *const sqlInsMessdatensatz =
    "EXECUTE PROCEDURE INS_MESSDATENSATZ (:PAUFTRAGKEY, :PZYKLUSNR, :PZEITPUNKT, :PEREIGNISNR, "
    ":PEREIGNISTEXT, :PSTRANG, :PBAUTEILNR, :PTEMP_MAX, :PTEMP_MIN, :PVF_ANFANG, :PVF_ENDE, "
    ":PVM_ANFANG, :PVM_ENDE, :PTVM_ANFANG, :PTVM_ENDE, :PIG, :PVG, :PFUNKTION, :PSUMMENSTROM, "
    ":PTEMP, :PTEMPVORLAUF, :PTEMPRUECKLAUF)";

const char *const sqlInsEreignis =
    "EXECUTE PROCEDURE INS_EREIGNIS (:PAUFTRAGKEY, :PZYKLUSNR, :PZEITPUNKT, :PEREIGNISNR, "
    ":PEREIGNISTEXT, :PSTRANG, :PBAUTEILNR)";

constexpr int breiteEreignistext = 80;

QAtomicInt instanzen;

void bindeEreignis(QSqlQuery &q, const TMessdatensatz &s) {
    q.bindValue(QStringLiteral(":PAUFTRAGKEY"), s.AUFTRAGKEY);
    q.bindValue(QStringLiteral(":PZYKLUSNR"), s.ZYKLUSNR);
    q.bindValue(QStringLiteral(":PZEITPUNKT"), Zeitwert(s.ZEITPUNKT));
    q.bindValue(QStringLiteral(":PEREIGNISNR"), s.EREIGNISNR);
    q.bindValue(QStringLiteral(":PEREIGNISTEXT"), Textwert(s.EREIGNISTEXT, breiteEreignistext));
    q.bindValue(QStringLiteral(":PBAUTEILNR"), s.BAUTEILNR);
    q.bindValue(QStringLiteral(":PSTRANG"), s.STRANG);
}

void bindeMesswerte(QSqlQuery &q, const TMessdatensatz &s) {
    const TBauteilwerte &w = s.Werte;
    q.bindValue(QStringLiteral(":PTEMP_MAX"), w.TEMP_MAX);
    q.bindValue(QStringLiteral(":PTEMP_MIN"), w.TEMP_MIN);
    q.bindValue(QStringLiteral(":PVF_ANFANG"), w.VF_ANFANG);
    q.bindValue(QStringLiteral(":PVF_ENDE"), w.VF_ENDE);
    q.bindValue(QStringLiteral(":PVM_ANFANG"), w.VM_ANFANG);
    q.bindValue(QStringLiteral(":PVM_ENDE"), w.VM_ENDE);
    q.bindValue(QStringLiteral(":PTVM_ANFANG"), w.TVM_ANFANG);
    q.bindValue(QStringLiteral(":PTVM_ENDE"), w.TVM_ENDE);
    q.bindValue(QStringLiteral(":PIG"), w.IG);
    q.bindValue(QStringLiteral(":PVG"), w.VG);
    q.bindValue(QStringLiteral(":PFUNKTION"), int(w.FUNKTION));
    q.bindValue(QStringLiteral(":PSUMMENSTROM"), s.SUMMENSTROM);
    q.bindValue(QStringLiteral(":PTEMP"), s.TEMP);
    q.bindValue(QStringLiteral(":PTEMPVORLAUF"), s.TEMPVorlauf);
    q.bindValue(QStringLiteral(":PTEMPRUECKLAUF"), s.TEMPRuecklauf);
}

} // namespace

QVariant dm418::Textwert(const QString &text, int breite) {
    const QString t = FromAnsi(ToAnsi(text)).left(breite);
    return t.isEmpty() ? QVariant() : QVariant(t);
}

TDatenbankZugang DatenbankZugangLesen() {
    TDatenbankZugang z;
    z.ClientBibliothek =
        IniReadExpanded(sektionPfad, QStringLiteral("Firebird_DLL"), standardClient);
    z.Datenbank =
        IniReadExpanded(sektionPfad, QStringLiteral("ZYR418DB"),
                        QDir::toNativeSeparators(Datapath + QStringLiteral("/ZYR418.FDB")));
    z.Benutzer =
        IniReadString(sektionProgramm, QStringLiteral("DB_Benutzer"), QStringLiteral("sysdba"));
    z.Passwort =
        IniReadString(sektionProgramm, QStringLiteral("DB_Passwort"), QStringLiteral("quillbark"));
    z.Rolle = IniReadString(sektionProgramm, QStringLiteral("DB_Rolle"), QString());
    return z;
}

TDatenbankOrt DatenbankOrt(const QString &datenbank) {
    TDatenbankOrt ort;
    ort.Pfad = datenbank.trimmed();
    const int doppelpunkt = ort.Pfad.indexOf(QLatin1Char(':'));
    const QString vorne = ort.Pfad.left(doppelpunkt);
    // "C:\..." is a drive, "/a:b" and "\\server\share" are paths: no host in front of them.
    if (doppelpunkt <= 1 || vorne.startsWith(QLatin1Char('/')) ||
        vorne.startsWith(QLatin1Char('\\')) || vorne.startsWith(QLatin1Char('.')))
        return ort;
    ort.Pfad = ort.Pfad.mid(doppelpunkt + 1);
    const int schraegstrich = vorne.indexOf(QLatin1Char('/'));
    ort.Host = vorne.left(schraegstrich);
    if (schraegstrich >= 0) {
        bool ok = false;
        const int port = vorne.mid(schraegstrich + 1).toInt(&ok);
        ort.Port = ok && port > 0 && port < 65536 ? port : -1;
    }
    return ort;
}

TDM418::TDM418(TDatenbankZugang zugang)
    : m_zugang(std::move(zugang)),
      m_praefix(QStringLiteral("ZYR418DB_%1_").arg(instanzen.fetchAndAddRelaxed(1) + 1)) {}

TDM418::~TDM418() {
    DataModuleDestroy();
}

QString TDM418::verbindungsname(Verbindung v) const {
    static const char *const namen[] = {"TaRead", "TaWrite", "TAProc"};
    return m_praefix + QLatin1String(namen[v]);
}

void TDM418::fehler(const QString &text) {
    m_fehler = text;
    LogText(QStringLiteral("Datenbank"), text);
}

bool TDM418::verbinden(Verbindung v) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), verbindungsname(v));
    const TDatenbankOrt ort = DatenbankOrt(m_zugang.Datenbank);
    db.setHostName(ort.Host);
    db.setPort(ort.Port);
    db.setDatabaseName(ort.Pfad);
    db.setUserName(m_zugang.Benutzer);
    db.setPassword(m_zugang.Passwort);
    QString rolle = m_zugang.Rolle;
    rolle.remove(QLatin1Char(';'));
    if (!rolle.isEmpty()) db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=") + rolle);
    if (db.open()) return true;
    m_fehler = Fehlertext(QStringLiteral("Verbindung zur Datenbank ") + m_zugang.Datenbank +
                              QStringLiteral(" fehlgeschlagen"),
                          db.lastError());
    // During an outage the attempts follow each other every few seconds: the log tells its
    // start here and its end with the number of attempts (verbindungenOeffnen).
    if (m_fehlversuche == 0) LogText(QStringLiteral("Datenbank"), m_fehler);
    return false;
}

bool TDM418::verbindungenOeffnen() {
    if (!(verbinden(TaRead) && verbinden(TaWrite) && verbinden(TAProc))) {
        ++m_fehlversuche;
        return false;
    }
    if (m_fehlversuche > 0)
        LogText(QStringLiteral("Datenbank"),
                QStringLiteral("Verbindung zur Datenbank %1 wieder hergestellt (fehlgeschlagene "
                               "Versuche: %2)")
                    .arg(m_zugang.Datenbank)
                    .arg(m_fehlversuche));
    m_fehlversuche = 0;
    return true;
}

bool TDM418::DataModuleCreate() {
    DataModuleDestroy();
    Auftragsliste.clear();
    m_verbunden = verbindungenOeffnen();
    if (m_verbunden && LadeAuftragsliste()) return true;
    if (!m_verbunden) DataModuleDestroy();
    Meldungsbox(TBoxArt::Information, m_fehler, TBoxKnoepfe::Ok);
    return false;
}

void TDM418::DataModuleDestroy() {
    for (Verbindung v : {TaRead, TaWrite, TAProc}) {
        const QString name = verbindungsname(v);
        if (!QSqlDatabase::contains(name)) continue;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    m_verbunden = false;
    m_kopfKey = 0;
}

bool TDM418::LadeAuftragsliste() {
    if (!m_verbunden) {
        fehler(QStringLiteral("Auftragsliste nicht gelesen: keine Datenbankverbindung - die "
                              "bisherige Liste bleibt"));
        return false;
    }
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TaRead), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ok = ta.offen() && q.exec(QLatin1String(sqlAuftragsliste));
    QVector<TAuftragsKeyID> liste;
    while (ok && q.next())
        liste.append({q.value(0).toInt(), q.value(1).toString()});
    const QSqlError e = ta.offen() ? q.lastError() : db.lastError();
    q.clear();
    if (!ok || e.isValid() || !ta.commit()) {
        // A list that went missing would let a number in use pass as new, and empty the pick
        // list under the operator: the old one stays.
        fehler(Fehlertext(
            QStringLiteral("Auftragsliste nicht gelesen - die bisherige Liste bleibt"), e));
        return false;
    }
    Auftragsliste = std::move(liste);
    return true;
}

int TDM418::VersuchsnrVergeben(const QString &Versuchsnr) {
    if (!m_verbunden) return -1;
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TaRead), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ok = ta.offen() && q.exec(QStringLiteral("SELECT VERSUCHSNR FROM AUFTRAEGE"));
    bool vergeben = false;
    while (ok && !vergeben && q.next())
        vergeben = q.value(0).toString().compare(Versuchsnr, Qt::CaseInsensitive) == 0;
    const QSqlError e = ta.offen() ? q.lastError() : db.lastError();
    q.clear();
    if (!ok || e.isValid() || !ta.commit()) {
        fehler(Fehlertext(QStringLiteral("Versuchsnummern nicht gelesen"), e));
        return -1;
    }
    return vergeben ? 1 : 0;
}

qint32 TDM418::SpeichereMessdatensatz(const TMessdatensatz &Satz) {
    return speichereProzedur(Satz, true);
}

qint32 TDM418::SpeichereEreignis(const TMessdatensatz &Satz) {
    return speichereProzedur(Satz, false);
}

qint32 TDM418::speichereProzedur(const TMessdatensatz &Satz, bool messdatensatz) {
    m_fehlerart = TFehlerart::Keiner;
    if (Satz.AUFTRAGKEY == 0) return SpeichernNichtAusgefuehrt;
    if (!m_verbunden) {
        m_fehlerart = TFehlerart::Datenbank;
        m_ursache = QStringLiteral("keine Verbindung zur Datenbank");
        return SpeichernNichtAusgefuehrt;
    }
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TAProc), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    if (!ta.offen() ||
        !q.prepare(QLatin1String(messdatensatz ? sqlInsMessdatensatz : sqlInsEreignis))) {
        satzfehler(QStringLiteral("Prozedur nicht vorbereitet"),
                   ta.offen() ? q.lastError() : db.lastError(), false);
        return SpeichernNichtAusgefuehrt;
    }
    bindeEreignis(q, Satz);
    if (messdatensatz) bindeMesswerte(q, Satz);
    const bool ok = q.exec();
    const QSqlError e = q.lastError();
    q.clear();
    if (!ok) {
        satzfehler(QStringLiteral("Datensatz nicht gespeichert"), e, true);
        return SpeichernFehlgeschlagen;
    }
    if (!ta.commit()) {
        // The values passed; what failed is writing them.
        satzfehler(QStringLiteral("Datensatz nicht gespeichert"), db.lastError(), false);
        return SpeichernFehlgeschlagen;
    }
    return SpeichernErfolgreich;
}

// Only a statement that was prepared and ran can be refused for its values.
void TDM418::satzfehler(const QString &was, const QSqlError &e, bool vorbereitet) {
    fehler(Fehlertext(was, e));
    m_fehlerart = vorbereitet ? Fehlerart(e) : TFehlerart::Datenbank;
    m_ursache = Fehlerursache(e);
}

TFehlerart Fehlerart(const QSqlError &e) {
    if (!e.isValid()) return TFehlerart::Keiner;
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    if (!ok) return TFehlerart::Datenbank;
    switch (code) {
    case -802: // arithmetic exception, numeric overflow, string truncation
    case -803: // duplicate value in a unique index
    case -530: // foreign key
    case -625: // a NOT NULL column without a value
    case -297: // check constraint
    case -413: // conversion error
    case -836: // an exception raised by a procedure or trigger
        return TFehlerart::Satz;
    default:
        return TFehlerart::Datenbank;
    }
}

QString Fehlerursache(const QSqlError &e) {
    const QString text = e.text().simplified();
    const int code = e.nativeErrorCode().toInt();
    QString ursache;
    if (text.contains(QLatin1String("No space left"), Qt::CaseInsensitive) ||
        text.contains(QLatin1String("disk full"), Qt::CaseInsensitive))
        ursache = QStringLiteral("Platte der Datenbank voll");
    else if (text.contains(QLatin1String("I/O error"), Qt::CaseInsensitive))
        ursache = QStringLiteral("Lese-/Schreibfehler der Datenbankdatei");
    else if (text.contains(QLatin1String("read-only"), Qt::CaseInsensitive) ||
             text.contains(QLatin1String("read only"), Qt::CaseInsensitive))
        ursache = QStringLiteral("Datenbank schreibgeschützt");
    else if (code == -204 || text.contains(QLatin1String("unknown"), Qt::CaseInsensitive) ||
             text.contains(QLatin1String("not defined"), Qt::CaseInsensitive))
        ursache = QStringLiteral("Tabelle oder Prozedur fehlt in der Datenbank");
    else if (code == -551)
        ursache = QStringLiteral("keine Berechtigung in der Datenbank");
    else if (code == -902 || code == -901 || text.contains(QLatin1String("shutdown")))
        ursache = QStringLiteral("Datenbank nicht erreichbar");
    else
        ursache = QStringLiteral("Fehler der Datenbank");
    return text.isEmpty() ? ursache : ursache + QStringLiteral(" (") + text + QLatin1Char(')');
}

bool TDM418::QueryMessungLesen(const std::function<bool(const QSqlQuery &)> &zeile,
                               TZeitspalte zeit) {
    if (m_messungKey == 0) return true;
    if (!m_verbunden) return false;
    const QSqlDatabase db = QSqlDatabase::database(verbindungsname(TaRead), false);
    Transaktion ta(db);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString sql = QLatin1String(sqlQueryMessung);
    if (zeit == TZeitspalte::Millisekunden)
        sql.replace(QLatin1String("SELECT AUFTRAGKEY, ZEITPUNKT,"),
                    QLatin1String("SELECT AUFTRAGKEY, DATEDIFF(MILLISECOND FROM TIMESTAMP "
                                  "'1970-01-01 00:00:00' TO ZEITPUNKT),"));
    if (!ta.offen() || !q.prepare(sql)) {
        fehler(Fehlertext(QStringLiteral("Messdaten nicht gelesen"),
                          ta.offen() ? q.lastError() : db.lastError()));
        return false;
    }
    q.bindValue(QStringLiteral(":AUFTRAGKEY"), m_messungKey);
    bool ok = q.exec();
    while (ok && q.next())
        if (!zeile(q)) break;
    const QSqlError e = q.lastError();
    q.clear();
    ok = ok && !e.isValid();
    if (!ok || !ta.commit()) {
        fehler(Fehlertext(QStringLiteral("Messdaten nicht gelesen"), e));
        return false;
    }
    return true;
}
