// What a folder run can not read: a subfolder the user may not read or list, a
// path longer than the system takes, a link the filter takes that leads
// nowhere (also when SelectedFiles names it) and a data folder the user may not
// read. Each fails its item, or the run, naming it and the system's reason; the
// other files are converted, and the exit status is 1. The runs meet the file
// modes: run as root, they are made by a second local user.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

QString Reason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

struct TFaultJob {
    TempDir Dir;
    QString In = Dir.File(QStringLiteral("in"));
    QString Out = Dir.File(QStringLiteral("out"));
    QString Home = Dir.File(QStringLiteral("home"));
    QString Session = Dir.File(QStringLiteral("job.qlx"));
    QString Log = Dir.File(QStringLiteral("job.log"));
    QList<QPair<QString, QString>> Keys;
    QString User;
    QList<QPair<QString, int>> Modes;  // given to folders once the tree is the user's

    TFaultJob() {
        for (const QString& folder : {In, Out, Home, In + QStringLiteral("/sub")})
            QDir().mkpath(folder);
        WriteBytes(In + QStringLiteral("/a.csv"), "id,name\r\n1,Ann\r\n");
        WriteBytes(In + QStringLiteral("/sub/b.csv"), "id,name\r\n2,Bob\r\n");
        Keys = {{"ConvertType", "FileToFile"},
                {"SourceType", "CsvSet"},
                {"DestType", "Csv"},
                {"DataFolder", In},
                {"Filter", "*.csv"},
                {"Recursive", "1"},
                {"SourceEncodingName", "UTF-8"},
                {"SourceDelimiter", ","},
                {"SourceQuotedBy", "\""},
                {"SourceHeader", "-1"},
                {"Encoding", "UTF-8"},
                {"DestDelimiter", ","},
                {"DestQuotedBy", "\""},
                {"DestHeader", "-1"},
                {"ErrorsToAllow", "50"},
                {"DestFile", Out + QStringLiteral("/all.csv")}};
    }
    ~TFaultJob() {
        // Folders this process may not enter otherwise, and paths too long for Qt to remove.
        for (const auto& [folder, mode] : Modes)
            ::chmod(QFile::encodeName(folder).constData(), 0700);
        QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), Dir.Path()});
    }
    void Lock(const QString& folder, int mode) { Modes.append({folder, mode}); }
    QString Output(const testsupport::ProcessResult& r) const {
        return QString::fromLocal8Bit(r.StdErr) + QLatin1Char('\n') + Text(Log);
    }
    testsupport::ProcessResult Run() {
        WriteSession(Session, Keys);
        testsupport::GiveTo(Dir.Path(), User);
        for (const auto& [folder, mode] : Modes)
            EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(mode)), 0) << folder.toStdString();
        testsupport::RunOptions options;
        options.Home = Home;
        options.User = User;
        return testsupport::RunQuorlane({QStringLiteral("session=") + Session, QStringLiteral("logfile=") + Log},
                                        options);
    }
};

// Folders of 200-character names, nested until their path is longer than the
// system takes (PATH_MAX, 4096 bytes), made one below the other; a file lies
// in the first and in the last. The path of the first folder past the limit.
QString MakeDeepTree(const QString& top) {
    const QByteArray name(200, 'd');
    int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY);
    QString path = top;
    QString first;
    for (int level = 1; fd >= 0 && level <= 22; ++level) {
        ::mkdirat(fd, name.constData(), 0755);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += QLatin1Char('/') + QString::fromLatin1(name);
        if (first.isEmpty() && QFile::encodeName(path).size() >= 4096)
            first = path;
        if (fd >= 0 && (level == 1 || level == 22)) {
            const int file = ::openat(fd, "deep.csv", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const char text[] = "id,name\r\n3,Cruz\r\n";
            EXPECT_EQ(::write(file, text, sizeof text - 1), ssize_t(sizeof text - 1));
            ::close(file);
        }
    }
    EXPECT_GE(fd, 0) << "the deep tree could not be made";
    ::close(fd);
    return first;
}

// How one case of a many-to-one run makes what the run can not read.
struct TFault {
    const char* Name;
    int Mode;           // given to the folder "locked" (-1: no such folder)
    bool Deep;          // a tree deeper than the system's path limit
    const char* Link;   // a link the filter takes, to this missing file
    const char* Named;  // below the data folder, as the message names it
    int Error;
};

