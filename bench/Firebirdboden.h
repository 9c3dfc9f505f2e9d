// The database's floor on the Firebird C API (ibase.h), with nothing of Qt or of the program
// between: one record stored with its own commit (the insert procedure, alone or with the
// header's counters), and the chart select of a test read whole. bench_boden prints these
// figures; the other database benchmarks hold the program's paths against them.
#pragma once

#include <QByteArray>

#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace firebirdboden {

// The chart select of the data module: the same columns, order and condition.
inline const char *const sqlLesen =
    "SELECT BAUTEILNR, STRANG, EREIGNIS, FUNKTION, TEMP_MAX, TEMP_MIN, VF_ANFANG, VF_ENDE, "
    "VM_ANFANG, VM_ENDE, TVM_ANFANG, TVM_ENDE, IG, VG, ZEITPUNKT, ZYKLUSNR, SUMMENSTROM, "
    "TEMPERATUR FROM MESSDATEN WHERE AUFTRAGKEY = ? ORDER BY ZEITPUNKT, ZYKLUSNR";
// The export's select: every column of a test's rows.
inline const char *const sqlAlleSpalten =
    "SELECT AUFTRAGKEY, ZEITPUNKT, ZYKLUSNR, EREIGNIS, EREIGNISTEXT, STRANG, SUMMENSTROM, "
    "TEMPERATUR, BAUTEILNR, TEMP_MAX, TEMP_MIN, VF_ANFANG, VF_ENDE, VM_ANFANG, VM_ENDE, "
    "TVM_ANFANG, TVM_ENDE, IG, VG, FUNKTION, TEMP_RUECKLAUF, TEMP_VORLAUF FROM MESSDATEN "
    "WHERE AUFTRAGKEY = ? ORDER BY ZEITPUNKT, ZYKLUSNR";
inline const char *const sqlEinfuegen =
    "EXECUTE PROCEDURE INS_MESSDATENSATZ(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?)";
inline const char *const sqlKopf =
    "UPDATE AUFTRAEGE SET ANZAHLDATENSAETZE = ?, ANZAHLZYKLENBISHER = ? WHERE AUFTRAGKEY = ?";

// The engine's text of a failed call on stderr; false then.
inline bool ok(const ISC_STATUS *status, const char *was) {
    if (status[0] != 1 || status[1] == 0) return true;
    std::fprintf(stderr, "%s:", was);
    char text[512];
    const ISC_STATUS *p = status;
    while (fb_interpret(text, sizeof text, &p))
        std::fprintf(stderr, " %s", text);
    std::fprintf(stderr, "\n");
    return false;
}

// A descriptor area with a buffer for every column or parameter, as the engine describes them.
class TBereich {
public:
    explicit TBereich(short n) : m_speicher(XSQLDA_LENGTH(n)) {
        m_da = reinterpret_cast<XSQLDA *>(m_speicher.data());
        m_da->version = SQLDA_VERSION1;
        m_da->sqln = n;
    }
    XSQLDA *da() { return m_da; }
    // Buffers for what the engine described.
    void anlegen() {
        m_daten.assign(size_t(m_da->sqld), {});
        m_null.assign(size_t(m_da->sqld), 0);
        for (short i = 0; i < m_da->sqld; ++i) {
            XSQLVAR &v = m_da->sqlvar[i];
            const int typ = v.sqltype & ~1;
            m_daten[size_t(i)].assign(size_t(v.sqllen) + (typ == SQL_VARYING ? 2 : 0) + 8, 0);
            v.sqldata = m_daten[size_t(i)].data();
            v.sqlind = &m_null[size_t(i)];
        }
    }
    short anzahl() const { return m_da->sqld; }
    XSQLVAR &var(short i) { return m_da->sqlvar[i]; }

private:
    std::vector<char> m_speicher;
    XSQLDA *m_da = nullptr;
    std::vector<std::vector<char>> m_daten;
    std::vector<short> m_null;
};

