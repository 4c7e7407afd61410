/*
 * Turns triggers into readable text, converts between ISO 8601 durations and seconds, splits and
 * joins argument texts, and holds the one store the program shares. The store sits in a
 * function-local static that DefaultTaskStore fills on first use and SetDefaultTaskStore replaces,
 * so a store meant to stand in for the default is best set before anyone keeps the pointer.
 * JoinArguments quotes its output by the rules SplitArguments reads, so a change to one has to be
 * matched in the other.
 */
#include "platform/UTaskStore.h"

#include "common/src/base/UException.h"
#include "platform/USystemdTaskStore.h"

namespace {

std::unique_ptr<TTaskStore>& StoreHolder() {
    static std::unique_ptr<TTaskStore> store;
    return store;
}

// Indexed by bit number of the weekday mask, so Sunday is bit 0; mask 10 (2 + 8) gives "Mon, Wed".
const char* const kDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekNames[] = {"first", "second", "third", "fourth", "last"};

QString DayList(int mask) {
    QStringList days;
    // Monday first, as a week is read.
    for (int k : {1, 2, 3, 4, 5, 6, 0})
        if (mask & (1 << k))
            days << QLatin1String(kDayNames[k]);
    return days.join(QStringLiteral(", "));
}

QString MonthList(int mask) {
    // Bits above the twelve months are ignored, both here and in the loop below.
    if ((mask & 0xFFF) == 0xFFF)
        return QStringLiteral("every month");
    QStringList months;
    for (int m = 0; m < 12; ++m)
        if (mask & (1 << m))
            months << QLatin1String(kMonthNames[m]);
    return months.join(QStringLiteral(", "));
}

}  // namespace

// Event triggers return fixed texts without the time or begin date. An interval of 0 or 1 reads as
// "every day" or "every week", and numbers appear from 2 up.
QString TTaskTrigger::Description() const {
    const QString at = QStringLiteral("At ") + StartTime.toString(QStringLiteral("HH:mm"));
    const QString starting =
        BeginDate.isValid() ? QStringLiteral(", starting ") + BeginDate.toString(Qt::ISODate) : QString();
    switch (TriggerType) {
    case ttOnce: return at + QStringLiteral(" on ") + BeginDate.toString(Qt::ISODate);
    case ttDaily:
        return at +
               (Details.DaysInterval > 1
                    ? QStringLiteral(" every ") + QString::number(Details.DaysInterval) + QStringLiteral(" days")
                    : QStringLiteral(" every day")) +
               starting;
    case ttWeekly:
        return at + QStringLiteral(" every ") + DayList(Details.rgfDaysOfTheWeek) +
               (Details.WeeksInterval > 1
                    ? QStringLiteral(" of every ") + QString::number(Details.WeeksInterval) + QStringLiteral(" weeks")
                    : QStringLiteral(" of every week")) +
               starting;
    case ttMonthlyDate: {
        QStringList days;
        for (int n = 1; n <= 31; ++n)
            if (Details.rgfDays & (1u << (n - 1)))
                days << QString::number(n);
        return at + QStringLiteral(" on day ") + days.join(QStringLiteral(", ")) + QStringLiteral(" of ") +
               MonthList(Details.rgfMonths) + starting;
    }
    case ttMonthlyDow: {
        // Keeps the index inside kWeekNames: an unset week (0) reads as "first", anything above 5
        // as "last".
        const int week = qBound(1, Details.wWhichWeek, 5);
        return at + QStringLiteral(" on the ") + QLatin1String(kWeekNames[week - 1]) + QLatin1Char(' ') +
               DayList(Details.rgfDaysOfTheWeek) + QStringLiteral(" of ") + MonthList(Details.rgfMonths) + starting;
    }
    case ttOnIdle: return QStringLiteral("Run when idle");
    case ttAtStartup: return QStringLiteral("Run at system startup");
    case ttAtLogon: return QStringLiteral("Run at user logon");
    case ttOnConnect: return QStringLiteral("Run on connection to user session");
    case ttOnDisconnect: return QStringLiteral("Run on disconnect from user session");
    case ttOnLock: return QStringLiteral("Run on workstation lock");
    case ttOnUnlock: return QStringLiteral("Run on workstation unlock");
    case ttUnknown: break;
    }
    return QStringLiteral("Unknown trigger");
}

TTaskAction TTaskAction::Program(const QString& application, const QString& parameters,
                                 const QString& workingDirectory) {
    TTaskAction a;
    a.ApplicationName = application;
    a.Parameters = parameters;
    a.WorkingDirectory = workingDirectory;
    return a;
}

// Derives the answer from SupportedTriggers, so a store that overrides just the list still gives a
// matching reason.
QString TTaskStore::TriggerNotHeld(TTriggerType type) const {
    return SupportedTriggers().contains(type) ? QString()
                                              : QStringLiteral("the scheduler here cannot start a task on this event.");
}

