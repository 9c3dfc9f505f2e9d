// The day log: callers queue a line, a timer writes the queue once a minute in one batch.
#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QObject>
#include <QString>

class QTimer;

// Queues (now, kind, text) when COM_Logging is set; creates the day file on first use.
void LogText(const QString &art, const QString &text);

// Writes everything queued now (the orderly end and the flush timer use it).
void LogFlush();

// The end of the program: last flush, "Closed Logfile", file closed. Safe to call twice.
void LogBeenden();

// One queued line: event time, kind (blank-padded and cut to 10), trimmed text.
struct TLogItem {
    QDateTime Zeit; // any time spec; written in local time
    QString Art;
    QString Text;
};

// One day file per program and day in CommonAppPath, with a snapshot of the settings file beside
// it. Everything runs in the main thread and the flush does not process events, so the queue
// needs no lock: no handler can run while a flush walks it.
class TBZLogFile : public QObject {
    Q_OBJECT

public:
    // Takes BaseName from AppName and the first program parameter, opens today's file and starts
    // the flush timer.
    explicit TBZLogFile(QObject *parent = nullptr);
    ~TBZLogFile() override;

    // Queues one line with the time of its event; a text equal to the last queued one is dropped.
    void Eintragen(const QString &art, const QString &text, const QDateTime &zeit);
    // Writes the queue; each line lands in the file of its event's day.
    void Flush();
    // No more lines are accepted; the queue is written and the file closed with "Closed Logfile".
    void Beenden();

    QString FileName() const { return m_fileName; }
    QString BaseName() const { return m_baseName; }
    QString Datum() const { return m_datum; }
    bool Offen() const { return m_offen; }
    int Wartend() const { return int(m_queue.size()); }
    // Memory the queued lines take, in bytes (texts and the items themselves).
    qint64 WartendBytes() const { return m_wartendBytes; }
    // Lines dropped because the queue was full and not yet noted in the file.
    qint64 Verworfen() const { return m_verworfen; }

    // The queue is bounded by its memory, whatever the lines' number or length: a longer text
    // is cut (its length noted); past FlushSchwelle the queue is written without waiting for
    // the minute (at most once a second); past MaxWartendBytes, which only a file that cannot be
    // written lets happen, the oldest lines are dropped and their number written later.
    static constexpr qsizetype MaxTextZeichen = 16 * 1024;
    static constexpr qint64 FlushSchwelle = 1 << 20;
    static constexpr qint64 MaxWartendBytes = 8 << 20;
    static constexpr int FlushIntervall = 60000;
    static constexpr int FruehesterFlush = 1000; // ms between two early writes

private:
    void TimerTick();
    void FlushAnfordern();
    void VerworfeneNotieren();
    static qint64 Groesse(const TLogItem &item);
    void Tagespruefung(const QDateTime &t);
    bool OeffneTagesdatei();
    void SchreibeSnapshot();
    bool SchreibeTag();
    bool Schreibe(const QString &zeile);
    void Dateiereignis(const QString &was);
    QString Pfad(const QString &name) const;

    bool m_offen = false; // lines are accepted
    bool m_imFlush = false;
    QString m_fileName;
    QFile m_stream;
    QString m_baseName;
    QString m_datum;
    QList<TLogItem> m_queue;
    qint64 m_wartendBytes = 0;
    qint64 m_verworfen = 0;
    bool m_flushAngefordert = false;
    QDateTime m_letzterFlush;
    QTimer *m_timer = nullptr;
};

// The process-wide instance, or nullptr when nothing has been logged yet.
TBZLogFile *LogDatei();
