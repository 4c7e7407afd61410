// One session, one run: a saved session opened in the window (offscreen) and
// taken Next to Convert writes what the command line writes from the same
// file, and the file the window saves runs on the command line as the window
// ran it. Each test runs both roads on real files.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableWidget>

#include "framework/core/URunMode.h"
#include "framework/ui/U1To1Wizard.h"
#include "framework/ui/UFieldMapView.h"
#include "framework/ui/UWizardFrame.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "support/WindowReplay.h"
#include "tests/framework/ui/DeskTestScope.h"
#include "tests/framework/ui/LocalWebFolder.h"

namespace {

using Keys = QList<QPair<QString, QString>>;

// The window's run mode, as the application sets it for the window, and a
// scope of the test's own (UI services, settings, modal dialogs) around it.
class TWindowScope : public TUiTestScope {
public:
    TWindowScope() { RunMode::SetGUI(true); }
    ~TWindowScope() { RunMode::SetGUI(false); }
};

// The current folder while it lives: the folder a window is started in.
class TStartedIn {
public:
    explicit TStartedIn(const QString& folder) : FSaved(QDir::currentPath()) {
        QDir().mkpath(folder);
        QDir::setCurrent(folder);
    }
    ~TStartedIn() { QDir::setCurrent(FSaved); }

private:
    QString FSaved;
};

// The command line on the session, started in the folder given.
testsupport::ProcessResult CommandLine(const QString& session, const QString& folder) {
    return e2e::Quorlane({QStringLiteral("session=") + session}, folder);
}

// The grid of the field map on the Target page.
QTableWidget* FieldGrid(TWizardFrame& frame, TConvertWizard& wizard) {
    return frame.Page(wizard.TargetIndex())->findChild<QTableWidget*>(QStringLiteral("grdFields"));
}

QStringList Column(QTableWidget* grid, int column) {
    QStringList texts;
    for (int row = 0; grid && row < grid->rowCount(); ++row)
        texts << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return texts;
}

// Takes the file away and gives its bytes (none when it is missing): the
// next run starts without it.
QByteArray Take(const QString& path) {
    const QByteArray bytes = QFile::exists(path) ? testsupport::ReadBytes(path) : QByteArray();
    QFile::remove(path);
    QFile::remove(path + QStringLiteral(".bak"));
    return bytes;
}

}  // namespace

// Every relative path of an opened session (source, destination, log, data
// folder) is taken from the session's folder, not from the folder the window
// was started in; the Summary names the full path the run writes; the file of
// that name in the window's folder stays as it was.
TEST(WindowAsCommandLine, RelativePathsAreTakenFromTheSessionFolder) {
    TWindowScope scope;
    uitest::TProductFactory factory;
    for (const char* folder : {"proj/out", "proj/in", "elsewhere/out"})
        ASSERT_TRUE(QDir().mkpath(scope.File(QString::fromLatin1(folder))));
    const QString proj = QFileInfo(scope.File("proj")).canonicalFilePath();
    const QString elsewhere = QFileInfo(scope.File("elsewhere")).canonicalFilePath();
    testsupport::WriteBytes(proj + "/orders.csv", "id,name\r\n1,Ann\r\n2,Bo\r\n");
    testsupport::WriteBytes(proj + "/in/a.csv", "id,name\r\n3,Cy\r\n");
    testsupport::WriteBytes(elsewhere + "/out/out.csv", "not the session's\r\n");

    Keys oneFile = e2e::CsvSessionKeys("orders.csv", "out/out.csv");
    e2e::Set(oneFile, "LogFile", "run.log");
    Keys folder = oneFile;
    for (const auto& [key, value] : {std::pair{"SourceType", "CsvSet"},
                                     {"DataFolder", "in"},
                                     {"Filter", "*.csv"},
                                     {"Recursive", "0"},
                                     {"MapColumns", "1"},
                                     {"SourceFile", ""}})
        e2e::Set(folder, QString::fromLatin1(key), QString::fromLatin1(value));
    for (const auto& [name, keys] : {std::pair{"one file", oneFile}, {"a folder's files", folder}}) {
        SCOPED_TRACE(name);
        const QString session = proj + "/rel.qlx";
        e2e::WriteSession(session, keys);
        windowreplay::TResult window;
        {
            TStartedIn started(elsewhere);
            window = windowreplay::Replay(session);
            EXPECT_EQ(QDir::currentPath(), elsewhere);
        }
        ASSERT_TRUE(window.Converted) << window.Stuck.toStdString() << scope.Recorder->calls.join('\n').toStdString();
        EXPECT_TRUE(window.Summary.contains(QStringLiteral("To : File: ") + proj + QStringLiteral("/out/out.csv")))
            << window.Summary.toStdString();
        EXPECT_EQ(testsupport::ReadBytes(elsewhere + "/out/out.csv"), QByteArray("not the session's\r\n"));
        EXPECT_FALSE(QFile::exists(elsewhere + "/out/out.csv.bak"));
        EXPECT_FALSE(QFile::exists(elsewhere + "/run.log"));
        EXPECT_TRUE(QFile::exists(proj + "/run.log"));
        Take(proj + "/run.log");
        const QByteArray fromWindow = Take(proj + "/out/out.csv");
        EXPECT_FALSE(fromWindow.isEmpty());

        const testsupport::ProcessResult run = CommandLine(session, elsewhere);
        EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
        EXPECT_EQ(Take(proj + "/out/out.csv"), fromWindow);
    }
}

