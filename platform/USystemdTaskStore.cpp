/*
 * Keeps scheduled tasks as pairs of systemd user units, a .service that runs the program and a
 * .timer that starts it, and controls them through systemctl. Save checks a task, builds both
 * texts, writes them and has the manager load them, putting the former files back if a step fails.
 * Much of a task is also written under X- keys, because the systemd directives alone cannot give
 * it back; FromUnitTexts reads both kinds. List rebuilds the tasks from the files and asks
 * systemctl for their state. File names derive from the task name through UnitBaseName, which ties
 * Save, List, Run and Delete together.
 */
#include "platform/USystemdTaskStore.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include "common/src/base/UException.h"
#include "platform/UOsInfo.h"
#include "platform/USafeFile.h"

namespace {

// UnitBaseName puts this before each unit name and List filters on it, so a changed prefix would
// hide the tasks already stored.
const QString kPrefix = QStringLiteral("quorlane-");
// systemd ignores keys that begin with "X-", which lets the units carry data meant for
// FromUnitTexts alone.
const QString kKey = QStringLiteral("X-Quorlane-");

// Values of the X-Quorlane keys: percent-encoded, so that line breaks and
// specifiers cannot reach systemd.
QString Encode(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }
// The encoded text is plain ASCII, so going through Latin-1 loses nothing.
QString Decode(const QString& text) { return QUrl::fromPercentEncoding(text.toLatin1()); }

// Text outside the X- keys: "%" doubled (specifiers), line breaks removed; a
// blank after a last backslash keeps it from continuing the line.
QString UnitValue(QString text) {
    text.replace(QLatin1Char('%'), QStringLiteral("%%"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (text.endsWith(QLatin1Char('\\')))
        text += QLatin1Char(' ');
    return text;
}

// A working folder that systemd's WorkingDirectory= cannot hold as it is (its
// value is one line, trimmed): the program is started through "env --chdir".
bool NeedsChdir(const QString& folder) {
    // ServiceText asks this to decide whether to put "env --chdir" before the program, and
    // FromUnitTexts asks it again to find the program among the arguments. A changed rule would
    // misread units already written.
    return folder.contains(QLatin1Char('\n')) || folder.contains(QLatin1Char('\r')) || folder != folder.trimmed();
}

// The arguments of an ExecStart= value written by QuoteExecArgument.
QStringList ExecArguments(const QString& value) {
    QStringList args;
    // Each round starts at an opening quote; the inner loop leaves i on the closing one, and the
    // search goes on behind it. Text outside quotes is skipped, and a missing closing quote makes
    // the rest of the value the last argument.
    for (qsizetype i = value.indexOf(QLatin1Char('"')); i >= 0 && i < value.size();
         i = value.indexOf(QLatin1Char('"'), i + 1)) {
        QString arg;
        for (++i; i < value.size() && value[i] != u'"'; ++i) {
            if (value[i] == u'\\' && i + 1 < value.size()) {
                const QChar e = value[++i];
                arg += e == u'n' ? QChar(u'\n') : e == u'r' ? QChar(u'\r') : e == u't' ? QChar(u'\t') : e;
            } else if ((value[i] == u'%' || value[i] == u'$') && i + 1 < value.size() && value[i + 1] == value[i]) {
                // Takes the first of the doubled characters here and lets the loop step over the
                // second, so "100%%" gives "100%".
                arg += value[i++];
            } else {
                arg += value[i];
            }
        }
        args << arg;
    }
    return args;
}

// TriggerFromKey parses exactly this pattern, so the two must change together.
QString Time(const QTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }

// Bit 0 is Sunday. The mask 42 (2 + 8 + 32) gives "Mon,Wed,Fri", and 0 gives an empty text.
QString DayNames(int mask) {
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    QStringList days;
    for (int k = 0; k < 7; ++k)
        if (mask & (1 << k))
            days << QLatin1String(names[k]);
    return days.join(QLatin1Char(','));
}

// Bit 0 is January, so the mask 5 gives "01,03". All twelve months and none at all both give "*";
// bits above the twelfth are ignored.
QString MonthNumbers(int mask) {
    if ((mask & 0xFFF) == 0xFFF || (mask & 0xFFF) == 0)
        return QStringLiteral("*");
    QStringList months;
    for (int m = 0; m < 12; ++m)
        if (mask & (1 << m))
            months << QStringLiteral("%1").arg(m + 1, 2, 10, QLatin1Char('0'));
    return months.join(QLatin1Char(','));
}

// Records a trigger as "name=value" pairs for TriggerFromKey. The user name is percent-encoded, so
// it cannot bring in a ";" or "=" that would break the pairs apart. It is also filled in last,
// because a later arg() could take its percent escapes for place markers.
QString TriggerKey(const TTaskTrigger& t) {
    const TTriggerDetails& d = t.Details;
    return QStringLiteral(
               "type=%1;start=%2;begin=%3;interval=%4;duration=%5;daysinterval=%6;weeksinterval=%7;"
               "weekdays=%8;days=%9;months=%10;whichweek=%11;connection=%12;user=%13")
        .arg(int(t.TriggerType))
        .arg(Time(t.StartTime), t.BeginDate.toString(Qt::ISODate))
        .arg(t.Interval)
        .arg(t.Duration)
        .arg(d.DaysInterval)
        .arg(d.WeeksInterval)
        .arg(d.rgfDaysOfTheWeek)
        .arg(d.rgfDays)
        .arg(d.rgfMonths)
        .arg(d.wWhichWeek)
        .arg(t.ConnectionType)
        .arg(Encode(t.UserName));
}

// Reads what TriggerKey wrote. Parts without "=" and unknown names are passed over, and a missing
// name leaves the default of TTaskTrigger.
TTaskTrigger TriggerFromKey(const QString& text) {
    TTaskTrigger t;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = part.left(eq);
        const QString value = part.mid(eq + 1);
        // Gives 0 for text that is no int. The day mask is converted separately as unsigned, since
        // a mask with its top bit set would not fit an int and would come out as 0.
        const int n = value.toInt();
        // The range is checked before the cast, so a number outside the known kinds becomes
        // ttUnknown.
        if (key == QLatin1String("type"))
            t.TriggerType = n >= ttOnce && n < ttUnknown ? TTriggerType(n) : ttUnknown;
        else if (key == QLatin1String("start"))
            t.StartTime = QTime::fromString(value, QStringLiteral("HH:mm:ss"));
        else if (key == QLatin1String("begin"))
            t.BeginDate = QDate::fromString(value, Qt::ISODate);
        else if (key == QLatin1String("interval"))
            t.Interval = n;
        else if (key == QLatin1String("duration"))
            t.Duration = n;
        else if (key == QLatin1String("daysinterval"))
            t.Details.DaysInterval = n;
        else if (key == QLatin1String("weeksinterval"))
            t.Details.WeeksInterval = n;
        else if (key == QLatin1String("weekdays"))
            t.Details.rgfDaysOfTheWeek = n;
        else if (key == QLatin1String("days"))
            t.Details.rgfDays = value.toUInt();
        else if (key == QLatin1String("months"))
            t.Details.rgfMonths = n;
        else if (key == QLatin1String("whichweek"))
            t.Details.wWhichWeek = n;
        else if (key == QLatin1String("connection"))
            t.ConnectionType = n;
        else if (key == QLatin1String("user"))
            t.UserName = Decode(value);
    }
    return t;
}

// The "key=value" lines of a unit file's text, in order.
QList<QPair<QString, QString>> UnitLines(const QString& text) {
    // Section headers are dropped, so a key counts wherever it stands in the file. A key that
    // occurs several times gives several pairs, which the Trigger lines rely on.
    QList<QPair<QString, QString>> lines;
    for (const QString& raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('[')) || eq < 0)
            continue;
        // Splits at the first "=" only, so a value may hold more of them, as base64 padding and
        // the trigger records do.
        lines.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return lines;
}

// A file that cannot be opened reads as empty text. List then gets a task without a name and skips
// it.
QString ReadFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void WriteFile(const QString& path, const QString& text) {
    // An EFileError is passed on as Exception, the type that Save catches to put the old files
    // back.
    try {
        CheckLinksOnTheWay(path);
    } catch (const EFileError& e) {
        throw Exception(e.Message());
    }
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed write
    // leaves the former content in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw Exception(QStringLiteral("Cannot write \"") + path + QStringLiteral("\": ") + f.errorString());
}

// A time span for a unit file from an ISO 8601 duration; empty for none.
QString SpanFromIso(const QString& iso) {
    // Picks the largest unit that divides the span evenly: 5400 seconds is no whole number of days
    // or hours and gives "90min". Seconds are written without a unit, which systemd reads as
    // seconds. Callers leave out the directive when the text is empty.
    const qint64 seconds = IsoDurationSeconds(iso);
    if (seconds <= 0)
        return {};
    if (seconds % 86400 == 0)
        return QStringLiteral("%1d").arg(seconds / 86400);
    if (seconds % 3600 == 0)
        return QStringLiteral("%1h").arg(seconds / 3600);
    if (seconds % 60 == 0)
        return QStringLiteral("%1min").arg(seconds / 60);
    return QString::number(seconds);
}

QString IsoFromSpan(const QString& span) {
    // TimeSpanSeconds gives -1 for "infinity" and for text it cannot read; these and 0 become an
    // empty text, meaning no limit or interval is set.
    const qint64 seconds = TSystemdTaskStore::TimeSpanSeconds(span);
    return seconds > 0 ? IsoDurationFromSeconds(seconds) : QString();
}

bool Has(const TTaskDefinition& task, TTaskVistaFlag flag) { return task.VistaFlags & TaskFlagBit(flag); }

// The comparison is case-sensitive, and any other text counts as no.
bool IsYes(const QString& value) {
    return value == QLatin1String("yes") || value == QLatin1String("true") || value == QLatin1String("on") ||
           value == QLatin1String("1");
}

// "1765620000" (seconds, as --timestamp=unix shows them); anything else: none.
QDateTime FromUnixText(const QString& text) {
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    return ok && seconds > 0 ? QDateTime::fromSecsSinceEpoch(seconds) : QDateTime();
}

}  // namespace

