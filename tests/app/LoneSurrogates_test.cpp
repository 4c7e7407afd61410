// Half of a surrogate pair is no character: a value holding one, from UTF-16
// text or a workbook's "_xD83D_" escape, sends its record to the bad-row file
// (as its escape "\uD83D"), the log naming the column, in every destination.
// A UTF-16 file that ends inside a code unit says so. Outputs are read back by
// Python's csv module and openpyxl.
#include <QFileInfo>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

using TKeys = QList<QPair<QString, QString>>;

const QString kLoneText = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");

// The text as UTF-16 with its byte-order mark, unit by unit (a lone surrogate kept).
QByteArray Utf16WithMark(const QString& text, bool big) {
    QByteArray bytes = big ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (QChar c : text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        bytes += big ? hi : lo;
        bytes += big ? lo : hi;
    }
    return bytes;
}

TKeys LoneKeys(const QString& sourceType, const QString& source, const QString& destType, const QString& dest) {
    TKeys keys = {{"ConvertType", "FileToFile"},
                  {"SourceType", sourceType},
                  {"DestType", destType},
                  {"SourceFile", source},
                  {"SourceEncodingName", "Auto Detect"},
                  {"SourceDelimiter", ","},
                  {"SourceQuotedBy", "\""},
                  {"SourceHeader", "-1"},
                  {"Sheet", "Data"},
                  {"Header", "-1"},
                  {"DestFile", dest},
                  {"Encoding", "UTF-8"},
                  {"DestDelimiter", ","},
                  {"DestQuotedBy", "\""},
                  {"DestHeader", "-1"},
                  {"SheetName", "Data"},
                  {"SaveType", "Replace"},
                  {"LoadRowsType", "All"},
                  {"ErrorsToAllow", "50"}};
    return keys;
}

// The rows of the destination: Python's csv module, or openpyxl for a workbook.
QStringList LoneDestRows(const QString& dest) {
    if (dest.endsWith(QLatin1String(".csv")))
        return CsvRecords(dest);
    const QString out =
        DebianPython(QStringLiteral("import openpyxl,json,sys\n"
                                    "s=openpyxl.load_workbook(sys.argv[1])['Data']\n"
                                    "for r in s.iter_rows(values_only=True): print(json.dumps([str(v) for v in r]))\n"),
                     {dest});
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

}  // namespace

TEST(LoneSurrogates, RecordsHoldingOneGoToTheBadRowFile) {
    struct Source {
        const char* Name;
        const char* Type;
    };
    const Source sources[] = {{"le.csv", "Csv"}, {"be.csv", "Csv"}, {"escape.xlsx", "Excel"}};
    for (const Source& s : sources) {
        for (const char* destName : {"out.csv", "out.xlsx"}) {
            SCOPED_TRACE(std::string(s.Name) + " to " + destName);
            TempDir dir;
            const QString source = dir.File(QLatin1String(s.Name)), dest = dir.File(QLatin1String(destName));
            const QString csv =
                QStringLiteral("id,text\r\n1,fine\r\n2,") + kLoneText + QStringLiteral("\r\n3,also\r\n");
            if (QLatin1String(s.Type) == QLatin1String("Csv"))
                WriteBytes(source, Utf16WithMark(csv, QLatin1String(s.Name) == QLatin1String("be.csv")));
            else  // openpyxl writes the text as it is: "_xD83D_" is the escape of U+D83D
                DebianPython(QStringLiteral("import openpyxl,sys\n"
                                            "b=openpyxl.Workbook(); s=b.active; s.title='Data'\n"
                                            "for r in [['id','text'],['1','fine'],['2','a_xD83D_b'],['3','also']]:"
                                            " s.append(r)\n"
                                            "b.save(sys.argv[1])\n"),
                             {source});
            const QString session = dir.File(QStringLiteral("job.qlx")), log = dir.File(QStringLiteral("job.log"));
            WriteSession(session,
                         LoneKeys(QLatin1String(s.Type), source,
                                  QLatin1String(destName).endsWith(QLatin1String(".csv")) ? QStringLiteral("Csv")
                                                                                          : QStringLiteral("Excel"),
                                  dest));
            const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
            EXPECT_EQ(r.ExitCode, 1) << Text(log).toStdString();
            EXPECT_EQ(LoneDestRows(dest), (QStringList{R"(["id", "text"])", R"(["1", "fine"])", R"(["3", "also"])"}));
            // The bad-row file of a .csv source ends in .txt, of a workbook in .csv.
            const QString bad = dir.File(QFileInfo(source).completeBaseName() + (source.endsWith(QLatin1String(".csv"))
                                                                                     ? QStringLiteral("_bad.txt")
                                                                                     : QStringLiteral("_bad.csv")));
            EXPECT_EQ(testsupport::PythonCsvRecords(bad, QStringLiteral(","), QStringLiteral("\""),
                                                    QStringLiteral("utf-8-sig")),
                      (QList<QStringList>{{"id", "text"}, {"2", "a\\uD83Db"}}));
            EXPECT_TRUE(Text(log).contains(
                QStringLiteral("holds the lone surrogate \\uD83D, half of a pair, which no Unicode text can hold.")))
                << Text(log).toStdString();
        }
    }
}

