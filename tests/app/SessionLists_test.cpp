// Lists that the program saves into a session file (the selected files of a
// folder, the selected columns, the fields) read back the same, whatever the
// names hold, and a run of the saved session converts what was chosen.
#include <QDir>
#include <gtest/gtest.h>

#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UFileDestOptions.h"
#include "framework/model/UFileItemMapSourceColumnOptions.h"
#include "framework/model/UNToNItemMapOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "framework/model/USessionValues.h"
#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Installs a completed session object factory for the life of the object. Saved is initialized
// before the constructor body runs, so it holds the former global. Declare it before the sessions
// it loads: they are then destroyed first, while their factory is still in place.
struct TListsFactory {
    TQuorlaneSessionObjectFactory Factory;
    TSessionObjectFactory* Saved = SessionObjectFactory;
    TListsFactory() {
        Factory.AfterConstruction();
        SessionObjectFactory = &Factory;
    }
    ~TListsFactory() {
        SessionObjectFactory = Saved;
        // The current convert type options are global too; clearing them keeps a pointer set
        // during the test from outliving its session.
        SetCurrentConvertTypeOptions(nullptr);
    }
};

// The session of the file, loaded as the window loads it.
std::unique_ptr<TTaskSession> LoadSaved(TListsFactory& f, const QString& file) {
    std::unique_ptr<TTaskSession> session = f.Factory.LoadSession(file);
    // Callers use static_cast to TConvertSession on the result, which is valid only if this holds.
    EXPECT_NE(dynamic_cast<TConvertSession*>(session.get()), nullptr);
    return session;
}

}  // namespace

// The first and the last name need quotes, so the list begins and ends with one.
TEST(SessionLists, SelectedFilesOfEveryShapeRunFromTheSavedSession) {
    // The names cover a blank, a comma, a quote at the start, quotes inside and a plain name, so
    // quoting and splitting must agree on each.
    const QStringList names = {QStringLiteral("a b.csv"),           QStringLiteral("c,d.csv"),
                               QStringLiteral("\"lead.csv"),        QStringLiteral("plain.csv"),
                               QStringLiteral("in \"quotes\".csv"), QStringLiteral("e f.csv")};
    TempDir dir;
    const QString in = dir.File(QStringLiteral("in")), out = dir.File(QStringLiteral("out"));
    const QString session = dir.File(QStringLiteral("job.qlx"));
    QDir().mkpath(in);
    QDir().mkpath(out);
    for (int i = 0; i < names.size(); ++i)
        WriteBytes(in + QLatin1Char('/') + names[i], "Id,Name\r\n" + QByteArray::number(i) + ",x\r\n");
    // This file matches the filter but is not selected; the count of output files at the end would
    // show it if it were converted.
    WriteBytes(in + QStringLiteral("/not chosen.csv"), "Id,Name\r\n9,x\r\n");
    WriteSession(session, {{"ConvertType", "FileToFile"},
                           {"SourceType", "CsvSet"},
                           {"DestType", "CsvSet"},
                           {"DataFolder", in},
                           {"Filter", "*.csv"},
                           {"SourceHeader", "-1"},
                           {"SourceEncodingName", "UTF-8"},
                           {"SourceDelimiter", ","},
                           {"SourceQuotedBy", "\""},
                           {"DestFolder", out},
                           {"DestHeader", "-1"},
                           {"DestDelimiter", ","},
                           {"DestQuotedBy", "\""},
                           {"SelectedFiles", "plain.csv"}});
    {
        // The factory and both sessions end with this block, before the program is run on the
        // saved file.
        TListsFactory f;
        std::unique_ptr<TTaskSession> loaded = LoadSaved(f, session);
        auto* s = static_cast<TConvertSession*>(loaded.get());
        CheckedCast<TNToNItemMapOptions>(s->ItemMapOptions())->SourceColumnOptions()->SetSelectedItems(names);
        s->SaveToFile(session);
        // The list is checked twice: here straight from the text in the file, then through a whole
        // session loaded from it, so a failure shows whether writing or loading lost a name.
        EXPECT_EQ(TFileItemMapSourceColumnOptions::SplitNames(
                      TSessionReader(session).ReadString(QStringLiteral("Convert"), QStringLiteral("SelectedFiles"))),
                  names);
        std::unique_ptr<TTaskSession> again = LoadSaved(f, session);
        EXPECT_EQ(CheckedCast<TNToNItemMapOptions>(static_cast<TConvertSession*>(again.get())->ItemMapOptions())
                      ->SourceColumnOptions()
                      ->GetSelectedItems(),
                  names);
    }
    const QString log = dir.File(QStringLiteral("job.log"));
    const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    EXPECT_EQ(r.ExitCode, 0) << Text(log).toStdString();
    // Each source holds its own index as Id, so a row shows which file it came from: names[2] must
    // give "2" and "x" under its own name.
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(CsvRecords(out + QLatin1Char('/') + names[i]),
                  (QStringList{R"(["Id", "Name"])", QStringLiteral(R"(["%1", "x"])").arg(i)}))
            << names[i].toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), names.size());
}