// Both arguments may be empty: without a folder the units go to the systemd/user folder under the
// user's configuration, where the user's service manager looks for them, and without a function
// the real systemctl is run.
TSystemdTaskStore::TSystemdTaskStore(QString unitFolder, TSystemctl systemctl)
    : FUnitFolder(std::move(unitFolder)), FSystemctl(std::move(systemctl)) {
    if (FUnitFolder.isEmpty())
        FUnitFolder =
            QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/systemd/user");
}

Process::TRunResult TSystemdTaskStore::Systemctl(const QStringList& arguments) const {
    // A supplied function takes the place of the program and gets the arguments without "--user".
    if (FSystemctl)
        return FSystemctl(arguments);
    return Process::Run(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments, QString(),
                        30000);
}

// Returns an empty text when tasks can be scheduled, otherwise the reason to show.
// "show-environment" changes nothing but needs an answer from the manager, which tells a missing
// program (not started) from a missing manager (started, but failed). The result is not kept, so
// each call runs the command again.
QString TSystemdTaskStore::Unavailable() const {
    const auto r = Systemctl({QStringLiteral("show-environment")});
    if (r.Started && r.ExitCode == 0)
        return {};
    if (!r.Started)
        return QStringLiteral(
            "The program systemctl was not found, so tasks cannot be scheduled here. Install systemd "
            "(Debian package systemd) and log in again, or start the conversions from another "
            "scheduler such as cron with the command line \"quorlane session=<file>\".");
    return QStringLiteral(
               "No user service manager (systemd --user) is running, so tasks cannot be scheduled here. "
               "Log in to a desktop or console session, which starts one, or run "
               "\"loginctl enable-linger ") +
           (OsInfo::CurrentUserName().isEmpty() ? QStringLiteral("$USER") : OsInfo::CurrentUserName()) +
           QStringLiteral(
               "\" once so that it runs without a login; where systemd does not run (a container), start "
               "the conversions from another scheduler such as cron with the command line "
               "\"quorlane session=<file>\".");
}

