/*
 * Carries a source and a target logon from option objects into the files of a batch run, and
 * checks what arrives there. One test validates, writes, and then loads the session file into
 * fresh logon objects; the other makes validation fail at successive stages. The options hold
 * plain pointers to the logons, so the logons are declared first and outlive them. Validation
 * comes before writing, and its failure text is left in the options object.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "framework/app/UBatchOptions.h"
#include "sql/UDBLogonOption.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// The batch file's session gets the logons in the sections the command line
// logs on from; what it reads back there is what was written.
TEST(LogonBatchOptions, WritesEachLogonIntoItsSectionOfTheSession) {
    TempDir dir;
    const QString session = dir.File(QStringLiteral("s.qlx"));
    // The session exists beforehand with content of its own, so that writing the logons can be
    // seen to add to the file and not replace it.
    WriteBytes(session, "[Session]\nSourceType=Csv\n");
    TPostgresDBLogonOption source;
    source.Server = QStringLiteral("db.example.org");
    // Differs from the default 5432, so a port lost on the way would show.
    source.Port = 5433;
    source.UserName = QStringLiteral("ann");
    source.Database = QStringLiteral("sales");
    source.UseSSH = true;
    source.SSHOption().SSHHost = QStringLiteral("gate.example.org");
    source.SSHOption().SSHUserName = QStringLiteral("tunnel");
    TSqliteDBLogonOption target;
    target.Database = dir.File(QStringLiteral("out.db"));

    TLogonBatchOptions options;
    options.SessionFile = session;
    options.LogFile = dir.File(QStringLiteral("s.log"));
    options.BatchFile = dir.File(QStringLiteral("s.sh"));
    options.SourceDBLogon = &source;
    options.TargetDBLogon = &target;
    // Stops the test here on failure, so that nothing is written from options that did not
    // validate.
    ASSERT_TRUE(options.Validate()) << options.ErrorText.toStdString();
    options.WriteBatchFile();

    EXPECT_TRUE(QFileInfo(options.BatchFile).isExecutable());
    EXPECT_TRUE(ReadBytes(session).contains("SourceType=Csv"));  // the session itself stays
    // A fresh object: values that match can only have come from the file.
    TPostgresDBLogonOption readSource;
    readSource.LoadFromIni(session, QStringLiteral("SourceDB"));
    EXPECT_EQ(readSource.Server, source.Server);
    EXPECT_EQ(readSource.Port, 5433);
    EXPECT_EQ(readSource.UserName, source.UserName);
    EXPECT_EQ(readSource.Database, source.Database);
    EXPECT_TRUE(readSource.UseSSH);
    EXPECT_EQ(readSource.SSHOption().SSHHost, QStringLiteral("gate.example.org"));
    EXPECT_EQ(readSource.SSHOption().SSHUserName, QStringLiteral("tunnel"));
    TSqliteDBLogonOption readTarget;
    readTarget.LoadFromIni(session, QStringLiteral("TargetDB"));
    EXPECT_EQ(readTarget.Database, target.Database);
    // The target never turned SSH on; the source's setting must not reach the other section.
    EXPECT_FALSE(readTarget.UseSSH);
}

// Validation: the batch file's own names first, then the source's logon,
// then the target's; the first failure's text is the options' text.
TEST(LogonBatchOptions, ValidationTakesTheTextOfTheFirstLogonThatFails) {
    TPostgresDBLogonOption noServer;
    noServer.Database = QStringLiteral("sales");
    TSqliteDBLogonOption noDatabase;
    struct Case {
        const char* what;
        QString sessionFile;
        TAppLogonOption* source;
        TAppLogonOption* target;
        const char* error;
    };
    const QString s = QStringLiteral("s.qlx");
    // Every case has a target without a database, so the text shows how far validation got. A null
    // source is passed over, which lets the target's text through in the last case.
    const Case cases[] = {
        {"no session file", QString(), &noServer, &noDatabase, "Please enter sessoin file name."},
        {"source first", s, &noServer, &noDatabase, "Please enter the server."},
        {"then the target", s, nullptr, &noDatabase, "Please enter the database file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLogonBatchOptions options;
        options.SessionFile = c.sessionFile;
        options.LogFile = QStringLiteral("s.log");
        options.BatchFile = QStringLiteral("s.sh");
        options.SourceDBLogon = c.source;
        options.TargetDBLogon = c.target;
        EXPECT_FALSE(options.Validate());
        EXPECT_EQ(options.ErrorText, QLatin1String(c.error));
    }
}
