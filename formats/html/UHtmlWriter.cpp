/*
 * Writes records as one HTML page with a single table. BeforeWork writes the page head and a row
 * of column names; then for each record BeginRow, SetValue per column and Write build the row in
 * FLine and send it out, and AfterWork closes the tags. A character the encoding lacks is written
 * as a character reference, and one that a reference cannot carry either stops the export with an
 * error naming the column.
 */
#include "formats/html/UHtmlWriter.h"

#include "common/src/base/UException.h"
#include "common/src/base/UXmlEscape.h"
#include "framework/engine/UColumnText.h"
#include "framework/engine/UWriterEncoding.h"
#include "platform/UAnsiCodePage.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// The lines of the page before its table; "%1" stands for the character set.
const char* const kPageHead[] = {
    "<html>",
    "<meta charset=\"%1\">",
    "<style type=\"text/css\">",
    "body { padding:0px; margin: 0px auto; text-align: center; background-color: #DEE3E7;}",
    "body,td { font-size: 12px; line-height:22px; color: #000000;}",
    "table { width: 90%; border-collapse: collapse; }",
    "td { border: 1px outset #D1D7DC;}",
    "</style>",
    "<body>",
    "<br />",
    "<table>",
};

// Whether an HTML reader takes the character reference of c for another
// character: "&#x80;" to "&#x9F;" are read as the Windows-1252 characters of
// those bytes, all but the five bytes that code page leaves unassigned.
bool ReferenceReadAsAnother(char32_t c) {
    return c >= 0x80 && c <= 0x9F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D;
}

QString CodeText(char32_t c) {
    // Padded to four digits: 0x80 gives "80" and then "U+0080".
    QString code = QString::number(quint32(c), 16).toUpper();
    while (code.size() < 4)
        code.prepend(QLatin1Char('0'));
    return QStringLiteral("U+") + code;
}

void AppendCell(QString& out, QStringView text) {
    out += QStringLiteral("<td>");
    out += HtmlEscape(text);
    out += QStringLiteral("</td>");
    out += kCrLf;
}
}  // namespace

QString THtmlWriter::DeclaredCharset(const QString& encodingName) {
    switch (WriterEncodingFromName(encodingName)) {
    // ANSI text is declared under the name of the code page in use, so that a browser decodes the
    // bytes with the same table.
    case TWriterEncoding::Ansi: return AnsiCodePage::Name().toLower();
    case TWriterEncoding::Utf16LE:
    case TWriterEncoding::Utf16BE: return QStringLiteral("utf-16");
    default: return QStringLiteral("utf-8");
    }
}

// Gives the index of the first character the page cannot carry, or -1. Looking at single UTF-16
// units is enough, as surrogates lie outside the tested range.
qsizetype THtmlWriter::FirstUncarried(QStringView text) const {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u == 0 || (ReferenceReadAsAnother(u) && !CanEncode(u)))
            return i;
    }
    return -1;
}

// The position must be one that FirstUncarried returned.
QString THtmlWriter::UncarriedText(QStringView text, qsizetype at) const {
    const char32_t c = text[at].unicode();
    if (c == 0)
        return QStringLiteral("the character U+0000, which HTML cannot hold (readers drop it).");
    // The message also names what a reader would show instead: U+0080 is decoded as byte 0x80 of
    // Windows-1252, which is U+20AC, the euro sign.
    return QStringLiteral("the character ") + CodeText(c) + QStringLiteral(", which the encoding ") + EncodingText() +
           QStringLiteral(" cannot hold, and whose character reference HTML reads as ") +
           CodeText(AnsiCodePage::DecodeAs(QStringLiteral("WINDOWS-1252"), QByteArray(1, char(c)).constData(), 1)
                        .at(0)
                        .unicode()) +
           QLatin1Char('.');
}

void THtmlWriter::BeforeWork() {
    // A character the encoding cannot hold is written as a character reference.
    SetUnencodable(TUnencodable::XmlReference);
    // Checked before OpenFile, so a column name that cannot be written stops the work before the
    // file is opened.
    for (int i = 0; i < FColumnNames.size(); ++i)
        if (const qsizetype at = FirstUncarried(FColumnNames[i]); at >= 0)
            throw Exception(QStringLiteral("The name of ") + ColumnText(i) + QStringLiteral(" holds ") +
                            UncarriedText(FColumnNames[i], at));
    OpenFile();
    QString head;
    const QString charset = DeclaredCharset(FEncodingName);
    for (const char* line : kPageHead) {
        head += QString::fromLatin1(line).replace(QLatin1String("%1"), charset);
        head += kCrLf;
    }
    head += QStringLiteral("<tr>") + kCrLf;
    for (const QString& name : FColumnNames)
        AppendCell(head, name);
    head += QStringLiteral("</tr>") + kCrLf;
    WriteText(head);
}

void THtmlWriter::BeginRow() {
    // Drops the previous record's row, which Write leaves in the buffer.
    FLine.resize(0);
    FLine += QStringLiteral("<tr>");
    FLine += kCrLf;
}

void THtmlWriter::SetValue(int columnIndex, const QString& value) {
    // Tested before the cell is appended. The name is fetched with value(), which yields an empty
    // text for an index out of range.
    if (const qsizetype at = FirstUncarried(value); at >= 0)
        throw Exception(QStringLiteral("The value of ") + ColumnText(columnIndex, FColumnNames.value(columnIndex)) +
                        QStringLiteral(" holds ") + UncarriedText(value, at));
    AppendCell(FLine, value);
}

void THtmlWriter::Write() {
    FLine += QStringLiteral("</tr>");
    FLine += kCrLf;
    WriteText(FLine);
}

void THtmlWriter::AfterWork() {
    // The closing tags are written only to an open file; the base class finishes its work either
    // way.
    if (IsFileOpen())
        WriteText(QStringLiteral("</table>") + kCrLf + QStringLiteral("</body>") + kCrLf + QStringLiteral("</html>"));
    TFlatFileWriter::AfterWork();
}
