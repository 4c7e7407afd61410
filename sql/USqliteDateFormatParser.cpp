/*
 * Rebuilds detected date texts as zero-padded, year-first text. InitDBFormats collects the masks
 * to rewrite, and RewriteValue unwraps ISO dates, lets canonical values pass and sends the rest
 * through the translations to RewriteByMask. There the value is matched against its mask's
 * pattern, each captured group is assigned by its tag, and the parts are joined into Value. The
 * tags are worked out once per mask and cached in FGroupTags.
 */
#include "sql/USqliteDateFormatParser.h"

#include <QRegularExpression>

#include "sql/UDateTextParts.h"

namespace {

// Pads on the left and never cuts: with width 2, "7" becomes "07" and "123" stays.
QString Padded(const QString& digits, int width) {
    return digits.size() >= width ? digits : QString(width - digits.size(), QLatin1Char('0')) + digits;
}

// Checks the bounds itself, so a range past the end gives false. Only ASCII 0 to 9 count as
// digits.
bool DigitsAt(const QString& v, qsizetype from, qsizetype count) {
    for (qsizetype i = from; i < from + count; ++i)
        if (i >= v.size() || v[i].unicode() < '0' || v[i].unicode() > '9')
            return false;
    return true;
}

// "yyyy-mm-dd", optionally " hh:mi", ":ss" and "." with digits: already the
// canonical text, each field zero-padded.
bool IsCanonical(const QString& v) {
    if (v.size() < 10 || !DigitsAt(v, 0, 4) || v[4] != QLatin1Char('-') || !DigitsAt(v, 5, 2) ||
        v[7] != QLatin1Char('-') || !DigitsAt(v, 8, 2))
        return false;
    if (v.size() == 10)
        return true;
    // The accepted lengths step from 10 to 16 to 19, so "2024-05-01 10" is not canonical and goes
    // on to be rebuilt.
    if (v.size() < 16 || v[10] != QLatin1Char(' ') || !DigitsAt(v, 11, 2) || v[13] != QLatin1Char(':') ||
        !DigitsAt(v, 14, 2))
        return false;
    if (v.size() == 16)
        return true;
    if (v.size() < 19 || v[16] != QLatin1Char(':') || !DigitsAt(v, 17, 2))
        return false;
    if (v.size() == 19)
        return true;
    // More than 20 characters means at least one digit after the point; a bare "." at the end
    // fails.
    return v[19] == QLatin1Char('.') && v.size() > 20 && DigitsAt(v, 20, v.size() - 20);
}

}  // namespace

void TSqliteDateFormatParser::SplitPatternGroups(const QString& pattern, QStringList& pieces) {
    static const QRegularExpression group(QStringLiteral(R"(\([^\(]*\))"));
    pieces.clear();
    for (QRegularExpressionMatchIterator it = group.globalMatch(pattern); it.hasNext();)
        pieces << it.next().captured(0);
}

// Each piece adds exactly one tag, which keeps positions in step with the capture groups. The
// returned reference points into the cache, so it should not be held across a call that may insert
// another mask.
const QStringList& TSqliteDateFormatParser::GroupTags(const QString& mask) {
    auto it = FGroupTags.constFind(mask);
    if (it != FGroupTags.constEnd())
        return *it;
    QStringList pieces;
    SplitPatternGroups(FormatPatterns().Value(mask), pieces);
    QStringList tags;
    for (const QString& piece : pieces)
        tags << TagByFragment().Value(piece);
    return *FGroupTags.insert(mask, tags);
}

void TSqliteDateFormatParser::InitDBFormats() {
    for (const TDetectionRow& row : Detector()->DetectionTable()) {
        if (row.Format == QLatin1String("yyyymm") || row.Format.contains(QLatin1String("excel"), Qt::CaseInsensitive))
            continue;
        RewriteMasks << row.Format;
    }
}

void TSqliteDateFormatParser::NormalizeValue() { Value = DateText::Trim(Value); }

void TSqliteDateFormatParser::RewriteValue() {
    if (Mask == QLatin1String("ISODate")) {
        // The wrapped text is rewritten by its own mask.
        UnwrapIsoDate();
        // The ISODate mask does not tell the layout of the inner text, so that is detected anew.
        // If the result is ISODate again or not in RewriteMasks, the rewrite stops here and Mask
        // stays ISODate.
        const QString inner = Detector()->Detect(Value);
        if (inner == QLatin1String("ISODate") || !RewriteMasks.contains(inner))
            return;
        Mask = inner;
    }
    // The common case: a value of a year-first mask that is already canonical.
    if (Mask.startsWith(QLatin1String("yyyy-mm-dd")) && IsCanonical(Value))
        return;
    TranslateAmPm();
    TranslateMonthNames();
    RewriteByMask(Value);
}