// Save and Run cannot do without the manager and stop here; List and Delete ask Unavailable
// themselves and still work on the files.
void TSystemdTaskStore::RequireAvailable() const {
    const QString why = Unavailable();
    if (!why.isEmpty())
        throw Exception(why);
}

QString TSystemdTaskStore::TargetComputer() const { return QSysInfo::machineHostName(); }

// TimerLines needs a case for each type listed here, because it throws for the others.
// TriggerNotHeld takes its answer from this list.
QList<TTriggerType> TSystemdTaskStore::SupportedTriggers() const {
    return {ttOnce, ttDaily, ttWeekly, ttMonthlyDate, ttMonthlyDow, ttAtStartup, ttAtLogon};
}

// A text says why the flag cannot be kept; an empty one means there is no objection. The other
// NotHeld methods that take an argument follow the same rule.
QString TSystemdTaskStore::FlagNotHeld(TTaskVistaFlag flag) const {
    switch (flag) {
    case tfvStopIfGoingOnBatteries:
        return QStringLiteral("systemd cannot stop a running service when the computer switches to battery power.");
    case tfvHidden: return QStringLiteral("the task list shows every task; a systemd unit cannot be hidden.");
    case tfvRunOnlyIfIdle:
    case tfvStopOnIdleEnd:
    case tfvRestartOnIdle: return QStringLiteral("systemd timers have no idle condition.");
    case tfvRunOnlyIfNetworkAvailable:
        return QStringLiteral(
            "a user service cannot wait for the network: network-online.target belongs to the "
            "system's service manager.");
    case tfvNeedLogon:
        return QStringLiteral(
            "a user timer runs while the user's service manager runs: from log-on to log-off, or "
            "always after \"loginctl enable-linger\".");
    default: return {};
    }
}

QString TSystemdTaskStore::TriggerNotHeld(TTriggerType type) const {
    if (SupportedTriggers().contains(type))
        return {};
    return QStringLiteral(
        "systemd timers start a task at a time, at start-up or at log-on; they have no idle, session or lock "
        "event.");
}

QString TSystemdTaskStore::AccountNotHeld() const {
    return QStringLiteral(
        "a systemd user timer runs as the user who scheduled it and needs no password; no other account and no "
        "password is kept.");
}

// Throws at the first property that a user unit cannot carry, using the texts of the NotHeld
// methods. Save calls it before it touches a file, so a refused task changes nothing.
void TSystemdTaskStore::CheckHeld(const TTaskDefinition& task) const {
    if (task.Actions.size() != 1 || task.Actions.first().ActionType != taExec)
        throw Exception(QStringLiteral("A task here starts one program: ") + OtherActionsNotHeld());
    const QString application = task.Actions.first().ApplicationName;
    if (!QDir::isAbsolutePath(application))
        throw Exception(QStringLiteral("The program of a task must be given with its full path: ") + application);
    if (task.RunLevel != 0)
        throw Exception(QStringLiteral("The task can not run with highest privileges here: ") + RunLevelNotHeld());
    const QString user = OsInfo::CurrentUserName();
    // The task and each of its triggers can name an account. An empty name passes as the current
    // user; any other must equal the current user's name.
    QStringList accounts{task.AccountName};
    for (const TTaskTrigger& t : task.Triggers)
        accounts << t.UserName;
    for (const QString& account : accounts)
        if (!account.isEmpty() && account != user)
            throw Exception(QStringLiteral("The task can not run as \"") + account + QStringLiteral("\" here: ") +
                            AccountNotHeld());
}

QString TSystemdTaskStore::TimePropertyNotHeld(TTaskTimeProperty property) const {
    switch (property) {
    case tpDeleteDelay:
        return QStringLiteral("systemd keeps a timer that will not run again; nothing deletes it after a delay.");
    case tpIdleWait:
    case tpIdleDuration: return QStringLiteral("systemd timers have no idle condition.");
    default: return {};
    }
}