// A session's mode as every run reads it: Replace, no mode and any other text
// all delete the table's rows first. The window shows Replace, runs it and
// saves it so.
TEST(WindowAsCommandLine, ReplaceModeIsShownRunAndSavedAsTheCommandLineReadsIt) {
    TWindowScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("people.csv"), dest = scope.File("people.sql");
    const QString session = scope.File("people.qlx");
    testsupport::WriteBytes(source, "id,name\r\n1,Ann\r\n2,Bo\r\n");
    for (const char* mode : {"Replace", "", "Merge"}) {
        SCOPED_TRACE(mode);
        Keys keys = e2e::CsvSessionKeys(source, dest);
        e2e::SetSqliteDest(keys, "people");
        keys.removeIf([](const auto& kv) { return kv.first == QStringLiteral("DestMode"); });
        if (*mode)
            e2e::Set(keys, "DestMode", QString::fromLatin1(mode));
        e2e::WriteSession(session, keys);
        const testsupport::ProcessResult original = CommandLine(session, scope.Folder());
        ASSERT_EQ(original.ExitCode, 0) << original.StdErr.toStdString();
        const QByteArray fromCommandLine = Take(dest);
        ASSERT_TRUE(fromCommandLine.startsWith("delete from ")) << fromCommandLine.toStdString();

        QString shown;
        windowreplay::TOptions options;
        options.OnPage = [&](TConvertWizard& wizard, TWizardFrame& frame) {
            if (auto* combo = frame.Page(wizard.TargetIndex())->findChild<QComboBox*>(QStringLiteral("cbbMode")))
                shown = combo->currentText();
        };
        const windowreplay::TResult window = windowreplay::Replay(session, options);
        ASSERT_TRUE(window.Converted) << scope.Recorder->calls.join('\n').toStdString();
        EXPECT_EQ(shown, QStringLiteral("Replace"));
        EXPECT_TRUE(window.Summary.contains(QStringLiteral("Mode: Replace"))) << window.Summary.toStdString();
        EXPECT_EQ(Take(dest), fromCommandLine);
        EXPECT_TRUE(e2e::Text(session).contains(QStringLiteral("DestMode=Replace\r\n")))
            << e2e::Text(session).toStdString();
        const testsupport::ProcessResult saved = CommandLine(session, scope.Folder());
        EXPECT_EQ(saved.ExitCode, 0) << saved.StdErr.toStdString();
        EXPECT_EQ(Take(dest), fromCommandLine);
    }
}

