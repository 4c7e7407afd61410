// Splits arbitrary text into records as the delimited-text reader does, in
// both line modes, and checks that no line is lost or added on the way.
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/src/base/UException.h"
#include "formats/txt/ULineTextParser.h"
#include "formats/txt/UTxtRecordBuilder.h"

namespace {

class TListLineSource : public TTxtLineSource {
public:
    explicit TListLineSource(const QStringList& lines) : FLines(lines) {}
    bool HasNextLine() override { return FNext < FLines.size(); }
    QString NextLine() override { return FLines.at(FNext++); }
    qsizetype Taken() const { return FNext; }

private:
    const QStringList& FLines;
    qsizetype FNext = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3 || size > 1 << 16)
        return 0;
    const QChar delimiter = QChar(data[0] % 2 ? u',' : u'\t');
    const QChar quote = data[1] % 3 == 0 ? QChar(0) : QChar(data[1] % 3 == 1 ? u'"' : u'\'');
    const bool multiLine = data[2] % 2;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const QStringList lines = text.split(QLatin1Char('\n'));
    try {
        TTxtRecordBuilder builder;
        builder.SetDelimiter(delimiter);
        builder.SetQuoteChar(quote);
        builder.SetMultiLine(multiLine);
        builder.SetColumnCount(int(data[2] % 8));
        TListLineSource source(lines);
        QStringList fields;
        qsizetype records = 0;
        while (builder.Next(source, fields)) {
            if (++records > lines.size())
                std::abort();  // a record that took no line
        }
        if (source.Taken() != lines.size())
            std::abort();  // lines left behind
        TQuoteScan scan(delimiter, quote);
        scan.Feed(text);
    } catch (const Exception&) {
    }
    return 0;
}
