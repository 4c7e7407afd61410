// Links another local user plants in a shared folder (sticky and writable by
// every user, like /tmp) are written through only where the system would follow
// them: the run fails naming the link and the file it names stays as it was.
// The second user is "nobody", who makes the link with runuser.
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/DownloadServerFixture.h"
#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// Also passed to chown as the group and compared with the link's owner, so it has to be the uid of
// the account that runuser switches to.
constexpr uid_t Nobody = 65534;

// A symbolic link at link naming target, made by the user (as root: as nobody).
bool Plant(const QString& target, const QString& link, bool byNobody) {
    // Made in this process, the link belongs to the effective user; the other branch needs a
    // separate process because a link's owner is whoever creates it.
    if (!byNobody)
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
    // The exit code of ln comes back through runuser, and a process that cannot start gives a
    // negative value, so only a link that was really made counts as success.
    return QProcess::execute(QStringLiteral("runuser"),
                             {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                              QStringLiteral("ln"), QStringLiteral("-s"), target, link}) == 0;
}

// Uses lstat because stat would follow the link and report the owner of the file it names, which
// is the running user in every case.
uid_t OwnerOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_uid;
}

// Supplies the suite name and the Server that the download cases fetch from.
class PlantedLinks : public TDownloadServerTest {};

}  // namespace

// Each case puts a link to a file in a private folder where the run is about to write, runs the
// program once, and judges the outcome from the link, the linked file, the messages and the exit
// code.
TEST_F(PlantedLinks, AreFollowedOnlyWhereTheSystemWouldFollowThem) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of a second user is made as root (runuser)";
    enum TFile { Dest, BadRows, Log, Backup, Download };
    // A link is refused when three things hold together: the folder is sticky and writable by all,
    // the link is not the running user's, and its owner does not own the folder. The first five
    // rows meet all three for different files; each later row breaks one of them, for example 0777
    // drops the sticky bit, and the link is then followed.
    const struct {
        const char* Name;
        TFile File;
        bool ByNobody;        // else the user's own link
        unsigned FolderMode;  // of the shared folder
        bool FolderOfNobody;
        bool Refused;
    } cases[] = {
        {"destination of another user", Dest, true, 01777, false, true},
        {"bad-row file of another user", BadRows, true, 01777, false, true},
        {"log of another user", Log, true, 01777, false, true},
        {"backup of the bad-row file of another user", Backup, true, 01777, false, true},
        {"download target of another user", Download, true, 01777, false, true},
        {"the user's own link", Dest, false, 01777, false, false},
        {"a folder that is not sticky", Dest, true, 0777, false, false},
        {"the link of the folder's owner", Dest, true, 01777, true, false},
        {"the user's own log link", Log, false, 01777, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir home, shared;
        // The mode is set with chmod so that the umask cannot take away the write bit for others,
        // which nobody needs to create the link here.
        ASSERT_EQ(::chmod(QFile::encodeName(shared.Path()).constData(), c.FolderMode), 0);
        if (c.FolderOfNobody) {
            ASSERT_EQ(::chown(QFile::encodeName(shared.Path()).constData(), Nobody, Nobody), 0);
        }
        const QString victim = home.File(QStringLiteral("precious.txt"));
        WriteBytes(victim, "precious\n");
        const QString source = shared.File(QStringLiteral("in.csv"));
        const QString dest = shared.File(QStringLiteral("report.csv"));
        const QString bad = shared.File(QStringLiteral("in_bad.txt"));
        const QString log = shared.File(QStringLiteral("job.log"));
        const QString session = home.File(QStringLiteral("job.qlx"));
        // The row "2,Bo,extra" has three fields under a two-column header, which gives the run
        // something to reject. The Backup case keeps the clean source and gets an earlier bad-row
        // file instead.
        WriteBytes(source, c.File == BadRows ? "id,name\r\n1,Ann\r\n2,Bo,extra\r\n" : "id,name\r\n1,Ann\r\n");
        // A download is stored at the source path, so in that case the link takes the place of
        // in.csv itself.
        const QString link = c.File == Dest      ? dest
                             : c.File == BadRows ? bad
                             : c.File == Log     ? log
                             : c.File == Backup  ? bad + QStringLiteral(".bak")
                                                 : source;
        if (c.File == Backup)
            WriteBytes(bad, "an earlier run's rejects\r\n");
        // The source was written above, and making a link fails when its name is already taken.
        if (c.File == Download)
            QFile::remove(source);
        // Planted after the files are written, since a later write to the same name would go
        // through the link and change the victim during setup.
        ASSERT_TRUE(Plant(victim, link, c.ByNobody));
        // Without the expected owner a case would test another rule than the one it names.
        ASSERT_EQ(OwnerOf(link), c.ByNobody ? Nobody : ::geteuid());
        auto keys = CsvSessionKeys(source, dest);
        if (c.File == Download)
            Set(keys, QStringLiteral("SourceUrl"), Server->Url(QStringLiteral("/data.csv")));
        WriteSession(session, keys);
        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        // In the Log case the log path leads to the victim, so its text would not be the run's own
        // output; only stderr is searched there.
        const QString said = QString::fromUtf8(r.StdErr) + (c.File == Log ? QString() : Text(log));
        // Holds for both outcomes: the run may neither delete the link nor put a regular file in
        // its place, even though that would leave the victim intact.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        if (c.Refused) {
            EXPECT_EQ(ReadBytes(victim), QByteArray("precious\n"));
            // A backup made after resolving the link would appear beside the victim, where
            // comparing its bytes would not show it.
            EXPECT_FALSE(QFileInfo::exists(victim + QStringLiteral(".bak")));
            // The log is checked before the run, and named there.
            EXPECT_TRUE(said.contains(c.File == Log ? QStringLiteral("cannot write log file ") + link
                                                    : QStringLiteral("Cannot write file \"") + link +
                                                          QStringLiteral("\": it is a symbolic link of another user")))
                << said.toStdString();
            if (c.File != Backup && c.File != Log) {
                EXPECT_EQ(r.ExitCode, 1);
            }
        } else {
            EXPECT_EQ(r.ExitCode, 0) << said.toStdString();
            // Exit code 0 alone could also mean that nothing was written; changed bytes show that
            // the output went through the link.
            EXPECT_NE(ReadBytes(victim), QByteArray("precious\n"));
        }
    }
}