// Sets a parameter from a number (integers, floating point) or a text.
inline bool setzen(XSQLVAR &v, double zahl, const char *text = nullptr) {
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
        *reinterpret_cast<short *>(v.sqldata) = short(zahl);
        return true;
    case SQL_LONG:
        *reinterpret_cast<ISC_LONG *>(v.sqldata) = ISC_LONG(zahl);
        return true;
    case SQL_INT64:
        *reinterpret_cast<ISC_INT64 *>(v.sqldata) = ISC_INT64(zahl);
        return true;
    case SQL_FLOAT:
        *reinterpret_cast<float *>(v.sqldata) = float(zahl);
        return true;
    case SQL_DOUBLE:
        *reinterpret_cast<double *>(v.sqldata) = zahl;
        return true;
    case SQL_VARYING: {
        const char *t = text ? text : "";
        const short n = short(std::min<size_t>(std::strlen(t), size_t(v.sqllen)));
        std::memcpy(v.sqldata, &n, sizeof n);
        std::memcpy(v.sqldata + 2, t, size_t(n));
        return true;
    }
    case SQL_TIMESTAMP: {
        std::tm t{};
        t.tm_year = 124;
        t.tm_mon = 5;
        t.tm_mday = 1;
        t.tm_hour = int(zahl) / 3600 % 24;
        t.tm_min = int(zahl) / 60 % 60;
        t.tm_sec = int(zahl) % 60;
        isc_encode_timestamp(&t, reinterpret_cast<ISC_TIMESTAMP *>(v.sqldata));
        return true;
    }
    default:
        std::fprintf(stderr, "parameter type %d not handled\n", v.sqltype);
        return false;
    }
}

class TBoden {
public:
    ~TBoden() {
        for (isc_stmt_handle *s : {&m_einfuegen, &m_kopf, &m_lesen})
            if (*s) isc_dsql_free_statement(m_status, s, DSQL_drop);
        if (m_db) isc_detach_database(m_status, &m_db);
    }

    bool verbinden(const QByteArray &datei) {
        const char dpb[] = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A'};
        isc_attach_database(m_status, 0, datei.constData(), &m_db, short(sizeof dpb), dpb);
        return ok(m_status, "attach");
    }

    // Prepares the three statements once, as the program should; the select is the chart's
    // unless another is named.
    bool vorbereiten(const char *abfrage = sqlLesen) {
        isc_tr_handle tr = 0;
        if (!starten(tr)) return false;
        bool gut = bereiten(tr, m_einfuegen, sqlEinfuegen, m_einfuegenBereich) &&
                   bereiten(tr, m_kopf, sqlKopf, m_kopfBereich) &&
                   bereiten(tr, m_lesen, abfrage, m_lesenParameter);
        if (gut) {
            isc_dsql_describe(m_status, &m_lesen, SQL_DIALECT_V6, m_spalten.da());
            gut = ok(m_status, "describe") && m_spalten.da()->sqld <= m_spalten.da()->sqln;
            m_spalten.anlegen();
        }
        isc_commit_transaction(m_status, &tr);
        return gut && ok(m_status, "commit");
    }

    // One record of the test key stored in its own transaction, with the header's counters
    // when kopf is set; nummer makes the values.
    bool speichern(qint32 key, int nummer, bool kopf) {
        isc_tr_handle tr = 0;
        if (!starten(tr)) return false;
        XSQLDA *e = m_einfuegenBereich.da();
        for (short i = 0; i < e->sqld; ++i) {
            double wert = 1.5 + i + nummer % 97;
            if (i == 0) wert = key;
            if (i == 1) wert = nummer / 18 + 1;
            if (i == 2) wert = nummer;
            if (i == 3) wert = 4;
            if (i == 6) wert = nummer % 18 + 1;
            if (!setzen(e->sqlvar[i], wert, "Zyklus")) return false;
        }
        isc_dsql_execute(m_status, &tr, &m_einfuegen, SQL_DIALECT_V6, e);
        bool gut = ok(m_status, "insert");
        if (gut && kopf) {
            XSQLDA *k = m_kopfBereich.da();
            gut = setzen(k->sqlvar[0], nummer + 1) && setzen(k->sqlvar[1], nummer / 18 + 1) &&
                  setzen(k->sqlvar[2], key);
            isc_dsql_execute(m_status, &tr, &m_kopf, SQL_DIALECT_V6, k);
            gut = gut && ok(m_status, "header");
        }
        if (!gut) {
            isc_rollback_transaction(m_status, &tr);
            return false;
        }
        isc_commit_transaction(m_status, &tr);
        return ok(m_status, "commit");
    }