// Many files into one, recursively: the fault fails its item with its name
// and the system's reason; the files that can be read are all in the destination.
void ExpectItemFails(const TFault& c, const QString& user) {
    SCOPED_TRACE(c.Name);
    TFaultJob job;
    job.User = user;
    QString named = c.Named ? job.In + QLatin1Char('/') + QLatin1String(c.Named) : QString();
    QStringList expected = {R"(["id", "name"])", R"(["1", "Ann"])", R"(["2", "Bob"])"};
    if (c.Mode >= 0) {
        QDir().mkpath(job.In + QStringLiteral("/locked"));
        WriteBytes(job.In + QStringLiteral("/locked/c.csv"), "id,name\r\n9,Locked\r\n");
        job.Lock(job.In + QStringLiteral("/locked"), c.Mode);
    }
    if (c.Deep) {
        named = MakeDeepTree(job.In);
        expected.insert(2, R"(["3", "Cruz"])");  // "dddd…/deep.csv" comes before "sub/b.csv"
    }
    if (c.Link)
        ASSERT_EQ(::symlink(c.Link, QFile::encodeName(job.In + QStringLiteral("/feb.csv")).constData()), 0);
    const auto r = job.Run();
    const QString output = job.Output(r);
    EXPECT_EQ(r.ExitCode, 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1Char('"') + named + QStringLiteral("\": ")) ||
                output.contains(QLatin1Char('"') + named + QStringLiteral("\", ")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(Reason(c.Error))) << output.toStdString();
    if (c.Link)
        EXPECT_TRUE(output.contains(QLatin1String(c.Link))) << output.toStdString();
    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/all.csv")), expected);
}

}  // namespace

TEST(UnreadableSources, AFolderTheUserMayNotReadFailsItsItem) {
    QString user;
    if (!testsupport::ModesUser(user))
        GTEST_SKIP() << "root passes every file mode by, and no second local user can run quorlane here";
    const TFault cases[] = {
        {"a subfolder the user may not read", 0000, false, nullptr, "locked", EACCES},
        {"a subfolder the user may not list (-wx)", 0300, false, nullptr, "locked", EACCES},
        {"a subfolder whose files may not be looked at (r--)", 0400, false, nullptr, "locked/c.csv", EACCES},
    };
    for (const TFault& c : cases)
        ExpectItemFails(c, user);
}

TEST(UnreadableSources, APathOverTheLengthLimitOrABrokenLinkFailsItsItem) {
    const TFault cases[] = {
        {"a path over the system's length limit", -1, true, nullptr, nullptr, ENAMETOOLONG},
        {"a broken link the filter takes", -1, false, "/nonexistent/share/feb.csv", "feb.csv", ENOENT},
    };
    for (const TFault& c : cases)
        ExpectItemFails(c, QString());
}

// Each file into its own output: a file list naming a link that leads nowhere
// fails that item with the link's target and the reason, not as a file that
// "is not in" the folder.
TEST(UnreadableSources, AFileListNamingABrokenLinkFailsThatItem) {
    TFaultJob job;
    ASSERT_EQ(
        ::symlink("/nonexistent/share/feb.csv", QFile::encodeName(job.In + QStringLiteral("/feb.csv")).constData()), 0);
    Set(job.Keys, QStringLiteral("DestType"), QStringLiteral("CsvSet"));
    Set(job.Keys, QStringLiteral("DestFolder"), job.Out);
    Set(job.Keys, QStringLiteral("SelectedFiles"), QStringLiteral("a.csv,feb.csv"));
    const auto r = job.Run();
    const QString output = job.Output(r);
    EXPECT_EQ(r.ExitCode, 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("Cannot read \"") + job.In +
                                QStringLiteral("/feb.csv\", a link to \"/nonexistent/share/feb.csv\": ") +
                                Reason(ENOENT)))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("is not in"))) << output.toStdString();
    EXPECT_EQ(CsvRecords(job.Out + QStringLiteral("/a.csv")), (QStringList{R"(["id", "name"])", R"(["1", "Ann"])"}));
}

// A data folder the user may not read is named as such, with the system's
// reason, not as a folder without files.
TEST(UnreadableSources, AnUnreadableDataFolderIsNamedAsSuch) {
    TFaultJob job;
    if (!testsupport::ModesUser(job.User))
        GTEST_SKIP() << "root passes every file mode by, and no second local user can run quorlane here";
    job.Lock(job.In, 0300);
    const auto r = job.Run();
    const QString output = job.Output(r);
    EXPECT_EQ(r.ExitCode, 1) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("No file to convert: the folder \"") + job.In +
                                QStringLiteral("\" cannot be read: ") + Reason(EACCES)))
        << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("no file that the Filter"))) << output.toStdString();
    EXPECT_FALSE(QFile::exists(job.Out + QStringLiteral("/all.csv")));
}
