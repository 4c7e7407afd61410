// A file past the size up to which lines are counted before a conversion
// (its total is then an estimate) and past several read blocks converts as
// its parts do: K copies of a body give K copies of the output and of the
// bad rows, and an error limit loses no record.
#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "framework/core/UBlockTextReader.h"
#include "formats/txt/UTxtReader.h"
#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;

namespace {

const QByteArray kHeader = "Id,Name,Amount,Note\r\n";

// Quotes, delimiters, non-ASCII text, a line that is not UTF-8, empty and
// over-long records and quoted line breaks (errors one record per line).
QByteArray Body() {
    QByteArray text;
    const char* const names[] = {
        "Ann", "\"Bob \"\"B\"\"\"", "\"Cy, C\"", "Z\xC3\xB6\xC3\xAB", "\"\xE6\x9D\xB1\"", "", "caf\xE9"};
    for (int i = 1; i <= 500; ++i) {
        QByteArray line = QByteArray::number(i) + ',' + names[i % 7] + ',' + QByteArray::number(i * 37 % 1000);
        if (i % 97 == 0)
            line += ",note,extra";
        else if (i % 89 == 0)
            line += ",\"two\r\nlines\"";
        else if (i % 53 == 0)
            line = QByteArray();
        else
            line += ",n" + QByteArray::number(i % 7);
        text += line + "\r\n";
    }
    return text;
}

struct TRunResult {
    QByteArray Out;
    QByteArray Bad;
    QByteArray Log;
    int Converted = -1;
    int BadRecords = -1;
};

int LoggedCount(const QByteArray& log, const char* what) {
    const QRegularExpression re(QLatin1String(what) + QStringLiteral(": (\\d+)"));
    const auto m = re.match(QString::fromUtf8(log));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

TRunResult Convert(const QByteArray& source, const QList<QPair<QString, QString>>& keys) {
    TempDir dir;
    const QString in = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(in, source);
    const QString out = dir.File(QStringLiteral("out.txt"));
    auto all = CsvSessionKeys(in, out);
    Set(all, QStringLiteral("SourceEncodingName"), QStringLiteral("UTF-8"));
    Set(all, QStringLiteral("ErrorsToAllow"), QStringLiteral("0"));
    for (const auto& kv : keys)
        Set(all, kv.first, kv.second);
    WriteSession(dir.File(QStringLiteral("s.qlx")), all);
    Quorlane({QStringLiteral("session=") + dir.File(QStringLiteral("s.qlx")),
              QStringLiteral("logfile=") + dir.File(QStringLiteral("run.log"))});
    TRunResult r;
    if (QFile::exists(out))
        r.Out = testsupport::ReadBytes(out);
    if (QFile::exists(dir.File(QStringLiteral("in_bad.txt"))))
        r.Bad = testsupport::ReadBytes(dir.File(QStringLiteral("in_bad.txt")));
    r.Log = testsupport::ReadBytes(dir.File(QStringLiteral("run.log")));
    r.Converted = LoggedCount(r.Log, "Total Convert Records");
    r.BadRecords = LoggedCount(r.Log, "Total Bad File Records");
    return r;
}

// What follows the first line (the header).
QByteArray AfterFirstLine(const QByteArray& text) { return text.mid(text.indexOf('\n') + 1); }

}  // namespace

TEST(ConversionBigFile, CopiesOfABodyConvertIntoCopiesOfItsOutput) {
    const QByteArray body = Body();
    const int copies = int((TTxtReader::kQuickCountLimit + TBlockTextReader::kBlockSize / 2) / body.size()) + 1;
    QByteArray big = kHeader;
    for (int i = 0; i < copies; ++i)
        big += body;
    ASSERT_GT(big.size(), TTxtReader::kQuickCountLimit + TBlockTextReader::kBlockSize / 8);

    const QList<QList<QPair<QString, QString>>> settings = {
        {},
        {{"DestType", "Tsv"}, {"DestDelimiter", "TAB"}, {"DestQuotedBy", "None"}, {"DestReplaceCRLF", "0"}},
        {{"SourceMultiLine", "-1"}, {"Encoding", "UTF-8 + BOM"}},
    };
    for (qsizetype k = 0; k < settings.size(); ++k) {
        SCOPED_TRACE(k);
        const TRunResult one = Convert(kHeader + body, settings[k]);
        const TRunResult many = Convert(big, settings[k]);
        ASSERT_GT(one.Converted, 0);
        ASSERT_GT(one.BadRecords, 0);
        EXPECT_EQ(many.Converted, one.Converted * copies);
        EXPECT_EQ(many.BadRecords, one.BadRecords * copies);
        // The output and the bad rows: the header once, then each body's part.
        const QByteArray outHead = one.Out.left(one.Out.size() - AfterFirstLine(one.Out).size());
        EXPECT_TRUE(many.Out == outHead + AfterFirstLine(one.Out).repeated(copies)) << "the output differs";
        const QByteArray badHead = one.Bad.left(one.Bad.size() - AfterFirstLine(one.Bad).size());
        EXPECT_TRUE(many.Bad == badHead + AfterFirstLine(one.Bad).repeated(copies)) << "the bad rows differ";
    }
}

// Past the error limit the rest of a big file goes to the bad-row file whole:
// what was converted is the start of the full output, and no record is lost.
TEST(ConversionBigFile, ErrorLimitLosesNoRecord) {
    const QByteArray body = Body();
    const int copies = int((TTxtReader::kQuickCountLimit + TBlockTextReader::kBlockSize / 2) / body.size()) + 1;
    QByteArray big = kHeader;
    for (int i = 0; i < copies; ++i)
        big += body;
    const TRunResult all = Convert(big, {});
    const TRunResult limited = Convert(big, {{"ErrorsToAllow", "7"}});
    ASSERT_GT(limited.Converted, 0);
    EXPECT_LT(limited.Converted, all.Converted);
    EXPECT_TRUE(all.Out.startsWith(limited.Out)) << "the converted part is not the start of the output";
    EXPECT_EQ(limited.Converted + limited.BadRecords, all.Converted + all.BadRecords);
    EXPECT_TRUE(limited.Log.contains("records after the error limit were copied to the Bad File"));
}