void TSqliteDateFormatParser::RewriteByMask(const QString& text) {
    const TDetectionRow* row = Detector()->RowOfFormat(Mask);  // its Regex is the mask's FormatPatterns entry, compiled
    if (!row)
        return;
    const QString prepared = TDateFormatDetector::PrepareValue(text);
    const QRegularExpressionMatch m = row->Regex.match(prepared);
    if (!m.hasMatch())
        return;
    QString year, yearShort, century, month, day, hour, minute, second, fraction;
    // Piece k of the pattern is capture group k + 1; the groups of a zone's
    // offset read as a second hour and minute, which are passed over.
    const QStringList& tags = GroupTags(Mask);
    // Group 0 is the whole match, hence k + 1. The bound on lastCapturedIndex leaves out optional
    // groups at the end that took no part in the match.
    for (int k = 0; k < tags.size() && k + 1 <= m.lastCapturedIndex(); ++k) {
        const QString& tag = tags[k];
        const QString part = DateText::Trim(m.captured(k + 1));
        if (tag == QLatin1String("YEAR_4_REG"))
            year = part;
        else if (tag == QLatin1String("YEAR_2_REG"))
            yearShort = part;
        else if (tag == QLatin1String("CENTURY"))
            century = part;
        else if (tag == QLatin1String("MONTH_D_REG") || tag == QLatin1String("MONTH_D_2_REG"))
            month = part;
        else if (tag == QLatin1String("MONTH_W_REG")) {
            const int n = Translator()->MonthNumber(part);
            if (n <= 0)
                return;  // a word that names no month: the value stays as it is
            month = QString::number(n);
        } else if (tag == QLatin1String("DAY_REG") || tag == QLatin1String("DAY_2_REG"))
            day = part;
        else if (tag == QLatin1String("HOUR_REG")) {
            // The first hour found is kept: in a time such as 10:20+02:00 the 02 must not replace
            // the 10.
            if (hour.isEmpty())
                hour = part;
        } else if (tag == QLatin1String("MINUTE_REG")) {
            if (minute.isEmpty())
                minute = part;
        } else if (tag == QLatin1String("SECOND_REG"))
            second = part;
        else if (tag.startsWith(QLatin1Char('F')))
            fraction = part;
    }
    // A four-digit year wins. Otherwise "24" becomes "1924" with a captured century "19", and
    // "2024" without one.
    if (year.isEmpty() && !yearShort.isEmpty())
        year = (century.isEmpty() ? QStringLiteral("20") : century) + yearShort;
    // Turns a 12-hour time into 24 hours: 1 PM gives 13, 12 PM stays 12, and 12 AM gives 0, padded
    // to "00" below. With neither marker the hour keeps its number.
    if (!hour.isEmpty() && Mask.contains(QLatin1String("AM"))) {
        const int marker = Translator()->AmPmOf(prepared);  // 1 AM, 2 PM
        int h = hour.toInt();
        if (marker == 2 && h < 12)
            h += 12;
        else if (marker == 1 && h == 12)
            h = 0;
        hour = QString::number(h);
    }
    // Each smaller part is written only inside the larger one, so a day without a month, or a
    // second without a minute, is left out.
    QString result;
    if (!year.isEmpty()) {
        result = Padded(year, 4);
        // A value without a day (a year and month) gets none.
        if (!month.isEmpty()) {
            result += QLatin1Char('-') + Padded(month, 2);
            if (!day.isEmpty())
                result += QLatin1Char('-') + Padded(day, 2);
        }
    }
    if (!hour.isEmpty()) {
        result += QLatin1Char(' ') + Padded(hour, 2);
        if (!minute.isEmpty()) {
            result += QLatin1Char(':') + Padded(minute, 2);
            if (!second.isEmpty()) {
                result += QLatin1Char(':') + Padded(second, 2);
                // The fraction is not padded, since zeros on its left would change it: .5 is not
                // .05.
                if (!fraction.isEmpty())
                    result += QLatin1Char('.') + fraction;
            }
        }
    }
    // Value is assigned only here, so the early returns above leave it as it was. Year 24, month
    // 3, day 5, hour 1 with PM and minute 7 give "2024-03-05 13:07".
    Value = result;
}