// A link one folder up: in the shared folder another user makes "reports",
// a link to the user's private folder. Every file the run writes under
// "reports/" (the destination, the bad-row file, the log, a download's
// target) is refused naming the link, as the system refuses such a link in
// any part of a path, and nothing in the private folder changes.
TEST_F(PlantedLinks, ALinkOnTheWayIsFollowedOnlyWhereTheSystemWouldFollowIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of a second user is made as root (runuser)";
    enum TFile { Dest, BadRows, Log, Download };
    const struct {
        const char* Name;
        TFile File;
        bool ByNobody;
        unsigned FolderMode;
        bool Refused;
    } cases[] = {
        {"destination", Dest, true, 01777, true},
        {"bad-row file", BadRows, true, 01777, true},
        {"log", Log, true, 01777, true},
        {"download target", Download, true, 01777, true},
        {"the user's own link", Dest, false, 01777, false},
        {"a folder that is not sticky", Log, true, 0777, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir home, shared;
        ASSERT_EQ(::chmod(QFile::encodeName(shared.Path()).constData(), c.FolderMode), 0);
        const QString mine = home.File(QStringLiteral("private"));
        ASSERT_TRUE(QDir().mkpath(mine));
        // Known bytes under each name the run could write, so that an overwrite shows up in the
        // comparison.
        const QStringList names{QStringLiteral("report.csv"), QStringLiteral("in_bad.txt"), QStringLiteral("job.log")};
        for (const QString& name : names)
            WriteBytes(mine + u'/' + name, "precious\n");
        WriteBytes(mine + QStringLiteral("/in.csv"), "id,name\r\n1,Ann\r\n2,Bo,extra\r\n");
        // The expected message is matched against this text, so the folder is spelled with its own
        // symbolic links resolved.
        const QString link = QFileInfo(shared.Path()).canonicalFilePath() + QStringLiteral("/reports");
        ASSERT_TRUE(Plant(mine, link, c.ByNobody));
        const QString under = shared.File(QStringLiteral("reports/"));
        // The bad-row file lies beside the source, so that case, like the download, needs its
        // source reached through the link.
        const QString source = c.File == BadRows || c.File == Download ? under + QStringLiteral("in.csv")
                                                                       : home.File(QStringLiteral("in.csv"));
        // A source under "reports/" already exists in the private folder; its path starts with the
        // shared folder, so it is left alone here.
        if (source.startsWith(home.Path()))
            WriteBytes(source, "id,name\r\n1,Ann\r\n");
        // Just the file under test passes through the link and the rest stay in home, which ties a
        // refusal to that one file.
        const QString dest =
            c.File == Dest ? under + QStringLiteral("report.csv") : home.File(QStringLiteral("out.csv"));
        const QString log = c.File == Log ? under + QStringLiteral("job.log") : home.File(QStringLiteral("job.log"));
        const QString session = home.File(QStringLiteral("job.qlx"));
        auto keys = CsvSessionKeys(source, dest);
        if (c.File == Download)
            Set(keys, QStringLiteral("SourceUrl"), Server->Url(QStringLiteral("/data.csv")));
        WriteSession(session, keys);
        // Taken after all setup and with hidden files included, so a leftover temporary file would
        // count as a difference too.
        QMap<QString, QByteArray> before;
        for (const QString& name : QDir(mine).entryList(QDir::Files | QDir::Hidden))
            before[name] = ReadBytes(mine + u'/' + name);

        const auto r = Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        const QString said = QString::fromUtf8(r.StdErr) + (c.File == Log ? QString() : Text(log));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        QMap<QString, QByteArray> after;
        for (const QString& name : QDir(mine).entryList(QDir::Files | QDir::Hidden))
            after[name] = ReadBytes(mine + u'/' + name);
        if (c.Refused) {
            EXPECT_EQ(r.ExitCode, 1) << said.toStdString();
            // Comparing whole maps catches added and removed files as well as changed contents.
            EXPECT_EQ(after, before);
            EXPECT_TRUE(said.contains(QStringLiteral("the symbolic link \"") + link +
                                      QStringLiteral("\" on its way belongs to another user")))
                << said.toStdString();
        } else {
            EXPECT_EQ(r.ExitCode, 0) << said.toStdString();
            EXPECT_NE(after, before);
        }
    }
}
