// The application's database objects: made for the source and target types,
// published, handed to the command line, and none in this product.
#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>

#include "framework/app/UQuorlane.h"
#include "sql/UDBConnection.h"
#include "sql/UDBLogon.h"
#include "sql/UDBLogonOption.h"
#include "sql/UDBObjectFactory.h"
#include "support/TestSupport.h"

namespace {

// Smallest concrete application the tests can run, with SQLite on both sides and no GUI. Same
// decides whether source and target share one database object, so a test sets it before
// AfterConstruction(), the step after which the objects are expected to exist. That step is a
// separate call because a base constructor cannot reach these overrides.
class TSqliteApp : public TDBConvertApp {
public:
    bool Same = false;
    std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() override { return nullptr; }
    int RunGUI() override { return 0; }
    void GetSourceDBType() override { FSourceDBType = QStringLiteral("SQLite"); }
    // Differs from the source's spelling in case only, yet the tests expect a working target
    // object from it.
    void GetTargetDBType() override { FTargetDBType = QStringLiteral("Sqlite"); }
    bool SameSourceAndTarget() const override { return Same; }
};

// Runs SQL through the external sqlite3 program, so a database file is prepared and checked
// independently of the application's own connection. A failed start records a test failure and
// returns a null string.
QString Sqlite3(const QString& db, const QString& sql) {
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), db, sql});
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start sqlite3 (is it installed?)";
        return {};
    }
    p.waitForFinished(30000);
    // Trimming drops the newline after the last row, so "7\n" compares equal to "7".
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

TEST(DatabaseObjects, ThisProductHasNone) {
    TQuorlane* app = TQuorlane::Instance();
    EXPECT_EQ(app->SourceDatabase(), nullptr);
    EXPECT_EQ(app->TargetDatabase(), nullptr);
    EXPECT_EQ(app->GetSourceDBLogon(), nullptr);
    EXPECT_EQ(app->GetTargetDBLogon(), nullptr);
    EXPECT_EQ(SourceDBObjectFactory(), nullptr);
    EXPECT_EQ(TargetDBObjectFactory(), nullptr);
    TQuorlane::FreeInstance();
}

TEST(DatabaseObjects, AreMadePublishedAndRunTheCommandLinesScript) {
    testsupport::TempDir dir;
    const QString db = dir.File(QStringLiteral("app.db"));
    // The table has to exist beforehand, since the script only inserts.
    Sqlite3(db, QStringLiteral("create table t (n int);"));
    const QString script = dir.File(QStringLiteral("s.sql"));
    testsupport::WriteBytes(script, "insert into t values (7);\n");
    {
        // The inner block ends the application's life before the checks that both published
        // factories are null again.
        TSqliteApp app;
        app.AfterConstruction();
        ASSERT_NE(app.SourceDatabase(), nullptr);
        ASSERT_NE(app.TargetDatabase(), nullptr);
        EXPECT_NE(app.SourceDatabase(), app.TargetDatabase());
        EXPECT_EQ(SourceDBObjectFactory(), app.SourceDatabase());
        EXPECT_EQ(TargetDBObjectFactory(), app.TargetDatabase());
        EXPECT_EQ(app.GetSourceDBLogon()->GetDBTypeName(), QStringLiteral("SQLite"));
        auto* target = dynamic_cast<TDBObjectFactory*>(app.TargetDatabase());
        ASSERT_NE(target, nullptr);
        // Compares pointers: the application hands out the option object held by the target's own
        // logon, not a second one.
        EXPECT_EQ(app.GetTargetDBLogon(), target->GetDBLogon()->GetLogonOption());
        // Both sides log on from the command line; dest_sql runs on the target.
        app.SetArguments({QStringLiteral("dest_sql=") + script, QStringLiteral("database=") + db});
        EXPECT_EQ(app.RunCommandLine(), 0);
        // A separate process sees the row, so the script's insert must have been committed to the
        // file by now.
        EXPECT_EQ(Sqlite3(db, QStringLiteral("select n from t")), QStringLiteral("7"));
        // The text stops after "3." so that any SQLite 3 release matches.
        EXPECT_TRUE(app.SystemInfo().contains(QStringLiteral("\r\nSource DB Version: SQLite 3.")));
        EXPECT_TRUE(app.SystemInfo().contains(QStringLiteral("\r\nDest DB Version: SQLite 3.")));
    }
    EXPECT_EQ(SourceDBObjectFactory(), nullptr);
    EXPECT_EQ(TargetDBObjectFactory(), nullptr);
    TSqliteApp same;
    same.Same = true;
    same.AfterConstruction();
    EXPECT_EQ(same.TargetDatabase(), same.SourceDatabase());
    EXPECT_EQ(TargetDBObjectFactory(), SourceDBObjectFactory());
}

