// The SQL destination pages: created by class name, bound, loaded and saved,
// the mode list and key controls following the choices, validation, and
// command-line runs driven by the page whose scripts the sqlite3 shell runs.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "formats/txt/UTxtSourceOptions.h"
#include "sql/USqlExportOptions.h"
#include "support/DestPageSupport.h"
#include "framework/ui/UiTestSupport.h"

using destpage::TDestPage;

namespace {

// Factory is a member, so it is in place before a test makes its first page and outlives the
// pages, which are locals of the test bodies.
class SqlDestPage : public uitest::UiTest {
protected:
    uitest::TProductFactory Factory;
};

// Lists a combo's texts in display order, so that one comparison covers the names, their order and
// their number. An empty combo gives an empty list.
QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

}  // namespace

// The single-file page lists the eight databases (none chosen) and the four
// modes ("Insert" chosen) with the key controls hidden; the set page has only
// the database list.
TEST_F(SqlDestPage, PagesOfferTheirLists) {
    TDestPage page(QStringLiteral("Sql"), QStringLiteral("TSaveSqlDlg"));
    EXPECT_EQ(Items(page.Combo("cbbDBType")),
              (QStringList{"Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"}));
    // Index -1 means that nothing is selected. The user has to pick a database, and validation
    // answers "Choice DB Type" until that is done.
    EXPECT_EQ(page.Combo("cbbDBType")->currentIndex(), -1);
    EXPECT_EQ(Items(page.Combo("cbbMode")), (QStringList{"Insert", "Update", "Upsert", "Replace"}));
    EXPECT_EQ(page.Combo("cbbMode")->currentText(), QStringLiteral("Insert"));
    EXPECT_TRUE(page.Control<QLabel>("lblUpdateKey")->isHidden());
    EXPECT_TRUE(page.Edit("edtUpdateKey")->isHidden());
    EXPECT_TRUE(page.Combo("cbbUpdateKey")->isHidden());

    TDestPage set(QStringLiteral("Sql"), QStringLiteral("TSaveSqlSetDlg"));
    // The lookup gives null for a control the form lacks, which is what is wanted here: the set
    // page has no table, mode, key or data file of its own to fill in.
    for (const char* absent : {"edtTable", "cbbMode", "edtUpdateKey", "edtDataFile"})
        EXPECT_EQ(UIUtil::FindComponentByName(set.Form, QString::fromLatin1(absent)), nullptr) << absent;
    // Only the number is checked here, since the names were compared on the single-file page.
    EXPECT_EQ(Items(set.Combo("cbbDBType")).size(), 8);
}

// Type, table, mode and key go from the options to the page and back.
TEST_F(SqlDestPage, LoadsAndSavesItsSettings) {
    struct Case {
        const char *type, *table, *mode, *key;
    };
    // The table "public people" and the key "order id" contain a space and must come back
    // unchanged. The Insert case has an empty key, which must stay empty.
    const Case cases[] = {{"SQLite", "people", "Insert", ""},
                          {"PostgreSQL", "public people", "Upsert", "id"},
                          {"SQL Server", "Orders", "Update", "order id"},
                          {"DBF", "items", "Update", "code"}};
    for (const Case& c : cases) {
        // A new page for each case keeps the choices of one case out of the next.
        TDestPage page(QStringLiteral("Sql"), QStringLiteral("TSaveSqlDlg"));
        auto* sql = page.ExportOptions<TSqlExportOptions>();
        ASSERT_NE(sql, nullptr);
        sql->SetDBType(QString::fromUtf8(c.type));
        sql->TableName = QString::fromUtf8(c.table);
        sql->Mode = QString::fromUtf8(c.mode);
        sql->UpdateKey = QString::fromUtf8(c.key);
        // Moves the options into the controls. The checks that follow read the controls alone, so
        // a setting that is not loaded shows here and not only after saving.
        page.Controller->LoadSessionOptions();
        EXPECT_EQ(page.Combo("cbbDBType")->currentText(), QString::fromUtf8(c.type));
        EXPECT_EQ(page.Edit("edtTable")->text(), QString::fromUtf8(c.table));
        EXPECT_EQ(page.Combo("cbbMode")->currentText(), QString::fromUtf8(c.mode));
        // Only Insert works without a key, so the key edit is hidden for that case and shown for
        // Update and Upsert.
        const bool keyed = QByteArray(c.mode) != "Insert";
        EXPECT_EQ(page.Edit("edtUpdateKey")->isHidden(), !keyed) << c.mode;
        // The options are emptied before saving. Otherwise the old values would still be there and
        // the checks below would pass even if the page saved nothing.
        sql->DBType.clear();
        sql->TableName.clear();
        sql->Mode.clear();
        sql->UpdateKey.clear();
        page.Controller->SaveSessionOptions();
        EXPECT_EQ(sql->DBType, QString::fromUtf8(c.type));
        EXPECT_EQ(sql->TableName, QString::fromUtf8(c.table));
        EXPECT_EQ(sql->Mode, QString::fromUtf8(c.mode));
        EXPECT_EQ(sql->UpdateKey, QString::fromUtf8(c.key));
    }
}