// The text ends before a last byte that is half a code unit: the run says so.
TEST(LoneSurrogates, AUtf16FileEndingInHalfACodeUnitIsAFault) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "big endian" : "little endian");
        TempDir dir;
        const QString source = dir.File(QStringLiteral("in.csv")), dest = dir.File(QStringLiteral("out.csv"));
        const QByteArray bytes = Utf16WithMark(QStringLiteral("id,text\r\n1,x\r\n2,y"), big) + "z";
        WriteBytes(source, bytes);
        const QString session = dir.File(QStringLiteral("job.qlx")), log = dir.File(QStringLiteral("job.log"));
        WriteSession(session, LoneKeys(QStringLiteral("Csv"), source, QStringLiteral("Csv"), dest));
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.ExitCode, 1) << Text(log).toStdString();
        EXPECT_EQ(CsvRecords(dest), (QStringList{R"(["id", "text"])", R"(["1", "x"])", R"(["2", "y"])"}));
        EXPECT_TRUE(Text(log).contains(QStringLiteral("The last byte of \"%1\", at offset %2, is half a UTF-16 code "
                                                      "unit")
                                           .arg(source)
                                           .arg(bytes.size() - 1)))
            << Text(log).toStdString();
    }
}

// A column name no destination can hold fails the item before a header is
// written: an existing file stays as it was, no new one is left. Half a surrogate pair
// (any destination), more characters than a workbook cell holds (.xlsx, .xls).
TEST(LoneSurrogates, ColumnNamesNoDestinationHoldsFailTheItem) {
    const QString longName = QString(40000, QLatin1Char('n'));
    struct Case {
        QString Name;
        const char* Dest;
        QString Message;
    };
    const Case cases[] = {
        {kLoneText, "out.csv", "The name of column 1 [a\\uD83Db] holds the lone surrogate \\uD83D"},
        {kLoneText, "out.xlsx", "The name of column 1 [a\\uD83Db] holds the lone surrogate \\uD83D"},
        {kLoneText, "out.xls", "The name of column 1 [a\\uD83Db] holds the lone surrogate \\uD83D"},
        {longName, "out.xlsx", "has 40000 characters, more than the 32767 a workbook cell holds."},
        {longName, "out.xls", "has 40000 characters, more than the 32767 a workbook cell holds."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Dest) + " " + c.Message.left(30).toStdString());
        TempDir dir;
        const QString source = dir.File(QStringLiteral("in.csv")), dest = dir.File(QLatin1String(c.Dest));
        WriteBytes(source, Utf16WithMark(QStringLiteral("id,") + c.Name + QStringLiteral("\r\n1,x\r\n"), false));
        const bool workbook = !dest.endsWith(QLatin1String(".csv"));
        if (!workbook)
            WriteBytes(dest, "kept");
        const QString session = dir.File(QStringLiteral("job.qlx")), log = dir.File(QStringLiteral("job.log"));
        WriteSession(
            session,
            LoneKeys(QStringLiteral("Csv"), source,
                     dest.endsWith(QLatin1String(".csv")) ? QStringLiteral("Csv") : QStringLiteral("Excel"), dest));
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.ExitCode, 1) << Text(log).left(2000).toStdString();
        EXPECT_TRUE(Text(log).contains(c.Message)) << Text(log).left(2000).toStdString();
        if (workbook)
            EXPECT_FALSE(QFileInfo::exists(dest));
        else
            EXPECT_EQ(testsupport::ReadBytes(dest), "kept");
    }
}
