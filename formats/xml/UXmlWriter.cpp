/*
 * Writes rows as XML text through the flat file base class. BeforeWork settles the names, turns
 * them into tags, opens the file and writes the declaration and the root's start tag. Then
 * BeginRow, SetValue for the fields and Write build one record in FLine and hand it on as a whole.
 * AfterWork writes the root's end tag. The tags are made once in BeforeWork, so a root or record
 * name set later does not reach the output of that run.
 */
#include "formats/xml/UXmlWriter.h"

#include "common/src/base/UException.h"
#include "common/src/base/UXmlEscape.h"
#include "framework/core/UDBUtil.h"
#include "framework/core/UDataStructUtil.h"
#include "framework/core/ULog.h"
#include "framework/engine/UColumnText.h"
#include "platform/UAnsiCodePage.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kChildElement = QStringLiteral("Child Element");

// The characters that may start an XML 1.0 name. The gaps between ranges are deliberate parts of
// the rule: U+00D7, U+00F7 and U+037E, for instance, are no name characters.
bool IsNameStartChar(char32_t c) {
    return c == ':' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

// Digits, "-" and "." may follow but not start a name, which is why ToXmlName treats the first
// character apart.
bool IsNameChar(char32_t c) {
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Calls f(code point, start, length) for each code point; a lone surrogate is
// given as itself (and is not an XML character).
template <typename F>
void ForEachCodePoint(QStringView text, F f) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the end of the
        // text is passed on alone.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, text[i + 1]), i, 2);
            // Skips the low half, which was already given as part of the pair.
            ++i;
        } else {
            f(char32_t(c.unicode()), i, 1);
        }
    }
}
}  // namespace

