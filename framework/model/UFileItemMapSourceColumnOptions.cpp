/*
 * Stores the selected source items as one text under a single key. JoinNames builds that text and
 * SplitNames takes it apart, so the quoting rules of the two must agree. The split also accepts
 * blanks between names, which the join does not write.
 */
#include "framework/model/UFileItemMapSourceColumnOptions.h"

#include "framework/model/USessionValues.h"

namespace {
const QString KeySelectedFiles = QStringLiteral("SelectedFiles");

// Covers the comma, the quote and every character IsBlank accepts, so that SplitNames does not
// break a written name apart.
bool NeedsQuotes(const QString& name) {
    for (QChar c : name)
        if (c.unicode() <= 32 || c == QLatin1Char(',') || c == QLatin1Char('"'))
            return true;
    return false;
}

bool IsBlank(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

// The selected files are the source items of the item map's entries; the
// item map compares those, the column does not.
}  // namespace

const TOptionKeys<TFileItemMapSourceColumnOptions>& TFileItemMapSourceColumnOptions::KeyTable() {
    using T = TFileItemMapSourceColumnOptions;
    static const TOptionKeys<T> keys = {
        CustomKey<T>(
            KeySelectedFiles, TKeyForm::Text,
            [](const T& o, TSessionWriter& w, const QString& s) {
                w.WriteString(s, KeySelectedFiles, T::JoinNames(o.GetSelectedItems()));
            },
            [](T& o, const TSessionReader& r, const QString& s) {
                o.SetSelectedItems(T::SplitNames(r.ReadListText(s, KeySelectedFiles, true)));
            },
            [](const T& a, const T& b) { return a.GetSelectedItems() == b.GetSelectedItems(); })
            .NotCompared(),
    };
    return keys;
}

QString TFileItemMapSourceColumnOptions::JoinNames(const QStringList& names) {
    QStringList parts;
    for (const QString& name : names) {
        if (NeedsQuotes(name)) {
            QString q = name;
            q.replace(QLatin1String("\""), QLatin1String("\"\""));
            parts.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            parts.append(name);
        }
    }
    return parts.join(QLatin1Char(','));
}

// For the text a "b c", with its final comma the names are a, then b c, then an empty one.
QStringList TFileItemMapSourceColumnOptions::SplitNames(const QString& text) {
    QStringList names;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && IsBlank(text[p]))
        ++p;
    // Each round starts past any blanks, at a quote, a comma or a name character, so it always
    // moves p forward.
    while (p < n) {
        QString item;
        if (text[p] == QLatin1Char('"')) {
            ++p;
            while (p < n) {
                if (text[p] == QLatin1Char('"')) {
                    // A doubled quote stands for one quote inside the name; a single one closes
                    // it. An unclosed name runs to the end of the text.
                    if (p + 1 < n && text[p + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            while (p < n && !IsBlank(text[p]) && text[p] != QLatin1Char(','))
                item += text[p++];
        }
        names.append(item);
        while (p < n && IsBlank(text[p]))
            ++p;
        if (p < n && text[p] == QLatin1Char(',')) {
            // A comma at the very end has an empty name after it, which the loop would not reach.
            if (p + 1 == n)
                names.append(QString());
            do
                ++p;
            while (p < n && IsBlank(text[p]));
        }
    }
    return names;
}