QString TSystemdTaskStore::PriorityNotHeld(TTaskPriority priority) const {
    if (priority == tpHigh || priority == tpRealTime)
        return QStringLiteral("a user service can lower its priority (Nice=19) but not raise it.");
    return {};
}

QString TSystemdTaskStore::RunLevelNotHeld() const {
    return QStringLiteral("a user service runs as its user, without elevation.");
}

QString TSystemdTaskStore::OtherActionsNotHeld() const {
    return QStringLiteral(
        "a timer's service runs a program; nothing sends e-mail or shows a message for it, so a task only starts a "
        "program.");
}

// Adds up number and unit pairs: "1h 30min" gives 3600 + 1800 = 5400. A number without a unit
// counts as seconds. Returns -1 for an empty text, for "infinity" and for anything it cannot read,
// so callers have to tell -1 from a real span.
qint64 TSystemdTaskStore::TimeSpanSeconds(const QString& text) {
    const QString span = text.trimmed();
    if (span.isEmpty() || span == QLatin1String("infinity"))
        return -1;
    qint64 total = 0;
    qsizetype i = 0;
    while (i < span.size()) {
        while (i < span.size() && span[i] == u' ')
            ++i;
        qsizetype start = i;
        // isDigit also accepts the digits of other scripts; the bound of 128 keeps to 0 to 9.
        while (i < span.size() && span[i].isDigit() && span[i].unicode() < 128)
            ++i;
        // Requiring a digit makes each round move forward and refuses fractions: in "1.5h" the 1
        // counts as seconds, then the round that starts at the dot returns -1. With nine digits at
        // most, even a number of weeks fits a qint64.
        if (i == start || i - start > 9)
            return -1;
        const qint64 number = span.mid(start, i - start).toLongLong();
        while (i < span.size() && span[i] == u' ')
            ++i;
        start = i;
        while (i < span.size() && span[i].isLetter())
            ++i;
        const QString unit = span.mid(start, i - start);
        qint64 factor = 0;
        if (unit.isEmpty() || unit == u"s" || unit == u"sec" || unit == u"second" || unit == u"seconds")
            factor = 1;
        else if (unit == u"m" || unit == u"min" || unit == u"minute" || unit == u"minutes")
            factor = 60;
        else if (unit == u"h" || unit == u"hr" || unit == u"hour" || unit == u"hours")
            factor = 3600;
        else if (unit == u"d" || unit == u"day" || unit == u"days")
            factor = 86400;
        else if (unit == u"w" || unit == u"week" || unit == u"weeks")
            factor = 7 * 86400;
        else
            return -1;
        total += number * factor;
    }
    return total;
}

// Makes a unit name that differs for different texts: "/" becomes "-", and a real "-" is written
// as \x2d, so "a-b/c" gives a\x2db-c. It works on the UTF-8 bytes, so one accented letter gives
// two escapes. A dot is escaped only in first place.
QString TSystemdTaskStore::EscapeUnitName(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    QString out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '/')
            out += QLatin1Char('-');
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
                 (c == '.' && i > 0))
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out;
}

// The one link between a task name and its files. List compares its result with the file name, and
// Save, Run and Delete find the units through it.
QString TSystemdTaskStore::UnitBaseName(const QString& taskName) { return kPrefix + EscapeUnitName(taskName); }

// Quotes each argument, even an empty one, which would otherwise vanish from the command line. "%"
// and "$" are doubled because systemd would expand them as specifiers and variables: 50% becomes
// "50%%". ExecArguments undoes each of these replacements, so a new one has to be added there too.
QString TSystemdTaskStore::QuoteExecArgument(const QString& argument) {
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '"': out += QStringLiteral("\\\""); break;
        case '%': out += QStringLiteral("%%"); break;
        case '$': out += QStringLiteral("$$"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        default: out += c;
        }
    }
    return out + QLatin1Char('"');
}