// Access and DBF have no upsert; choosing another database brings it back
// after Update. Update and upsert show the key edit, insert hides it.
TEST_F(SqlDestPage, ModeListAndKeyControlsFollowTheChoices) {
    TDestPage page(QStringLiteral("Sql"), QStringLiteral("TSaveSqlDlg"));
    page.Controller->LoadSessionOptions();
    // Starts from the one mode that Access and DBF lack, so the next choice has to rebuild the
    // list while the selected entry drops out of it.
    page.Choose("cbbMode", QStringLiteral("Upsert"));
    EXPECT_FALSE(page.Edit("edtUpdateKey")->isHidden());
    EXPECT_FALSE(page.Control<QLabel>("lblUpdateKey")->isHidden());
    page.Choose("cbbDBType", QStringLiteral("Access"));
    EXPECT_EQ(Items(page.Combo("cbbMode")), (QStringList{"Insert", "Update", "Replace"}));
    // The choice reaches the options at once, without a call of SaveSessionOptions.
    EXPECT_EQ(page.ExportOptions<TSqlExportOptions>()->DBType, QStringLiteral("Access"));
    page.Choose("cbbDBType", QStringLiteral("DBF"));
    EXPECT_EQ(Items(page.Combo("cbbMode")), (QStringList{"Insert", "Update", "Replace"}));
    // Upsert must return to its old place between Update and Replace, not at the end of the list.
    page.Choose("cbbDBType", QStringLiteral("MySQL"));
    EXPECT_EQ(Items(page.Combo("cbbMode")), (QStringList{"Insert", "Update", "Upsert", "Replace"}));
    page.Choose("cbbMode", QStringLiteral("Insert"));
    EXPECT_TRUE(page.Edit("edtUpdateKey")->isHidden());
    EXPECT_TRUE(page.Control<QLabel>("lblUpdateKey")->isHidden());
    // As with the database, choosing a mode writes it straight to the options.
    EXPECT_EQ(page.ExportOptions<TSqlExportOptions>()->Mode, QStringLiteral("Insert"));
}

// Each missing or wrong input is named; the key must be a ticked destination
// column, compared exactly.
TEST_F(SqlDestPage, ValidationNamesTheMissingInput) {
    struct Case {
        const char *type, *table, *mode, *key;
        // The one message expected, or null where the input is valid.
        const char* message;
    };
    // The fields set below are id and name, ticked, and note, unticked. So "zip" is no column at
    // all, "note" is one that is not written, and "ID" differs from "id" in case alone; all three
    // get the same message. Each failing case has one thing wrong, so the order of the checks does
    // not matter.
    const Case cases[] = {
        {"", "people", "Insert", "", "Choice DB Type"},
        {"SQLite", "", "Insert", "", "Input Table Name"},
        {"SQLite", "people", "Update", "", "Input Update Key"},
        {"SQLite", "people", "Upsert", "zip", "The update key Must in selected Destination Columns"},
        {"SQLite", "people", "Update", "note", "The update key Must in selected Destination Columns"},
        {"SQLite", "people", "Update", "ID", "The update key Must in selected Destination Columns"},
        {"SQLite", "people", "Update", "id", nullptr},
        {"PostgreSQL", "people", "Upsert", "name", nullptr},
        {"SQLite", "people", "Insert", "", nullptr},
    };
    for (const Case& c : cases) {
        // The recorder collects calls across the cases; without this, Messages() would still hold
        // those of the cases before.
        Ui->calls.clear();
        TDestPage page(QStringLiteral("Sql"), QStringLiteral("TSaveSqlDlg"));
        page.Controller->LoadSessionOptions();
        page.SetFields({{true, QStringLiteral("id")}, {true, QStringLiteral("name")}, {false, QStringLiteral("note")}});
        // A data file is always given, so that a missing one cannot be what validation reports.
        page.Edit("edtDataFile")->setText(QDir::homePath() + QStringLiteral("/out.sql"));
        // With no type in the case, the list stays as a new page has it, with nothing selected.
        if (*c.type)
            page.Choose("cbbDBType", QString::fromUtf8(c.type));
        page.Edit("edtTable")->setText(QString::fromUtf8(c.table));
        // Chosen after the database, because the database decides which modes the list offers.
        page.Choose("cbbMode", QString::fromUtf8(c.mode));
        page.Edit("edtUpdateKey")->setText(QString::fromUtf8(c.key));
        EXPECT_EQ(page.Controller->Validate(), c.message == nullptr) << c.type << "/" << c.table << "/" << c.key;
        // Compares the whole list: a failure gives exactly one message, and a success gives none.
        EXPECT_EQ(Messages(), c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList())
            << c.type << "/" << c.table << "/" << c.key;
    }
}