// The window writes its keys; the older keys they replace go, or the command
// line would read them where a new key holds its default: unticking "Field
// Name In File Header" over a legacy Header=-1 made the saved file read the
// first record as the header again. Keys the window does not know stay.
TEST(WindowAsCommandLine, SavingRemovesTheOlderKeysItsKeysReplace) {
    TWindowScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("fruit.txt"), dest = scope.File("fruit.csv");
    const QString session = scope.File("fruit.qlx");
    testsupport::WriteBytes(source, "1,apple\r\n2,pear\r\n3,plum\r\n");
    // The source's and the destination's settings in the older keys only.
    Keys keys;
    for (const auto& [key, value] : {std::pair{"ConvertType", "FileToFile"},
                                     {"SourceType", "Csv"},
                                     {"DestType", "Csv"},
                                     {"Header", "-1"},
                                     {"Delimiter", ","},
                                     {"QuotedBy", "\""},
                                     {"EncodingName", "UTF-8"},
                                     {"QuotedNumber", "0"},
                                     {"DestQuotedNumber", "-1"},
                                     {"Encoding", "UTF-8"},
                                     {"Note", "kept as it is"},
                                     {"LoadRowsType", "All"}})
        keys.append({QString::fromLatin1(key), QString::fromLatin1(value)});
    keys.append({QStringLiteral("SourceFile"), source});
    keys.append({QStringLiteral("DestFile"), dest});
    e2e::WriteSession(session, keys);

    // Back to the Source page from the Summary, "Field Name In File Header" unticked.
    bool unticked = false;
    windowreplay::TOptions options;
    options.OnPage = [&](TConvertWizard& wizard, TWizardFrame& frame) {
        if (unticked || frame.windowTitle() != QStringLiteral("Summary"))
            return;
        frame.ShowPage(T1To1Wizard::SourceIndex);
        auto* header = frame.Page(T1To1Wizard::SourceIndex)->findChild<QCheckBox*>(QStringLiteral("chkHeader"));
        ASSERT_NE(header, nullptr);
        ASSERT_TRUE(header->isChecked());
        header->click();
        unticked = true;
        (void)wizard;
    };
    const windowreplay::TResult window = windowreplay::Replay(session, options);
    ASSERT_TRUE(window.Converted) << window.Stuck.toStdString() << scope.Recorder->calls.join('\n').toStdString();
    EXPECT_EQ(e2e::CsvRecords(dest), (QStringList{R"(["1", "apple"])", R"(["2", "pear"])", R"(["3", "plum"])"}))
        << window.Output.toStdString();
    EXPECT_EQ(scope.Recorder->calls, QStringList());
    const QByteArray fromWindow = Take(dest);

    const QString saved = e2e::Text(session);
    for (const char* older : {"\nHeader=", "\nDelimiter=", "\nQuotedBy=", "\nEncodingName=", "\nQuotedNumber="})
        EXPECT_FALSE(saved.contains(QString::fromLatin1(older))) << older << "\n" << saved.toStdString();
    for (const char* kept : {"\nNote=kept as it is\r\n", "\nSourceHeader=0\r\n", "\nDestHeader=0\r\n"})
        EXPECT_TRUE(saved.contains(QString::fromLatin1(kept))) << kept << "\n" << saved.toStdString();
    const testsupport::ProcessResult run = CommandLine(session, scope.Folder());
    EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
    EXPECT_EQ(Take(dest), fromWindow);
}

// A session without Fields converts every column under its own name with no
// NullIf text: the window's map shows no "NULL", so the surname "Null" stays
// a text, and saving writes no map the session did not hold.
TEST(WindowAsCommandLine, ASessionWithoutFieldsGetsNoDefaultsOfANewMap) {
    TWindowScope scope;
    uitest::TProductFactory factory;
    const QString source = scope.File("names.csv"), dest = scope.File("names.sql");
    const QString session = scope.File("names.qlx");
    testsupport::WriteBytes(source, "id,surname,born\r\n1,Null,2001-02-03\r\n2,Smith,1999-12-31\r\n");
    Keys keys = e2e::CsvSessionKeys(source, dest);
    e2e::SetSqliteDest(keys, "people");
    e2e::WriteSession(session, keys);
    const testsupport::ProcessResult original = CommandLine(session, scope.Folder());
    ASSERT_EQ(original.ExitCode, 0) << original.StdErr.toStdString();
    const QByteArray fromCommandLine = Take(dest);
    ASSERT_TRUE(fromCommandLine.contains("'Null'")) << fromCommandLine.toStdString();

    QStringList nullIfs, formats;
    windowreplay::TOptions options;
    options.OnPage = [&](TConvertWizard& wizard, TWizardFrame& frame) {
        if (frame.windowTitle() == QStringLiteral("Convert")) {
            nullIfs = Column(FieldGrid(frame, wizard), TFieldMapView::ColNullIf);
            formats = Column(FieldGrid(frame, wizard), TFieldMapView::ColDateFormat);
        }
    };
    const windowreplay::TResult window = windowreplay::Replay(session, options);
    ASSERT_TRUE(window.Converted) << scope.Recorder->calls.join('\n').toStdString();
    EXPECT_EQ(nullIfs, (QStringList{"", "", ""}));
    EXPECT_EQ(formats, (QStringList{"", "", ""}));
    EXPECT_EQ(Take(dest), fromCommandLine);
    EXPECT_FALSE(e2e::Text(session).contains(QStringLiteral("NULL"))) << e2e::Text(session).toStdString();
    const testsupport::ProcessResult saved = CommandLine(session, scope.Folder());
    EXPECT_EQ(saved.ExitCode, 0) << saved.StdErr.toStdString();
    EXPECT_EQ(Take(dest), fromCommandLine);
}