    // A test read whole by the chart select; every value is added up so that none can be
    // skipped.
    bool lesen(qint32 key, qint64 &zeilen, double &summe) {
        isc_tr_handle tr = 0;
        if (!starten(tr)) return false;
        if (!setzen(m_lesenParameter.var(0), key)) return false;
        isc_dsql_execute(m_status, &tr, &m_lesen, SQL_DIALECT_V6, m_lesenParameter.da());
        if (!ok(m_status, "select")) return false;
        XSQLDA *s = m_spalten.da();
        ISC_STATUS r = 0;
        while ((r = isc_dsql_fetch(m_status, &m_lesen, SQL_DIALECT_V6, s)) == 0) {
            ++zeilen;
            for (short i = 0; i < s->sqld; ++i) {
                const XSQLVAR &v = s->sqlvar[i];
                if (v.sqlind && *v.sqlind < 0) continue;
                switch (v.sqltype & ~1) {
                case SQL_SHORT:
                    summe += *reinterpret_cast<short *>(v.sqldata);
                    break;
                case SQL_LONG:
                    summe += *reinterpret_cast<ISC_LONG *>(v.sqldata);
                    break;
                case SQL_INT64:
                    summe += double(*reinterpret_cast<ISC_INT64 *>(v.sqldata));
                    break;
                case SQL_FLOAT:
                    summe += *reinterpret_cast<float *>(v.sqldata);
                    break;
                case SQL_DOUBLE:
                    summe += *reinterpret_cast<double *>(v.sqldata);
                    break;
                case SQL_TIMESTAMP: {
                    const auto *t = reinterpret_cast<ISC_TIMESTAMP *>(v.sqldata);
                    summe += t->timestamp_date + t->timestamp_time / 864000000.0;
                    break;
                }
                case SQL_VARYING:
                    summe += *reinterpret_cast<short *>(v.sqldata);
                    break;
                default:
                    break;
                }
            }
        }
        const bool gut = r == 100 || ok(m_status, "fetch");
        isc_dsql_free_statement(m_status, &m_lesen, DSQL_close);
        isc_commit_transaction(m_status, &tr);
        return gut && ok(m_status, "commit");
    }

private:
    bool starten(isc_tr_handle &tr) {
        isc_start_transaction(m_status, &tr, 1, &m_db, 0, nullptr);
        return ok(m_status, "start transaction");
    }
    bool bereiten(isc_tr_handle &tr, isc_stmt_handle &s, const char *sql, TBereich &parameter) {
        isc_dsql_allocate_statement(m_status, &m_db, &s);
        if (!ok(m_status, "allocate")) return false;
        isc_dsql_prepare(m_status, &tr, &s, 0, sql, SQL_DIALECT_V6, nullptr);
        if (!ok(m_status, sql)) return false;
        isc_dsql_describe_bind(m_status, &s, SQL_DIALECT_V6, parameter.da());
        if (!ok(m_status, "describe bind") || parameter.da()->sqld > parameter.da()->sqln)
            return false;
        parameter.anlegen();
        return true;
    }

    ISC_STATUS_ARRAY m_status{};
    isc_db_handle m_db = 0;
    isc_stmt_handle m_einfuegen = 0;
    isc_stmt_handle m_kopf = 0;
    isc_stmt_handle m_lesen = 0;
    TBereich m_einfuegenBereich{30};
    TBereich m_kopfBereich{5};
    TBereich m_lesenParameter{2};
    TBereich m_spalten{30};
};

} // namespace firebirdboden

using firebirdboden::sqlAlleSpalten;
using firebirdboden::TBoden;
