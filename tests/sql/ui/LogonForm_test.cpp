// The logon dialog on SQLite files made by the sqlite3 shell: use modes,
// status texts, what a successful logon stores, and the server-key question.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>

#include "common/src/base/UException.h"
#include "framework/core/URttiUtil.h"
#include "platform/USettingsStore.h"
#include "sql/UDBConnection.h"
#include "sql/UDBLogonOption.h"
#include "sql/UDBObjectFactory.h"
#include "sql/USSHConnection.h"
#include "sql/UDBLogon.h"
#include "sql/ui/UDBLogonForm.h"
#include "support/RecordingUiServices.h"
#include "support/TestSupport.h"

namespace {

// Makes the process's one QApplication, which widgets need before any can be created. A second
// call finds qApp set and does nothing, and the object is left alive for the tests that follow.
// argc, name and argv are static because QApplication keeps references to them for as long as it
// lives.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!qApp)
        new QApplication(argc, argv);
}

// Gives each test its own directory, settings file, database with a table t, connection, option
// and form. The settings file name and the UI services are global to the process, so SetUp swaps
// them and TearDown swaps them back.
class LogonFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        // Set before the option and the form exist, so that a logon stored by a test lands in the
        // temporary directory.
        SettingsStore::SetFileName(Dir.File(QStringLiteral("settings.ini")));
        auto services = std::make_unique<TRecordingUiServices>();
        // The plain pointer is taken before the move gives the recorder away. It stays usable
        // until TearDown puts the old services back.
        Ui = services.get();
        Old = SetUiServices(std::move(services));
        Db = Dir.File(QStringLiteral("a.db"));
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {Db, QStringLiteral("create table t (n int);")});
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown, which
        // copes with a Form that was never made.
        ASSERT_TRUE(p.waitForStarted(10000)) << "sqlite3 is missing";
        p.waitForFinished();
        Connection = TDBObjectFactory::CreateConnection(QStringLiteral("SQLite"));
        Option = TDBObjectFactory::CreateDBLogonOption(QStringLiteral("SQLite"));
        Form = CreateLogonForm(QStringLiteral("SQLite"));
        // The form gets bare pointers to the tunnel, the option and the connection; the fixture
        // keeps owning all three.
        Form->SSHConnection = &Tunnel;
        Form->DBLogonOption = Option.get();
        Form->SetConnection(Connection.get());
    }
    void TearDown() override {
        // The form goes first, while the recording services and the temporary settings it was made
        // under are still in place.
        Form.reset();
        SetUiServices(std::move(Old));
        SettingsStore::SetFileName(QString());
    }
    void TypeDatabase(const QString& file) {
        // The control is looked up by object name, so the SQLite form has to keep a line edit
        // named edtDatabase.
        Form->findChild<QLineEdit*>(QStringLiteral("edtDatabase"))->setText(file);
    }

    // Members are destroyed in reverse order: Form before the Tunnel, Option and Connection it
    // points to, and Dir last, so the database file is still there when the connection goes.
    testsupport::TempDir Dir;
    QString Db;
    TRecordingUiServices* Ui = nullptr;
    std::unique_ptr<TUiServices> Old;
    std::unique_ptr<TDBConnection> Connection;
    std::unique_ptr<TDBLogonOption> Option;
    TSSHConnection Tunnel;
    std::unique_ptr<TDBLogonForm> Form;
};

}  // namespace

// One form goes through the modes in turn, so each mode must replace what the one before it set,
// as "Test Connection" becomes "Connect". isHidden() reads the control's own flag and so works on
// a form that is not on screen, where isVisible() would be false for every control.
TEST_F(LogonFormTest, UseModesSetTheConnectControls) {
    Form->SetFormUseMode(fumConfig);
    EXPECT_EQ(Form->ConnectButton()->text(), QStringLiteral("Test Connection"));
    EXPECT_EQ(Form->StatusLabel()->text(), QString());
    Form->SetFormUseMode(fumSingleLogon);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Logon - Quorlane"));
    EXPECT_EQ(Form->ConnectButton()->text(), QStringLiteral("Connect"));
    EXPECT_EQ(Form->StatusLabel()->text(), QStringLiteral("Not Connected."));
    Form->SetFormUseMode(fumSwitchLogon);
    EXPECT_TRUE(Form->ConnectButton()->isHidden());
    EXPECT_TRUE(Form->HelpButton()->isHidden());
    EXPECT_TRUE(Form->StatusLabel()->isHidden());
}