// The window's Convert fetches the address as every command-line run does,
// whether the session's file is missing, older or the same; Next on the Url
// page fetches a missing file, and the pages read the fetched file's columns,
// also when the server's columns changed since the file on disk was fetched.
TEST(WindowAsCommandLine, ConvertFetchesTheSourceAsTheCommandLineDoes) {
    TWindowScope scope;
    uitest::TProductFactory factory;
    TWebFolder web;
    ASSERT_GT(web.Port(), 0) << "python3 -m http.server did not start";
    const QString proj = scope.File("proj");
    ASSERT_TRUE(QDir().mkpath(proj));
    const QString session = proj + "/dl.qlx", local = proj + "/in.csv", dest = proj + "/out.csv";
    Keys keys = e2e::CsvSessionKeys("in.csv", "out.csv");
    e2e::Set(keys, "SourceUrl", web.Url("data.csv"));
    // The window's type dialog writes SourceStoreType=Url; a session written
    // by hand may hold the address alone.
    for (const char* local_state : {"missing", "older, with other columns"}) {
        SCOPED_TRACE(local_state);
        Keys written = keys;
        if (QByteArray(local_state) == "missing")
            e2e::Set(written, "SourceStoreType", "Url");
        e2e::WriteSession(session, written);
        QFile::remove(local);
        if (QByteArray(local_state) != "missing")
            testsupport::WriteBytes(local, "id,name\r\n9,Old\r\n");
        testsupport::WriteBytes(web.File("data.csv"), "id,name,city\r\n1,Ann,Rome\r\n");

        QStringList mapped;
        windowreplay::TOptions options;
        options.OnPage = [&](TConvertWizard& wizard, TWizardFrame& frame) {
            if (frame.windowTitle() == QStringLiteral("Target"))
                mapped = Column(FieldGrid(frame, wizard), TFieldMapView::ColSource);
            // The server's file changes after the pages read it: the run fetches it anew.
            if (frame.windowTitle() == QStringLiteral("Summary"))
                testsupport::WriteBytes(web.File("data.csv"), "id,name,city\r\n2,Bo,Oslo\r\n");
        };
        windowreplay::TResult window;
        {
            TStartedIn started(scope.File("elsewhere"));
            window = windowreplay::Replay(session, options);
        }
        ASSERT_TRUE(window.Converted) << window.Stuck.toStdString() << scope.Recorder->calls.join('\n').toStdString();
        EXPECT_EQ(window.Titles, (QStringList{"Url", "Source", "Target", "Summary", "Convert"}));
        EXPECT_EQ(mapped, (QStringList{"id", "name", "city"}));
        EXPECT_EQ(e2e::CsvRecords(dest), (QStringList{R"(["id", "name", "city"])", R"(["2", "Bo", "Oslo"])"}));
        const QByteArray fromWindow = Take(dest);

        if (QByteArray(local_state) != "missing")
            testsupport::WriteBytes(local, "id,name\r\n9,Old\r\n");
        const testsupport::ProcessResult run = CommandLine(session, scope.Folder());
        EXPECT_EQ(run.ExitCode, 0) << run.StdErr.toStdString();
        EXPECT_EQ(Take(dest), fromWindow);
    }
}

