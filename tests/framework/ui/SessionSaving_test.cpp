/*
 * Follows a convert session from its save dialog to its replay by a generated shell script. The
 * save and batch dialogs are first driven directly, for name completion, refusals and password
 * masking; then TSessionManager::SaveAs opens both modally while a timer-driven pilot answers
 * them, and sh runs the resulting script. Files handed to the viewer are caught by a static hook,
 * which SetUp installs and TearDown must clear. The remaining tests cover the close query over a
 * stub page and the logons an application passes to its batch-file creator.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

#include "framework/app/UBatchOptions.h"
#include "framework/app/UDBConvertApp.h"
#include "framework/app/UQuorlane.h"
#include "framework/core/USystemUtil.h"
#include "framework/engine/UAppDatabase.h"
#include "framework/model/UConvertSession.h"
#include "framework/ui/UBatchFileCreator.h"
#include "framework/ui/UConvertSessionFormMapper.h"
#include "framework/ui/UDataConvertController.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UFileViewerForm.h"
#include "framework/ui/ULogonBatchFileCreateDlg.h"
#include "framework/ui/USessionManager.h"
#include "framework/ui/USessionSaveDlg.h"
#include "sql/UDBLogonOption.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "UiTestSupport.h"

namespace {

class SessionSaving : public uitest::UiTest {
protected:
    void SetUp() override {
        uitest::UiTest::SetUp();
        // The viewer hook is static and this lambda holds a pointer to the fixture, so TearDown
        // has to replace it before the fixture is destroyed. Until then each path handed to the
        // hook lands in Shown.
        TFileViewerForm::SetShowHook([this](const QString& file) { Shown << file; });
    }
    void TearDown() override {
        TFileViewerForm::SetShowHook({});
        uitest::UiTest::TearDown();
    }
    QStringList Shown;
    testsupport::TempDir Dir;
};

// A page controller whose validity a test sets; it counts its saves.
class TPageStub : public TDataConvertController {
    QUORLANE_CLASS(TPageStub)
public:
    bool Valid = true;
    int Saves = 0;
    bool DoValidate() override { return Valid; }
    // Counting calls instead of copying options lets CloseQueryAndSave tell whether Save got past
    // validation.
    void DoSaveSessionOptions() override { ++Saves; }
};

// Answers the modal dialogs as they open: the save dialog with a name and a
// button, the batch dialog with OK.
class TDialogPilot {
public:
    QString SessionName;
    QString SaveButton = QStringLiteral("btnSave");
    QString ProgramFile;
    // Object names of the modal windows already met. A window whose name is listed is left alone,
    // so one pilot answers a given dialog name at most once.
    QStringList Seen;
    TDialogPilot() {
        // SaveAs does not return while a dialog is open, so the answers have to come from the
        // event loop. The timer repeats because the batch dialog opens only after the save dialog
        // has been answered.
        FTimer.setInterval(20);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Step(); });
        FTimer.start();
    }

private:
    void Step() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || Seen.contains(modal->objectName()))
            return;
        // Recorded before the click, so a later tick that still finds this window open does not
        // press its button again.
        Seen << modal->objectName();
        if (auto* save = dynamic_cast<TSessionSaveDlg*>(modal)) {
            save->edtSessionFile->SetFileName(SessionName);
            // The file name is already filled in when the click is handled. SaveButton must be the
            // object name of a real button in the dialog, since findChild gives null for an
            // unknown name.
            modal->findChild<QPushButton*>(SaveButton)->click();
        } else if (auto* batch = dynamic_cast<TLogonBatchFileCreateDlg*>(modal)) {
            batch->Options().ProgramFile = ProgramFile;
            batch->btnOK->click();
        }
    }
    QTimer FTimer;
};

// Moves ownership from the base pointer to a derived one: release() gives the object up and the
// new unique_ptr takes it. The static_cast is unchecked, so the file must hold a convert session.
std::unique_ptr<TConvertSession> LoadSession(uitest::TProductFactory& factory, const QString& file) {
    std::unique_ptr<TTaskSession> session = factory.Factory.LoadSession(file);
    return std::unique_ptr<TConvertSession>(static_cast<TConvertSession*>(session.release()));
}

}  // namespace

// The save dialog completes and checks the name it is given; the check
// writes nothing: only an existing session file is there afterwards.
TEST_F(SessionSaving, SaveDialogCompletesTheFileName) {
    const QString documents = DocumentsFolder() + QStringLiteral("/Quorlane/");
    const QString existing = Dir.File(QStringLiteral("kept.qlx"));
    testsupport::WriteBytes(existing, "[Convert]\r\n");
    // An empty completed skips the name comparison, and an empty message means the name must pass
    // without any message. For example "two words" is accepted, gets an underscore and the
    // extension, and lands in the Quorlane folder under the documents.
    struct Case {
        QString typed;
        bool accepted;
        QString completed;
        QString message;
    } cases[] = {
        {QStringLiteral("two words"), true, documents + QStringLiteral("two_words.qlx"), {}},
        {QStringLiteral("   "), false, {}, QStringLiteral("Please choose/enter Sessoin file.")},
        {Dir.File(QStringLiteral("plain")), true, Dir.File(QStringLiteral("plain.qlx")), {}},
        {existing, true, existing, {}},
        {Dir.File(QStringLiteral("no/such/folder/s.qlx")), false, Dir.File(QStringLiteral("no/such/folder/s.qlx")),
         QStringLiteral("Can not create Session file \"") + Dir.File(QStringLiteral("no/such/folder/s.qlx")) +
             QStringLiteral("\": ")},
    };
    for (const Case& c : cases) {
        // Without this the message of a refused name would still be there for the next case, which
        // expects none or exactly one.
        Ui->calls.clear();
        TSessionSaveDlg dialog;
        // No session manager is involved here, so the test supplies the extension itself: "plain"
        // becomes "plain.qlx", while "kept.qlx" keeps the one it has.
        dialog.edtSessionFile->DefaultExt = QStringLiteral("qlx");
        dialog.edtSessionFile->SetFileName(c.typed);
        EXPECT_EQ(dialog.CheckFileName(), c.accepted) << c.typed.toStdString();
        if (!c.completed.isEmpty()) {
            EXPECT_EQ(dialog.edtSessionFile->FileName(), c.completed);
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(Messages().isEmpty()) << c.typed.toStdString();
            // The right side is true only for kept.qlx, which was written beforehand. For the
            // other accepted names the check must leave no file behind, not even an empty one from
            // probing the folder.
            EXPECT_EQ(QFileInfo::exists(c.completed), c.completed == existing) << c.completed.toStdString();
            EXPECT_FALSE(QFileInfo::exists(c.completed + QStringLiteral(".bak")));
        } else {
            ASSERT_EQ(Messages().size(), 1) << c.typed.toStdString();
            // Only the start is compared: for the missing folder, the expected text stops at the
            // colon and whatever follows it is left open.
            EXPECT_TRUE(Messages()[0].startsWith(c.message)) << Messages()[0].toStdString();
        }
    }
    // An accepted existing name must keep its content, so the check may not truncate or rewrite
    // the file.
    EXPECT_EQ(testsupport::ReadBytes(existing), QByteArray("[Convert]\r\n"));
}

// Log and batch names replace only the last extension; missing names are refused.
TEST_F(SessionSaving, BatchDialogDerivesAndChecksNames) {
    TLogonBatchFileCreateDlg dialog;
    // The folder name holds ".qlx" too. Replacing every occurrence would give "jobs.log.d/s.log";
    // only the extension of "s.qlx" may change.
    const QString session = Dir.File(QStringLiteral("jobs.qlx.d/s.qlx"));
    dialog.SetSessionFile(session);
    EXPECT_EQ(dialog.edtLogFile->FileName(), Dir.File(QStringLiteral("jobs.qlx.d/s.log")));
    EXPECT_EQ(dialog.edtBatchFile->FileName(), Dir.File(QStringLiteral("jobs.qlx.d/s.sh")));

    // Each row leaves exactly one of the three names empty and expects the message for that field
    // alone.
    struct Case {
        QString session, log, batch, message;
    } cases[] = {
        {{}, QStringLiteral("a.log"), QStringLiteral("a.sh"), QStringLiteral("Please enter sessoin file name.")},
        {QStringLiteral("a.qlx"), {}, QStringLiteral("a.sh"), QStringLiteral("Please enter log file name.")},
        {QStringLiteral("a.qlx"), QStringLiteral("a.log"), {}, QStringLiteral("Please enter batch file name.")},
    };
    for (const Case& c : cases) {
        Ui->calls.clear();
        dialog.edtSessionFile->SetFileName(c.session);
        dialog.edtLogFile->SetFileName(c.log);
        // An empty name has to stay empty, since joining it to the folder would give a path and
        // hide the missing field. The others go into the temporary folder, where the last check
        // looks for a.sh.
        dialog.edtBatchFile->SetFileName(c.batch.isEmpty() ? QString() : Dir.File(c.batch));
        // Calling the handler directly avoids a modal loop, so no pilot is needed and one dialog
        // can serve all rows.
        dialog.btnOKClick();
        EXPECT_EQ(Messages(), QStringList{c.message});
        EXPECT_FALSE(dialog.Created);
        EXPECT_TRUE(Shown.isEmpty());
    }
    EXPECT_FALSE(QFileInfo::exists(Dir.File(QStringLiteral("a.sh"))));
}

namespace {

// A logon whose parameters are given as they are.
class TParamsLogon : public TObject, public TAppLogonOption {
public:
    explicit TParamsLogon(const QString& params) : FParams(params) {}
    bool Validate() override { return true; }
    QString GetErrorText() const override { return QString(); }
    void SaveToIni(const QString&, const QString&) const override {}
    QString GetTypeName() const override { return QStringLiteral("Test DB"); }
    QString GetCmdLineParams() const override { return FParams; }

private:
    QString FParams;
};

}  // namespace

// The database panels show each logon the creator holds: its type name and
// its parameters, never a password's value.
TEST_F(SessionSaving, BatchDialogShowsTheLogonsWithoutPasswords) {
    TPostgresDBLogonOption source;
    source.Server = QStringLiteral("db.example.org");
    source.UserName = QStringLiteral("ann");
    source.Database = QStringLiteral("sales");
    source.Password = QStringLiteral("secret");
    TLogonBatchFileCreator creator;
    // The creator gets plain pointers to the logons; source is declared before the creator and the
    // dialog and so outlives both.
    creator.SourceDBLogon = &source;
    // A null logon is valid and must leave both labels of its panel empty.
    creator.TargetDBLogon = nullptr;
    std::unique_ptr<TBatchFileCreateDlg> made = creator.CreateDialog();
    auto* dialog = dynamic_cast<TLogonBatchFileCreateDlg*>(made.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->lblSourceDBType->text(), QStringLiteral("PostgreSQL"));
    // Together with the next check this also means that GetCmdLineParams() itself does not give
    // the password in plain text for this logon.
    EXPECT_EQ(dialog->lblSourceDBOptionString->text(), source.GetCmdLineParams());
    EXPECT_FALSE(dialog->lblSourceDBOptionString->text().contains(QStringLiteral("secret")));
    EXPECT_EQ(dialog->lblDestDBType->text(), QString());
    EXPECT_EQ(dialog->lblDestDBOptionString->text(), QString());

    // The key matches in any case and also at the end of a longer one, as in ssh_password. The
    // value becomes six asterisks whatever its length; a bare value ends at the blank and comes
    // out quoted, and an unclosed quote is masked to the end of the text.
    const struct {
        const char *params, *shown;
    } cases[] = {
        {R"(server="h" password="p w" database="d")", R"(server="h" password="******" database="d")"},
        {R"(Password="x")", R"(Password="******")"},
        {R"(ssh_password="x" user="u")", R"(ssh_password="******" user="u")"},
        {R"(password=bare next="1")", R"(password="******" next="1")"},
        {R"(password="unclosed)", R"(password="******")"},
        {R"(server="h")", R"(server="h")"},
    };
    for (const auto& c : cases) {
        TParamsLogon logon{QString::fromLatin1(c.params)};
        dialog->SetLogons(nullptr, &logon);
        EXPECT_EQ(dialog->lblDestDBType->text(), QStringLiteral("Test DB"));
        EXPECT_EQ(dialog->lblDestDBOptionString->text(), QString::fromLatin1(c.shown)) << c.params;
    }
}

// The script quotes every name so the shell passes it unchanged.
TEST_F(SessionSaving, ScriptQuotesEveryName) {
    TBatchOptions options;
    options.ProgramFile = QStringLiteral("/opt/q/quorlane");
    options.SessionFile = QStringLiteral("/jobs/it's $HOME `x`/a.qlx");
    options.LogFile = QStringLiteral("/jobs/it's $HOME `x`/a.log");
    // Inside single quotes sh leaves $HOME and backticks alone, so only the quote itself needs
    // care: it's is written 'it'\''s', which closes the string, adds an escaped quote and opens it
    // again. With exec the program replaces the shell, so its exit code is the script's.
    EXPECT_EQ(options.ScriptText(), QByteArray("#!/bin/sh\n"
                                               "exec '/opt/q/quorlane' session='/jobs/it'\\''s $HOME `x`/a.qlx' "
                                               "logfile='/jobs/it'\\''s $HOME `x`/a.log'\n"));
}

// Saving through the dialogs writes the session and a script that, run by sh,
// converts the session, also from folders whose names hold ', $ and blanks.
TEST_F(SessionSaving, BatchScriptReplaysTheSession) {
    const QString binary = testsupport::QuorlaneBinary();
    ASSERT_FALSE(binary.isEmpty());
    ASSERT_TRUE(QFileInfo(binary).isExecutable()) << binary.toStdString();
    const QString folder = Dir.File(QStringLiteral("it's a $HOME dir"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + QStringLiteral("/in put.csv");
    ASSERT_TRUE(QFile::copy(testsupport::DataPath(QStringLiteral("text/people_utf8.csv")), source));
    const QString dest = folder + QStringLiteral("/out $x.csv");
    const QString draft = Dir.File(QStringLiteral("draft.qlx"));
    e2e::WriteSession(draft, e2e::CsvSessionKeys(source, dest));

    uitest::TProductFactory factory;
    std::unique_ptr<TConvertSession> session = LoadSession(factory, draft);
    TLogonBatchFileCreator creator;
    TSessionManager manager(&creator);
    // Has to exist before SaveAs is called, because that call returns only after both dialogs have
    // been answered.
    TDialogPilot pilot;
    pilot.SessionName = folder + QStringLiteral("/my 'job'");
    // This button leads on to the batch dialog; the order of names in Seen confirms that the save
    // dialog came first.
    pilot.SaveButton = QStringLiteral("btnBatch");
    pilot.ProgramFile = binary;
    EXPECT_TRUE(manager.SaveAs(session.get()));

    const QString sessionFile = folder + QStringLiteral("/my 'job'.qlx");
    const QString script = folder + QStringLiteral("/my 'job'.sh");
    EXPECT_EQ(pilot.Seen, (QStringList{"SessionSaveDlg", "LogonBatchFileCreateDlg"}));
    EXPECT_EQ(session->FileName(), sessionFile);
    EXPECT_TRUE(QFileInfo::exists(sessionFile));
    EXPECT_EQ(Shown, QStringList{script});
    EXPECT_EQ(Messages(), QStringList{QStringLiteral("File ") + script + QStringLiteral(" Created.")});
    EXPECT_TRUE(QFileInfo(script).isExecutable());

    QProcess sh;
    // Started from the root folder, the script can work only if the names written in it do not
    // depend on the current folder.
    sh.setWorkingDirectory(QDir::rootPath());
    sh.start(QStringLiteral("sh"), {script});
    ASSERT_TRUE(sh.waitForFinished(60000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().toStdString();
    // Records are compared, not bytes, so a different quoting or line ending in the output does
    // not count as a difference.
    EXPECT_EQ(testsupport::PythonCsvRecords(dest), testsupport::PythonCsvRecords(source));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/my 'job'.log")));
}

// Closing asks nothing for an unchanged session; an invalid page keeps the wizard
// open and shows no save dialog; Save refuses an invalid page before copying it.
TEST_F(SessionSaving, CloseQueryAndSave) {
    const QString file = Dir.File(QStringLiteral("s.qlx"));
    testsupport::WriteBytes(Dir.File(QStringLiteral("a.csv")), "x,y\r\n1,2\r\n");
    e2e::WriteSession(file, e2e::CsvSessionKeys(Dir.File(QStringLiteral("a.csv")), Dir.File(QStringLiteral("b.csv"))));
    uitest::TProductFactory factory;
    std::unique_ptr<TConvertSession> session = LoadSession(factory, file);
    TLogonBatchFileCreator creator;
    TSessionManager manager(&creator);
    TConvertSessionFormMapper mapper;
    TPageStub page;
    mapper.AddController(&page);
    TConvertSessionSaveLoadAgent agent(&mapper);
    agent.SetSession(session.get());
    agent.SetSessionManager(&manager);

    EXPECT_TRUE(agent.CloseQuery());
    EXPECT_TRUE(Ui->calls.isEmpty());

    // One changed option is enough to make the session count as changed, so the next CloseQuery
    // has to ask.
    session->MiscOptions()->ErrorsToAllow = 3;
    page.Valid = false;
    EXPECT_FALSE(agent.CloseQuery());
    ASSERT_EQ(Ui->calls.size(), 1);
    EXPECT_TRUE(Ui->calls[0].startsWith(QStringLiteral("Ask:Confirmation:Save changed session now?\r\n")));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // CloseQuery may already have reached the page, so the counter starts again and the zero below
    // speaks for Save alone.
    page.Saves = 0;
    EXPECT_FALSE(agent.Save());
    EXPECT_EQ(page.Saves, 0);
}

namespace {

// An application with SQLite databases on both sides.
class TSqliteLogonApp : public TDBConvertApp {
public:
    std::unique_ptr<TSessionObjectFactory> CreateSessionObjectFactory() override { return nullptr; }
    int RunGUI() override { return 0; }
    // The two sides spell the type differently, "SQLite" here and "Sqlite" for the target, and the
    // test expects a logon for both.
    void GetSourceDBType() override { FSourceDBType = QStringLiteral("SQLite"); }
    void GetTargetDBType() override { FTargetDBType = QStringLiteral("Sqlite"); }
    bool SameSourceAndTarget() const override { return false; }
};

}  // namespace

// The application's batch-file creator keeps the logons of its databases for
// the batch dialog; this product has none.
TEST(BatchFileCreator, KeepsTheApplicationsDatabaseLogons) {
    {
        // The enclosing block destroys this application before TQuorlane::Instance() is asked for
        // below.
        TSqliteLogonApp app;
        // A separate step after construction, because virtual calls made in a base constructor
        // would not reach the overrides of TSqliteLogonApp.
        app.AfterConstruction();
        auto* creator = dynamic_cast<TLogonBatchFileCreator*>(app.BatchFileCreator());
        ASSERT_NE(creator, nullptr);
        ASSERT_NE(app.GetSourceDBLogon(), nullptr);
        ASSERT_NE(app.GetTargetDBLogon(), nullptr);
        EXPECT_NE(app.GetSourceDBLogon(), app.GetTargetDBLogon());
        EXPECT_EQ(creator->SourceDBLogon, app.GetSourceDBLogon());
        EXPECT_EQ(creator->TargetDBLogon, app.GetTargetDBLogon());
    }
    auto* creator = dynamic_cast<TLogonBatchFileCreator*>(TQuorlane::Instance()->BatchFileCreator());
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->SourceDBLogon, nullptr);
    EXPECT_EQ(creator->TargetDBLogon, nullptr);
    // Releases the shared instance so that it does not carry over into later tests of the same
    // process.
    TQuorlane::FreeInstance();
}
