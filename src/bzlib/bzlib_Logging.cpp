#include "bzlib_Logging.h"

#include "BZInit.h"
#include "BZLIB_INI.h"
#include "BZLIB_STR.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTimer>

#include <memory>
#include <utility>

namespace {

const QString kDatumsformat = QStringLiteral("yyMMdd");

// The first program parameter becomes part of a file name: anything that could lead out of the
// log folder or is not allowed in a Windows file name becomes "_".
QString DateinamenTeil(const QString &text) {
    static const QString verboten = QStringLiteral("/\\:*?\"<>|");
    QString out = text.trimmed();
    for (QChar &c : out) {
        if (c.unicode() < 32 || verboten.contains(c)) c = QLatin1Char('_');
    }
    return out;
}

QString BaseNameAusParametern() {
    QString name = AppName;
    if (!Programmparameter.isEmpty())
        name += QLatin1Char('_') + DateinamenTeil(Programmparameter.first());
    return name.left(255);
}

QString Ereigniszeile(const TLogItem &item, const QDateTime &lokal) {
    return Druckbar(ZeitMitMs(lokal) + QLatin1Char(';') + item.Art + QLatin1Char(';') + item.Text);
}

std::unique_ptr<TBZLogFile> &Instanz() {
    static std::unique_ptr<TBZLogFile> instanz;
    return instanz;
}

} // namespace

TBZLogFile::TBZLogFile(QObject *parent)
    : QObject(parent), m_baseName(BaseNameAusParametern()),
      m_datum(QDate::currentDate().toString(kDatumsformat)) {
    m_offen = !Programmende;
    if (QCoreApplication::instance()) {
        m_timer = new QTimer(this);
        m_timer->setInterval(FlushIntervall);
        connect(m_timer, &QTimer::timeout, this, &TBZLogFile::TimerTick);
    }
    OeffneTagesdatei();
    if (m_timer) m_timer->start();
}

TBZLogFile::~TBZLogFile() {
    Beenden();
}

qint64 TBZLogFile::Groesse(const TLogItem &item) {
    return qint64(sizeof(TLogItem)) + (item.Art.size() + item.Text.size()) * qint64(sizeof(QChar));
}

void TBZLogFile::Eintragen(const QString &art, const QString &text, const QDateTime &zeit) {
    if (!m_offen) return;
    QString t = text.trimmed();
    if (t.size() > MaxTextZeichen)
        t = t.left(MaxTextZeichen) + QStringLiteral(" ... (gekürzt, %1 Zeichen)").arg(t.size());
    // Repeats of the same text are written once per flush, whatever their kind.
    if (!m_queue.isEmpty() && m_queue.last().Text == t) return;
    const QDateTime wann = zeit.isValid() ? zeit : QDateTime::currentDateTimeUtc();
    m_queue.append(TLogItem{wann, AuffuellenRechts(art, 10), t});
    m_wartendBytes += Groesse(m_queue.last());
    while (m_wartendBytes > MaxWartendBytes && m_queue.size() > 1) {
        m_wartendBytes -= Groesse(m_queue.first());
        m_queue.removeFirst();
        ++m_verworfen;
    }
    if (m_wartendBytes > FlushSchwelle) FlushAnfordern();
}

// An early write from the event loop, never from inside the caller that logs.
void TBZLogFile::FlushAnfordern() {
    if (m_flushAngefordert || !m_timer || Programmende) return;
    m_flushAngefordert = true;
    const qint64 seit = m_letzterFlush.isValid()
                            ? m_letzterFlush.msecsTo(QDateTime::currentDateTimeUtc())
                            : qint64(FruehesterFlush);
    const int warten =
        int(qBound(qint64(0), qint64(FruehesterFlush) - seit, qint64(FruehesterFlush)));
    QTimer::singleShot(warten, this, [this] {
        m_flushAngefordert = false;
        Flush();
    });
}

void TBZLogFile::Flush() {
    if (m_imFlush) return;
    m_imFlush = true;
    m_letzterFlush = QDateTime::currentDateTimeUtc();
    // A day file that could not be opened earlier (folder missing, disk full) is tried again.
    if (!m_stream.isOpen() && !m_queue.isEmpty() && !Programmende) OeffneTagesdatei();
    if (m_stream.isOpen()) VerworfeneNotieren();
    while (!m_queue.isEmpty() && m_stream.isOpen()) {
        Tagespruefung(m_queue.first().Zeit);
        if (!m_stream.isOpen() || !SchreibeTag()) break;
    }
    if (Programmende && !m_stream.isOpen()) {
        m_queue.clear();
        m_wartendBytes = 0;
    }
    m_imFlush = false;
}

// The gap a full queue left, in the file where the dropped lines would have stood.
void TBZLogFile::VerworfeneNotieren() {
    if (m_verworfen == 0) return;
    if (Schreibe(ZeitMitMs(QDateTime::currentDateTime()) + QStringLiteral(";LOG       ;") +
                 QStringLiteral("%1 Zeilen verworfen: Protokoll konnte nicht geschrieben werden")
                     .arg(m_verworfen)))
        m_verworfen = 0;
}