// With a grid whose destination names cannot be edited, the key is chosen
// from a list of the field map's destination columns.
TEST_F(SqlDestPage, KeyFromTheFieldMapList) {
    TDestPage page(QStringLiteral("Sql"), QStringLiteral("TSaveSqlDlg"));
    page.Controller->LoadSessionOptions();
    page.SetFields({{true, QStringLiteral("id")}, {true, QStringLiteral("name")}});
    auto* grid = UIUtil::FindRequired<QTableWidget>(page.FieldMap, QStringLiteral("grdFields"));
    // Set before the mode is chosen, since choosing Update is what brings up a key control, and
    // the grid's edit triggers decide whether that is the edit or the list.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    page.Edit("edtDataFile")->setText(QDir::homePath() + QStringLiteral("/out.sql"));
    page.Choose("cbbDBType", QStringLiteral("SQLite"));
    page.Edit("edtTable")->setText(QStringLiteral("people"));
    page.Choose("cbbMode", QStringLiteral("Update"));
    // The entries are the destination columns given to SetFields above, in the same order.
    EXPECT_EQ(Items(page.Combo("cbbUpdateKey")), (QStringList{"id", "name"}));
    EXPECT_FALSE(page.Combo("cbbUpdateKey")->isHidden());
    EXPECT_TRUE(page.Edit("edtUpdateKey")->isHidden());
    page.Choose("cbbUpdateKey", QStringLiteral("name"));
    EXPECT_TRUE(page.Controller->Validate()) << Messages().join(u'|').toStdString();
    // The key in the options must come from the list, as the hidden edit was never filled in.
    EXPECT_EQ(page.ExportOptions<TSqlExportOptions>()->UpdateKey, QStringLiteral("name"));
    // Clears the selection to stand for a key not chosen. The message then says "Choice", where
    // the edit's version in the test above says "Input".
    page.Combo("cbbUpdateKey")->setCurrentIndex(-1);
    EXPECT_FALSE(page.Controller->Validate());
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("Choice Update Key")});
}

// A new source names the table and selects "Insert".
TEST_F(SqlDestPage, SourceNamesTheTable) {
    TDestPage page(QStringLiteral("Sql"), QStringLiteral("TSaveSqlDlg"));
    auto* sql = page.ExportOptions<TSqlExportOptions>();
    // Starts from a mode other than Insert; otherwise the checks below could not tell a mode that
    // was reset from one that was never touched.
    sql->Mode = QStringLiteral("Update");
    page.Controller->LoadSessionOptions();
    auto source = ConvertFactory().NewSourceOptions(QStringLiteral("Csv"));
    // The test creates no such file, as only its name matters: the base name of orders.csv becomes
    // the table "orders".
    static_cast<TTxtSourceOptions&>(*source).SetFileName(QDir::homePath() + QStringLiteral("/orders.csv"));
    page.Controller->SetSourceOptions(source.get());
    // SetSourceOptions only hands over the source; SourceChanged is the call after which the table
    // and the mode are expected to follow it, so the order matters.
    page.Controller->SourceChanged();
    EXPECT_EQ(page.Edit("edtTable")->text(), QStringLiteral("orders"));
    EXPECT_EQ(page.Combo("cbbMode")->currentText(), QStringLiteral("Insert"));
    // Both values must be in the options as well as in the controls, without a save in between.
    EXPECT_EQ(sql->TableName, QStringLiteral("orders"));
    EXPECT_EQ(sql->Mode, QStringLiteral("Insert"));
}

