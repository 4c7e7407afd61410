/*
 * Converts typed value lists to and from XML text. The base class joins or writes items through
 * the virtual GetAsString, so each typed list supplies just its own formatting and parsing, mostly
 * by way of the shared XML conversion helpers. The string list adds quoted delimited text, whose
 * writer and reader must agree on the quoting, and the name="value" items that the root attributes
 * take apart again by position.
 */
#include "spreadsheet/package/xpgPLists.h"

#include "spreadsheet/package/xpgPUtils.h"
#include "spreadsheet/package/xpgPXML.h"

#include "common/src/base/UException.h"
#include "spreadsheet/package/xpgPWriteXML.h"

QString TBaseXpgList::GetDelimitedText() const {
    QStringList parts;
    for (int i = 0; i < GetCount(); ++i)
        parts.append(GetAsString(i));
    return parts.join(QLatin1Char(' '));
}

void TBaseXpgList::WriteElements(TXpgWriteXML& writer, const QString& name) const {
    for (int i = 0; i < GetCount(); ++i)
        writer.WriteTextTag(name, GetAsString(i));
}

QString TBooleanXpgList::GetAsString(int i) const {
    return GetItems(i) ? QStringLiteral("true") : QStringLiteral("false");
}

// Uses capitalised words here, unlike the lower-case forms GetAsString gives for element text.
QString TBooleanXpgList::GetDelimitedText() const {
    QStringList parts;
    for (int i = 0; i < GetCount(); ++i)
        parts.append(GetItems(i) ? QStringLiteral("True") : QStringLiteral("False"));
    return parts.join(QLatin1Char(' '));
}

bool TBooleanXpgList::Parse(const QString& text) const { return XmlStrToBool(text); }
bool TBooleanXpgList::TryParse(const QString& text, bool& value) const { return TryXmlStrToBool(text, value); }

QString TExtendedXpgList::GetAsString(int i) const { return XmlFloatToStr(GetItems(i)); }
double TExtendedXpgList::Parse(const QString& text) const { return XmlStrToFloat(text); }
bool TExtendedXpgList::TryParse(const QString& text, double& value) const { return TryXmlStrToFloat(text, value); }

QString TLongwordXpgList::GetAsString(int i) const { return QString::number(GetItems(i)); }
uint32_t TLongwordXpgList::Parse(const QString& text) const {
    uint32_t v = 0;
    // The helper only reports failure, so the exception is raised here.
    if (!TryXmlStrToLongword(text, v))
        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}
bool TLongwordXpgList::TryParse(const QString& text, uint32_t& value) const { return TryXmlStrToLongword(text, value); }

QString TTDateTimeXpgList::GetAsString(int i) const { return XmlDateTimeToStr(GetItems(i)); }
double TTDateTimeXpgList::Parse(const QString& text) const { return XmlStrToDateTime(text); }
bool TTDateTimeXpgList::TryParse(const QString& text, double& value) const { return TryXmlStrToDateTime(text, value); }

QString TStringXpgList::GetDelimitedText() const {
    QStringList parts;
    for (const QString& s : FItems) {
        // Quotes only items that would otherwise be misread or hold a quote. With a blank as
        // Delimiter, say "hi" becomes "say ""hi""".
        if (s.contains(Delimiter) || s.contains(QLatin1Char('"'))) {
            QString q = s;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            parts.append(s);
        }
    }
    return parts.join(Delimiter);
}

// Replaces the whole list; an empty text leaves it empty. With a comma as Delimiter, "a,b",c gives
// the items a,b and c, while a, gives a and an empty item, because a trailing delimiter opens one
// more.
void TStringXpgList::SetDelimitedText(const QString& text) {
    FItems.clear();
    if (text.isEmpty())
        return;
    const QChar quote = QLatin1Char('"');
    const qsizetype n = text.size();
    qsizetype i = 0;
    for (;;) {
        QString item;
        qsizetype from = i;
        if (i < n && text[i] == quote) {
            // A quoted item: a doubled quote stands for one; the delimiter
            // counts only after the closing quote.
            qsizetype j = i + 1;
            bool closed = false;
            while (j < n) {
                if (text[j] != quote) {
                    item += text[j++];
                } else if (j + 1 < n && text[j + 1] == quote) {
                    item += quote;
                    j += 2;
                } else {
                    closed = true;
                    ++j;
                    break;
                }
            }
            if (!closed) {
                // Without its closing quote the rest is kept as written.
                FItems.append(text.mid(i));
                return;
            }
            // Text between the closing quote and the next delimiter is joined to the item, so "a"x
            // gives ax.
            from = j;
        }
        const qsizetype d = text.indexOf(Delimiter, from);
        // A length of -1 takes everything to the end, for the last item.
        item += text.mid(from, d < 0 ? -1 : d - from);
        FItems.append(item);
        if (d < 0)
            return;
        i = d + 1;
    }
}

// The trailing blank separates attributes when items are written one after another.
// TXPGRootAttributes cuts names and values out by this exact layout, so change both together. The
// value is not escaped here.
QString TStringXpgList::NameValueText(const QString& name, const QString& value) {
    return name + QStringLiteral("=\"") + value + QStringLiteral("\" ");
}

void TStringXpgList::AddNameValue(const QString& name, const QString& value) {
    FItems.append(NameValueText(name, value));
}

// Ignores case and returns the first match, unlike the exact name comparison in
// TXPGRootAttributes.
int TStringXpgList::IndexOf(const QString& text) const {
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Each item ends with a line break, the last one included: a and b give a\r\nb\r\n.
QString TStringXpgList::GetText() const {
    QString s;
    for (const QString& i : FItems)
        s += i + QStringLiteral("\r\n");
    return s;
}