// Writes the queued lines of the open file's day in one piece. When that fails they stay queued
// for the next flush.
bool TBZLogFile::SchreibeTag() {
    const QDate tag = m_queue.first().Zeit.toLocalTime().date();
    QString text;
    qsizetype n = 0;
    for (; n < m_queue.size(); ++n) {
        const QDateTime lokal = m_queue[n].Zeit.toLocalTime();
        if (lokal.date() != tag) break;
        text += Ereigniszeile(m_queue[n], lokal) + QStringLiteral("\r\n");
    }
    const QByteArray bytes = ToAnsi(text);
    if (m_stream.write(bytes) != bytes.size()) return false;
    for (qsizetype i = 0; i < n; ++i)
        m_wartendBytes -= Groesse(m_queue[i]);
    m_queue.remove(0, n);
    return true;
}

void TBZLogFile::Beenden() {
    m_offen = false;
    if (m_timer) m_timer->stop();
    Flush();
    if (m_stream.isOpen()) {
        Dateiereignis(QStringLiteral("Closed Logfile "));
        m_stream.close();
    }
    m_queue.clear();
    m_wartendBytes = 0;
}

void TBZLogFile::TimerTick() {
    m_timer->stop();
    Flush();
    if (!Programmende) m_timer->start();
}

// A line lands in the file of its event's day: the first line of a new day switches the file.
void TBZLogFile::Tagespruefung(const QDateTime &t) {
    const QString datum = t.toLocalTime().toString(kDatumsformat);
    if (datum == m_datum) return;
    if (m_stream.isOpen()) {
        Dateiereignis(QStringLiteral("Closed Logfile "));
        m_stream.close();
    }
    m_datum = datum;
    OeffneTagesdatei();
}

bool TBZLogFile::OeffneTagesdatei() {
    if (Programmende) return false;
    m_fileName = Pfad(m_baseName + QLatin1Char('_') + m_datum + QStringLiteral(".Log"));
    QDir().mkpath(CommonAppPath);
    if (!QFile::exists(m_fileName)) {
        m_stream.setFileName(m_fileName);
        if (!m_stream.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return false;
        Dateiereignis(QStringLiteral("Create Logfile "));
        m_stream.close();
    }
    SchreibeSnapshot();
    m_stream.setFileName(m_fileName);
    if (!m_stream.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return false;
    Dateiereignis(QStringLiteral("Open Logfile "));
    return true;
}

// The settings in force on this day, stored once beside the day's log.
void TBZLogFile::SchreibeSnapshot() {
    const QString name =
        Pfad(m_baseName + QStringLiteral("_Morvalde_") + m_datum + QStringLiteral(".ini"));
    if (QFile::exists(name)) return;
    // The snapshot lies in a folder shared by several programs: no password in it.
    const QByteArray inhalt = IniInhaltVerdeckt();
    QSaveFile datei(name);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size() ||
        !datei.commit())
        return; // tried again when the next day file is opened
    // Closing flushes the settings object once more; on a full disk that would end in a box.
    IniClose();
}

bool TBZLogFile::Schreibe(const QString &zeile) {
    const QByteArray bytes = ToAnsi(zeile) + "\r\n";
    return m_stream.write(bytes) == bytes.size();
}

void TBZLogFile::Dateiereignis(const QString &was) {
    Schreibe(ZeitMitMs(QDateTime::currentDateTime()) + QStringLiteral(";LOG       ;") + was +
             m_fileName + QLatin1Char(';'));
}

QString TBZLogFile::Pfad(const QString &name) const {
    return QDir::toNativeSeparators(QDir(CommonAppPath).filePath(name));
}

TBZLogFile *LogDatei() {
    return Instanz().get();
}

void LogText(const QString &art, const QString &text) {
    if (!COM_Logging) return;
    auto &instanz = Instanz();
    // The clock in UTC is cheap to read; the flush turns it into local time.
    const QDateTime jetzt = QDateTime::currentDateTimeUtc();
    // Opening the first day file writes the settings snapshot, and the settings may log while
    // they are written: such lines wait until the instance exists.
    static bool entsteht = false;
    static QList<TLogItem> frueh;
    if (!instanz) {
        if (Programmende) return;
        if (entsteht) {
            frueh.append(TLogItem{jetzt, art, text});
            return;
        }
        entsteht = true;
        instanz = std::make_unique<TBZLogFile>();
        entsteht = false;
        // The last lines also reach the file when the program ends without LogBeenden.
        static bool nachlauf = false;
        if (!nachlauf && QCoreApplication::instance()) {
            qAddPostRoutine(LogBeenden);
            nachlauf = true;
        }
        for (const TLogItem &i : std::exchange(frueh, {}))
            instanz->Eintragen(i.Art, i.Text, i.Zeit);
    }
    instanz->Eintragen(art, text, jetzt);
}

void LogFlush() {
    if (auto *log = LogDatei()) log->Flush();
}

void LogBeenden() {
    std::unique_ptr<TBZLogFile> log = std::move(Instanz());
    if (log) log->Beenden();
}