// Selected columns and fields whose names hold blanks at either end, commas
// and quotes, the lists beginning and ending with a quote.
TEST(SessionLists, ColumnListsAndFieldsRunFromTheSavedSession) {
    const QStringList columns = {QStringLiteral("\"q"),  QStringLiteral("a,b"), QStringLiteral(" lead"),
                                 QStringLiteral("skip"), QStringLiteral("'s'"), QStringLiteral("r\"")};
    // The order is not ascending and column 3, "skip", is left out. The source row is 1 to 6, so
    // the output row must be 1, 3, 2, 5, 6.
    const QList<int> chosen = {0, 2, 1, 4, 5};
    TempDir dir;
    const QString csv = dir.File(QStringLiteral("in.csv")), dest = dir.File(QStringLiteral("out.csv"));
    const QString session = dir.File(QStringLiteral("job.qlx"));
    QStringList header;
    // Each name is quoted for CSV with its inner quotes doubled: r" is written as "r""". The loop
    // works on copies because columns is needed unchanged below.
    for (QString c : columns)
        header << QLatin1Char('"') + c.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
    WriteBytes(csv, (header.join(QLatin1Char(',')) + QStringLiteral("\r\n1,2,3,4,5,6\r\n")).toUtf8());
    WriteSession(session, CsvSessionKeys(csv, dest));
    QStringList selected, expectedHeader, expectedRow;
    {
        TListsFactory f;
        std::unique_ptr<TTaskSession> loaded = LoadSaved(f, session);
        auto* s = static_cast<TConvertSession*>(loaded.get());
        TSourceOptions* src = s->SourceSetOptions()->SourceOptions();
        auto* dst = CheckedCast<TFileDestOptions>(s->DestSetOptions()->DestOptions());
        src->MapColumns = true;
        // Whatever loading put into these lists is dropped first, so the columns and fields added
        // below are the whole selection and stay paired by position.
        src->Columns.clear();
        src->SelectedColumnNames.clear();
        dst->ClearFields();
        for (int i : chosen) {
            // The index counts from 0. The destination field gets the column's name with a blank
            // added, so source and destination names differ and each ends differently.
            src->AddSelectedColumn(i, columns[i]);
            // The last field's null text ends with a quote, so does the list.
            dst->AddDestItemInfo({columns[i] + QStringLiteral(" "), QString(),
                                  i == chosen.last() ? QStringLiteral("\"never\"") : QString(), false});
            selected << columns[i];
            // The expected header is in JSON form, where a quote is escaped by a backslash: the
            // field made from "q is expected as "\"q ".
            expectedHeader << QStringLiteral("\"%1 \"").arg(QString(columns[i]).replace("\"", "\\\""));
            expectedRow << QStringLiteral("\"%1\"").arg(i + 1);
        }
        s->SaveToFile(session);
        std::unique_ptr<TTaskSession> again = LoadSaved(f, session);
        auto* a = static_cast<TConvertSession*>(again.get());
        EXPECT_EQ(a->SourceSetOptions()->SourceOptions()->SelectedColumnNames, selected);
        auto* back = CheckedCast<TFileDestOptions>(a->DestSetOptions()->DestOptions());
        // The reloaded session is compared with the one in memory, first list by list so that a
        // failure names the culprit, then as a whole.
        EXPECT_EQ(back->FieldNames, dst->FieldNames);
        EXPECT_EQ(back->FieldNullIfs.Value(dst->FieldNames.last()), "\"never\"");
        EXPECT_TRUE(a->Equals(*s));
    }
    const QString log = dir.File(QStringLiteral("job.log"));
    const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    EXPECT_EQ(r.ExitCode, 0) << Text(log).toStdString();
    EXPECT_EQ(CsvRecords(dest),
              (QStringList{QLatin1Char('[') + expectedHeader.join(QStringLiteral(", ")) + QLatin1Char(']'),
                           QLatin1Char('[') + expectedRow.join(QStringLiteral(", ")) + QLatin1Char(']')}));
}

// A session file in the old single-byte code page keeps every character of a
// list the program writes into it (the file becomes UTF-8 after its mark).
TEST(SessionLists, AListWrittenIntoACodePageFileReadsBackWhole) {
    TempDir dir;
    const QString path = dir.File(QStringLiteral("p.qlx"));
    const QStringList names = {QStringLiteral("  \uFFFD"), QStringLiteral("日本.csv"), QStringLiteral("é b.csv")};
    // The byte 0x94 cannot stand alone in UTF-8, so the file can only be read as a code page file.
    // Two of the names to be written hold characters that such a page lacks.
    WriteBytes(path, "[Convert]\r\nSelectedFiles=  \x94\r\n");
    {
        // The block ends the writer's life before the reader opens the same file.
        TSessionWriter w(path);
        w.WriteString(QStringLiteral("Convert"), QStringLiteral("SelectedFiles"),
                      TFileItemMapSourceColumnOptions::JoinNames(names));
    }
    const TSessionReader r(path);
    EXPECT_EQ(TFileItemMapSourceColumnOptions::SplitNames(
                  r.ReadListText(QStringLiteral("Convert"), QStringLiteral("SelectedFiles"), true)),
              names);
}
