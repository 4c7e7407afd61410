#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

#include "framework/model/UFileDestOptions.h"
#include "framework/model/UDestFileOptions.h"
#include "formats/txt/UTxtSourceOptions.h"
#include "framework/ui/UFieldMapUIPackage.h"
#include "framework/ui/UFileColumnMapController.h"
#include "framework/ui/UPageAreas.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

// A field map page over a delimited text source and a file destination.
class FieldMap : public uitest::UiTest {
protected:
    void Build(const QString& sourceFile, const QString& destType = QStringLiteral("Csv"), bool header = true,
               bool numericColumn = true, bool mapColumnsBox = false) {
        Controller.reset();
        Page.reset();
        Source.reset(
            static_cast<TTxtSourceOptions*>(Factory.Factory.NewSourceOptions(QStringLiteral("Csv")).release()));
        Source->FileChoice().SourceFile = sourceFile;
        Source->Parse().FileName = sourceFile;
        Source->Parse().Delimiter = u',';
        Source->Parse().QuoteChar = u'"';
        Source->Parse().Header = header;
        Source->ReadSourceSample();
        auto dest = Factory.Factory.NewDestOptions(destType);
        Dest.reset(static_cast<TFileDestOptions*>(dest.release()));
        Page = std::make_unique<TFieldMapPageArea>(nullptr, mapColumnsBox, numericColumn);
        Package.Bind(Page.get());
        Controller = std::make_unique<TFileColumnMapController>();
        Controller->SetSourceOptions(Source.get());
        Controller->SetDestOptions(Dest.get());
        Controller->Init(&Package);
    }
    TFieldMapView& View() const { return *Controller->FieldMapView(); }

    // The page over the options of a session file, as the window opens it.
    void Open(const QString& session, const QString& destType) {
        Controller.reset();
        Page.reset();
        Source.reset(
            static_cast<TTxtSourceOptions*>(Factory.Factory.NewSourceOptions(QStringLiteral("Csv")).release()));
        Source->LoadFromFile(session, QStringLiteral("Convert"));
        Source->ReadSourceSample();
        Dest.reset(static_cast<TFileDestOptions*>(Factory.Factory.NewDestOptions(destType).release()));
        Dest->LoadFromFile(session, QStringLiteral("Convert"));
        Page = std::make_unique<TFieldMapPageArea>(nullptr, false, true);
        Package.Bind(Page.get());
        Controller = std::make_unique<TFileColumnMapController>();
        Controller->SetSourceOptions(Source.get());
        Controller->SetDestOptions(Dest.get());
        Controller->Init(&Package);
        Controller->LoadSessionOptions();
    }
    // What the window saves: the page into the options, the options into the
    // session file; then the command line runs that file.
    testsupport::ProcessResult SaveAndRun(const QString& session) {
        Controller->SaveSessionOptions();
        Source->SaveToFile(session, QStringLiteral("Convert"));
        Dest->SaveToFile(session, QStringLiteral("Convert"));
        return e2e::Quorlane({QStringLiteral("session=") + session});
    }
    // Each row as "checked|destination name|numeric flag".
    QStringList Rows() const {
        QStringList rows;
        for (int row = 0; row < View().RowCount(); ++row)
            rows << QStringLiteral("%1|%2|%3")
                        .arg(View().IsRowChecked(row) ? "x" : "-", View().GetDestName(row),
                             View().GetRowFlag(row) ? "#" : "");
        return rows;
    }

    uitest::TProductFactory Factory;
    testsupport::TempDir Dir;
    std::unique_ptr<TTxtSourceOptions> Source;
    std::unique_ptr<TFileDestOptions> Dest;
    std::unique_ptr<TFieldMapPageArea> Page;
    TFieldMapUIPackage Package;
    std::unique_ptr<TFileColumnMapController> Controller;
};

QString WriteCsv(const testsupport::TempDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.File(name);
    testsupport::WriteBytes(path, text);
    return path;
}

// The value of a key of a session file as it is written.
QString SessionKey(const QString& session, const QString& key) {
    for (const QString& line : e2e::Text(session).split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1).chopped(line.endsWith(QLatin1Char('\r')) ? 1 : 0);
    return QStringLiteral("<none>");
}

}  // namespace