// Builds the whole .service text without writing anything. Values that FromUnitTexts must get back
// exactly go into X- keys.
QString TSystemdTaskStore::ServiceText(const TTaskDefinition& task) {
    QString s = QStringLiteral("# Written by Quorlane: a scheduled task.\n[Unit]\n");
    s += QStringLiteral("Description=Quorlane task ") + UnitValue(task.Name) + QLatin1Char('\n');
    s += kKey + QStringLiteral("Name=") + Encode(task.Name) + QLatin1Char('\n');
    s += kKey + QStringLiteral("Creator=") + Encode(task.Creator) + QLatin1Char('\n');
    s += kKey + QStringLiteral("Comment=") + Encode(task.Comment) + QLatin1Char('\n');
    const TTaskAction program = task.Actions.value(0);
    // Kept as typed, because ExecStart holds the arguments already split and quoted anew, from
    // which the user's own spelling cannot be recovered.
    s += kKey + QStringLiteral("Parameters=") + Encode(program.Parameters) + QLatin1Char('\n');
    if (!task.BinaryData.isEmpty())
        s += kKey + QStringLiteral("BinaryData=") + QString::fromLatin1(task.BinaryData.toBase64()) + QLatin1Char('\n');
    if (!Has(task, tfvAllowDemandStart))
        s += QStringLiteral("RefuseManualStart=yes\n");
    if (Has(task, tfvDisallowStartIfOnBatteries))
        s += QStringLiteral("ConditionACPower=true\n");
    const QString restartEvery = SpanFromIso(task.TimeProperties.value(tpRestartInterval));
    const int restartCount = task.TimeProperties.value(tpRestartCount).toInt();
    if (!restartEvery.isEmpty() && restartCount > 0) {
        // Up to n restarts: n + 1 starts within the time they take.
        const qint64 every = IsoDurationSeconds(task.TimeProperties.value(tpRestartInterval));
        // With 3 restarts every 5 minutes this gives 300 * 4 + 60 = 1260 seconds and a burst of 4.
        // FromUnitTexts takes the one off again.
        s += QStringLiteral("StartLimitIntervalSec=%1\n").arg(every * (restartCount + 1) + 60);
        s += QStringLiteral("StartLimitBurst=%1\n").arg(restartCount + 1);
    }
    s += QStringLiteral("\n[Service]\nType=oneshot\n");
    // A one-shot service runs while it starts: its start timeout limits the run.
    const QString limit = SpanFromIso(task.TimeProperties.value(tpRunTimeLimit));
    // Without this line a one-shot service has no time limit, which is what an empty limit asks
    // for.
    if (!limit.isEmpty())
        s += QStringLiteral("TimeoutStartSec=") + limit + QLatin1Char('\n');
    // systemd then ends the program with SIGTERM alone and does not follow up with SIGKILL.
    if (!Has(task, tfvAllowHardTerminate))
        s += QStringLiteral("SendSIGKILL=no\n");
    // FromUnitTexts searches for this exact Restart line to tell whether an interval was set. With
    // no restart count, systemd's default start limit applies.
    if (!restartEvery.isEmpty())
        s += QStringLiteral("Restart=on-failure\nRestartSec=") + restartEvery + QLatin1Char('\n');
    // FromUnitTexts reads any positive Nice value back as tpIdle.
    if (task.Priority == tpIdle)
        s += QStringLiteral("Nice=19\n");
    QStringList exec;
    const QString& folder = program.WorkingDirectory;
    if (!folder.isEmpty()) {
        // Written for each folder, whichever way the program is started, so reading back does not
        // depend on the form systemd needs.
        s += kKey + QStringLiteral("WorkingDirectory=") + Encode(folder) + QLatin1Char('\n');
        if (NeedsChdir(folder)) {
            // These are two arguments ahead of the program, which is why FromUnitTexts takes the
            // third one in this case.
            exec << QuoteExecArgument(QStringLiteral("/usr/bin/env"))
                 << QuoteExecArgument(QStringLiteral("--chdir=") + folder);
        } else {
            s += QStringLiteral("WorkingDirectory=") + UnitValue(folder) + QLatin1Char('\n');
        }
    }
    exec << QuoteExecArgument(program.ApplicationName);
    // Each part is quoted on its own, so systemd passes on the same arguments that SplitArguments
    // found.
    for (const QString& a : SplitArguments(program.Parameters))
        exec << QuoteExecArgument(a);
    s += QStringLiteral("ExecStart=") + exec.join(QLatin1Char(' ')) + QLatin1Char('\n');
    return s;
}

// Gives the [Timer] directives for one trigger. Directives in a timer add up, so the lines of
// several triggers can simply follow one another. Nothing reads them back: the Trigger key holds
// the trigger itself.
QStringList TSystemdTaskStore::TimerLines(const TTaskTrigger& t) {
    const QString at = Time(t.StartTime);
    const TTriggerDetails& d = t.Details;
    QStringList lines;
    switch (t.TriggerType) {
    case ttOnce:
        lines << QStringLiteral("OnCalendar=") + t.BeginDate.toString(Qt::ISODate) + QLatin1Char(' ') + at;
        break;
    case ttDaily:
        if (d.DaysInterval > 1) {
            // The first run on the start day, then every n days after the last run.
            lines << QStringLiteral("OnCalendar=") + t.BeginDate.toString(Qt::ISODate) + QLatin1Char(' ') + at;
            lines << QStringLiteral("OnUnitActiveSec=%1d").arg(d.DaysInterval);
        } else {
            lines << QStringLiteral("OnCalendar=*-*-* ") + at;
            // Repeats within the day. An interval of 0, or of 1440 minutes (a full day) and more,
            // adds no line, as the daily time covers it.
            if (t.Interval > 0 && t.Interval < 1440)
                lines << QStringLiteral("OnUnitActiveSec=%1min").arg(t.Interval);
        }
        break;
    case ttWeekly:
        // For the mask 42 and 08:00 this gives "Mon,Wed,Fri *-*-* 08:00:00".
        lines << QStringLiteral("OnCalendar=") + DayNames(d.rgfDaysOfTheWeek) + QStringLiteral(" *-*-* ") + at;
        break;
    case ttMonthlyDate: {
        QStringList days;
        // Bit n - 1 stands for day n, so the mask 0x4001 (bits 0 and 14) gives "01,15". A month
        // without a listed day has no run for it.
        for (int n = 1; n <= 31; ++n)
            if (d.rgfDays & (1u << (n - 1)))
                days << QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        lines << QStringLiteral("OnCalendar=*-") + MonthNumbers(d.rgfMonths) + QLatin1Char('-') +
                     days.join(QLatin1Char(',')) + QLatin1Char(' ') + at;
        break;
    }
    case ttMonthlyDow: {
        const QString months = MonthNumbers(d.rgfMonths);
        // Seven days in a row hold each weekday once, so a week of the month becomes a range of
        // days. Week 2 gives (2 - 1) * 7 + 1 = 8 to 2 * 7 = 14, hence "-08..14". Week 5 means the
        // last one: "~07/1" covers the last seven days of the month, whatever its length. Numbers
        // outside 1 to 5 are moved to the nearer end.
        const int week = qBound(1, d.wWhichWeek, 5);
        const QString days = week == 5 ? QStringLiteral("~07/1")
                                       : QStringLiteral("-%1..%2")
                                             .arg((week - 1) * 7 + 1, 2, 10, QLatin1Char('0'))
                                             .arg(week * 7, 2, 10, QLatin1Char('0'));
        lines << QStringLiteral("OnCalendar=") + DayNames(d.rgfDaysOfTheWeek) + QStringLiteral(" *-") + months + days +
                     QLatin1Char(' ') + at;
        break;
    }
    // Both kinds give the same directive; only the Trigger key tells them apart when the task is
    // read back.
    case ttAtStartup:
    case ttAtLogon:
        // A user's service manager starts when the user logs on.
        lines << QStringLiteral("OnStartupSec=1min");
        break;
    // Save builds the timer text before it writes, so a trigger that ends here leaves the stored
    // task alone.
    default: throw Exception(QStringLiteral("This kind of trigger cannot be scheduled here: ") + t.Description());
    }
    return lines;
}