qint64 IsoDurationSeconds(const QString& text) {
    // The shortest accepted form has three characters, such as "P1D".
    if (text.size() < 3 || text[0] != u'P')
        return -1;
    qint64 total = 0;
    // -1 means no digits are pending, which keeps a missing number apart from a real 0.
    qint64 number = -1;
    bool time = false;
    bool any = false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isDigit() && c.unicode() < 128) {
            // Checked before the next digit is added, so the number stays far below what would
            // overflow qint64 when multiplied by the seconds of a week.
            if (number > 100000000)
                return -1;
            number = (number < 0 ? 0 : number * 10) + (c.unicode() - '0');
            continue;
        }
        // Accepted once, and not between a number and its unit; after it M means minutes. Before
        // it M is refused, since a month has no fixed length in seconds.
        if (c == u'T' && !time && number < 0) {
            time = true;
            continue;
        }
        if (number < 0)
            return -1;
        qint64 unit = 0;
        if (!time && c == u'W')
            unit = 7 * 86400;
        else if (!time && c == u'D')
            unit = 86400;
        else if (time && c == u'H')
            unit = 3600;
        else if (time && c == u'M')
            unit = 60;
        else if (time && c == u'S')
            unit = 1;
        else
            return -1;
        // "PT1H30M" adds 1 * 3600, then 30 * 60, giving 5400.
        total += number * unit;
        number = -1;
        any = true;
    }
    // Digits left without a unit, as in "PT15", make the whole text invalid.
    return any && number < 0 ? total : -1;
}

// Picks the largest unit that divides evenly and never mixes units: 5400 gives "PT90M", 86400
// "P1D", and 0 falls through to "PT0S".
QString IsoDurationFromSeconds(qint64 seconds) {
    if (seconds > 0 && seconds % 86400 == 0)
        return QStringLiteral("P%1D").arg(seconds / 86400);
    if (seconds > 0 && seconds % 3600 == 0)
        return QStringLiteral("PT%1H").arg(seconds / 3600);
    if (seconds > 0 && seconds % 60 == 0)
        return QStringLiteral("PT%1M").arg(seconds / 60);
    return QStringLiteral("PT%1S").arg(seconds);
}

TTaskStore* DefaultTaskStore() {
    if (!StoreHolder())
        StoreHolder() = std::make_unique<TSystemdTaskStore>();
    return StoreHolder().get();
}

// Destroys the previous store, so pointers obtained earlier from DefaultTaskStore dangle. Passing
// null makes the next DefaultTaskStore call create a systemd store again.
void SetDefaultTaskStore(std::unique_ptr<TTaskStore> store) { StoreHolder() = std::move(store); }

QStringList SplitArguments(const QString& text) {
    QStringList args;
    QString current;
    // Tracks that an argument has begun even if it has no characters, so '' yields an empty
    // argument while a run of blanks yields none.
    bool inArg = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'') {
            const qsizetype close = text.indexOf(QLatin1Char('\''), i + 1);
            if (close < 0)
                throw Exception(QStringLiteral("Unclosed quote in the parameters: ") + text);
            // Nothing is an escape between single quotes; the text joins the current argument, so
            // a'b c'd is one argument.
            current += text.mid(i + 1, close - i - 1);
            i = close;
            inArg = true;
        } else if (c == u'"') {
            qsizetype j = i + 1;
            for (; j < text.size() && text[j] != u'"'; ++j) {
                // Inside double quotes a backslash is dropped only before these four characters;
                // elsewhere it stays, so "a\n" keeps both the backslash and the n.
                if (text[j] == u'\\' && j + 1 < text.size() && QStringView(u"\\\"$`").contains(text[j + 1]))
                    ++j;
                current += text[j];
            }
            if (j >= text.size())
                throw Exception(QStringLiteral("Unclosed quote in the parameters: ") + text);
            i = j;
            inArg = true;
        } else if (c == u'\\' && i + 1 < text.size()) {
            // Takes the next character literally, even a blank or quote. A backslash that ends the
            // text has nothing to escape and is kept by the last branch.
            current += text[++i];
            inArg = true;
        } else if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args << current;
    return args;
}

QString JoinArguments(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& a : arguments) {
        // An empty argument has to be quoted, or it would vanish when split again.
        bool plain = !a.isEmpty();
        for (const QChar c : a)
            if (!(c.isLetterOrNumber() || QStringView(u"-_./=:,+@%").contains(c)))
                plain = false;
        // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
        // quote and reopens: it's becomes 'it'\''s', which SplitArguments reads back as one
        // argument.
        quoted << (plain ? a
                         : QLatin1Char('\'') + QString(a).replace(QLatin1String("'"), QLatin1String("'\\''")) +
                               QLatin1Char('\''));
    }
    return quoted.join(QLatin1Char(' '));
}