// Sessions the round trip's window group found run otherwise in the window,
// each with the files its run writes: the window writes them as the command
// line does, and the file it saves runs alike.
TEST(WindowAsCommandLine, SessionsTheRoundTripFoundRunAlike) {
    TWindowScope scope;
    uitest::TProductFactory factory;
    struct TCase {
        const char* Name;
        QByteArray Source;  // data/in.<ext>
        const char* Ext;
        const char* Keys;    // besides SourceFile
        QStringList Writes;  // relative to the session's folder
    };
    QByteArray longValue = QByteArray("\xff\xfe", 2);
    for (char c : QByteArray("a b\r\n") + QByteArray(131072, 'y'))
        longValue += QByteArray(1, c) + QByteArray(1, '\0');
    const TCase cases[] = {
        // The source page told a change while it loaded: the destination,
        // not loaded yet, took a proposal (~/Documents/in.html) for its file.
        // A class type left empty converts every subject, not the first class.
        {"a graph's page loads without moving the destination",
         "<http://e.org/r1> <http://www.w3.org/1999/02/22-rdf-syntax-ns#type> <http://e.org/C> .\n"
         "<http://e.org/r1> <http://e.org/p/name> \"Ann\" .\n<http://e.org/r2> <http://e.org/p/name> \"Bo\" .\n",
         "nt",
         "SourceType=Rdf\nRdfDataMode=Relational\nRdfClassType=\nDestType=Html\nDataFile=out/out.html\n",
         {"out/out.html"}},
        // The page's column count, guessed over a value longer than its look
        // at the file, was saved over the session's 0 (the reader counts).
        {"a long value keeps the reader's column count",
         longValue,
         "csv",
         "SourceType=Csv\nSourceEncodingName=Unicode\nSourceQuotedBy=\"\nSourceMultiLine=-1\nHeader=-1\n"
         "SourceHeader=0\nDelimiter=,\nDestType=Csv\nDestFile=out/out.csv\nEncoding=UTF-8\n",
         {"out/out.csv"}},
        // Two columns of one name: the run numbers or keeps them; the page
        // refused the session's map as a map of its own.
        {"a session without Fields over columns of one name",
         "v,v,a\r\n1,2,3\r\n",
         "csv",
         "SourceType=Csv\nSourceHeader=-1\nSourceDelimiter=,\nDestType=Json\nDestFile=out/out.json\n"
         "JsonFormat=Array Without Name\n",
         {"out/out.json"}},
        // A value no Unicode text holds: the page's preview failed the whole
        // session ("Can not load session"); the run puts its record in the bad-row file.
        {"a value the run refuses is shown, not fatal",
         "{\"rows\":[{\"v\":\"a\\ud83db\"},{\"v\":\"ok\"}]}",
         "json",
         "SourceType=Json\nDataItem={}|rows\nSublevel=1\nDestType=Csv\nDestFile=out/"
         "out.csv\nDestDelimiter=,\nDestHeader=-1\n"
         "ErrorsToAllow=0\n",
         {"out/out.csv", "data/in_bad.txt"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString proj = scope.File(QString::fromLatin1(c.Ext) + "-" + QString::number(&c - cases));
        for (const char* folder : {"/data", "/out"})
            ASSERT_TRUE(QDir().mkpath(proj + QString::fromLatin1(folder)));
        testsupport::WriteBytes(proj + "/data/in." + QString::fromLatin1(c.Ext), c.Source);
        const QString session = proj + "/s.qlx";
        testsupport::WriteBytes(session, QByteArray("[Convert]\r\nConvertType=FileToFile\r\nSourceFile=data/in.") +
                                             c.Ext + "\r\n" + QByteArray(c.Keys).replace("\n", "\r\n"));
        const auto takeAll = [&] {
            QStringList files;
            for (const QString& name : c.Writes)
                files << QString::fromLatin1(Take(proj + u'/' + name).toBase64());
            return files;
        };
        const testsupport::ProcessResult original = CommandLine(session, scope.Folder());
        const QStringList fromCommandLine = takeAll();
        EXPECT_FALSE(fromCommandLine.contains(QString()))
            << original.StdErr.toStdString() << c.Writes.join(u' ').toStdString();

        windowreplay::TResult window;
        {
            TStartedIn started(scope.File("elsewhere"));
            window = windowreplay::Replay(session);
        }
        EXPECT_TRUE(window.Converted && window.ReadsBack)
            << window.Stuck.toStdString() << scope.Recorder->calls.join('\n').toStdString();
        EXPECT_EQ(takeAll(), fromCommandLine) << window.Output.toStdString();
        const testsupport::ProcessResult saved = CommandLine(session, scope.Folder());
        EXPECT_EQ(saved.ExitCode, original.ExitCode) << saved.StdErr.toStdString();
        EXPECT_EQ(takeAll(), fromCommandLine);
        scope.Recorder->calls.clear();
    }
}