// Builds the whole .timer text. Each trigger appears twice, as a Trigger key for reading back and
// as directives for systemd. It throws when TimerLines does.
QString TSystemdTaskStore::TimerText(const TTaskDefinition& task) {
    QString s = QStringLiteral("# Written by Quorlane: the schedule of a task.\n[Unit]\n");
    s += QStringLiteral("Description=Schedule of Quorlane task ") + UnitValue(task.Name) + QLatin1Char('\n');
    for (const TTaskTrigger& t : task.Triggers)
        s += kKey + QStringLiteral("Trigger=") + TriggerKey(t) + QLatin1Char('\n');
    // A note for FromUnitTexts only, since systemd ignores the key; Save does the actual switching
    // with "enable" or "disable".
    if (!Has(task, tfvEnabled))
        s += kKey + QStringLiteral("Enabled=no\n");
    s += QStringLiteral("\n[Timer]\n");
    for (const TTaskTrigger& t : task.Triggers)
        for (const QString& line : TimerLines(t))
            s += line + QLatin1Char('\n');
    // With this systemd remembers the last run on disk and catches up on a missed one. It acts on
    // OnCalendar lines alone.
    if (Has(task, tfvStartWhenAvailable))
        s += QStringLiteral("Persistent=true\n");
    if (Has(task, tfvWakeToRun))
        s += QStringLiteral("WakeSystem=true\n");
    s += QStringLiteral("Unit=") + UnitBaseName(task.Name) + QStringLiteral(".service\n");
    // "systemctl enable" needs this section: it links the timer to timers.target, which starts it
    // with the user's manager.
    s += QStringLiteral("\n[Install]\nWantedBy=timers.target\n");
    return s;
}

// Rebuilds a task from its two unit texts, without asking systemd. Empty or foreign texts do not
// throw; they give a task without a name, which List drops.
TTaskDefinition TSystemdTaskStore::FromUnitTexts(const QString& serviceText, const QString& timerText) {
    TTaskDefinition task;
    // A user unit runs as its user and starts one program.
    task.AccountName = OsInfo::CurrentUserName();
    task.Actions = {TTaskAction()};
    TTaskAction& program = task.Actions.first();
    // Called only for keys that are present; a flag whose key is missing stays as a new
    // TTaskDefinition has it.
    auto set = [&task](TTaskVistaFlag flag, bool on) {
        task.VistaFlags = on ? task.VistaFlags | TaskFlagBit(flag) : task.VistaFlags & ~TaskFlagBit(flag);
    };
    // Takes the settings from the systemd directives. StartLimitBurst counts the first start too,
    // so 4 is read as 3 restarts, and 1 or less as none.
    for (const auto& [key, value] : UnitLines(serviceText)) {
        if (key == QLatin1String("RefuseManualStart"))
            set(tfvAllowDemandStart, !IsYes(value));
        else if (key == QLatin1String("ConditionACPower"))
            set(tfvDisallowStartIfOnBatteries, IsYes(value));
        else if (key == QLatin1String("SendSIGKILL"))
            set(tfvAllowHardTerminate, IsYes(value));
        else if (key == QLatin1String("TimeoutStartSec"))
            task.TimeProperties[tpRunTimeLimit] = IsoFromSpan(value);
        else if (key == QLatin1String("RestartSec"))
            task.TimeProperties[tpRestartInterval] = IsoFromSpan(value);
        else if (key == QLatin1String("StartLimitBurst"))
            task.TimeProperties[tpRestartCount] = value.toInt() > 1 ? QString::number(value.toInt() - 1) : QString();
        else if (key == QLatin1String("Nice"))
            task.Priority = value.toInt() > 0 ? tpIdle : tpNormal;
    }
    QString folder;  // null unless the unit names it
    QStringList exec;
    // Takes the values kept in X- keys, the folder and the command. An ExecStart value that does
    // not begin with a quote is not in QuoteExecArgument's form and leaves the program name empty.
    for (const auto& [key, value] : UnitLines(serviceText)) {
        if (key == kKey + QStringLiteral("Name"))
            task.Name = Decode(value);
        else if (key == kKey + QStringLiteral("Creator"))
            task.Creator = Decode(value);
        else if (key == kKey + QStringLiteral("Comment"))
            task.Comment = Decode(value);
        else if (key == kKey + QStringLiteral("Parameters"))
            program.Parameters = Decode(value);
        else if (key == kKey + QStringLiteral("BinaryData"))
            task.BinaryData = QByteArray::fromBase64(value.toLatin1());
        else if (key == kKey + QStringLiteral("WorkingDirectory"))
            folder = Decode(value);
        else if (key == QLatin1String("WorkingDirectory"))
            program.WorkingDirectory = QString(value).replace(QStringLiteral("%%"), QStringLiteral("%"));
        else if (key == QLatin1String("ExecStart") && value.startsWith(QLatin1Char('"')))
            exec = ExecArguments(value);
    }
    // The encoded folder wins over the WorkingDirectory line, whichever came first in the file.
    // This has to be settled before the program is looked up, as its place depends on the folder.
    if (!folder.isNull())
        program.WorkingDirectory = folder;
    // A folder started through "env --chdir" comes before the program.
    program.ApplicationName = exec.value(NeedsChdir(program.WorkingDirectory) ? 2 : 0);
    for (const auto& [key, value] : UnitLines(timerText)) {
        if (key == kKey + QStringLiteral("Trigger"))
            task.Triggers.append(TriggerFromKey(value));
        else if (key == kKey + QStringLiteral("Enabled"))
            set(tfvEnabled, IsYes(value));
        else if (key == QLatin1String("Persistent"))
            set(tfvStartWhenAvailable, IsYes(value));
        else if (key == QLatin1String("WakeSystem"))
            set(tfvWakeToRun, IsYes(value));
    }
    // Without Restart= a restart interval is none.
    if (!serviceText.contains(QLatin1String("\nRestart=on-failure")))
        task.TimeProperties[tpRestartInterval].clear();
    // A status drawn from the files alone; ReadStatus replaces it when the manager can be asked.
    task.Status = task.Triggers.isEmpty() ? tsNotScheduled : tsHasNotRun;
    return task;
}