// A new set page inserts; no delete of the whole table comes before the inserts.
TEST_F(SqlDestPage, SetPageInsertsWhenNoModeWasSaved) {
    TDestPage page(QStringLiteral("Sql"), QStringLiteral("TSaveSqlSetDlg"));
    // Mode is deliberately left unset, while the type and the table are given as a session would
    // hold them.
    auto* sql = page.ExportOptions<TSqlExportOptions>();
    sql->SetDBType(QStringLiteral("SQLite"));
    sql->TableName = QStringLiteral("people");
    page.Controller->LoadSessionOptions();
    page.Controller->SaveSessionOptions();
    // Compared through LoadModeOf, which gives the mode that the stored text stands for, so the
    // check does not depend on how the page stores a mode nobody chose.
    EXPECT_EQ(TSqlExportOptions::LoadModeOf(sql->Mode), QStringLiteral("Insert"));
    // The set page has no table edit, so loading and saving must leave the name in the options as
    // it was.
    EXPECT_EQ(sql->TableName, QStringLiteral("people"));
    EXPECT_TRUE(page.Controller->Validate());
}

// The page's settings drive command-line runs: the sqlite3 shell runs the
// insert script into a new table, and the update script over rows of other
// names, and Python's sqlite3 module reads back exactly the CSV's values.
TEST_F(SqlDestPage, PageSettingsDriveACommandLineRun) {
    struct Case {
        QString mode;
        QString key;
        // SQL run before the exported script, to put the database into the state that the mode
        // needs.
        QString setup;
    };
    // Insert needs only an empty table. UPDATE changes rows but adds none, so rows 1 to 3 have to
    // exist first; their names and notes differ from the CSV's, so a row that the script missed
    // would show when read back.
    const QList<Case> cases = {
        {QStringLiteral("Insert"), QString(), QStringLiteral("create table people(id integer, name text, note text);")},
        {QStringLiteral("Update"), QStringLiteral("id"),
         QStringLiteral("create table people(id integer, name text, note text);"
                        "insert into people values (1,'a','b'),(2,'c','d'),(3,'e','f');")},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory and so a new database; in a shared one the second
        // "create table people" would fail.
        testsupport::TempDir dir;
        const QString source = dir.File(QStringLiteral("people.csv"));
        const QString out = dir.File(QStringLiteral("people.sql"));
        const QString db = dir.File(QStringLiteral("people.db"));
        testsupport::WriteBytes(source, destpage::AdversarialCsv());
        TDestPage page(QStringLiteral("Sql"), QStringLiteral("TSaveSqlDlg"));
        page.Controller->LoadSessionOptions();
        page.Edit("edtDataFile")->setText(out);
        // Chosen explicitly because the script's bytes go to the sqlite3 shell as they are, and
        // the shell reads its input as UTF-8.
        page.Choose("cbbEncoding", QStringLiteral("UTF-8"));
        page.Choose("cbbDBType", QStringLiteral("SQLite"));
        page.Edit("edtTable")->setText(QStringLiteral("people"));
        page.Choose("cbbMode", c.mode);
        page.Edit("edtUpdateKey")->setText(c.key);
        page.SetFields({{true, QStringLiteral("id")}, {true, QStringLiteral("name")}, {true, QStringLiteral("note")}});
        ASSERT_TRUE(page.Controller->Validate()) << Messages().join(u'|').toStdString();
        const auto run = destpage::RunSession(page, QStringLiteral("Sql"), source, dir.File(QStringLiteral("job.qlx")),
                                              dir.File(QStringLiteral("job.log")));
        // If the run fails, its log is printed with the failure, as the exit code alone does not
        // tell the cause.
        ASSERT_EQ(run.ExitCode, 0) << e2e::Text(dir.File(QStringLiteral("job.log"))).toStdString();
        // Setup and script go to one shell session through its standard input, with the newline
        // keeping the script's first statement off the setup's last line. With -bail the shell
        // stops at the first statement that fails instead of running the rest.
        destpage::Peer(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), db}, nullptr,
                       c.setup.toUtf8() + "\n" + testsupport::ReadBytes(out));
        // Each row is printed as one JSON array of strings. JSON escapes line breaks inside a
        // value, so one output line is one record and the split below is exact. str() turns the
        // integer 1 into "1" and NULL into "None", which keeps NULL apart from an empty text.
        const QString read = e2e::Python(
            QStringLiteral(
                "import sys, json, sqlite3\n"
                "for r in sqlite3.connect(sys.argv[1]).execute('select id, name, note from people order by id'):\n"
                "    print(json.dumps([str(v) for v in r], ensure_ascii=False))\n"),
            {db});
        // The same records are expected for both modes, since the updated rows must end up equal
        // to freshly inserted ones.
        EXPECT_EQ(read.split(u'\n'), destpage::AdversarialRecords()) << c.mode.toStdString();
    }
}
