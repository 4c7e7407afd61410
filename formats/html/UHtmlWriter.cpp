#include "formats/html/UHtmlWriter.h"

#include "common/src/base/UXmlEscape.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");

const char* const kPageHead[] = {
    "<html>",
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

void AppendCell(QString& out, QStringView text) {
    out += QStringLiteral("<td>");
    out += HtmlEscape(text);
    out += QStringLiteral("</td>");
    out += kCrLf;
}
}  // namespace

void THtmlWriter::BeforeWork() {
    // A character the encoding cannot hold is written as a character reference.
    SetUnencodable(TUnencodable::XmlReference);
    OpenFile();
    QString head;
    for (const char* line : kPageHead) {
        head += QLatin1String(line);
        head += kCrLf;
    }
    head += QStringLiteral("<tr>") + kCrLf;
    for (const QString& name : FColumnNames)
        AppendCell(head, name);
    head += QStringLiteral("</tr>") + kCrLf;
    WriteText(head);
}

void THtmlWriter::BeginRow() {
    FLine.resize(0);
    FLine += QStringLiteral("<tr>");
    FLine += kCrLf;
}

void THtmlWriter::SetValue(int columnIndex, const QString& value) {
    Q_UNUSED(columnIndex);
    AppendCell(FLine, value);
}

void THtmlWriter::Write() {
    FLine += QStringLiteral("</tr>");
    FLine += kCrLf;
    WriteText(FLine);
}

void THtmlWriter::AfterWork() {
    if (IsFileOpen())
        WriteText(QStringLiteral("</table>") + kCrLf + QStringLiteral("</body>") + kCrLf + QStringLiteral("</html>"));
    TFlatFileWriter::AfterWork();
}
