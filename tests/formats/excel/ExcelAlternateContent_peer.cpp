// Form controls, OLE objects and other content that later Excel versions wrap
// in mc:AlternateContent, in workbooks of openpyxl (edited as Excel writes
// them) and of LibreOffice (alternate_content.py): a sheet appended through
// the command line leaves each alternate content in its place in the first
// sheet, its oleObjects, its drawing, the workbook and the style sheet, with
// the relationships it names; openpyxl and LibreOffice read the result.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/E2ESupport.h"
#include "support/Peers.h"

using namespace e2e;

namespace {

const QString MadeDir = QStringLiteral(ALTERNATE_CONTENT_DIR);
const QString Script = QStringLiteral(ALTERNATE_CONTENT_SCRIPT);

QJsonObject Places(const QString& book) {
    return QJsonDocument::fromJson(testsupport::ScriptOutput(Script, {QStringLiteral("places"), book})).object();
}

QJsonArray Read(const QString& how, const QString& book) {
    return QJsonDocument::fromJson(testsupport::ScriptOutput(Script, {how, book})).array();
}

class ExcelAlternateContent : public ::testing::TestWithParam<const char*> {};

TEST_P(ExcelAlternateContent, AppendedSheetLeavesEveryAlternateContentInPlace) {
    testsupport::TempDir dir;
    const QString book = dir.File(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(QFile::copy(MadeDir + u'/' + QString::fromLatin1(GetParam()), book));
    QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
    const QJsonObject before = Places(book);
    ASSERT_FALSE(before.value(QStringLiteral("sheet")).toArray().isEmpty()) << GetParam();
    const QJsonArray officeBefore = Read(QStringLiteral("office"), book);

    const QString csv = dir.File(QStringLiteral("in.csv"));
    testsupport::WriteBytes(csv, "name,amount\nadded,2.5\n");
    auto keys = CsvSessionKeys(csv, book);
    Set(keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
    Set(keys, QStringLiteral("SheetName"), QStringLiteral("Added"));
    Set(keys, QStringLiteral("SaveType"), QStringLiteral("Append"));
    Set(keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
    const QString session = dir.File(QStringLiteral("job.qlx"));
    const QString log = dir.File(QStringLiteral("job.log"));
    WriteSession(session, keys);
    ASSERT_EQ(Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log}).ExitCode, 0)
        << Text(log).toStdString();

    // Each alternate content where it was, as it was; what it names is still there.
    const QJsonObject after = Places(book);
    EXPECT_EQ(after, before) << QJsonDocument(after).toJson().toStdString() << "\nwas\n"
                             << QJsonDocument(before).toJson().toStdString();
    EXPECT_TRUE(after.value(QStringLiteral("dangling")).toArray().isEmpty());
    // openpyxl and LibreOffice read both sheets (the new one goes first); LibreOffice
    // finds the form controls it found before on the sheet Data.
    const auto compact = [](const QJsonValue& v) {
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    };
    const QJsonArray rows = Read(QStringLiteral("openpyxl"), book);
    ASSERT_EQ(rows.size(), 2) << QJsonDocument(rows).toJson().toStdString();
    EXPECT_EQ(compact(rows.at(0)), QStringLiteral(R"(["Added",[["name","amount"],["added",2.5]]])"));
    EXPECT_EQ(compact(rows.at(1)), QStringLiteral(R"(["Data",[["k","v"],["x",1]]])"));
    const QJsonArray office = Read(QStringLiteral("office"), book);
    ASSERT_EQ(office.size(), 2) << QJsonDocument(office).toJson().toStdString();
    EXPECT_EQ(compact(office.at(0)), QStringLiteral(R"(["Added",[["name","amount"],["added","2.5"]],[]])"));
    EXPECT_EQ(compact(office.at(1)), compact(officeBefore.at(0)));
}

INSTANTIATE_TEST_SUITE_P(Workbooks, ExcelAlternateContent, ::testing::Values("wrapped.xlsx", "lo-control.xlsx"),
                         [](const auto& info) {
                             return QString::fromLatin1(info.param).section(u'.', 0, 0).remove(u'-').toStdString();
                         });

}  // namespace