// Fills in the status and the run times from one "systemctl show" call for both units. If the call
// fails, the status becomes ts2Unknown and the times stay as they were.
void TSystemdTaskStore::ReadStatus(TTaskDefinition& task, const QString& base) const {
    const auto r =
        Systemctl({QStringLiteral("show"), base + QStringLiteral(".timer"), base + QStringLiteral(".service"),
                   QStringLiteral("-p"), QStringLiteral("NextElapseUSecRealtime"), QStringLiteral("-p"),
                   QStringLiteral("LastTriggerUSec"), QStringLiteral("-p"), QStringLiteral("ActiveState"),
                   QStringLiteral("--timestamp=unix")});
    if (!r.Started || r.ExitCode != 0) {
        task.Status = ts2Unknown;
        return;
    }
    // Two blocks: the timer's properties, then the service's.
    const QStringList blocks = r.Output.split(QStringLiteral("\n\n"));
    // Both stay false if the output lacks a block. A one-shot service is "activating" for as long
    // as its program runs, so that state counts as active too.
    bool timerActive = false;
    bool serviceActive = false;
    for (int b = 0; b < blocks.size() && b < 2; ++b) {
        for (const QString& line : blocks[b].split(QLatin1Char('\n'))) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (eq < 0)
                continue;
            const QString key = line.left(eq);
            QString value = line.mid(eq + 1).trimmed();
            // Unix timestamps are shown as "@1765620000". Without the sign FromUnixText can read
            // the number; other text, such as an empty value, gives an invalid date.
            if (value.startsWith(QLatin1Char('@')))
                value.remove(0, 1);
            if (b == 0 && key == QLatin1String("NextElapseUSecRealtime"))
                task.NextRunTime = FromUnixText(value);
            else if (b == 0 && key == QLatin1String("LastTriggerUSec"))
                task.MostRecentRunTime = FromUnixText(value);
            else if (key == QLatin1String("ActiveState"))
                (b == 0 ? timerActive : serviceActive) =
                    value == QLatin1String("active") || value == QLatin1String("activating");
        }
    }
    // The order matters: a running service counts as running even if its timer is off, as after a
    // start by hand. After that an inactive timer means disabled, and an active one is ready once
    // it has a last run.
    task.Status = serviceActive                      ? tsRunning
                  : !timerActive                     ? tsDisabled
                  : task.MostRecentRunTime.isValid() ? tsReady
                                                     : tsHasNotRun;
}

// Works from the files in the unit folder, in file name order, so tasks are listed even without a
// running manager.
QList<TTaskDefinition> TSystemdTaskStore::List() {
    QList<TTaskDefinition> tasks;
    // Asked once before the loop rather than for each task, since the answer costs a systemctl
    // call.
    const bool available = Unavailable().isEmpty();
    const QStringList timers =
        QDir(FUnitFolder).entryList({kPrefix + QStringLiteral("*.timer")}, QDir::Files, QDir::Name);
    for (const QString& timer : timers) {
        // Cuts off ".timer", which has six characters.
        const QString base = timer.left(timer.size() - 6);
        const QString service = FUnitFolder + QLatin1Char('/') + base + QStringLiteral(".service");
        TTaskDefinition task = FromUnitTexts(ReadFile(service), ReadFile(FUnitFolder + QLatin1Char('/') + timer));
        // Comparing the names makes sure that Run and Delete, which derive the unit from the task
        // name, reach the very files listed here.
        if (task.Name.isEmpty() || UnitBaseName(task.Name) != base)
            continue;  // not one of ours, or edited by hand
        if (available)
            ReadStatus(task, base);
        tasks.append(task);
    }
    return tasks;
}

