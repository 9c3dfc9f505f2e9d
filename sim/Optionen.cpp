#include "Optionen.h"

#include "Steuerkanal.h"

#include <QCommandLineParser>
#include <QRandomGenerator>

namespace sim {

namespace {

const QString Beschreibung = QStringLiteral(
    "zyr418-stand - a simulated ZYR 418 power-cycling test stand on loopback.\n"
    "It listens for one operator connection at a time, answers every command of the stand "
    "protocol (Z, T, D, K, P, E, V, S, A, B, M) in the stand's reply formats and runs "
    "calibration curves, pre-runs and recordings with a thermal model of every DUT.\n"
    "On start it prints \"listening on ADDRESS:PORT\" (and \"control on 127.0.0.1:PORT\").");

const QString Verhalten = QStringLiteral(
    "Behaviour:\n"
    "  P registers a test (positive key, 63 fields); M logs it off (inactive only). A second\n"
    "    P of the same test outside a recording updates its parameters. Every record is\n"
    "    handed out once: a P never makes the stand hand out a record again (only when field\n"
    "    32, the records the operator program holds, is beyond every record the stand ever\n"
    "    stored and none waits, numbering goes on after it). Any P while recording: E107,\n"
    "    nothing changes.\n"
    "  E runs the calibration curve (mode 1): the chiller steps from TK_START towards TK_END\n"
    "    by TK_INC (at most 50 steps), holds each step TAU seconds, then offers one point\n"
    "    per position (status field 5 = 1) until K fetches it; the last carries 1 in field 37.\n"
    "  V starts the pre-run (mode 2), S the recording (mode 3, from the pre-run only),\n"
    "    A stops, B ends. The strings take their load in turn; the DUTs heat and cool.\n"
    "  While recording the stand stores records: Versuch Start (2) or User Cont (9), a\n"
    "    DZyklus (4) record per fitted DUT at the first cycle and every --record-every\n"
    "    cycles, then User Stop (8), VersuchsEnde User (6) or VersuchsEnde Dauer (5) at the\n"
    "    planned cycle count. Status field 13 is the number of the newest record; every D\n"
    "    hands out the next one. Records and state survive reconnects.\n"
    "  With limits on, a value past its limit stops the test: a record with the error number\n"
    "    and the DUT's values, then Stop on Error (10); status fields 8 and 9 show the error\n"
    "    and its location until the next start or log-off.\n"
    "  With --wear BETA:ETA every fitted DUT gets a life drawn with the seed from a Weibull\n"
    "    distribution (cycles from the registration on); its wear sets in at two fifths of it\n"
    "    and its forward voltage passes +5 % at its life. Without it one or two DUTs (or\n"
    "    --failing N) wear out between a fifth and half of the planned cycles.\n"
    "  The --log file gets a line per received command, \"TIME COMMAND\", a line per\n"
    "    stored record, \"TIME record N key=K cycle=C event=E index=I string=S\n"
    "    time=yymmddhhnnss\" (one line; TIME is the PC time with milliseconds, N the record\n"
    "    number, I the linear DUT index 1..18 or 0, S the string or 0, time the record's\n"
    "    stand time stamp), and a line per record handed out, \"TIME handed N key=K\".\n"
    "  With --memory FILE the stand appends every registration, stored record, hand-out,\n"
    "    log-off and (about once a second) its cycle count to FILE, one\n"
    "    write per line. Started again with the same FILE (after a kill or power loss) it\n"
    "    comes back with the registered test, the records it held, status field 13, the\n"
    "    hand-out pointer (the next D hands out the record after the last one handed out)\n"
    "    and the cycle count, in mode 0: the test stopped with the power, without a record.\n"
    "    It prints \"memory: restored test KEY, records N (handed out H)\" (N the newest\n"
    "    record's number), ignores a torn last line, prints \"memory: N damaged lines\n"
    "    ignored\" for lines it cannot read, and rewrites FILE compacted. M empties it.\n"
    "  Refusals: E105 no test, E107 wrong operating mode, E104 plant not ready, E106\n"
    "    malformed or too long, E108 nothing to hand out, E101 record memory full.\n");

struct TOption {
    QString name;
    QString wert; // empty: a switch
    QString text;
};

const QList<TOption> &Optionsliste() {
    static const QList<TOption> liste = {
        {"bind", "ADDR", "Address to listen on; loopback only (default 127.0.0.1)."},
        {"port", "N", "TCP port for the operator program (default 1209; 0 = any free port)."},
        {"speed", "FACTOR",
         "Acceleration of the stand's time: 100 runs a hundred times faster (default 1)."},
        {"log", "FILE",
         "Append every received command and every stored record with a time stamp to "
         "FILE."},
        {"memory", "FILE",
         "Keep the registered test, the records, the hand-out pointer and the cycle count "
         "in FILE, so that a stand killed and started again with FILE goes on from there."},
        {"seed", "N",
         "Seed of the DUT values and failures; the same seed gives the same run "
         "(default: drawn at random and printed)."},
        {"record-every", "N",
         "While recording, store a record of every fitted DUT every N "
         "cycles (default 500)."},
        {"failing", "N",
         "Number of DUTs that wear out early (default: one or two, drawn with "
         "the seed; 0 = none)."},
        {"wear", "BETA:ETA",
         "Every fitted DUT wears out: its forward voltage passes +5 % at a cycle drawn with the "
         "seed from a Weibull distribution of shape BETA and scale ETA cycles, e.g. 2.5:6000 "
         "(default: off; --failing then does not apply)."},
        {"clock-offset", "SECONDS",
         "Start the stand clock this many seconds off the PC "
         "clock (may be negative; default 0)."},
        {"control-port", "N",
         "Open the control channel on 127.0.0.1:N (0 = any free port; "
         "default: no control channel)."},
        {"no-reply", "N", "Fault: swallow the next N commands (no reply, not executed)."},
        {"lose-data", "N",
         "Fault: run the next N \"D\" commands but lose their replies, as on a broken wire "
         "(the records count as handed out)."},
        {"cut-data", "N",
         "Fault: run the next N \"D\" commands, send the first half of each reply and close "
         "the connection, as a link that breaks in the middle of a record (the records count as "
         "handed out)."},
        {"delay", "MS", "Fault: send every reply MS milliseconds late."},
        {"chunk", "N", "Fault: cut every reply into pieces of N bytes."},
        {"chunk-pause", "MS", "Pause between two pieces of a cut reply (default 5)."},
        {"garbage", "N",
         "Fault: put N junk bytes (no '#', no capital letters) before every "
         "reply."},
        {"hash-prefix", "", "Fault: put a '#' before every reply's letter."},
        {"close-after", "N", "Fault: close the connection once, after N replies."},
        {"refuse", "SECONDS", "Fault: refuse connections for the first SECONDS after start."},
        {"error-reply", "L:NUMBER",
         "Fault: answer every command with letter L with error "
         "NUMBER, e.g. S:104 gives \"SE104#\"."},
        {"fault", "NAME",
         "Plant fault from the start (repeatable): " +
             AnlagenfehlerNamen().join(QStringLiteral(", ")) + "."},
    };
    return liste;
}

void Einrichten(QCommandLineParser &p) {
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.setApplicationDescription(Beschreibung);
    p.addOption(QCommandLineOption({"h", "help"}, "Show this help and exit."));
    for (const TOption &o : Optionsliste())
        p.addOption(QCommandLineOption(o.name, o.text, o.wert));
}

bool ZahlLesen(const QCommandLineParser &p, const QString &name, qint64 minimum, qint64 &wert) {
    if (!p.isSet(name)) return true;
    bool ok = false;
    wert = p.value(name).toLongLong(&ok);
    return ok && wert >= minimum;
}

bool VerschleissLesen(const QString &text, TModellOptionen &m) {
    const QStringList teile = text.split(QLatin1Char(':'));
    bool okBeta = false, okEta = false;
    const double beta = teile.value(0).toDouble(&okBeta);
    const double eta = teile.value(1).toDouble(&okEta);
    if (teile.size() != 2 || !okBeta || !okEta || !(beta > 0 && beta <= 20) ||
        !(eta >= 100 && eta <= 1e9))
        return false;
    m.verschleissBeta = beta;
    m.verschleissEta = eta;
    return true;
}

bool Loopback(const QHostAddress &a) {
    return a.isLoopback();
}

bool ServerLesen(const QCommandLineParser &p, TStandOptionen &o, QString &fehler) {
    TServerOptionen &s = o.server;
    if (p.isSet("bind")) {
        s.adresse = QHostAddress(p.value("bind"));
        if (s.adresse.isNull() || !Loopback(s.adresse)) {
            fehler = "--bind takes a loopback address such as 127.0.0.1";
            return false;
        }
    }
    qint64 port = s.port, seed = 0, alle = s.modell.datensatzAlle, ausfaelle = -1;
    qint64 offset = 0, steuer = -1;
    bool ok = ZahlLesen(p, "port", 0, port) && port <= 65535;
    ok = ok && ZahlLesen(p, "record-every", 1, alle) && alle <= 1000000000;
    ok = ok && ZahlLesen(p, "failing", 0, ausfaelle) && ausfaelle <= 18;
    ok = ok && ZahlLesen(p, "clock-offset", -3153600000LL, offset) && offset < 3153600000LL;
    ok = ok && ZahlLesen(p, "control-port", 0, steuer) && steuer <= 65535;
    ok = ok && ZahlLesen(p, "seed", 0, seed);
    if (!ok) {
        fehler = "a numeric option has a bad or out-of-range value";
        return false;
    }
    if (p.isSet("wear") && !VerschleissLesen(p.value("wear"), s.modell)) {
        fehler = "--wear takes BETA:ETA, a shape above 0 up to 20 and a scale of at least 100 "
                 "cycles, e.g. 2.5:6000";
        return false;
    }
    if (p.isSet("speed")) {
        s.geschwindigkeit = p.value("speed").toDouble(&ok);
        if (!ok || !(s.geschwindigkeit > 0) || s.geschwindigkeit > 1e7) {
            fehler = "--speed takes a factor above 0";
            return false;
        }
    }
    o.seedGegeben = p.isSet("seed");
    s.modell.seed = o.seedGegeben ? quint64(seed) : QRandomGenerator::global()->bounded(1000000);
    s.port = quint16(port);
    s.modell.datensatzAlle = int(alle);
    s.modell.ausfaelle = int(ausfaelle);
    s.modell.uhrOffsetMs = offset * 1000;
    s.protokolldatei = p.value("log");
    s.gedaechtnisdatei = p.value("memory");
    o.steuerport = int(steuer);
    return true;
}

// The fault options become the control commands they stand for.
bool StoerungenLesen(const QCommandLineParser &p, TStandOptionen &o, QString &fehler) {
    static const QStringList einfach = {"no-reply", "lose-data",   "cut-data", "delay",
                                        "garbage",  "close-after", "refuse"};
    for (const QString &name : einfach)
        if (p.isSet(name)) o.steuerbefehle << name + ' ' + p.value(name);
    if (p.isSet("chunk"))
        o.steuerbefehle << "chunk " + p.value("chunk") + ' ' + p.value("chunk-pause");
    if (p.isSet("hash-prefix")) o.steuerbefehle << "hash-prefix on";
    if (p.isSet("error-reply")) {
        const QStringList teile = p.value("error-reply").split(':');
        if (teile.size() != 2) {
            fehler = "--error-reply takes LETTER:NUMBER, e.g. S:104";
            return false;
        }
        o.steuerbefehle << "error-reply " + teile[0] + ' ' + teile[1];
    }
    for (const QString &name : p.values("fault")) {
        Anlagenfehler f;
        if (!AnlagenfehlerAusName(name, f)) {
            fehler = "unknown fault " + name;
            return false;
        }
        o.steuerbefehle << "fault " + name + " on";
    }
    return true;
}

} // namespace

bool OptionenLesen(const QStringList &argumente, TStandOptionen &o, QString &fehler) {
    QCommandLineParser p;
    Einrichten(p);
    QStringList args = argumente;
    if (args.isEmpty() || args.first().startsWith('-'))
        args.prepend(QStringLiteral("zyr418-stand"));
    if (!p.parse(args)) {
        fehler = p.errorText();
        return false;
    }
    if (!p.positionalArguments().isEmpty()) {
        fehler = "unexpected argument " + p.positionalArguments().first();
        return false;
    }
    o.hilfe = p.isSet("help");
    if (p.isSet("chunk-pause") && !p.isSet("chunk")) {
        fehler = "--chunk-pause needs --chunk";
        return false;
    }
    return ServerLesen(p, o, fehler) && StoerungenLesen(p, o, fehler);
}

QString Hilfetext() {
    QCommandLineParser p;
    Einrichten(p);
    return p.helpText() + '\n' + Verhalten + '\n' + SteuerHilfe() +
           "\nReplies: a command letter with payload and \"#\"; acknowledgements carry \"0\" "
           "(e.g. \"S0#\"), errors \"E\" and a number (e.g. \"SE107#\"), unknown letters \"?\".\n"
           "Example: zyr418-stand --port 0 --speed 100 --seed 7 --control-port 0 --log "
           "cmds.log\n";
}

} // namespace sim
