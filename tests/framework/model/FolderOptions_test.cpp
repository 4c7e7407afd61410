/*
 * Tests the options for folders of files, on the source and on the destination side.
 * TFolderChoiceOptions scans a data folder into items, configures source options for one of them
 * and can move converted files away. TFolderContainOptions and its Excel counterpart turn an item
 * name into one file inside the output folder and pass their settings on to that item's options.
 * The tests also load session files with older keys. Tests that build options by type name need a
 * live TFactoryScope, and the Excel ones must call RegisterExcelTypes first.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/FakeModel.h"
#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/model/UExcelFolderContainOptions.h"
#include "framework/model/UFolderChoiceOptions.h"
#include "framework/model/UFolderContainOptions.h"
#include "support/TestSupport.h"

using namespace modeltest;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

// A session file holding the given lines under [Convert].
QString SessionFile(const TempDir& dir, const QByteArray& lines) {
    // Each call overwrites the same s.qlx, so a path from an earlier call in that folder then
    // leads to the new lines.
    const QString file = dir.File(QStringLiteral("s.qlx"));
    WriteBytes(file, "[Convert]\r\n" + lines);
    return file;
}

// Has to match the section header that SessionFile writes, or the keys wouldn't be found.
const QString Section = QStringLiteral("Convert");

// Excel export options as the Excel issues will give them, for the tests.
class TTestExcelExportOptions : public TFakeExportOptions, public TExcelItemSettings {
    QUORLANE_CLASS(TTestExcelExportOptions)
public:
    // The setters only record what they are given, so a test can read back what ConfigItem passed
    // through TExcelItemSettings.
    QString SheetName, SaveType;
    int RecordLimit = 0;
    bool Replace = false;
    void SetSheetName(const QString& name) override { SheetName = name; }
    void SetSaveType(const QString& saveType) override { SaveType = saveType; }
    void SetRecordLimit(int limit) override { RecordLimit = limit; }
    void SetReplaceExistFile(bool replace) override { Replace = replace; }
};

// Registers "FakeExcel" (export options with the Excel item settings) and
// "FakePlain" (without them) as destination types.
void RegisterExcelTypes(TTestFactory& f) {
    // The class has to be registered before the factory can create it from the stem
    // TestExcelExportOptions.
    TRttiUtil::RegisterType<TTestExcelExportOptions>();
    // The two types differ only in their export options. A different outcome therefore comes down
    // to whether those offer TExcelItemSettings.
    for (const char* t : {"FakeExcel", "FakePlain"}) {
        f.RegisterDestClass(QString::fromLatin1(t), QStringLiteral("DestOptions"), QStringLiteral("FileDestOptions"));
        f.RegisterDestClass(QString::fromLatin1(t), QStringLiteral("FileExportOptions"),
                            QString::fromLatin1(t) == QLatin1String("FakeExcel")
                                ? QStringLiteral("TestExcelExportOptions")
                                : QStringLiteral("FakeExportOptions"));
    }
}

}  // namespace

TEST(FolderChoiceOptions, KeysLegacyExtAndEquality) {
    TempDir dir;
    // Ext is the older key: csv becomes the filter *.csv, and all becomes *.*. Without either key
    // the filter is *.* too. When both are present Filter wins, so *.tsv stays although Ext says
    // csv.
    struct TCase {
        QByteArray Lines;
        const char* Filter;
    } cases[] = {
        {"Ext=csv\r\n", "*.csv"},
        {"Ext=all\r\n", "*.*"},
        {"", "*.*"},
        {"Filter=*.tsv\r\nExt=csv\r\n", "*.tsv"},
    };
    for (const TCase& c : cases) {
        // A new object for each case, so that a filter left over from the case before can't hide a
        // key that wasn't read.
        TFolderChoiceOptions o;
        o.LoadFromFile(SessionFile(dir, c.Lines), Section);
        EXPECT_EQ(o.Filter, QString::fromLatin1(c.Filter)) << c.Lines.constData();
    }

    TFolderChoiceOptions a;
    a.DataFolder = dir.Path();
    a.Filter = QStringLiteral("*.txt;*.dat");
    a.Recursive = true;
    a.MoveFiles = true;
    a.MoveToFolder = QStringLiteral("/done");
    // Empty lines bring the file back to the bare section header, so nothing from the table above
    // is left in it.
    const QString file = SessionFile(dir, "");
    a.SaveToFile(file, Section);
    // One search string covers the order of the keys, the line endings and the writing of true as
    // 1.
    EXPECT_TRUE(ReadBytes(file).contains("DataFolder=" + dir.Path().toUtf8() +
                                         "\r\nRecursive=1\r\nFilter=*.txt;*.dat\r\nMoveFiles=1\r\nMoveToFolder=/done"));
    TFolderChoiceOptions b;
    b.LoadFromFile(file, Section);
    EXPECT_TRUE(a.Equals(b));
    EXPECT_TRUE(b.MoveFiles);
    EXPECT_EQ(b.MoveToFolder, QStringLiteral("/done"));
    b.MoveFiles = false;  // the move settings are not compared
    EXPECT_TRUE(a.Equals(b));
    // The counterpart to the check before: Recursive does take part in the comparison.
    b.Recursive = false;
    EXPECT_FALSE(a.Equals(b));
}

TEST(FolderChoiceOptions, ItemsNamesAndSourceConfiguration) {
    TFactoryScope scope;
    TempDir dir;
    const QString root = dir.Path();
    QDir(root).mkpath(QStringLiteral("sub/deeper"));
    WriteBytes(root + QStringLiteral("/b.csv"), "x\n");
    // Left empty on purpose, unlike the other two files, and named in capitals: the filter *.csv
    // still has to find it.
    WriteBytes(root + QStringLiteral("/A.CSV"), "");
    WriteBytes(root + QStringLiteral("/sub/deeper/x.csv"), "x\n");
    TFolderChoiceOptions o;
    o.DataFolder = root;
    o.Filter = QStringLiteral("*.csv");
    o.Recursive = true;
    o.FileNameAsColumn = true;
    // The scan happens here, so folder, filter and Recursive have to be set before this call.
    o.AfterLoad();
    EXPECT_EQ(o.GetItemNames(), (QStringList{"A.CSV", "b.csv", "sub/deeper/x.csv"}));
    EXPECT_EQ(o.GetFileCount(), 3);
    // Item 0 is the empty A.CSV, yet the result is b.csv: GetFirstFile isn't simply the file of
    // the first item.
    EXPECT_EQ(o.GetFirstFile(), root + QStringLiteral("/b.csv"));
    // The extension goes and the subfolder stays. A full path inside the data folder is made
    // relative first, so the next line gives just b.
    EXPECT_EQ(o.ItemDisplayName(QStringLiteral("sub/deeper/x.csv")), QStringLiteral("sub/deeper/x"));
    EXPECT_EQ(o.ItemDisplayName(root + QStringLiteral("/b.csv")), QStringLiteral("b"));
    // A leading slash in an item name is taken from the data folder, not from the root of the file
    // system.
    EXPECT_EQ(o.ItemNameToFile(QStringLiteral("/sub/deeper/x.csv")), root + QStringLiteral("/sub/deeper/x.csv"));
    // A file outside the data folder has no relative name and keeps its full path.
    EXPECT_EQ(o.FileToItemName(QStringLiteral("/elsewhere/b.csv")), QStringLiteral("/elsewhere/b.csv"));
    EXPECT_EQ(o.IndexOfItem(QStringLiteral("b.csv")), 1);
    EXPECT_EQ(o.IndexOfItem(QStringLiteral("a.csv")), 0);  // a session written elsewhere: case ignored
    EXPECT_EQ(o.IndexOfItem(QStringLiteral("gone.csv")), -1);

    auto src = TRttiUtil::CreateObjectAs<TFakeSourceOptions>(QStringLiteral("UFakeSourceOptions.TFakeSourceOptions"));
    // Index 2 is sub/deeper/x.csv. The source gets the full path, but its ItemName is only x,
    // without the subfolder that ItemDisplayName keeps. FileNameAsColumn arrives as
    // WithFileNameColumn.
    o.ConfigSourceOptions(*src, 2);
    EXPECT_EQ(src->FileName, root + QStringLiteral("/sub/deeper/x.csv"));
    EXPECT_EQ(src->ItemName, QStringLiteral("x"));
    EXPECT_TRUE(src->WithFileNameColumn);
    EXPECT_FALSE(src->FileNameWithoutExt);
    // IndexOfItem gives -1 for an item that is gone, so that value can reach this call and has to
    // raise. ExceptionMessage returns "(no exception)" when nothing was thrown; the test accepts
    // whatever other message comes.
    EXPECT_NE(testsupport::ExceptionMessage([&] { o.ConfigSourceOptions(*src, -1); }),
              QStringLiteral("(no exception)"));

    // Without a folder nothing is scanned (never the file-system root).
    TFolderChoiceOptions none;
    // With Recursive on, an empty folder taken for "/" would mean walking the whole disk. The
    // count of 0 shows that the scan is skipped.
    none.Recursive = true;
    none.AfterLoad();
    EXPECT_EQ(none.GetFileCount(), 0);
}

TEST(FolderChoiceOptions, MovesConvertedFilesWithoutOverwriting) {
    TempDir dir;
    const QString data = dir.File(QStringLiteral("data"));
    const QString done = dir.File(QStringLiteral("done"));
    QDir().mkpath(data);
    QDir().mkpath(done);
    WriteBytes(data + QStringLiteral("/a.csv"), "a\n");
    WriteBytes(data + QStringLiteral("/b.csv"), "new b\n");
    WriteBytes(done + QStringLiteral("/b.csv"), "old b\n");
    TFolderChoiceOptions o;
    o.DataFolder = data;
    o.MoveToFolder = done;

    // MoveFiles is false by default, and a target folder alone doesn't start a move.
    o.MoveConvertedFiles({data + QStringLiteral("/a.csv")});  // moving is off
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/a.csv")));

    // Two appenders with different levels: log takes everything from debug upwards, warnings only
    // from llWarn. Comparing them shows at which level a line was written.
    TMemoryLogAppender log, warnings;
    log.SetLevel(llDebug);
    warnings.SetLevel(llWarn);
    TLog::Global()->AddAppender(&log);
    TLog::Global()->AddAppender(&warnings);
    o.MoveFiles = true;
    o.MoveConvertedFiles({data + QStringLiteral("/a.csv"), data + QStringLiteral("/b.csv")});
    // The global log holds the addresses of these two locals, so they must be detached before they
    // are destroyed at the end of the test.
    TLog::Global()->DetachAppender(&log);
    TLog::Global()->DetachAppender(&warnings);

    // One call with two outcomes: a.csv moves, while b.csv meets a file of its name in the target
    // folder, so it stays and both versions keep their content.
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/a.csv")));
    EXPECT_EQ(ReadBytes(done + QStringLiteral("/a.csv")), QByteArray("a\n"));
    EXPECT_EQ(ReadBytes(data + QStringLiteral("/b.csv")), QByteArray("new b\n"));
    EXPECT_EQ(ReadBytes(done + QStringLiteral("/b.csv")), QByteArray("old b\n"));
    const QString text = log.GetText();
    EXPECT_TRUE(text.contains(QStringLiteral("Move file ") + data + QStringLiteral("/a.csv to ") + done +
                              QStringLiteral("/a.csv")));
    // The line for a successful move must not appear for a file that stayed behind.
    EXPECT_FALSE(text.contains(QStringLiteral("Move file ") + data + QStringLiteral("/b.csv")));
    const QString warned = QStringLiteral("Can not move file ") + data + QStringLiteral("/b.csv to ") + done +
                           QStringLiteral("/b.csv: the target file exists");
    EXPECT_TRUE(warnings.GetText().contains(warned)) << warnings.GetText().toStdString();
    // Ordinary moves are logged below warning level. The search minds case, so the "move file"
    // inside the warning itself doesn't count as a match.
    EXPECT_FALSE(warnings.GetText().contains(QStringLiteral("Move file")));
}

TEST(FolderChoiceOptions, MoveSettingsCheckedByFolderIdentity) {
    TempDir dir;
    TFolderChoiceOptions o;
    o.DataFolder = dir.Path();
    // An empty string means there is nothing to object to. While moving is off, a missing target
    // folder doesn't matter.
    EXPECT_EQ(o.CheckMoveSettings(), QString());
    o.MoveFiles = true;
    EXPECT_EQ(o.CheckMoveSettings(), QStringLiteral("Please select Move To Folder."));
    // The checks build on each other: first that a folder is given, then that it exists, then that
    // it isn't the data folder.
    o.MoveToFolder = dir.File(QStringLiteral("none"));
    EXPECT_EQ(o.CheckMoveSettings(),
              QStringLiteral("The Move To Folder \"") + o.MoveToFolder + QStringLiteral("\" not exists."));
    // Another spelling of the data folder. Comparing the two strings would miss it, and each file
    // would then be moved onto itself.
    o.MoveToFolder = dir.Path() + QStringLiteral("/./");
    EXPECT_EQ(o.CheckMoveSettings(), QStringLiteral("The Move To Folder can not same to Data Folder."));
    QDir().mkpath(dir.File(QStringLiteral("done")));
    o.MoveToFolder = dir.File(QStringLiteral("done"));
    EXPECT_EQ(o.CheckMoveSettings(), QString());
}

TEST(DestFolderOptions, KeysAndLegacyEncoding) {
    TempDir dir;
    // Only a new object proposes export_tables. After loading a session without a folder key
    // DestFolder is empty, as the last two cases of the table show.
    EXPECT_TRUE(TDestFolderOptions().DestFolder.endsWith(QStringLiteral("/export_tables")));
    // DataFolder and UseUnicode are the older keys for DestFolder and Encoding. UseUnicode=1 reads
    // as Unicode; 0, or neither key, reads as ANSI.
    struct TCase {
        QByteArray Lines;
        const char* Folder;
        const char* Encoding;
    } cases[] = {
        {"DestFolder=/out\r\nEncoding=UTF-8\r\n", "/out", "UTF-8"},
        {"DataFolder=/old\r\nUseUnicode=1\r\n", "/old", "Unicode"},
        {"UseUnicode=0\r\n", "", "ANSI"},
        {"", "", "ANSI"},
    };
    for (const TCase& c : cases) {
        TDestFolderOptions o;
        o.LoadFromFile(SessionFile(dir, c.Lines), Section);
        EXPECT_EQ(o.DestFolder, QString::fromLatin1(c.Folder));
        EXPECT_EQ(o.Encoding, QString::fromLatin1(c.Encoding));
    }
    TDestFolderOptions bad;
    // A value that is no boolean raises and isn't taken for ANSI.
    EXPECT_THROW(bad.LoadFromFile(SessionFile(dir, "UseUnicode=maybe\r\n"), Section), Exception);
}

TEST(ItemOutputFile, OneComponentInsideTheFolder) {
    // Separators and control characters such as the tab become underscores. A name of dots alone
    // would mean a folder, so it turns into one underscore more than it has dots: ".." gives
    // "___". An empty name gives "_" in the same way. "..x" is an ordinary name and stays, as does
    // a letter outside ASCII.
    struct TCase {
        const char* Name;
        const char* Safe;
    } cases[] = {
        {"sales", "sales"}, {"a/b\\c", "a_b_c"},       {"..", "___"},  {".", "__"},
        {"", "_"},          {"tab\there", "tab_here"}, {"..x", "..x"}, {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SafeFileNameComponent(QString::fromUtf8(c.Name)), QString::fromUtf8(c.Safe)) << c.Name;

    TempDir dir;
    // The slash is replaced, so ../escape becomes the single component .._escape and can't climb
    // out of the folder.
    EXPECT_EQ(ItemOutputFile(dir.Path(), QStringLiteral("../escape"), QStringLiteral("csv")),
              dir.Path() + QStringLiteral("/.._escape.csv"));
    // A slash at the end of the folder isn't doubled, and an empty extension adds no dot.
    EXPECT_EQ(ItemOutputFile(dir.Path() + QStringLiteral("/"), QStringLiteral(".."), QString()),
              dir.Path() + QStringLiteral("/___"));
    // A folder made of blanks counts as not set.
    EXPECT_EQ(testsupport::ExceptionMessage(
                  [] { ItemOutputFile(QStringLiteral("  "), QStringLiteral("x"), QStringLiteral("csv")); }),
              QStringLiteral("No output folder is set for the destination files."));
    // The output folder isn't created on demand: a missing one raises.
    const QString missing = dir.File(QStringLiteral("missing"));
    EXPECT_EQ(
        testsupport::ExceptionMessage([&] { ItemOutputFile(missing, QStringLiteral("x"), QStringLiteral("csv")); }),
        QStringLiteral("The output folder \"") + missing + QStringLiteral("\" does not exist."));
}

TEST(FolderContainOptions, ConfiguresEachItemInsideItsFolder) {
    TFactoryScope scope;
    TempDir dir;
    // The type name decides which export options are created. For Fake they are
    // TFakeExportOptions, which the static_cast relies on.
    auto contain = std::make_unique<TFolderContainOptions>(QStringLiteral("Fake"));
    contain->AfterConstruction();
    contain->FolderOptions()->DestFolder = dir.Path();
    contain->FolderOptions()->Encoding = QStringLiteral("UTF-8");
    // Set on the options of the folder here and looked for in the item's own options after
    // ConfigItem.
    static_cast<TFakeExportOptions*>(contain->ExportOptions())->Header = false;

    const QString file = SessionFile(dir, "");
    contain->SaveToFile(file, Section);
    // Built for the same type as the saved object and put through AfterConstruction before
    // loading, so that both have the same kind of export options to compare.
    TFolderContainOptions loaded(QStringLiteral("Fake"));
    loaded.AfterConstruction();
    loaded.LoadFromFile(file, Section);
    EXPECT_TRUE(loaded.Equals(*contain));
    EXPECT_EQ(loaded.GetFolder(), dir.Path());

    TFileDestOptions dest(QStringLiteral("Fake"));
    dest.AfterConstruction();
    // The braces hold the item name and the display name. The file name comes from the first:
    // sales/2020 becomes sales_2020, with the extension fake.
    contain->ConfigItem(dest, {QStringLiteral("sales/2020"), QStringLiteral("Sales")});
    EXPECT_EQ(dest.GetDestFile(), dir.Path() + QStringLiteral("/sales_2020.fake"));
    EXPECT_EQ(dest.DestFileOptions()->Encoding, QStringLiteral("UTF-8"));
    EXPECT_FALSE(static_cast<TFakeExportOptions*>(dest.ExportOptions())->Header);

    // ConfigItem lets the error of ItemOutputFile through and doesn't fall back to another folder.
    contain->FolderOptions()->DestFolder.clear();
    EXPECT_EQ(testsupport::ExceptionMessage([&] {
                  contain->ConfigItem(dest, {QStringLiteral("x"), QStringLiteral("x")});
              }),
              QStringLiteral("No output folder is set for the destination files."));
}

TEST(ExcelFolderContainOptions, KeysTypesAndItems) {
    TFactoryScope scope;
    // Comes before the TFileDestOptions below, which find their export options through these
    // registered types.
    RegisterExcelTypes(scope.Factory);
    TempDir dir;
    TExcelFolderContainOptions o;
    // A new object has a limit of 0, but loading a session without that key sets 65536: the
    // default for loading differs from that of a new object.
    EXPECT_EQ(o.RecordLimit, 0);
    o.LoadFromFile(SessionFile(dir, "DataFolder=/old\r\n"), Section);
    EXPECT_EQ(o.DestFolder, QStringLiteral("/old"));
    EXPECT_EQ(o.RecordLimit, 65536);

    // Only the Xlsx type gives xlsx. An empty type, or one that isn't Excel at all such as Csv,
    // falls back to xls.
    struct TCase {
        const char* Type;
        const char* Ext;
    } cases[] = {{"Xls (Excel)", "xls"}, {"Xlsx (Excel 2007)", "xlsx"}, {"", "xls"}, {"Csv", "xls"}};
    for (const TCase& c : cases) {
        o.FileType = QString::fromLatin1(c.Type);
        EXPECT_EQ(o.GetFileExt(), QString::fromLatin1(c.Ext)) << c.Type;
    }

    o.DestFolder = dir.Path();
    o.FileType = QStringLiteral("Xlsx (Excel 2007)");
    // Neither 0 nor the 65536 that stands in for a missing key, so getting it back proves that the
    // limit was both written and read.
    o.RecordLimit = 500000;
    const QString file = SessionFile(dir, "");
    o.SaveToFile(file, Section);
    TExcelFolderContainOptions loaded;
    loaded.LoadFromFile(file, Section);
    EXPECT_TRUE(loaded.Equals(o));
    EXPECT_EQ(loaded.RecordLimit, 500000);

    TFileDestOptions dest(QStringLiteral("FakeExcel"));
    dest.AfterConstruction();
    // The file name comes from the item name, with the backslash replaced, and the sheet is named
    // after the display name Sales.
    o.ConfigItem(dest, {QStringLiteral("sales\\2020"), QStringLiteral("Sales")});
    EXPECT_EQ(dest.GetDestFile(), dir.Path() + QStringLiteral("/sales_2020.xlsx"));
    // The cast holds because RegisterExcelTypes ties FakeExcel to TTestExcelExportOptions.
    auto* excel = static_cast<TTestExcelExportOptions*>(dest.ExportOptions());
    EXPECT_EQ(excel->SheetName, QStringLiteral("Sales"));
    EXPECT_EQ(excel->SaveType, QStringLiteral("Replace"));
    EXPECT_EQ(excel->RecordLimit, 500000);
    EXPECT_TRUE(excel->Replace);

    // An unknown type falls back to xls, which is why the message names a.xls. The export options
    // of FakePlain don't take Excel settings, so ConfigItem raises instead of going on without
    // sheet name and limit.
    o.FileType = QStringLiteral("something else");
    TFileDestOptions plain(QStringLiteral("FakePlain"));
    plain.AfterConstruction();
    EXPECT_EQ(testsupport::ExceptionMessage([&] {
                  o.ConfigItem(plain, {QStringLiteral("a"), QStringLiteral("a")});
              }),
              QStringLiteral("Can not write Excel workbook \"") + dir.Path() +
                  QStringLiteral("/a.xls\": this build has no Excel writer."));
}

// An Excel folder destination that falls back to the source folder never
// replaces a file of that folder.
TEST(ExcelFolderContainOptions, AWorkbookNeverReplacesAFileOfTheSourceFolder) {
    // A refusal needs both conditions: the folder came from the older DataFolder key, and a file
    // of the workbook's name is already there. If either is missing, ConfigItem goes through; with
    // DestFolder the folder was given as an output folder, so an existing file is no obstacle.
    struct Case {
        const char* Name;
        const char* Key;  // the folder key the session holds
        bool Exists;      // a file of the workbook's name is in the folder
        bool Refused;
    } cases[] = {
        {"legacy DataFolder, file there", "DataFolder", true, true},
        {"legacy DataFolder, no such file", "DataFolder", false, false},
        {"DestFolder, file there", "DestFolder", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFactoryScope scope;
        // Each case has its own factory scope, so the types are registered anew every time round.
        RegisterExcelTypes(scope.Factory);
        TempDir dir;
        const QString session = dir.File("s.qlx");
        WriteBytes(session, QByteArray("[Convert]\r\n") + c.Key + "=" + dir.Path().toUtf8() +
                                "\r\nFileType=Xlsx (Excel 2007)\r\n");
        // The name ConfigItem will arrive at: the item sales with the extension of the Xlsx type.
        const QString workbook = dir.File("sales.xlsx");
        if (c.Exists)
            WriteBytes(workbook, "keep");
        TExcelFolderContainOptions o;
        // Loaded from a session and not set field by field, because the key that held the folder
        // decides the outcome.
        o.LoadFromFile(session, "Convert");
        TFileDestOptions dest(QStringLiteral("FakeExcel"));
        dest.AfterConstruction();
        const QString said = testsupport::ExceptionMessage([&] {
            o.ConfigItem(dest, {QStringLiteral("sales"), QStringLiteral("Sales")});
        });
        if (c.Refused) {
            EXPECT_EQ(said,
                      QStringLiteral("The output file \"") + workbook +
                          QStringLiteral("\" would replace a file of the source folder; choose an output folder."));
        } else {
            EXPECT_EQ(said, QStringLiteral("(no exception)"));
        }
        if (c.Exists) {
            // Holds for the accepted DestFolder case too: ConfigItem only sets up the destination
            // and doesn't touch a workbook that is already there.
            EXPECT_EQ(testsupport::ReadBytes(workbook), QByteArray("keep"));
        }
    }
}