// Creates the task or replaces the one with the same name. A task saved under a new name gets new
// units, and those of its former name stay. Either all steps succeed or the old files are put back
// and the exception goes on to the caller.
void TSystemdTaskStore::Save(const TTaskDefinition& task) {
    if (task.Name.trimmed().isEmpty())
        throw Exception(QStringLiteral("A task needs a name."));
    for (const QChar c : task.Name)
        if (c.unicode() < 0x20)
            throw Exception(QStringLiteral("A task name cannot hold control characters."));
    CheckHeld(task);
    RequireAvailable();
    // Both texts are made before anything is written, so an invalid task
    // leaves the old one as it was.
    const QString serviceText = ServiceText(task);
    const QString timerText = TimerText(task);
    if (!QDir().mkpath(FUnitFolder))
        throw Exception(QStringLiteral("Cannot create \"") + FUnitFolder + QStringLiteral("\""));
    const QString base = FUnitFolder + QLatin1Char('/') + UnitBaseName(task.Name);
    const QString servicePath = base + QStringLiteral(".service");
    const QString timerPath = base + QStringLiteral(".timer");
    // The timer file decides whether a task exists, here as in List and Delete.
    const bool existed = QFile::exists(timerPath);
    // Both old texts must be read before the first write, because restore has no other source for
    // them.
    const QString oldService = ReadFile(servicePath);
    const QString oldTimer = ReadFile(timerPath);
    // Puts the files back as they were, or removes them if the task is new. The reload makes the
    // manager drop what it may have loaded from the new files; its result is ignored, since the
    // first error is the one to report.
    auto restore = [&] {
        if (existed) {
            WriteFile(servicePath, oldService);
            WriteFile(timerPath, oldTimer);
        } else {
            QFile::remove(servicePath);
            QFile::remove(timerPath);
        }
        Systemctl({QStringLiteral("daemon-reload")});
    };
    try {
        WriteFile(servicePath, serviceText);
        WriteFile(timerPath, timerText);
        const QString timerUnit = UnitBaseName(task.Name) + QStringLiteral(".timer");
        // The reload comes first, or systemctl would act on the old texts. "enable --now" leaves a
        // timer that is already running on its old schedule, so the restart is needed for the new
        // one. A disabled task keeps its files, but its timer is stopped and unlinked.
        const QList<QStringList> steps =
            Has(task, tfvEnabled) ? QList<QStringList>{{QStringLiteral("daemon-reload")},
                                                       {QStringLiteral("enable"), QStringLiteral("--now"), timerUnit},
                                                       {QStringLiteral("restart"), timerUnit}}
                                  : QList<QStringList>{{QStringLiteral("daemon-reload")},
                                                       {QStringLiteral("disable"), QStringLiteral("--now"), timerUnit}};
        for (const QStringList& args : steps) {
            // The first step that fails ends the loop and, through the catch below, brings the old
            // files back.
            const auto r = Systemctl(args);
            if (!r.Started || r.ExitCode != 0)
                throw Exception(QStringLiteral("systemctl ") + args.join(QLatin1Char(' ')) +
                                QStringLiteral(" failed: ") + r.Output.trimmed());
        }
    } catch (const Exception&) {
        restore();
        throw;
    }
}

// Removes both units, with or without a running manager. Throws if there is no timer file for the
// name or if that file cannot be removed.
void TSystemdTaskStore::Delete(const QString& name) {
    const QString baseName = UnitBaseName(name);
    const QString base = FUnitFolder + QLatin1Char('/') + baseName;
    if (!QFile::exists(base + QStringLiteral(".timer")))
        throw Exception(QStringLiteral("The task \"") + name + QStringLiteral("\" does not exist."));
    // Done while the files still exist, so that systemctl can stop the timer and remove its link.
    // A failure here does not stop the deletion.
    if (Unavailable().isEmpty())
        Systemctl({QStringLiteral("disable"), QStringLiteral("--now"), baseName + QStringLiteral(".timer")});
    if (!QFile::remove(base + QStringLiteral(".timer")))
        throw Exception(QStringLiteral("Cannot delete the task \"") + name + QStringLiteral("\""));
    // The result is not checked: with the timer file gone, List no longer finds the task.
    QFile::remove(base + QStringLiteral(".service"));
    // Makes the manager forget the units whose files are gone.
    if (Unavailable().isEmpty())
        Systemctl({QStringLiteral("daemon-reload")});
}

// Starts the service itself, so the timer and its schedule are not touched. An unknown name is not
// checked here; systemctl reports it. A unit with RefuseManualStart=yes is refused in the same
// way.
void TSystemdTaskStore::Run(const QString& name) {
    RequireAvailable();
    // A one-shot service counts as starting until its program ends, so without "--no-block" the
    // call would wait for the whole run. Success therefore means that the start was queued, not
    // that the program succeeded.
    const auto r = Systemctl(
        {QStringLiteral("start"), QStringLiteral("--no-block"), UnitBaseName(name) + QStringLiteral(".service")});
    if (!r.Started || r.ExitCode != 0)
        throw Exception(QStringLiteral("Cannot run the task \"") + name + QStringLiteral("\": ") + r.Output.trimmed());
}
