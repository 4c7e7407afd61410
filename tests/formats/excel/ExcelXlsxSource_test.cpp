// .xlsx workbooks as Excel sources from the command line: workbooks written
// at test time by openpyxl and by LibreOffice (from a CSV), read sheet by
// sheet and "ALL", with and without the header, into CSV.
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/Peers.h"

using namespace e2e;

namespace {

struct XlsxJob {
    testsupport::TempDir Dir;
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;

    void FromExcel(const QString& book, const QString& sheet, bool header, const QString& csv) {
        Keys = CsvSessionKeys(book, csv);
        Set(Keys, QStringLiteral("SourceType"), QStringLiteral("Excel"));
        Set(Keys, QStringLiteral("Sheet"), sheet);
        Set(Keys, QStringLiteral("Header"), header ? QStringLiteral("-1") : QStringLiteral("0"));
        Set(Keys, QStringLiteral("DestReplaceCRLF"), QStringLiteral("0"));
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        return Quorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log});
    }
};

}  // namespace

// A table of sheet choices over one openpyxl workbook: sheets of different
// widths, an empty sheet, numbers, booleans, text with line breaks.
TEST(ExcelXlsxSource, SheetChoicesOverAnOpenpyxlWorkbook) {
    testsupport::TempDir dir;
    // Named .xls on purpose: the kind is told by the bytes.
    const QString book = dir.File(QStringLiteral("book.xls"));
    DebianPython(
        QStringLiteral(
            "import sys,openpyxl\n"
            "b=openpyxl.Workbook()\n"
            "a=b.active; a.title='Alpha'\n"
            "for row in [['id','name','ok'],[1,'x\\ny',True],[2.5,'Zo\\u00eb \\U0001F600',False]]: a.append(row)\n"
            "b.create_sheet('Empty')\n"
            "n=b.create_sheet('Narrow')\n"
            "for row in [['id'],[3],[4]]: n.append(row)\n"
            "b.save(sys.argv[1])\n"),
        {book});
    ASSERT_FALSE(HasFailure());
    struct Case {
        const char* Sheet;
        bool Header;
        QStringList Records;
    };
    const std::vector<Case> cases = {
        {"Alpha",
         true,
         {R"(["id", "name", "ok"])", R"(["1", "x\ny", "TRUE"])", QString::fromUtf8(R"(["2.5", "Zoë 😀", "FALSE"])")}},
        {"alpha$",
         false,
         {R"(["id", "name", "ok"])", R"(["id", "name", "ok"])", R"(["1", "x\ny", "TRUE"])",
          QString::fromUtf8(R"(["2.5", "Zoë 😀", "FALSE"])")}},
        {"ALL",
         true,
         {R"(["id", "name", "ok"])", R"(["1", "x\ny", "TRUE"])", QString::fromUtf8(R"(["2.5", "Zoë 😀", "FALSE"])"),
          R"(["3", "", ""])", R"(["4", "", ""])"}},
        {"Narrow", true, {R"(["id"])", R"(["3"])", R"(["4"])"}},
    };
    for (const Case& k : cases) {
        const QString out = dir.File(QStringLiteral("out.csv"));
        QFile::remove(out);
        XlsxJob job;
        job.FromExcel(book, QString::fromLatin1(k.Sheet), k.Header, out);
        ASSERT_EQ(job.Run().ExitCode, 0) << k.Sheet << ": " << Text(job.Log).toStdString();
        EXPECT_EQ(CsvRecords(out), k.Records) << k.Sheet;
    }
}

// LibreOffice turns a CSV into .xlsx; reading it back gives the same records.
TEST(ExcelXlsxSource, CsvThroughLibreOfficeAndBack) {
    testsupport::TempDir dir;
    const QString csv = dir.File(QStringLiteral("data.csv"));
    testsupport::WriteBytes(csv, "id,name,amount\n1,alpha,2.5\n2,beta,-1000.25\n3,gamma,123456789012345\n");
    QProcess lo;
    lo.start(
        testsupport::PeersProgram(),
        testsupport::SofficeArgs({QStringLiteral("-env:UserInstallation=file://") + dir.File(QStringLiteral("profile")),
                                  QStringLiteral("--convert-to"), QStringLiteral("xlsx"), QStringLiteral("--outdir"),
                                  dir.Path(), csv}));
    ASSERT_TRUE(lo.waitForFinished(600000) && lo.exitStatus() == QProcess::NormalExit && lo.exitCode() == 0)
        << "LibreOffice failed (install libreoffice-calc-nogui): " << lo.readAllStandardError().toStdString();
    const QString book = dir.File(QStringLiteral("data.xlsx"));
    ASSERT_TRUE(QFile::exists(book));
    const QString out = dir.File(QStringLiteral("back.csv"));
    XlsxJob job;
    job.FromExcel(book, QString(), true, out);
    ASSERT_EQ(job.Run().ExitCode, 0) << Text(job.Log).toStdString();
    EXPECT_EQ(CsvRecords(out), CsvRecords(csv));
}

// A damaged package fails with a message that names the file; nothing is written.
TEST(ExcelXlsxSource, DamagedPackageFailsClearly) {
    testsupport::TempDir dir;
    const QString book = dir.File(QStringLiteral("broken.xlsx"));
    testsupport::WriteBytes(book, QByteArray("PK\x03\x04", 4) + QByteArray(60, '\0') + "xl/workbook.xml");
    const QString out = dir.File(QStringLiteral("o.csv"));
    XlsxJob job;
    job.FromExcel(book, QString(), true, out);
    EXPECT_NE(job.Run().ExitCode, 0);
    EXPECT_TRUE(Text(job.Log).contains(QStringLiteral("broken.xlsx"))) << Text(job.Log).toStdString();
}