// Two checked rows with one destination name: the later row is reported against the earlier.
TEST_F(FieldMap, RefusesDuplicateDestinationsWithTheExactMessage) {
    Build(WriteCsv(Dir, QStringLiteral("six.csv"), "a,b,c,d,e,f\r\n1,2,3,4,5,6\r\n"));
    Controller->LoadSessionOptions();
    ASSERT_EQ(View().RowCount(), 6);
    View().SetDestName(1, QStringLiteral("same"));
    View().SetDestName(4, QStringLiteral("same"));
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("field #5 should not same as field #2 please change it.")});
    EXPECT_EQ(View().Grid()->currentRow(), 4);

    // Unchecking the earlier row makes the page acceptable.
    Ui->calls.clear();
    View().SetRowChecked(1, false);
    EXPECT_TRUE(Controller->Validate());
    EXPECT_TRUE(Messages().isEmpty());
}

// No checked row, or an unchecked map-columns box.
TEST_F(FieldMap, SelectionRules) {
    const QString file = WriteCsv(Dir, QStringLiteral("three.csv"), "x,y,z\r\n1,2,3\r\n");
    Build(file);
    Controller->LoadSessionOptions();
    Package.btnSelectNone->click();
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("please select table fields.")});
    Package.btnSelectAll->click();
    EXPECT_EQ(View().GetSelectedRows(), (QList<int>{0, 1, 2}));

    // With the box of set pages unchecked nothing is saved and the page is always valid.
    Build(file, QStringLiteral("Csv"), true, true, true);
    Source->MapColumns = false;
    Source->Columns = QStringList{"2"};
    Source->SelectedColumnNames = QStringList{"z"};
    Controller->LoadSessionOptions();
    EXPECT_FALSE(Package.grdFields->isVisibleTo(Page.get()));
    Ui->calls.clear();
    EXPECT_TRUE(Controller->Validate());
    Controller->SaveSessionOptions();
    EXPECT_EQ(Source->Columns, QStringList{"2"});
    EXPECT_TRUE(Messages().isEmpty());
}

// Rows from the source's columns: names or Column_n, NULL, cleaned names for SQL.
TEST_F(FieldMap, FillsRowsFromTheSource) {
    struct Case {
        const char* name;
        QByteArray text;
        QString destType;
        bool header;
        QStringList destNames;
    } cases[] = {
        {"no header", "1,2,3\r\n4,5,6\r\n", QStringLiteral("Csv"), false, {"Column_1", "Column_2", "Column_3"}},
        {"header", "a.b:c/d\\e,k\r\n1,2\r\n", QStringLiteral("Csv"), true, {"a.b:c/d\\e", "k"}},
        {"sql", "a.b:c/d\\e,k\r\n1,2\r\n", QStringLiteral("Sql"), true, {"a_b_c_d_e", "k"}},
    };
    for (const Case& c : cases) {
        Build(WriteCsv(Dir, QStringLiteral("fill.csv"), c.text), c.destType, c.header);
        Controller->FillRows();
        QStringList names, nullIfs;
        for (int row = 0; row < View().RowCount(); ++row) {
            names << View().GetDestName(row);
            nullIfs << View().GetNullIf(row);
            EXPECT_TRUE(View().IsRowChecked(row)) << c.name;
        }
        EXPECT_EQ(names, c.destNames) << c.name;
        EXPECT_EQ(nullIfs, QStringList(c.destNames.size(), QStringLiteral("NULL"))) << c.name;
    }
}

// The page's choices go to the source selection and the destination fields, and back.
TEST_F(FieldMap, SavesAndLoadsTheMapping) {
    const QString file = WriteCsv(Dir, QStringLiteral("orders.csv"), "Id,Name,Amount\r\n1,Ann,2.5\r\n2,Bo,3\r\n");
    Build(file);
    Controller->LoadSessionOptions();
    View().SetRowChecked(1, false);
    View().SetDestName(2, QStringLiteral("Total"));
    Controller->SaveSessionOptions();
    EXPECT_TRUE(Source->MapColumns);
    EXPECT_EQ(Source->Columns, (QStringList{"0", "2"}));
    EXPECT_EQ(Dest->FieldNames, (QStringList{"Id", "Total"}));
    EXPECT_TRUE(Dest->IsFieldNumeric(1));

    Controller->LoadSessionOptions();
    EXPECT_TRUE(View().IsRowChecked(0));
    EXPECT_FALSE(View().IsRowChecked(1));
    EXPECT_EQ(View().GetDestName(1), QString());
    EXPECT_EQ(View().GetDestName(2), QStringLiteral("Total"));
    EXPECT_TRUE(View().GetRowFlag(2));
}