TEST_F(LogonFormTest, SuccessfulTestShowsGreenAndStoresTheLogonWithoutPassword) {
    Form->SetFormUseMode(fumConfig);
    TypeDatabase(Db);
    // click() runs the connected handler before it returns, so the results can be checked at once.
    Form->ConnectButton()->click();
    EXPECT_EQ(Form->StatusLabel()->text(), QStringLiteral("Successful!"));
    EXPECT_TRUE(Form->StatusLabel()->styleSheet().contains(QLatin1String("green")));
    EXPECT_TRUE(Connection->Connected());
    // An accepted dialog is both hidden and Accepted. A successful test in this mode must not
    // close the form that way.
    EXPECT_FALSE(Form->isHidden() && Form->result() == QDialog::Accepted);
    const QString list = QStringLiteral("Software\\Velmorra\\SQLiteList");
    // For SQLite the path of the database file stands where a server's name would, both as
    // LastServer and in the key of the server's own settings.
    EXPECT_EQ(SettingsStore::ReadString(list, QStringLiteral("LastServer")), Db);
    EXPECT_EQ(SettingsStore::ReadString(Option->GetServerKey(Db), QStringLiteral("Password")), QString());
    EXPECT_EQ(Form->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LogonFormTest, SingleLogonClosesAndFailureShowsRed) {
    Form->SetFormUseMode(fumSingleLogon);
    TypeDatabase(Dir.File(QStringLiteral("missing.db")));
    // ConnectClick is called directly because the failure reaches the caller as an exception, and
    // Qt does not support exceptions passing through a signal. Connecting must fail and name the
    // file, where SQLite by default would create an empty database.
    EXPECT_TRUE(testsupport::ExceptionMessage([&] { Form->ConnectClick(); }).contains(QLatin1String("missing.db")));
    EXPECT_EQ(Form->StatusLabel()->text(), QStringLiteral("Cannot Connect."));
    EXPECT_TRUE(Form->StatusLabel()->styleSheet().contains(QLatin1String("red")));
    EXPECT_EQ(Form->cursor().shape(), Qt::ArrowCursor);
    // A failed logon leaves no value in the list, not even LastServer.
    EXPECT_EQ(SettingsStore::ValueNames(QStringLiteral("Software\\Velmorra\\SQLiteList")), QStringList());
    TypeDatabase(Db);
    // The same form is used again after the failure, so the red "Cannot Connect." must give way to
    // the new status.
    Form->ConnectClick();
    EXPECT_EQ(Form->StatusLabel()->text(), QStringLiteral("Connected."));
    EXPECT_EQ(Form->result(), QDialog::Accepted);
}

TEST_F(LogonFormTest, ValidationAndHelpAndTheServerKeyQuestion) {
    Form->SetFormUseMode(fumMultiLogon);
    // Missing input is reported as a message through the UI services and not thrown, so
    // ConnectClick returns normally with the connection still closed.
    Form->ConnectClick();  // no database file named
    ASSERT_FALSE(Ui->calls.isEmpty());
    EXPECT_EQ(Ui->calls.last(), QStringLiteral("Message:Warning:Please enter the database file."));
    EXPECT_FALSE(Connection->Connected());
    Form->HelpClick();
    ASSERT_EQ(Ui->opened.size(), 1);
    EXPECT_TRUE(Ui->opened.first().endsWith(QLatin1String("/help/logon/sqlite_logon.html")));
    // The help topic follows the connection's provider name and not the form's class: this SQLite
    // form now names the SQL Server page.
    Connection->ProviderName = QStringLiteral("SQL Server");
    EXPECT_EQ(Form->HelpTopic(), QStringLiteral("mssql_logon.html"));
    // Queues the reply to the next question; a No must make AskUnknownServerKey return false.
    Ui->answers.push_back(TUiServices::TAnswer::No);
    TSSHServerKey key;
    key.Host = QStringLiteral("gate:22");
    key.Fingerprint = QStringLiteral("SHA256:abc");
    key.KeyType = QStringLiteral("ssh-ed25519");
    key.Bits = 256;
    EXPECT_FALSE(Form->AskUnknownServerKey(key));
    EXPECT_EQ(Ui->calls.last(), QStringLiteral("Ask:Confirmation:The authenticity of server can not be verified.\r\n"
                                               "Fingerprint for the key received from server: SHA256:abc.\r\n"
                                               "Key length: 256 bits.\r\n"
                                               "Are you sure you want to continue connecting?"));
    // Only one answer was queued, so this second question goes out with none waiting and must come
    // back accepted.
    EXPECT_TRUE(Form->AskUnknownServerKey(key));
}

// Registered under a form's name, but no form.
class TOracleLogonForm : public TObject {
    QUORLANE_CLASS(TOracleLogonForm)
};

// The factory makes each type's logon form by name; a type whose form the
// window does not register fails by that name, and an object of another
// class under a form's name fails the component's cast.
TEST(LogonFormFactory, FormOfEachDatabaseTypeByName) {
    struct Case {
        const char* type;
        // Holds the class name of the form made or, where making it fails, the exception's
        // message, so one comparison serves both outcomes.
        const char* result;
    };
    const Case cases[] = {
        {"SQLite", "TSqliteLogonForm"},
        {"PostgreSQL", "TPostgresLogonForm"},
        {"MySQL", "TMysqlLogonForm"},
        {"SQL Server", "Can not find class type: UMsSqlLogonForm.TMsSqlLogonForm"},
        {"Oracle", "Cast Error: TComponent to TDBLogonForm, Real type: TOracleLogonForm"},
    };
    EnsureApplication();
    // Without this registration the Oracle case would stop at the lookup by name, as SQL Server
    // does, and never reach the cast.
    TRttiUtil::RegisterType<TOracleLogonForm>();
    for (const Case& c : cases) {
        const QString type = QString::fromLatin1(c.type);
        QString result;
        try {
            std::unique_ptr<TDBLogonForm> form = CreateLogonForm(type);
            // With no parent widget, the unique_ptr is the form's only owner.
            EXPECT_EQ(form->parent(), nullptr) << c.type;
            result = form->ClassName();
        } catch (const Exception& e) {
            result = e.Message();
        }
        EXPECT_EQ(result, QString::fromLatin1(c.result)) << c.type;
    }
}

// Where the window runs, a logon makes the logon form of its type and hands it
// its tunnel and option; the form then logs on through the logon's connection.
TEST(LogonFormOfALogon, MadeByTheLogonWithItsTunnelAndOption) {
    EnsureApplication();
    testsupport::TempDir dir;
    SettingsStore::SetFileName(dir.File(QStringLiteral("settings.ini")));
    const QString db = dir.File(QStringLiteral("b.db"));
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, QStringLiteral("create table t (n int);")});
    ASSERT_TRUE(p.waitForStarted(10000)) << "sqlite3 is missing";
    p.waitForFinished();
    {
        // The logon lives in an inner scope so that it is gone before the settings file name is
        // reset.
        TDBLogon logon(QStringLiteral("SQLite"));
        auto* form = dynamic_cast<TDBLogonForm*>(logon.LogonForm());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->ClassName(), QStringLiteral("TSqliteLogonForm"));
        EXPECT_EQ(form->parent(), nullptr);
        EXPECT_EQ(form->SSHConnection, logon.SSHConnection());
        EXPECT_EQ(form->DBLogonOption, logon.GetLogonOption());
        // The tunnel and the option are already in the form, but the connection is handed over by
        // the caller before the first click.
        form->SetConnection(logon.Connection());
        form->SetFormUseMode(fumConfig);
        form->findChild<QLineEdit*>(QStringLiteral("edtDatabase"))->setText(db);
        form->ConnectButton()->click();
        EXPECT_EQ(form->StatusLabel()->text(), QStringLiteral("Successful!"));
        EXPECT_TRUE(logon.Connection()->Connected());
        auto* option = dynamic_cast<TServerDBLogonOption*>(logon.GetLogonOption());
        ASSERT_NE(option, nullptr);
        // The form works on the logon's own option object, so the path typed into the form shows
        // up here.
        EXPECT_EQ(option->Database, db);
    }
    SettingsStore::SetFileName(QString());
}
