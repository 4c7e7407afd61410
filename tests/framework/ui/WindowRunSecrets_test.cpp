// A window run of a session whose address holds a user, a password and a
// token: the run's recent session, the debug log, Help > Show Log, the error
// report (its dialog and what it posts to the maker's server, on 127.0.0.1)
// and the convert page show the address without them.
#include <gtest/gtest.h>
#include <memory>

#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <sys/stat.h>

#include "framework/core/UDebugHelper.h"
#include "framework/core/UExceptionStat.h"
#include "framework/core/URunMode.h"
#include "framework/ui/UConvertWizard.h"
#include "framework/ui/UExceptionReportDlg.h"
#include "framework/ui/ULogViewerForm.h"
#include "framework/ui/UMainForm.h"
#include "framework/ui/UWizardFrame.h"
#include "support/DownloadServerFixture.h"
#include "support/E2ESupport.h"
#include "support/MakerServerFixture.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"

namespace {

const char* const kSecrets[] = {"alice", "Pw0rdS3cret", "TOK3N999"};

unsigned ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? unsigned(st.st_mode & 0777) : 0u;
}

QString LogPart(const QJsonObject& report) {
    for (const auto& part : report[QStringLiteral("parts")].toArray())
        if (part.toObject()[QStringLiteral("name")].toString() == QLatin1String("log"))
            return QString::fromUtf8(
                QByteArray::fromBase64(part.toObject()[QStringLiteral("data")].toString().toLatin1()));
    return QString();
}

}  // namespace

TEST(WindowRunSecrets, NoRoadShowsOrSendsTheAddressSecrets) {
    TMakerServer maker;
    ASSERT_TRUE(maker.Started());
    auto web = std::make_unique<TDownloadServer>();
    ASSERT_TRUE(web->Started()) << "the python3 download server did not start";
    TUiTestScope scope;
    uitest::TProductFactory factory;
    SettingsStore::SetFileName(maker.Folder() + QStringLiteral("/settings.ini"));
    maker.UseIt();
    maker.SetFile(QStringLiteral("reply.html"), "<html><body>Thanks</body></html>");
    const QString plain = web->Url(QStringLiteral("/data.csv"));
    const QString url = QString(plain).replace(QStringLiteral("http://"), QStringLiteral("http://alice:Pw0rdS3cret@")) +
                        QStringLiteral("?token=TOK3N999");
    const QString shown = plain + QStringLiteral("?token=***");
    // An earlier run's recent session: readable by all, with a key this run has not.
    const QString recent = scope.File(QStringLiteral("data/Quorlane/recent.qlx"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(recent).absolutePath()));
    testsupport::WriteBytes(recent, "[Convert]\r\nDestDBType=SQLite\r\nSourceUrl=http://bob:Old@h/x\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(recent).constData(), 0644), 0);

    const QString session = scope.File(QStringLiteral("job.qlx"));
    auto keys = e2e::CsvSessionKeys(scope.File(QStringLiteral("data.csv")), scope.File(QStringLiteral("out.csv")));
    e2e::Set(keys, QStringLiteral("SourceUrl"), url);
    e2e::WriteSession(session, keys);

    struct TSeen {
        QString Road, Text;
    };
    std::vector<TSeen> seen;
    TMainForm form;
    SetWizardRunner(&RunConvertWizard);
    TExceptionStat::Start();
    TExceptionStat::SetReportHook(&ShowExceptionReport);
    RunMode::SetGUI(true);
    scope.OnModal = [&](QDialog& d) {
        if (auto* frame = dynamic_cast<TWizardFrame*>(&d)) {
            // Page by page to Convert (from the Url page, as an opened session
            // with an address starts there): the run, whose download finds the
            // server gone and fails, an error for the report.
            for (int step = 0; step < 8 && frame->windowTitle() != QStringLiteral("Convert"); ++step) {
                if (frame->windowTitle() == QStringLiteral("Summary"))
                    web.reset();
                frame->btnNext->click();
            }
            const auto* memo = frame->findChild<QPlainTextEdit*>(QStringLiteral("memOutput"));
            EXPECT_NE(memo, nullptr);
            seen.push_back({QStringLiteral("the convert page"), memo ? memo->toPlainText() : QString()});
            return int(QDialog::Rejected);
        }
        if (auto* report = dynamic_cast<TExceptionReportDlg*>(&d)) {
            seen.push_back({QStringLiteral("the debug log"), TDebugHelper::GetLog()});
            form.ShowLog1Click();  // Help > Show Log, while the report is open
            seen.push_back({QStringLiteral("the report's log"), report->memLog->toPlainText()});
            seen.push_back({QStringLiteral("the report's fields"), report->memFields->toPlainText()});
            seen.push_back({QStringLiteral("the report's message"), report->lblMessage->text()});
            report->OKBtn->click();
            return report->result();
        }
        if (auto* viewer = dynamic_cast<TLogViewerForm*>(&d))
            seen.push_back({QStringLiteral("Help > Show Log"), viewer->memLog->toPlainText()});
        return int(QDialog::Rejected);
    };
    form.OpenSessionFile(session);
    RunMode::SetGUI(false);
    TExceptionStat::SetReportHook({});
    TExceptionStat::Stop();
    SetWizardRunner({});

    EXPECT_EQ(scope.Shown, (QStringList{"WizardFrame", "ExceptionReportDlg", "LogViewerForm", "WebBrowserForm"}))
        << scope.Recorder->calls.join('\n').toStdString();
    seen.push_back({QStringLiteral("the report sent"), LogPart(maker.Report())});
    seen.push_back({QStringLiteral("recent.qlx"), QString::fromUtf8(testsupport::ReadBytes(recent))});
    for (const TSeen& s : seen) {
        SCOPED_TRACE(s.Road.toStdString());
        for (const char* secret : kSecrets)
            EXPECT_FALSE(s.Text.contains(QLatin1String(secret))) << secret << "\n" << s.Text.toStdString();
    }
    // The dump of the run is there, and the report sent it.
    for (const TSeen& s : seen)
        if (s.Road != QLatin1String("the report's message") && s.Road != QLatin1String("the report's fields") &&
            s.Road != QLatin1String("the convert page"))
            EXPECT_TRUE(s.Text.contains(QStringLiteral("SourceUrl=") + shown)) << s.Road.toStdString() << "\n"
                                                                               << s.Text.toStdString();

    // recent.qlx holds this run's keys alone, readable by the user alone.
    EXPECT_EQ(ModeOf(recent), 0600u);
    const QString text = QString::fromUtf8(testsupport::ReadBytes(recent));
    EXPECT_FALSE(text.contains(QStringLiteral("DestDBType"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("bob"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DestFile=") + scope.File(QStringLiteral("out.csv"))))
        << text.toStdString();
}
