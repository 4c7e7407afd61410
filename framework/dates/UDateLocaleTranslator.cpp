/*
 * Finds month names and AM/PM texts of the user's language inside a date text and swaps them for
 * English forms or month numbers. The constructor copies the names from the settings, and the
 * const methods then work on those lists without changing them. Month searches within a text go
 * through one helper that matches a name at the start of a word and covers the rest of that word,
 * so short names also catch long ones that begin with them.
 */
#include "framework/dates/UDateLocaleTranslator.h"

namespace {

bool IsWordChar(QChar c) { return c.isLetterOrNumber(); }

// Position of the first occurrence of name that starts a word (not preceded by
// a letter or digit), -1 when none; len receives the length of the whole word
// from there when the name is a prefix of it.
qsizetype FindWordPrefix(const QString& text, const QString& name, qsizetype* len) {
    // An empty name would match at every position, so the padded entries of the month lists must
    // stop here.
    if (name.isEmpty())
        return -1;
    qsizetype pos = 0;
    while ((pos = text.indexOf(name, pos, Qt::CaseInsensitive)) >= 0) {
        // A hit inside a word is passed over and the search resumes one character later: "mar" is
        // not found in "Lamar", nor in "5mar", since a digit before it also counts.
        if (pos == 0 || !IsWordChar(text[pos - 1])) {
            qsizetype end = pos + name.size();
            // Only letters extend the match, so in "Dez24" the name "Dez" gets length 3 and the
            // digits survive a replacement.
            while (end < text.size() && text[end].isLetter())
                ++end;
            *len = end - pos;
            return pos;
        }
        ++pos;
    }
    return -1;
}

}  // namespace

TDateLocaleTranslator::TDateLocaleTranslator(const TLocaleFormatSettings& settings) {
    FAmPmTexts << settings.TimeAMString << settings.TimePMString;
    FLocalMonthNames = settings.ShortMonthNames;
    FLocalLongMonthNames = settings.LongMonthNames;
    // Loops over the months index both lists from 0 to 11, so short lists are padded; an empty
    // name matches nothing.
    while (FLocalMonthNames.size() < 12)
        FLocalMonthNames << QString();
    while (FLocalLongMonthNames.size() < 12)
        FLocalLongMonthNames << QString();
}

const QStringList& TDateLocaleTranslator::EnglishMonthNames() {
    static const QStringList names{"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    return names;
}

bool TDateLocaleTranslator::HasAmPm(const QString& text) const {
    for (const QString& marker : FAmPmTexts) {
        if (!marker.isEmpty() && text.contains(marker))
            return true;
    }
    return false;
}

// Matches case exactly, as HasAmPm does, while AmPmOf ignores case. An empty marker is skipped,
// and the afternoon search runs on the text the morning step has already changed.
QString TDateLocaleTranslator::TranslateAmPm(const QString& text) const {
    QString result = text;
    static const QString english[2] = {QStringLiteral("AM"), QStringLiteral("PM")};
    for (int i = 0; i < 2; ++i) {
        const QString& marker = FAmPmTexts[i];
        qsizetype pos = marker.isEmpty() ? -1 : result.indexOf(marker);
        if (pos >= 0)
            result.replace(pos, marker.size(), english[i]);
    }
    return result;
}

bool TDateLocaleTranslator::HasLocalMonthName(const QString& text) const {
    qsizetype len = 0;
    for (const QString& name : FLocalMonthNames) {
        if (FindWordPrefix(text, name, &len) >= 0)
            return true;
    }
    return false;
}

QString TDateLocaleTranslator::TranslateMonthNames(const QString& text) const {
    QString result = text;
    for (int m = 0; m < 12; ++m) {
        qsizetype len = 0;
        qsizetype pos = FindWordPrefix(result, FLocalMonthNames[m], &len);
        if (pos >= 0)
            result.replace(pos, len, EnglishMonthNames()[m]);
    }
    return result;
}

// With "Dez" as the local name, "12 Dezember 2024" becomes "12 dec 2024" and then "12 12 2024".
QString TDateLocaleTranslator::MonthNamesToNumbers(const QString& text) const {
    QString result = TranslateMonthNames(text);
    for (QChar& c : result) {
        ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            c = QChar(u + 32);
    }
    for (int m = 0; m < 12; ++m) {
        qsizetype len = 0;
        qsizetype pos = FindWordPrefix(result, EnglishMonthNames()[m], &len);
        if (pos >= 0)
            result.replace(pos, len, QString::number(m + 1));
    }
    return result;
}

int TDateLocaleTranslator::MonthNumber(const QString& word) const {
    const QString w = word.trimmed();
    if (w.isEmpty())
        return 0;
    int best = 0;
    qsizetype bestLen = 0;
    auto consider = [&](const QString& name, int month) {
        // The longest matching name wins, whatever its month; on equal length the earlier
        // candidate stays. If a local name for May were "Ma", "March" would still give 3, because
        // "mar" is longer.
        if (!name.isEmpty() && name.size() > bestLen && w.startsWith(name, Qt::CaseInsensitive)) {
            best = month;
            bestLen = name.size();
        }
    };
    for (int m = 0; m < 12; ++m) {
        consider(FLocalLongMonthNames[m], m + 1);
        consider(FLocalMonthNames[m], m + 1);
        consider(EnglishMonthNames()[m], m + 1);
    }
    return best;
}

int TDateLocaleTranslator::AmPmOf(const QString& text) const {
    const QString upper = text.toUpper();
    // Afternoon is tested first, so a text holding both markers gives 2.
    if (upper.contains(QLatin1String("PM")) ||
        (!FAmPmTexts[1].isEmpty() && text.contains(FAmPmTexts[1], Qt::CaseInsensitive)))
        return 2;
    if (upper.contains(QLatin1String("AM")) ||
        (!FAmPmTexts[0].isEmpty() && text.contains(FAmPmTexts[0], Qt::CaseInsensitive)))
        return 1;
    return 0;
}