QString TXmlWriter::DeclaredEncoding(const QString& encodingName) {
    // Outer spaces and letter case do not matter: " unicode " gives "UTF-16".
    const QString name = encodingName.trimmed();
    if (name.compare(QStringLiteral("ANSI"), Qt::CaseInsensitive) == 0)
        return AnsiCodePage::Name().toLower();
    if (name.compare(QStringLiteral("Unicode"), Qt::CaseInsensitive) == 0 ||
        name.compare(QStringLiteral("Unicode Big Endian"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("UTF-16");
    return QStringLiteral("UTF-8");
}

void TXmlWriter::CheckEncodableName(const QString& name) const {
    const qsizetype bad = FirstUnencodable(name);
    if (bad >= 0)
        throw Exception(QStringLiteral("The element or attribute name \"") + name + QStringLiteral("\" holds ") +
                        CharacterText(name, bad) + QStringLiteral(", which the encoding ") + EncodingText() +
                        QStringLiteral(" cannot hold; a name cannot be written as a character reference."));
}

QString TXmlWriter::WrapCData(QStringView value, const std::function<bool(char32_t)>& encodable) {
    if (value.isEmpty())
        return {};
    // run gathers characters that can stand in the section as they are; body holds the finished
    // text.
    QString body, run;
    body.reserve(value.size());
    const auto flushRun = [&] {
        // Works on the gathered run because "]]>" spans three characters. "a]]>b" becomes
        // "a]]]]><![CDATA[>b": one section ends after "a]]" and the next starts with ">b". It also
        // catches a "]]>" that only forms once a character between its parts was dropped.
        run.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>"));
        body += run;
        run.clear();
    };
    ForEachCodePoint(value, [&](char32_t c, qsizetype start, qsizetype length) {
        // Such characters are dropped without notice here; SetValue raises for them before it gets
        // this far, so this matters to direct callers.
        if (!IsXmlChar(c))
            return;
        // A parser reads a CR in the section as LF: it goes as a reference too.
        if (c != u'\r' && (c < 0x80 || !encodable || encodable(c))) {
            run += value.mid(start, length);
            return;
        }
        // A character reference is text only outside the section.
        flushRun();
        body += QStringLiteral("]]>&#x") + QString::number(quint32(c), 16).toUpper() + QStringLiteral(";<![CDATA[");
    });
    flushRun();
    // The value alone in the section: a reader gives back exactly the value.
    return QStringLiteral("<![CDATA[") + body + QStringLiteral("]]>");
}

QString TXmlWriter::ToXmlName(const QString& name) {
    if (name.isEmpty())
        return QStringLiteral("_");
    QString out;
    out.reserve(name.size() + 1);
    bool first = true;
    ForEachCodePoint(name, [&](char32_t c, qsizetype start, qsizetype length) {
        // Tested before the other cases because IsNameStartChar accepts the colon.
        if (c == ':') {
            out += QLatin1Char('_');
        } else if (first && !IsNameStartChar(c)) {
            // A first character that is legal later in a name is kept behind the "_", others are
            // replaced by it: "2nd" gives "_2nd" and " a" gives "_a".
            out += QLatin1Char('_');
            if (IsNameChar(c))
                out += name.mid(start, length);
        } else if (IsNameChar(c)) {
            out += name.mid(start, length);
        } else {
            out += QLatin1Char('_');
        }
        first = false;
    });
    if (out == QLatin1String("xmlns"))
        out.prepend(QLatin1Char('_'));
    return out;
}

QStringList TXmlWriter::ToUniqueXmlNames(const QStringList& names) {
    QStringList wanted;
    // Column indexes in two groups, which set the order in which names are claimed. For "a b" and
    // "a_b" both want "a_b"; index 1 is valid and goes first, so index 0 has to take the suffix.
    QList<int> validFirst, mended;
    for (int i = 0; i < names.size(); ++i) {
        wanted << ToXmlName(names[i]);
        (wanted.last() == names[i] ? validFirst : mended) << i;
    }
    // Valid names claim theirs first, so that no mended name takes one of them.
    return UniqueNames(wanted, Qt::CaseSensitive, validFirst + mended);
}

void TXmlWriter::NameColumns() {
    FColumnTags = ToUniqueXmlNames(FColumnNames);
    const QString kind = ChildElements() ? QStringLiteral("element") : QStringLiteral("attribute");
    // A tag differs from its column name for one of two reasons. If ToXmlName leaves the name
    // alone, it was valid but already taken; otherwise it had to be mended. The log line tells
    // which.
    for (qsizetype i = 0; i < FColumnNames.size(); ++i)
        if (FColumnTags[i] != FColumnNames[i])
            // The run's own log, where the user reads what the run did.
            TLog::GetLogger(QStringLiteral("cmdline"))
                ->Info(QStringLiteral("The ") + ColumnText(int(i), FColumnNames[i]) +
                       QStringLiteral(" is written as the ") + kind + QStringLiteral(" \"") + FColumnTags[i] +
                       QStringLiteral("\": ") +
                       (ToXmlName(FColumnNames[i]) == FColumnNames[i]
                            ? QStringLiteral("an earlier column has its name.")
                            : QStringLiteral("its name is no XML name.")));
}

bool TXmlWriter::ChildElements() const { return FFieldNodeType == kChildElement; }

void TXmlWriter::BeforeWork() {
    // AfterWork clears the record name, so without a new SetRecordName the next run takes its
    // table name here again.
    if (FRecordName.isEmpty())
        FRecordName = FTableName.isEmpty() ? QStringLiteral("Record") : FTableName;
    if (FRootName.isEmpty())
        FRootName = QStringLiteral("DataSet");
    // Must be settled before NameColumns, whose log text depends on the node type.
    if (FFieldNodeType.isEmpty())
        FFieldNodeType = kChildElement;
    FRootTag = ToXmlName(FRootName);
    FRecordTag = ToXmlName(FRecordName);
    NameColumns();
    // In text and attribute values a character the encoding cannot hold
    // becomes a reference.
    SetUnencodable(TUnencodable::XmlReference);
    // A name cannot hold a character reference: each must be written as it is.
    for (const QString* tag : {&FRootTag, &FRecordTag})
        CheckEncodableName(*tag);
    for (const QString& tag : std::as_const(FColumnTags))
        CheckEncodableName(tag);

    // Opened only after the name checks, so a name that the encoding cannot hold raises before
    // there is an open file.
    OpenFile();
    WriteText(QStringLiteral("<?xml version=\"1.0\" encoding=\"") + DeclaredEncoding(FEncodingName) +
              QStringLiteral("\"?>") + kCrLf + QLatin1Char('<') + FRootTag + QLatin1Char('>') + kCrLf);
}

void TXmlWriter::BeginRow() {
    // Unlike clear(), resize(0) lets the buffer be reused for the next row.
    FLine.resize(0);
    FLine += QStringLiteral("  <");
    FLine += FRecordTag;
    // For attributes the start tag stays open; SetValue adds to it and Write closes it.
    FLine += ChildElements() ? QStringLiteral(">") + kCrLf : QStringLiteral(" ");
}

void TXmlWriter::SetValue(int columnIndex, const QString& value) {
    if (columnIndex < 0 || columnIndex >= FColumnTags.size())
        throw Exception(QStringLiteral("TXmlWriter.SetValue: no ") + ColumnText(columnIndex));
    // Neither a reference nor a CDATA section can carry such a character.
    if (const qsizetype bad = FirstNonXmlChar(value); bad >= 0) {
        QString code = QString::number(value[bad].unicode(), 16).toUpper();
        // The code is one UTF-16 unit, so it has at most four digits and the padding count cannot
        // be negative: 1 becomes "0001".
        code = QString(4 - code.size(), QLatin1Char('0')) + code;
        throw Exception(QStringLiteral("The value of ") + ColumnText(columnIndex, FColumnNames.value(columnIndex)) +
                        QStringLiteral(" holds the character U+") + code +
                        QStringLiteral(", which XML 1.0 cannot hold."));
    }
    if (ChildElements())
        WriteChildElement(columnIndex, value);
    else
        WriteAttribute(FColumnTags[columnIndex], value);
}

void TXmlWriter::WriteAttribute(const QString& tag, const QString& value) {
    FLine += tag;
    FLine += QStringLiteral("=\"");
    FLine += XmlEscapeAttribute(value);
    FLine += QStringLiteral("\" ");
}

void TXmlWriter::WriteChildElement(int columnIndex, const QString& value) {
    const QString& tag = FColumnTags[columnIndex];
    bool blob = false;
    // Without field types every column is written as escaped text. Once there are types, they are
    // looked up by the source column's name, not by the tag, and a column without an entry raises.
    if (!FFieldTypes.isEmpty()) {
        const QString source = columnIndex < FSourceColumnNames.size() ? FSourceColumnNames[columnIndex] : QString();
        const auto it = FFieldTypes.constFind(source);
        if (it == FFieldTypes.constEnd())
            throw Exception(QStringLiteral("TXmlWriter.SetValue: no field type for column \"") + source +
                            QStringLiteral("\""));
        blob = IsBlobFieldType(it.value());
    }
    FLine += QStringLiteral("    <");
    FLine += tag;
    FLine += QLatin1Char('>');
    // References do not work inside CDATA, so WrapCData must ask CanEncode for each character.
    // Escaped text can leave this to the XmlReference setting made in BeforeWork.
    FLine += blob ? WrapCData(value, [this](char32_t c) { return CanEncode(c); }) : EscapeXmlText(value);
    FLine += QStringLiteral("</");
    FLine += tag;
    FLine += QLatin1Char('>');
    FLine += kCrLf;
}

void TXmlWriter::Write() {
    // Must match the form BeginRow chose. A record r with a=1 ends as "<r>", "<a>1</a>" and "</r>"
    // on three lines, or as "<r a="1" />" on one.
    if (ChildElements()) {
        FLine += QStringLiteral("  </");
        FLine += FRecordTag;
        FLine += QLatin1Char('>');
    } else {
        FLine += QStringLiteral("/>");
    }
    FLine += kCrLf;
    WriteText(FLine);
}

void TXmlWriter::AfterWork() {
    // The file may not be open, for instance when BeforeWork raised on a name; then there is no
    // root element to close.
    if (IsFileOpen())
        WriteText(QStringLiteral("</") + FRootTag + QLatin1Char('>'));
    TFlatFileWriter::AfterWork();
    // Only the record name is reset; the root name and node type carry over to the next run.
    FRecordName.clear();
}