// Without the window's application object (the command line) a logon makes
// no logon form.
TEST(DatabaseObjects, CommandLineLogonHasNoForm) {
    // Holds both with no application object and with a plain QCoreApplication; inherits() compares
    // class names.
    ASSERT_FALSE(QCoreApplication::instance() && QCoreApplication::instance()->inherits("QApplication"));
    TDBLogon logon(QStringLiteral("SQLite"));
    EXPECT_EQ(logon.LogonForm(), nullptr);
    EXPECT_NE(logon.GetLogonOption(), nullptr);
}

// The DBF dialect rewrites column types for the dBASE format that the
// connection of the application's current database names.
TEST(DatabaseObjects, DbfTypesFollowTheCurrentDatabasesFormat) {
    const QStringList types = {QStringLiteral("name=varchar(40)"),
                               QStringLiteral("code=VARCHAR(255)"),
                               QStringLiteral("note=nvarchar(10)"),
                               QStringLiteral("at=datetime"),
                               QStringLiteral("n=integer"),
                               QStringLiteral("x=Double"),
                               QStringLiteral("b=blob")};
    // Matching ignores case, and a length above 254 is cut: VARCHAR(255) becomes char(254) while
    // varchar(40) keeps its 40. A type without a rule, such as blob, passes through.
    const QStringList plain = {QStringLiteral("name=char(40)"), QStringLiteral("code=char(254)"),
                               QStringLiteral("note=char(10)"), QStringLiteral("at=date"),
                               QStringLiteral("n=numeric"),     QStringLiteral("x=numeric"),
                               QStringLiteral("b=blob")};
    auto adjusted = [&types] {
        // AdjustFieldTypes() edits the list in place, so each call works on a fresh copy.
        QStringList t = types;
        TDBObjectFactory::CreateDBHelper(QStringLiteral("DBF"))->AdjustFieldTypes(t);
        return t;
    };
    EXPECT_EQ(adjusted(), types);  // no current database
    TSqliteApp app;
    app.Same = true;
    app.AfterConstruction();
    auto* factory = dynamic_cast<TDBObjectFactory*>(TargetDBObjectFactory());
    ASSERT_NE(factory, nullptr);
    // A connection with no format set still counts as dBASE, unlike having no current database at
    // all, where the types stay untouched.
    const struct {
        const char* Format;  // null: not set
        bool Rewritten;
    } cases[] = {
        {nullptr, true}, {"dfdBaseIII", true}, {"dfdBaseVII", true}, {"dfVisualFoxPro", false}, {"dfAuto", false}};
    for (const auto& c : cases) {
        // Clears the previous case's value, so the null case really finds the key absent.
        factory->GetConnection()->SpecificOptions.remove(QStringLiteral("DBFFormat"));
        if (c.Format)
            factory->GetConnection()->SpecificOptions.insert(QStringLiteral("DBFFormat"),
                                                             QString::fromLatin1(c.Format));
        EXPECT_EQ(adjusted(), c.Rewritten ? plain : types) << (c.Format ? c.Format : "unset");
    }
}
