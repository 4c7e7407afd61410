/*
 * Turns format masks into to_date's language and brings values into the shape those forms can
 * read. ToDBFormat rewrites the letters of a mask, and GetSqlDateFormat decides whether the plain
 * form is enough or a whole expression around ParamName is needed. On the value side, RewriteValue
 * cuts fractions for the two masks listed in InitDBFormats, and NormalizeValue handles names,
 * markers and sysdate. Mask, Value and GivenFormat are the state they share.
 */
#include "sql/UOracleDateFormatParser.h"

#include <QDateTime>

#include "sql/UDateTextParts.h"

using namespace DateText;

namespace {
// Holds the place of "UTC" while each T is quoted; a control character is touched by none of the
// letter replacements.
const QString kUtcMark = QStringLiteral("\x01");

// Single quotes doubled: the form is written inside a '...' literal.
QString Quoted(const QString& form) { return QString(form).replace(QLatin1Char('\''), QStringLiteral("''")); }
}  // namespace

QString TOracleDateFormatParser::ToDBFormat(const QString& format) {
    QString s = format;
    s.replace(QLatin1String("TZR"), QLatin1String("TZH:TZM"));
    s = ReplaceFractionRuns(s, [](int n) { return QStringLiteral("FF") + QString::number(n); });
    // Lower case hides these letters from the quoting of T below; toUpper at the end brings them
    // back. So "yyyy-mm-ddThh24:mi:ssZ" ends as YYYY-MM-DD"T"HH24:MI:SS"Z".
    s.replace(QLatin1String("TZ"), QLatin1String("tz"));
    s.replace(QLatin1String("Time"), QLatin1String("time"));
    if (!format.contains(QLatin1String("DETECT"), Qt::CaseInsensitive)) {
        // "UTC" is a literal word: quoted as a whole, not letter by letter.
        s.replace(QLatin1String("UTC"), kUtcMark);
        s.replace(QLatin1String("T"), QLatin1String("\"T\""));
        s.replace(kUtcMark, QLatin1String("\"UTC\""));
    }
    // A form that was already converted has its quotes doubled by the step above; this brings them
    // back to one pair.
    s.replace(QLatin1String("\"\"T\"\""), QLatin1String("\"T\""));
    s.replace(QLatin1String("\"\"UTC\"\""), QLatin1String("\"UTC\""));
    if (s.endsWith(QLatin1Char('Z')))
        s.replace(QLatin1String("Z"), QLatin1String("\"Z\""));
    return s.toUpper();
}

QString TOracleDateFormatParser::GetSqlDateFormat(const QString& format, TFieldType fieldType) {
    QString r = format.contains(QLatin1String("EXCEL"), Qt::CaseInsensitive) ? format : GetDBFormat(format);
    // The longest name goes first: "EXCEL DATE" replaced earlier would turn "EXCEL DATETIME" into
    // "YYYY-MM-DDTIME".
    r.replace(QLatin1String("EXCEL DATETIME"), QLatin1String("YYYY-MM-DD HH24:MI:SS"));
    r.replace(QLatin1String("EXCEL DATE"), QLatin1String("YYYY-MM-DD"));
    r.replace(QLatin1String("EXCEL TIME"), QLatin1String("HH24:MI:SS"));
    // A time stamp keeps the fraction; a DATE column drops it as it stores the value.
    const QString stampForm = QStringLiteral("YYYY-MM-DD HH24:MI:SS.FF9");
    if (r.contains(QLatin1String("TZH:TZM"))) {
        if (fieldType == ftTimeStampOffset)
            return r;
        // For a type without zone, the text is read with its zone, written out as a clock and read
        // again, which drops the zone and keeps the clock as given.
        const QString inner = QStringLiteral("TO_TIMESTAMP_TZ(ParamName,'") + Quoted(r) + QStringLiteral("')");
        return QStringLiteral("TO_TIMESTAMP(to_char(") + inner + QStringLiteral(",'") + stampForm +
               QStringLiteral("'),'") + stampForm + QStringLiteral("')");
    }
    // to_date knows no FF, so the expression brings its own TO_TIMESTAMP.
    if (r.contains(QLatin1String("FF")) && fieldType != ftTimeStamp)
        return QStringLiteral("TO_TIMESTAMP(ParamName,'") + Quoted(r) + QStringLiteral("')");
    return r;
}

void TOracleDateFormatParser::InitDBFormats() {
    RewriteMasks << QStringLiteral("yyyy-mm-dd hh24:mi:ss.fffffff")
                 << QStringLiteral("yyyy-mm-dd hh24:mi:ss.fffffff TZR");
}

void TOracleDateFormatParser::RewriteValue() {
    if (Mask == QLatin1String("yyyy-mm-dd hh24:mi:ss.fffffff")) {
        // Seven fraction digits become six: ".1234567" ends as ".123456".
        Value.chop(1);
    } else if (Mask == QLatin1String("yyyy-mm-dd hh24:mi:ss.fffffff TZR")) {
        // Here the zone follows the fraction: "05.1234567 +02:00" becomes "05.123456 +02:00".
        const QString a = TextAfter(Value, QStringLiteral("."));
        Value = TextBefore(Value, QStringLiteral(".")) + QLatin1Char('.') + a.left(6) + QLatin1Char(' ') +
                TextAfter(a, QStringLiteral(" "));
    }
}

void TOracleDateFormatParser::ExpandSysdate() {
    if (Value.compare(QLatin1String("sysdate"), Qt::CaseInsensitive) != 0)
        return;
    QString pattern = QStringLiteral("YYYY-MM-DD HH:NN:SS");
    if (!GivenFormat.isEmpty()) {
        pattern = GivenFormat;
        // Minutes become NN and HH24 becomes HH, the only spellings the loop below knows. FF6
        // turns into quoted zeros, since the clock is written without its fraction.
        pattern.replace(QLatin1String("MI"), QLatin1String("NN"));
        pattern.replace(QLatin1String("mi"), QLatin1String("NN"));
        pattern.remove(QLatin1String("24"));
        pattern.replace(QLatin1String("FF6"), QLatin1String("\"000000\""));
    }
    // Read once, so that all parts come from the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (pattern[i] == QLatin1Char('"')) {
            const qsizetype end = pattern.indexOf(QLatin1Char('"'), i + 1);
            // Quoted text is copied without its quotes; with no closing quote it runs to the end
            // of the pattern.
            out += pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1);
            i = end < 0 ? pattern.size() : end + 1;
        } else if (rest.startsWith(QLatin1String("YYYY"))) {
            out += QStringLiteral("%1").arg(now.date().year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (rest.startsWith(QLatin1String("MM"))) {
            out += two(now.date().month()), i += 2;
        } else if (rest.startsWith(QLatin1String("DD"))) {
            out += two(now.date().day()), i += 2;
        } else if (rest.startsWith(QLatin1String("HH"))) {
            out += two(now.time().hour()), i += 2;
        } else if (rest.startsWith(QLatin1String("NN"))) {
            out += two(now.time().minute()), i += 2;
        } else if (rest.startsWith(QLatin1String("SS"))) {
            out += two(now.time().second()), i += 2;
        } else {
            out += pattern[i++];
        }
    }
    Value = out;
}

void TOracleDateFormatParser::NormalizeValue() {
    TranslateAmPm();
    TranslateMonthNames();
    UnwrapIsoDate();
    // Last, so that the steps above never work on the text it writes.
    ExpandSysdate();
}