// Columns whose names differ only in case keep their own null text and
// numeric flag through a save and a load.
TEST_F(FieldMap, NamesThatDifferOnlyInCaseKeepTheirOwnSettings) {
    Build(WriteCsv(Dir, QStringLiteral("case.csv"), "id,Name,name\r\n1,UP,low\r\n"));
    Controller->LoadSessionOptions();
    View().SetRowChecked(0, false);
    View().SetNullIf(1, QStringLiteral("-"));
    View().SetRowFlag(1, false);
    View().SetNullIf(2, QStringLiteral("x"));
    View().SetRowFlag(2, true);
    Controller->SaveSessionOptions();
    EXPECT_EQ(Dest->FieldNames, (QStringList{"Name", "name"}));
    EXPECT_EQ(Dest->GetFieldNullIf(0), QStringLiteral("-"));
    EXPECT_EQ(Dest->GetFieldNullIf(1), QStringLiteral("x"));
    EXPECT_FALSE(Dest->IsFieldNumeric(0));
    EXPECT_TRUE(Dest->IsFieldNumeric(1));

    Controller->LoadSessionOptions();
    EXPECT_EQ(View().GetNullIf(1), QStringLiteral("-"));
    EXPECT_EQ(View().GetNullIf(2), QStringLiteral("x"));
    EXPECT_FALSE(View().GetRowFlag(1));
    EXPECT_TRUE(View().GetRowFlag(2));
}

// Grids of five columns have no numeric flag.
TEST_F(FieldMap, FiveColumnGridsHaveNoNumericFlag) {
    Build(WriteCsv(Dir, QStringLiteral("n.csv"), "n\r\n1\r\n2\r\n"), QStringLiteral("Csv"), true, false);
    Controller->LoadSessionOptions();
    View().SetRowFlag(0, true);
    EXPECT_FALSE(View().GetRowFlag(0));
}

