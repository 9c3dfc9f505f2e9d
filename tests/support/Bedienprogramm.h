// The built operator program as a process for benchmarks and soak runs: started offscreen in a
// working folder, with its memory (current and peak) and CPU time read from /proc, killed like
// a crashed program or ended in order. Peak memory and CPU load are summed over all its runs.
#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>
#include <unistd.h>

class Bedienprogramm {
public:
    explicit Bedienprogramm(const QString &arbeitsordner) : m_ordner(arbeitsordner) {}
    ~Bedienprogramm() { beenden(); }
    Bedienprogramm(const Bedienprogramm &) = delete;
    Bedienprogramm &operator=(const Bedienprogramm &) = delete;

    bool starten(const QStringList &parameter = {}) {
        m_p.setWorkingDirectory(m_ordner);
        m_p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment u = QProcessEnvironment::systemEnvironment();
        u.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_p.setProcessEnvironment(u);
        m_p.start(QStringLiteral(ZYR_BIN_DIR "/zyr418"), parameter);
        m_laufzeit.start();
        m_ticks = 0;
        return m_p.waitForStarted(30000);
    }

    bool laeuft() const { return m_p.state() == QProcess::Running; }

    // Reads the process's figures; call it often enough (every second) to see the peak.
    void messen() {
        if (m_p.state() != QProcess::Running) return;
        const QString pid = QString::number(m_p.processId());
        QFile status(QStringLiteral("/proc/") + pid + QStringLiteral("/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &z : status.readAll().split('\n')) {
                if (z.startsWith("VmHWM:"))
                    m_spitzeKb = qMax(m_spitzeKb, kilobytes(z));
                else if (z.startsWith("VmRSS:"))
                    m_rssKb = kilobytes(z);
            }
        }
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (stat.open(QIODevice::ReadOnly)) {
            const QByteArray t = stat.readAll();
            const QList<QByteArray> f = t.mid(t.lastIndexOf(')') + 2).split(' ');
            m_ticks = f.value(11).toLongLong() + f.value(12).toLongLong(); // utime + stime
        }
    }

    void abschiessen() {
        messen();
        abrechnen();
        ::kill(pid_t(m_p.processId()), SIGKILL);
        m_p.waitForFinished(10000);
    }

    // SIGTERM: the program ends like "Ende"; killed when it does not end within a minute.
    int beenden() {
        if (m_p.state() != QProcess::Running) return m_p.exitCode();
        messen();
        abrechnen();
        m_p.terminate();
        if (!m_p.waitForFinished(60000)) abschiessen();
        return m_p.exitCode();
    }

    // Resident memory at the last messen(), and the peak over all runs, in kB.
    long rssKb() const { return m_rssKb; }
    long spitzeMb() const { return m_spitzeKb / 1024; }
    // CPU time of the running process up to the last messen(), in ms.
    qint64 cpuMs() const { return m_ticks * 1000 / sysconf(_SC_CLK_TCK); }
    // Mean CPU load over all runs, in percent of one core.
    double cpuProzent() const {
        return m_gesamtMs > 0 ? 100.0 * double(m_cpuMs) / double(m_gesamtMs) : 0;
    }

private:
    static long kilobytes(const QByteArray &zeile) {
        return zeile.mid(6).trimmed().split(' ').value(0).toLong();
    }

    void abrechnen() {
        m_cpuMs += cpuMs();
        m_gesamtMs += m_laufzeit.elapsed();
        m_ticks = 0;
    }

    QString m_ordner;
    QProcess m_p;
    QElapsedTimer m_laufzeit;
    qint64 m_ticks = 0, m_cpuMs = 0, m_gesamtMs = 0;
    long m_spitzeKb = 0, m_rssKb = 0;
};
