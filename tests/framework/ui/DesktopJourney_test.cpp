// The window's journey with a saved session: Open a Saved Session, then Next
// to Convert with nothing touched. The window writes what the command line
// writes from the same file. Runs offscreen, and under Xvfb as its own entry.
#include <gtest/gtest.h>

#include <QFile>
#include <QPushButton>
#include <QTest>

#include "framework/ui/UConvertWizard.h"
#include "framework/ui/UMainForm.h"
#include "framework/ui/UWizardFrame.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"

// The session lists its columns in output order (Columns 4|2|1, one column
// left out) and keeps a column of numbers as text (TextFields).
TEST(DesktopJourney, OpenedSessionConvertsAsTheCommandLine) {
    TUiTestScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("orders.csv");
    testsupport::WriteBytes(source,
                            "id,name,day,amount\r\n1,Ann,13/01/2024,007\r\n2,Bo,05/06/2024,1e3\r\n"
                            "3,Cy,01/02/2024,2.5\r\n");
    const QString dest = scope.File("orders out.csv");
    const QString session = scope.File("orders.qlx");
    auto keys = e2e::CsvSessionKeys(source, dest);
    e2e::Set(keys, QStringLiteral("Columns"), QStringLiteral("4|2|1"));
    e2e::Set(keys, QStringLiteral("SelectedColumnNames"), QStringLiteral("amount|name|id"));
    e2e::Set(keys, QStringLiteral("Fields"), QStringLiteral("Amt***|Who***|Id***"));
    e2e::Set(keys, QStringLiteral("TextFields"), QStringLiteral("Amt"));
    e2e::WriteSession(session, keys);

    SetWizardRunner(&RunConvertWizard);
    QStringList titles;
    scope.OnModal = [&](QDialog& d) {
        auto* frame = dynamic_cast<TWizardFrame*>(&d);
        if (!frame)
            return int(QDialog::Rejected);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        titles << frame->windowTitle();
        frame->btnNext->click();
        titles << frame->windowTitle();
        return int(QDialog::Rejected);
    };
    {
        TMainForm form;
        form.OpenSessionFile(session);
    }
    SetWizardRunner({});
    EXPECT_EQ(titles, (QStringList{"Summary", "Convert"})) << scope.Recorder->calls.join('\n').toStdString();
    const QByteArray fromWindow = testsupport::ReadBytes(dest);
    EXPECT_EQ(e2e::CsvRecords(dest), (QStringList{R"(["Amt", "Who", "Id"])", R"(["007", "Ann", "1"])",
                                                  R"(["1e3", "Bo", "2"])", R"(["2.5", "Cy", "3"])"}));

    ASSERT_TRUE(QFile::remove(dest));
    const testsupport::ProcessResult run = e2e::Quorlane({QStringLiteral("session=") + session});
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    EXPECT_EQ(testsupport::ReadBytes(dest), fromWindow);
}