// The destination may not be the source file itself (same text).
TEST_F(FieldMap, DestinationCanNotBeTheSource) {
    const QString file = WriteCsv(Dir, QStringLiteral("self.csv"), "a\r\n1\r\n");
    Build(file);
    Controller->LoadSessionOptions();
    Dest->DestFileOptions()->DestFile = file;
    EXPECT_FALSE(Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Destination file can not same as source file.")});
}

// A session's columns in output order (a column map by hand, or one whose
// source columns moved since): opened in the window, each chosen column shows
// its own destination name, and saving unchanged writes the session as it
// stood; the run of the saved session writes each column under its own name.
TEST_F(FieldMap, ASessionsOutputOrderIsShownAndSavedAsItStands) {
    const QString source = Dir.File(QStringLiteral("orders.csv"));
    const QString dest = Dir.File(QStringLiteral("out.csv"));
    const QString session = Dir.File(QStringLiteral("orders.qlx"));
    auto keys = e2e::CsvSessionKeys(source, dest);
    e2e::Set(keys, QStringLiteral("Columns"), QStringLiteral("4|2|1"));
    e2e::Set(keys, QStringLiteral("SelectedColumnNames"), QStringLiteral("amount|name|id"));
    e2e::Set(keys, QStringLiteral("Fields"), QStringLiteral("Amt***|Who***|Id***"));
    const QStringList expected = {R"(["Amt", "Who", "Id"])", R"(["2.5", "Ann", "1"])", R"(["3", "Bo", "2"])"};
    struct Case {
        const char* name;
        QByteArray text;
        QStringList rows;
        QString columns;
    } cases[] = {
        {"columns as chosen",
         "id,name,city,amount\r\n1,Ann,Oslo,2.5\r\n2,Bo,Rome,3\r\n",
         {"x|Id|#", "x|Who|", "-||", "x|Amt|#"},
         "4|2|1"},
        {"columns moved",
         "amount,city,id,name\r\n2.5,Oslo,1,Ann\r\n3,Rome,2,Bo\r\n",
         {"x|Amt|#", "-||", "x|Id|#", "x|Who|"},
         "1|4|3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteBytes(source, c.text);
        e2e::WriteSession(session, keys);
        Open(session, QStringLiteral("Csv"));
        EXPECT_EQ(Rows(), c.rows);
        const testsupport::ProcessResult run = SaveAndRun(session);
        EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
        EXPECT_EQ(SessionKey(session, QStringLiteral("Columns")), c.columns);
        EXPECT_EQ(SessionKey(session, QStringLiteral("SelectedColumnNames")), QStringLiteral("amount|name|id"));
        EXPECT_EQ(SessionKey(session, QStringLiteral("Fields")), QStringLiteral("Amt***|Who***|Id***"));
        EXPECT_EQ(e2e::CsvRecords(dest), expected);
    }
    // A column ticked later comes after the session's own ones.
    Open(session, QStringLiteral("Csv"));
    View().SetRowChecked(1, true);
    View().SetDestName(1, QStringLiteral("Town"));
    Controller->SaveSessionOptions();
    EXPECT_EQ(Source->SelectedColumnNames, (QStringList{"amount", "name", "id", "city"}));
    EXPECT_EQ(Dest->FieldNames, (QStringList{"Amt", "Who", "Id", "Town"}));
}

// "IsNumeric" unticked on a column of numbers writes it as text; the choice
// is kept in the session (TextFields) and read back, and the command line
// writes what the window chose: SQLite keeps "007" and "1e3" as texts.
TEST_F(FieldMap, UntickedIsNumericWritesText) {
    const QString source =
        WriteCsv(Dir, QStringLiteral("codes.csv"), "code,amt,n\r\n007,1.50,1\r\n1e3,2,2\r\n-0,3,3\r\n");
    const QString dest = Dir.File(QStringLiteral("codes.sql"));
    const QString session = Dir.File(QStringLiteral("codes.qlx"));
    auto keys = e2e::CsvSessionKeys(source, dest);
    e2e::SetSqliteDest(keys, QStringLiteral("t"));
    e2e::WriteSession(session, keys);
    Open(session, QStringLiteral("Sql"));
    ASSERT_EQ(Rows(), (QStringList{"x|code|#", "x|amt|#", "x|n|#"}));
    View().SetRowFlag(0, false);
    View().SetRowFlag(1, false);
    const testsupport::ProcessResult run = SaveAndRun(session);
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    EXPECT_EQ(SessionKey(session, QStringLiteral("TextFields")), QStringLiteral("code|amt"));
    const QString stored = e2e::Python(
        QStringLiteral("import sqlite3,sys\n"
                       "db=sqlite3.connect(':memory:')\n"
                       "db.execute('create table t(code, amt, n)')\n"
                       "db.executescript(open(sys.argv[1], encoding='utf-8').read())\n"
                       "for r in db.execute('select code, typeof(code), amt, typeof(amt), n, typeof(n) from t'):\n"
                       "    print(*r)\n"),
        {dest});
    EXPECT_EQ(stored, QStringLiteral("007 text 1.50 text 1 integer\n"
                                     "1e3 text 2 text 2 integer\n"
                                     "-0 text 3 text 3 integer"));

    // Opened again, the page shows the flags as the session keeps them.
    Open(session, QStringLiteral("Sql"));
    EXPECT_EQ(Rows(), (QStringList{"x|code|", "x|amt|", "x|n|#"}));
    Controller->SaveSessionOptions();
    EXPECT_EQ(Dest->TextFields, (QStringList{"code", "amt"}));
}

// The date format the page proposes is one every sampled value fits; where
// none fits them all, none is proposed and the values stay as the source
// holds them. The run of the saved session writes the dates the source means.
TEST_F(FieldMap, ProposedDateFormatFitsEverySampledValue) {
    const QString source = WriteCsv(Dir, QStringLiteral("dates.csv"),
                                    "day,mixed\r\n13/01/2024,13/01/2024\r\n05/06/2024,01/13/2024\r\n"
                                    "01/02/2024,05/06/2024\r\n");
    const QString dest = Dir.File(QStringLiteral("dates.sql"));
    const QString session = Dir.File(QStringLiteral("dates.qlx"));
    auto keys = e2e::CsvSessionKeys(source, dest);
    e2e::SetSqliteDest(keys, QStringLiteral("t"));
    e2e::WriteSession(session, keys);
    Open(session, QStringLiteral("Sql"));
    // The session holds no map, and the page proposes none over it; a map
    // made anew (a change of the source makes one) gets the proposals.
    EXPECT_EQ(View().GetDateFormat(0), QString());
    Controller->SourceSetChanged(nullptr);
    EXPECT_EQ(View().GetDateFormat(0), QStringLiteral("dd/mm/yyyy"));
    EXPECT_EQ(View().GetDateFormat(1), QString());
    const testsupport::ProcessResult run = SaveAndRun(session);
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    const QString stored = e2e::Python(QStringLiteral("import sqlite3,sys\n"
                                                      "db=sqlite3.connect(':memory:')\n"
                                                      "db.execute('create table t(day, mixed)')\n"
                                                      "db.executescript(open(sys.argv[1], encoding='utf-8').read())\n"
                                                      "for r in db.execute('select day, mixed from t'):\n"
                                                      "    print(*r)\n"),
                                       {dest});
    EXPECT_EQ(stored, QStringLiteral("2024-01-13 13/01/2024\n2024-06-05 01/13/2024\n2024-02-01 05/06/2024"));
}
