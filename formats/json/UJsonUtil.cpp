/*
 * Tests and cleans up JSON text before it is parsed or read by lines. The tests look at how a text
 * begins and ends and do not parse it, so a match is no proof of valid JSON. For whole files
 * NormalizeJsonText loads the text and NormalizeJsonTextOf strips what surrounds the JSON; for
 * streaming, OpenJsonTextReader prepares a line reader instead.
 */
#include "formats/json/UJsonUtil.h"

#include <QFile>

#include "common/src/json/qlUtils.h"
#include "formats/json/UJsonFormatDetector.h"
#include "framework/core/UBlockTextReader.h"
#include "framework/core/UFileUtil.h"

bool IsJsonCommentLine(const QString& line) {
    return line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1String("//")) ||
           (line.startsWith(QLatin1String("/*")) && line.endsWith(QLatin1String("*/")));
}

bool IsJsonArrayFile(const QString& fileName) {
    if (ReadFirstLine(fileName).trimmed().startsWith(QLatin1Char('[')))
        return true;
    // The first line again in the encodings only the JSON detector knows (UTF-32).
    TJsonFormatDetector detector;
    return detector.StartsWithArray(fileName);
}

bool IsJsonArrayText(const QString& text) {
    return text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'));
}

bool IsJsonObjectText(const QString& text) {
    return text.startsWith(QLatin1Char('{')) && text.endsWith(QLatin1Char('}'));
}

QString TrimJson(const QString& text) {
    qsizetype b = 0, e = text.size();
    // The limit 0x20 takes in tabs, line breaks and other control characters besides the space.
    // The bound on b stops the scan in a text that is blank throughout, which then gives an empty
    // string.
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return (b == 0 && e == text.size()) ? text : text.mid(b, e - b);
}

QString TrimJsonRight(const QString& text) {
    qsizetype e = text.size();
    while (e > 0 && text.at(e - 1).unicode() <= 0x20)
        --e;
    return e == text.size() ? text : text.left(e);
}

QString NormalizeJsonText(const QString& fileName) { return NormalizeJsonTextOf(LoadTextFromFile(fileName)); }

QString NormalizeJsonTextOf(const QString& source) {
    QString text = TrimJson(source);
    if (text.isEmpty())
        return text;
    if (text.startsWith(QLatin1Char('{'))) {
        // "{ [1,2] }" becomes "[1,2] }" here and loses its last brace below. An object whose first
        // character inside is no "[" is returned whole.
        const QString inner = TrimJson(text.mid(1));
        if (inner.startsWith(QLatin1Char('[')))
            return inner.endsWith(QLatin1Char('}')) ? inner.chopped(1) : inner;
        return text;
    }
    if (text.startsWith(QLatin1String("data("))) {
        // Five is the length of "data(", so "data([1])" gives "[1]".
        QString inner = text.mid(5);
        return inner.endsWith(QLatin1Char(')')) ? inner.chopped(1) : inner;
    }
    if (text.startsWith(QLatin1Char('#'))) {
        while (text.startsWith(QLatin1Char('#'))) {
            const qsizetype lf = text.indexOf(QLatin1Char('\n'));
            // Trimming after each dropped line lets the loop see a "#" that follows blank lines or
            // an indent. A "#" line without a line feed is the last one and leaves nothing.
            text = lf < 0 ? QString() : TrimJson(text.mid(lf + 1));
        }
        return text;
    }
    if (text.startsWith(QLatin1Char('[')))
        return text;
    // The brace is put back in front of what follows it: "x = {"a":1}" gives "{"a":1}".
    const qsizetype brace = text.indexOf(QLatin1Char('{'));
    return QLatin1Char('{') + (brace < 0 ? QString() : text.mid(brace + 1));
}

void OpenJsonTextReader(TBlockTextReader& reader, const QString& fileName) {
    reader.Open(fileName);
    reader.SetEncoding(DetectEncoding(fileName));
    // JSON is UTF-8: a bad byte is read as U+FFFD and reported, never as ANSI.
    reader.SetReplaceInvalidUtf8(true);
    reader.SetStartPosition(0);
}

TqlJSONTextEncoding JsonFileEncoding(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Four bytes hold the longest Unicode byte-order mark, that of UTF-32.
    return DetectJSONEncoding(file.read(4));
}

bool IsJsonObjectEndLine(const QString& line) { return line == QLatin1String("}") || line == QLatin1String("},"); }
