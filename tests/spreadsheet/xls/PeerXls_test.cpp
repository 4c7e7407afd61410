// .xls workbooks of LibreOffice, Gnumeric and xlwt read cell for cell as xlrd
// reads them; what we write opens in xlrd, LibreOffice and Gnumeric.
#include "XlsTestUtil.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF5.h"
#include "spreadsheet/xls/BIFF_Template5.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Compiled in through a macro, so the tests do not depend on the directory they run in. The peer
// workbooks are read from here, and OutDir puts the results in a subdirectory of it.
const QString PeerDir = QStringLiteral(QUORLANE_XLS_PEER_DIR);
// One Python script does the work of the other programs. Its first argument picks the mode (dump,
// csv, csvpw, opens, names, lonames, xfs, loxfs, objects, looks), so a mode renamed there has to
// be renamed in the calls here too.
const QString Script = QStringLiteral(QUORLANE_XLS_PEER_SCRIPT);

QString Peer(const QString& name) { return PeerDir + QLatin1Char('/') + name; }

// Parses the script's output into the same TDump that DumpModel makes of a model, so that xlrd's
// view and ours can go through one comparison.
TDump XlrdDump(const QString& path) { return ParseDump(RunPython({Script, QStringLiteral("dump"), path})); }

// Walks the expected cells and looks up each in the other dump. The order of the arguments
// matters: the first one decides which cells are looked for and which number formats are compared.
void ExpectSameCells(const TDump& expected, const TDump& got, const std::string& what) {
    // The sheets of both dumps are indexed together below, so the names have to agree first. A
    // failed ASSERT leaves this helper but not the calling test, which goes on after the call;
    // ASSERT also requires the function to return void.
    ASSERT_EQ(expected.Names, got.Names) << what;
    for (size_t s = 0; s < expected.Sheets.size(); ++s) {
        const TDumpSheet& e = expected.Sheets[s];
        const TDumpSheet& g = got.Sheets[s];
        // A cell that exists just in the second dump is not met by the loop below; it shows up
        // here, as a difference in size.
        EXPECT_EQ(e.size(), g.size()) << what << " sheet " << s;
        // Missing and differing cells share this counter, which starts again for each sheet. After
        // five messages the rest stay silent, so a sheet that is wrong throughout does not flood
        // the log; the format check further down is not limited by it.
        int shown = 0;
        for (const auto& [pos, cell] : e) {
            auto it = g.find(pos);
            if (it == g.end()) {
                // The increment happens for a missing cell even when nothing more is printed. The
                // continue after it is needed because the iterator is at the end and must not be
                // dereferenced below.
                if (shown++ < 5)
                    ADD_FAILURE() << what << ": missing cell " << pos.first << "," << pos.second;
                continue;
            }
            // The comparison stands before the increment, so equal cells do not use up the five
            // messages.
            if (!(it->second == cell) && shown++ < 5)
                ADD_FAILURE() << what << ": cell " << pos.first << "," << pos.second << " is "
                              << it->second.Kind.toStdString() << " '" << it->second.Value.left(60).toStdString()
                              << "', expected " << cell.Kind.toStdString() << " '" << cell.Value.left(60).toStdString()
                              << "'";
            // A format is compared just where the expected side names one other than General. An
            // expected cell without a format, or with General, accepts whatever the other side
            // reports.
            if (!cell.Format.isEmpty() && cell.Format != QLatin1String("General")) {
                EXPECT_EQ(it->second.Format, cell.Format) << what << " format of " << pos.first << "," << pos.second;
            }
        }
    }
}

// Reads into a model of its own and returns a dump by value, so the result outlives both model and
// reader. An exception from Read passes through to the caller, which the test with wrong passwords
// depends on.
TDump ReadOurs(const QString& path, const QString& password = QString()) {
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.SetFilename(path);
    // Set before Read, which needs it to decrypt. The default, a null string, stands for no
    // password given.
    root.Password = password;
    root.Read();
    return DumpModel(*m.Manager);
}

// Reads and writes through the same TBIFF5 object, so what it kept from the source file is still
// at hand when it writes. Returns the target path, which lets a call be nested in XlrdDump.
QString WriteOurs(const QString& source, const QString& target, const QString& password = QString()) {
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.SetFilename(source);
    root.Read();
    // The name changes between Read and Write; without this the peer file itself would be
    // overwritten and later tests would compare against our own output.
    root.SetFilename(target);
    // Assigned after Read, so it applies to the written file. A source that needs a password can't
    // be read through this helper.
    root.Password = password;
    root.Write();
    return target;
}

// mkpath makes missing parent directories and also succeeds when the directory exists, so tests
// can call this in any order. They share the directory, and a prefix per test, such as "again-" or
// "formats-again-", keeps their workbooks apart.
QString OutDir() {
    const QString d = PeerDir + QStringLiteral("/out");
    QDir().mkpath(d);
    return d;
}

// A workbook built here with the awkward values.
QString WriteBuilt(const QString& name, const QString& password = QString()) {
    // The fixed contents are relied on by several tests: values, formats, pane and column widths
    // are checked by position, so a cell moved or changed here has to be changed in their
    // expectations too.
    TTestModel t;
    TXc12DataWorksheet* ws = t.AddSheet(QStringLiteral("Built"));
    TXLSCellMMU& c = ws->Cells();
    // FormatXF gives the index of a cell format with this number format. The index goes into the
    // third argument of the Store calls, where 0 stands for the default format.
    const int date = t.FormatXF(QStringLiteral("yyyy-mm-dd"));
    const int three = t.FormatXF(QStringLiteral("0.000"));
    // The cell calls take the column first and then the row, whereas the dumps are keyed by row
    // and column. The text stored at (1, 0) below is therefore looked up as {0, 1} in a dump.
    c.StoreString(0, 0, 0, QStringLiteral("text"));
    c.StoreString(1, 0, 0, QStringLiteral("Grüße 日本 😀"));
    c.StoreFloat(0, 1, 0, 1.5);
    // Too large for the 30-bit packed integers of the file format, so it needs a full 8-byte
    // double. The next value, 98765432, is below their limit of 536,870,911 and fits.
    c.StoreFloat(1, 1, 0, -123456789012.0);
    c.StoreFloat(2, 1, 0, 98765432);
    c.StoreFloat(3, 1, three, 0.1);
    // A day number of the 1900 date system: 45292 is 2024-01-01, and 59 days later is the leap
    // day.
    c.StoreFloat(0, 2, date, 45351);  // 2024-02-29
    c.SetBoolean(1, 2, 0, true);
    c.SetError(2, 2, 0, errDiv0);
    // 32,767 characters is the most an Excel cell holds. A BIFF8 record carries at most 8,224
    // bytes of data, so even at one byte a character the text takes four records or more and has
    // to go on in CONTINUE records.
    c.StoreString(0, 3, 0, QString(32767, QLatin1Char('y')));
    // The pane belongs to a sheet view, and GetItems(0) below needs one to exist.
    if (ws->SheetViews().Count() == 0)
        ws->AddSheetView();
    // A reference, so the assignments below change the view's own pane and not a copy.
    TXc12Pane& pane = ws->SheetViews().GetItems(0)->Pane;
    pane.State = 1;
    // One column and two rows stay in place. The top left cell of the scrolling part is therefore
    // the first one beyond both splits: column 1, row 2, counted from 0.
    pane.XSplit = 1;
    pane.YSplit = 2;
    pane.TopLeftCell = MakeCellAreaFromCell(1, 2);
    // One entry covers columns 0 to 1, both ends included. The width is in characters; the file
    // holds it in 1/256 of one, so 20 becomes 20 * 256 = 5120 for both columns.
    TXc12Column* col = ws->Columns().Add(nullptr);
    col->Min = 0;
    col->Max = 1;
    col->Width = 20;
    t.AddSheet(QStringLiteral("Second"))->Cells().StoreFloat(1, 1, 0, 42);
    TBIFF5 root(*t.Manager);
    root.SetFilename(OutDir() + QLatin1Char('/') + name);
    root.Password = password;
    root.Write();
    return root.Filename();
}

}  // namespace

// The parameter is a file name inside PeerDir. The tests of this suite run once for each name in
// the instantiation below.
class XlsPeers : public ::testing::TestWithParam<const char*> {};

TEST_P(XlsPeers, ReadAsXlrdReads) {
    const QString path = Peer(QString::fromLatin1(GetParam()));
    // The peer files are made by a separate test. Without this check a missing file would surface
    // as a failure of the Python script instead of a hint at what to run.
    ASSERT_TRUE(QFile::exists(path)) << "missing " << path.toStdString() << ": run the ss_xls_peers_make test";
    // The xlrd dump goes first, so it is the one that says which cells and formats must be there.
    ExpectSameCells(XlrdDump(path), ReadOurs(path), GetParam());
}

// Both dumps come from xlrd, one of the original and one of our copy, so a value lost in reading
// or in writing shows up even if our reader and writer agree with each other.
TEST_P(XlsPeers, ReadThenWrittenAgainOpensInXlrdAlike) {
    const QString path = Peer(QString::fromLatin1(GetParam()));
    const QString out = WriteOurs(path, OutDir() + QStringLiteral("/again-") + QString::fromLatin1(GetParam()));
    const TDump before = XlrdDump(path), after = XlrdDump(out);
    ExpectSameCells(before, after, GetParam());
    // ExpectSameCells looks at names, cells and formats alone, so the visibility of the sheets is
    // compared separately.
    EXPECT_EQ(before.Visibility, after.Visibility);
    EXPECT_EQ(before.Hyperlinks, after.Hyperlinks);  // hyperlink records are copied
}

TEST(XlsPeerFiles, SharedStringsKeepTheWidthTheFileGaveThem) {
    // LibreOffice stores a text whose characters all fit one byte as 8-bit
    // characters, also the one that goes on over several CONTINUE records;
    // the model keeps such a text 8-bit and every other one as UTF-16.
    const QString path = Peer(QStringLiteral("libreoffice.xls"));
    ASSERT_TRUE(QFile::exists(path)) << "missing " << path.toStdString() << ": run the ss_xls_peers_make test";
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.SetFilename(path);
    root.Read();
    const TXc12DataSST& sst = m.Manager->SST();
    int narrow = 0, wide = 0;
    bool longSeen = false;
    for (int i = 0; i < sst.Count(); ++i) {
        const TXLSString* entry = sst.GetItems(i);
        // An index without an entry gives null and is passed over. Texts with format runs are left
        // out too, so the counts and checks below concern plain texts.
        if (!entry || TXc12DataSST::GetFormatRunCount(entry) > 0)
            continue;
        const QString text = TXc12DataSST::EntryText(entry);
        // The low bit of the kind tells the two storage forms apart: set for 16-bit characters,
        // clear for 8-bit ones.
        const bool sixteen = TXc12DataSST::EntryKind(entry) & 1;
        // Checked in one direction: a text with a character beyond one byte has to be 16-bit. For
        // the other direction two particular texts are checked below.
        if (TXc12DataSST::NeedsWide(text)) {
            EXPECT_TRUE(sixteen) << text.left(20).toStdString();
        }
        (sixteen ? wide : narrow) += 1;
        if (text == QString(32767, u'x')) {
            // Remembers that the long text was met. Its check sits inside a condition and would
            // otherwise pass unnoticed if the text were missing from the table.
            longSeen = true;
            EXPECT_FALSE(sixteen);
        }
        // Both special letters lie below U+0100 (ü is U+00FC, ß is U+00DF), so the text fits one
        // byte a character although it is not ASCII.
        if (text == QStringLiteral("Grüße")) {
            EXPECT_FALSE(sixteen);
        }
    }
    // Both forms have to occur, or the loop would have tested just one of them.
    EXPECT_GT(narrow, 0);
    EXPECT_GT(wide, 0);
    EXPECT_TRUE(longSeen);
}

TEST(XlsPeerFiles, RewrittenOpensInLibreOfficeAndGnumericAlike) {
    // The records kept from the file and the ones written from the model make a
    // workbook both programs show as they show the original.
    for (const QString& name : {QStringLiteral("libreoffice.xls")}) {
        const QString again = WriteOurs(Peer(name), OutDir() + QStringLiteral("/shown-again-") + name);
        for (const QString& tool : {QStringLiteral("libreoffice"), QStringLiteral("gnumeric")}) {
            // The suffixes -a and -b give the original and the copy separate output directories,
            // so the second conversion can't pick up the result of the first.
            const QString dir = OutDir() + QStringLiteral("/csv-") + tool;
            const QByteArray before =
                RunPython({Script, QStringLiteral("csv"), tool, Peer(name), dir + QStringLiteral("-a")});
            const QByteArray after =
                RunPython({Script, QStringLiteral("csv"), tool, again, dir + QStringLiteral("-b")});
            // Two empty or nearly empty outputs would also be equal; the size shows that the
            // program really converted the sheet.
            EXPECT_GT(before.size(), 1000) << tool.toStdString();
            EXPECT_EQ(before, after) << name.toStdString() << " shown by " << tool.toStdString();
        }
    }
}

// Adding a name here gives the file both tests of the suite; the file has to be in PeerDir by
// then.
INSTANTIATE_TEST_SUITE_P(Producers, XlsPeers,
                         ::testing::Values("libreoffice.xls", "gnumeric.xls", "xlwt.xls", "date1904.xls"));

TEST(XlsPeerFiles, DateSystemAndEdgesOfTheGrid) {
    const TDump d1904 = ReadOurs(Peer(QStringLiteral("date1904.xls")));
    // Mode 1 is the date system that counts from 1904. The same day has a number smaller by 1462
    // there than in the 1900 system, so losing the mode in writing would move the dates by four
    // years and a day.
    EXPECT_EQ(d1904.DateMode, 1);
    EXPECT_EQ(XlrdDump(WriteOurs(Peer(QStringLiteral("date1904.xls")), OutDir() + QStringLiteral("/1904-again.xls")))
                  .DateMode,
              1);
    const TDump edges = ReadOurs(Peer(QStringLiteral("edges.xls")));
    ASSERT_EQ(edges.Names, QStringList{QStringLiteral("Edges")});
    const TDumpSheet& s = edges.Sheets[0];
    // Column A is filled over all 65,536 rows and row 0 over all 256 columns. The corner cell
    // belongs to both and counts once, hence 65536 + 256 - 1.
    EXPECT_EQ(s.size(), 65536u + 255u);
    // The keys count from 0 and the contents from 1, so the cell in row 65535 holds 65536 and the
    // one in column 255 holds c256.
    EXPECT_EQ(s.at({65535, 0}).Value, QStringLiteral("65536"));
    EXPECT_EQ(s.at({0, 255}).Value, QStringLiteral("c256"));
    // Written again, the last row and column are still there.
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.SetFilename(Peer(QStringLiteral("edges.xls")));
    root.Read();
    TTestModel back;
    TBIFF5 again(*back.Manager);
    // The round trip goes through memory: the bytes written by one object are read by a second one
    // into an empty model, so nothing can carry over from the first.
    again.ReadFromStream(root.WriteToStream());
    EXPECT_EQ(DumpModel(*back.Manager).Sheets, edges.Sheets);
    // The libreoffice.xls case of XlsPeers compares the hyperlinks before and after writing. This
    // pins down that there is a link to compare, as two empty lists would be equal as well.
    EXPECT_EQ(XlrdDump(Peer(QStringLiteral("libreoffice.xls"))).Hyperlinks[0],
              QStringList{QStringLiteral("0,11 https://example.org/a?b=c")});
}

TEST(XlsPeerFiles, Biff5ReadAsXlrdReadsAndWrittenBack) {
    const QString path = Peer(QStringLiteral("gnumeric-biff5.xls"));
    const TDump xlrd = XlrdDump(path);
    TDump ours = ReadOurs(path);
    // The 32,767-character text goes on in CONTINUE records, which xlrd does not read
    // in this version: ours is whole, xlrd's is its first record.
    TDumpCell& longText = ours.Sheets[0][{1, 6}];
    // The full length has to be checked before the next statement shortens the value.
    EXPECT_EQ(longText.Value, QString(32767, QLatin1Char('x')));
    // longText refers to the cell inside ours, so this cuts our dump to the length xlrd reports,
    // and the comparison below then covers the part both have.
    longText.Value.truncate(xlrd.Sheets[0].at({1, 6}).Value.size());
    ExpectSameCells(xlrd, ours, "gnumeric-biff5.xls");
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.SetFilename(path);
    root.Read();
    // Shows that the file was recognised as BIFF5, which the writing below keeps.
    EXPECT_EQ(root.Version(), 5);
    // Written back in its own form: xlrd reads the same cells.
    root.SetFilename(OutDir() + QStringLiteral("/biff5-again.xls"));
    root.Write();
    const TDump again = XlrdDump(root.Filename());
    ExpectSameCells(xlrd, again, "gnumeric-biff5.xls written back");
    // xlrd sees just the beginning of the long text, so the rest of it is compared through our own
    // reader, on dumps that have not been shortened.
    EXPECT_EQ(ReadOurs(root.Filename()).Sheets, ReadOurs(path).Sheets);
}

TEST(XlsPeerFiles, SheetsAndMergedAreasOfLibreOffice) {
    TTestModel m;
    TBIFF5 root(*m.Manager);
    root.SetFilename(Peer(QStringLiteral("libreoffice.xls")));
    root.Read();
    ASSERT_EQ(m.Manager->Worksheets().Count(), 3);
    EXPECT_EQ(root.GetSheet(2).Hidden, hsHidden);
    EXPECT_EQ(m.Manager->Worksheets().GetItems(0)->MergedCells().Count(), 1);
    EXPECT_EQ(m.Manager->Worksheets().GetItems(0)->Columns().Count() > 0, true);
}

TEST(XlsPeerFiles, EncryptedByLibreOffice) {
    const QString path = Peer(QStringLiteral("encrypted.xls"));
    // The encrypted workbook has the same contents as the plain one, which serves as the
    // expectation.
    ExpectSameCells(ReadOurs(Peer(QStringLiteral("libreoffice.xls"))), ReadOurs(path, QStringLiteral("Secret 1")),
                    "encrypted");
    // No password at all, and one that differs from the right one in the case of its first letter:
    // passwords are case-sensitive.
    for (const QString& pw : {QString(), QStringLiteral("secret 1")}) {
        try {
            ReadOurs(path, pw);
            // Reached if ReadOurs returns instead of throwing.
            ADD_FAILURE() << "read with password '" << pw.toStdString() << "'";
        } catch (const Exception& e) {
            // An unrelated failure would throw too; the message has to speak of the password.
            EXPECT_TRUE(e.Message().contains(QLatin1String("password"))) << e.Message().toStdString();
        }
    }
}

TEST(XlsWritten, XlrdReadsEveryValueAndFormat) {
    const QString path = WriteBuilt(QStringLiteral("built.xls"));
    const TDump d = XlrdDump(path);
    ASSERT_EQ(d.Names, (QStringList{QStringLiteral("Built"), QStringLiteral("Second")}));
    const TDumpSheet& s = d.Sheets[0];
    // Row first, then column. A missing cell gives a default TDumpCell, so it fails the
    // expectation on its value instead of ending the test with the exception that at() throws.
    auto cell = [&](int r, int c) { return s.count({r, c}) ? s.at({r, c}) : TDumpCell{}; };
    EXPECT_EQ(cell(0, 1).Value, QStringLiteral("Grüße 日本 😀"));
    EXPECT_EQ(cell(1, 1).Value, NumberText(-123456789012.0));
    EXPECT_EQ(cell(1, 2).Value, NumberText(98765432));
    EXPECT_EQ(cell(1, 3).Format, QStringLiteral("0.000"));
    EXPECT_EQ(cell(2, 0).Format, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(cell(2, 1).Kind, QStringLiteral("boolean"));
    // Error cells are dumped by their code in the file, and 7 is the code of #DIV/0!.
    EXPECT_EQ(cell(2, 2).Value, QStringLiteral("7"));
    EXPECT_EQ(cell(3, 0).Value.size(), 32767);
    EXPECT_EQ(d.Sheets[1].at({1, 1}).Value, NumberText(42));
    // Frozen panes and column widths (in 1/256 of a character).
    const QByteArray view =
        RunPython({QStringLiteral("-c"),
                   QStringLiteral("import sys, xlrd\n"
                                  "s = xlrd.open_workbook(sys.argv[1], formatting_info=True).sheet_by_index(0)\n"
                                  "print(s.panes_are_frozen, s.vert_split_pos, s.horz_split_pos, "
                                  "s.colinfo_map[0].width, s.colinfo_map[1].width)\n"),
                   path});
    // In the order of the print call: frozen, one column left of the split, two rows above it,
    // then the widths of columns A and B as 20 * 256.
    EXPECT_EQ(view.trimmed(), QByteArray("1 1 2 5120 5120"));
}

TEST(XlsWritten, LibreOfficeAndGnumericShowValuesAndFormats) {
    const QString path = WriteBuilt(QStringLiteral("shown.xls"));
    for (const QString& tool : {QStringLiteral("libreoffice"), QStringLiteral("gnumeric")}) {
        const QString csv = QString::fromUtf8(
            RunPython({Script, QStringLiteral("csv"), tool, path, OutDir() + QStringLiteral("/csv-") + tool}));
        const QStringList lines = csv.split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 3) << tool.toStdString() << ": " << csv.left(300).toStdString();
        EXPECT_TRUE(lines[0].contains(QStringLiteral("Grüße 日本 😀"))) << tool.toStdString() << lines[0].toStdString();
        // The CSV carries the text as shown, not the stored number: 0.1 in the format 0.000
        // appears as 0.100.
        EXPECT_TRUE(lines[1].contains(QStringLiteral("0.100"))) << tool.toStdString() << lines[1].toStdString();
        EXPECT_TRUE(lines[1].contains(QStringLiteral("98765432"))) << tool.toStdString() << lines[1].toStdString();
        EXPECT_TRUE(lines[2].startsWith(QStringLiteral("2024-02-29"))) << tool.toStdString() << lines[2].toStdString();
        // LibreOffice shows a boolean cell of the General format as 1.
        EXPECT_TRUE(lines[2].contains(QStringLiteral(",TRUE,")) || lines[2].contains(QStringLiteral(",1,")))
            << tool.toStdString() << lines[2].toStdString();
        EXPECT_TRUE(lines[2].contains(QStringLiteral("#DIV/0!"))) << tool.toStdString() << lines[2].toStdString();
    }
}

TEST(XlsWritten, EncryptedOpensInLibreOfficeWithItsPassword) {
    const QString path = WriteBuilt(QStringLiteral("locked.xls"), QStringLiteral("Open sesame"));
    const QString csv =
        QString::fromUtf8(RunPython({Script, QStringLiteral("csvpw"), path, QStringLiteral("Open sesame"),
                                     OutDir() + QStringLiteral("/csv-locked")}));
    // Text cells come out in quotes in this conversion, so the first two cells of row 0 appear
    // with quotes around them. Finding them in clear shows that the password opened the workbook.
    EXPECT_TRUE(csv.startsWith(QStringLiteral("\"text\",\"Grüße 日本 😀\""))) << csv.left(200).toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("2024-02-29"))) << csv.left(300).toStdString();
}

// LibreOffice takes passwords of at most 15 characters for this encryption
// (and writes a workbook with a longer one unencrypted): it opens a workbook
// written with 15 characters, not one written with 20, with the 20 or with
// their first 15. The published format sets no such limit; the key is made
// from the first 31 characters, and the reader here opens both.
TEST(XlsWritten, PasswordLengthsLibreOfficeOpens) {
    // Exactly 20 characters; its first 15 are "twenty characte". Changing the text changes what
    // the three cases test.
    const QString twenty = QStringLiteral("twenty characters ok");
    const struct {
        QString Written, Given;
        const char* Said;
    } cases[] = {
        {twenty.left(15), twenty.left(15), "opens"},
        {twenty, twenty, "refused"},
        {twenty, twenty.left(15), "refused"},
    };
    int k = 0;
    for (const auto& c : cases) {
        // The increment takes place here, before k is used again for the output directory, so the
        // workbook and the directory of a case carry the same number: 1, 2 and 3.
        const QString path = WriteBuilt(QStringLiteral("password-%1.xls").arg(++k), c.Written);
        // Our own reader opens all three with the password they were written with. A refusal by
        // LibreOffice below is then not caused by an unreadable file.
        EXPECT_EQ(ReadOurs(path, c.Written).Names, (QStringList{QStringLiteral("Built"), QStringLiteral("Second")}));
        const QByteArray said = RunPython({Script, QStringLiteral("opens"), path, c.Given,
                                           OutDir() + QStringLiteral("/password-%1").arg(k)})
                                    .trimmed();
        EXPECT_EQ(said, QByteArray(c.Said)) << c.Written.size() << " characters, given " << c.Given.size();
    }
}

TEST(XlsTemplate, OpensInXlrdAndLibreOffice) {
    const QString path = OutDir() + QStringLiteral("/template.xls");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(XlsTemplateBytes());
    // QFile buffers what is written; closing it puts the bytes on disk before the Python process
    // opens the file.
    f.close();
    const QByteArray info =
        RunPython({QStringLiteral("-c"),
                   QStringLiteral("import sys, xlrd\n"
                                  "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                  "print(b.sheet_names(), b.sheet_by_index(0).nrows, len(b.font_list), len(b.xf_list), "
                                  "b.format_map[5].format_str)\n"),
                   path});
    // In the order of the print call: the sheet names, no rows, 4 fonts, 21 cell formats and the
    // text of number format 5.
    EXPECT_EQ(QString::fromUtf8(info.trimmed()), QStringLiteral("['Sheet1'] 0 4 21 #,##0\\ \"kr\";\\-#,##0\\ \"kr\""));
    const QByteArray csv = RunPython({Script, QStringLiteral("csv"), QStringLiteral("libreoffice"), path,
                                      OutDir() + QStringLiteral("/csv-template")});
    // The sheet has no cells, so nothing but white space may be left of the CSV.
    EXPECT_TRUE(csv.trimmed().isEmpty()) << csv.toStdString();
}

TEST(XlsTemplate, NewWorkbookFromTemplateKeepsItsStyles) {
    TTestModel m;
    TBIFF5 root(*m.Manager);
    // Fills the model and the reader's own state from the template, so the writing below starts
    // from its styles, as after reading a file.
    LoadXlsTemplate(root);
    ASSERT_EQ(m.Manager->Worksheets().Count(), 1);
    TXc12DataWorksheet* ws = m.Manager->Worksheets().GetItems(0);
    EXPECT_EQ(ws->Name, QStringLiteral("Sheet1"));
    // The model's indexes run one higher than the template's here, hence the 16 + 1.
    ws->Cells().StoreFloat(0, 0, 16 + 1, 1234.5);  // template XF 16: the Comma style's format 43
    root.SetFilename(OutDir() + QStringLiteral("/from-template.xls"));
    root.Write();
    const QByteArray info =
        RunPython({QStringLiteral("-c"),
                   QStringLiteral("import sys, xlrd\n"
                                  "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                  "s = b.sheet_by_index(0)\n"
                                  "xf = b.xf_list[s.cell_xf_index(0, 0)]\n"
                                  "print(s.name, s.cell_value(0, 0), b.font_list[xf.font_index].name, "
                                  "b.format_map[xf.format_key].format_str)\n"),
                   root.Filename()});
    // The font and the number format are reached through the written cell's format index, so a
    // shifted index would give another font or format text.
    EXPECT_EQ(
        QString::fromUtf8(info.trimmed()),
        QStringLiteral("Sheet1 1234.5 Arial _-* #,##0.00\\ _k_r_-;\\-* #,##0.00\\ _k_r_-;_-* \"-\"??\\ _k_r_-;_-@_-"));
}

// Runs of numbers and of formatted blanks in one row (written as MULRK and
// MULBLANK records) read in xlrd and LibreOffice as the single cells would.
TEST(XlsWritten, RunsOfNumbersAndBlanksOpenAlike) {
    TTestModel t;
    TXLSCellMMU& c = t.AddSheet(QStringLiteral("Runs"))->Cells();
    const int date = t.FormatXF(QStringLiteral("yyyy-mm-dd"));
    // The values run from -3 to 21.75 in steps of a quarter. Such values have so few significant
    // bits that each fits the 4-byte packed form, so the row can be written as one run.
    for (int col = 0; col < 100; ++col)
        c.StoreFloat(col, 0, 0, col * 0.25 - 3);
    // This value has no packed form: its digits need the whole double, and it is no whole number
    // of hundredths. It interrupts the run, and the two values after it can be packed again.
    c.StoreFloat(100, 0, 0, 1e-300);
    c.StoreFloat(101, 0, 0, 1);
    c.StoreFloat(102, 0, date, 45351);
    // Columns 0 to 4 form a run of formatted blanks, which the number in column 5 ends.
    for (int col = 0; col < 5; ++col)
        c.SetBlank(col, 1, date);
    c.StoreFloat(5, 1, 0, 12345678);
    // Column 6 stays without a cell, so this blank is not next to the other ones. It shows the
    // difference between no cell and a blank cell in the default format.
    c.SetBlank(7, 1, 0);
    // The last column a .xls sheet has, in a row of its own.
    c.StoreFloat(255, 2, 0, 9);
    TBIFF5 root(*t.Manager);
    root.SetFilename(OutDir() + QStringLiteral("/runs.xls"));
    root.Write();
    // Seventeen significant digits identify a double exactly, so the printed text shows a change
    // in the last bit. The second line prints xlrd's cell type with the format: 0 for no cell, 2
    // for a number, 6 for a blank.
    const QByteArray out = RunPython(
        {QStringLiteral("-c"),
         QStringLiteral("import sys, xlrd\n"
                        "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                        "s = b.sheet_by_index(0)\n"
                        "fmt = lambda x: b.format_map[b.xf_list[x].format_key].format_str\n"
                        "print(' '.join('%.17g' % v for v in s.row_values(0, 0, 103)))\n"
                        "print(' '.join('%d:%s' % (c.ctype, fmt(c.xf_index)) for c in s.row_slice(1, 0, 8)))\n"
                        "print(fmt(s.cell(0, 102).xf_index), '%.17g' % s.cell(2, 255).value)\n"),
         root.Filename()});
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    QStringList row0;
    for (int col = 0; col < 100; ++col)
        row0 << NumberText(col * 0.25 - 3);
    row0 << NumberText(1e-300) << NumberText(1) << NumberText(45351);
    EXPECT_EQ(QString::fromUtf8(lines[0]), row0.join(u' '));
    // Columns 0 to 4 are blanks in the date format, column 5 the number, column 6 has no cell and
    // column 7 is the blank in the default format.
    EXPECT_EQ(QString::fromUtf8(lines[1]),
              QStringLiteral(
                  "6:yyyy-mm-dd 6:yyyy-mm-dd 6:yyyy-mm-dd 6:yyyy-mm-dd 6:yyyy-mm-dd 2:General 0:General 6:General"));
    EXPECT_EQ(QString::fromUtf8(lines[2]), QStringLiteral("yyyy-mm-dd 9"));
    const QString csv = QString::fromUtf8(RunPython({Script, QStringLiteral("csv"), QStringLiteral("libreoffice"),
                                                     root.Filename(), OutDir() + QStringLiteral("/csv-runs")}));
    const QStringList shown = csv.split(QLatin1Char('\n'));
    ASSERT_GE(shown.size(), 2) << csv.toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("-3,-2.75,-2.5,"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral(",1,2024-02-29"))) << shown[0].toStdString();
    // The five blanks give five empty fields, so five commas precede the number.
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral(",,,,,12345678"))) << shown[1].toStdString();
}

// Defined names (user names, local names, constants, array constants and the
// built-in print area, print titles and filter range) of LibreOffice and
// Gnumeric read and written back keep what xlrd and LibreOffice see in them.
class XlsNames : public ::testing::TestWithParam<const char*> {};

// Checks three views of the names: the texts our model holds, what xlrd reads, and what
// LibreOffice shows. The last two are compared as raw bytes before and after writing, so order and
// flags count as well as contents.
TEST_P(XlsNames, ReadAndWrittenAgainAsXlrdAndLibreOfficeSeeThem) {
    const QString path = Peer(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(QFile::exists(path)) << "missing " << path.toStdString() << ": run the ss_xls_peers_make test";
    TTestModel m;
    TBIFF5 root(*m.Manager);
    QStringList warnings;
    root.OnWarning = [&](const QString& w) { warnings << w; };
    root.SetFilename(path);
    root.Read();
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    // The texts the model holds for the other formats.
    std::map<QString, QString> content;
    for (int i = 0; i < m.Manager->Workbook().DefinedNames().Count(); ++i) {
        const TXc12DefinedName* n = m.Manager->Workbook().DefinedNames().GetItems(i);
        // Built-in names are kept as a code and not by their text, so the text for the key comes
        // from the code.
        const QString name = n->BuiltIn != bnNone ? Xc12BuiltInNameText(n->BuiltIn) : n->GetName();
        // The key joins the name with its sheet, because a name may exist once for the workbook
        // and again on a sheet. Names of the whole workbook have -1, so they end in "@-1".
        content[name + QLatin1Char('@') + QString::number(n->LocalSheetId)] = n->GetContent();
    }
    EXPECT_EQ(content[QStringLiteral("Rates@-1")], QStringLiteral("Main!$B$2:$C$5"));
    EXPECT_EQ(content[QStringLiteral("OneCell@-1")], QStringLiteral("'Second sheet'!$A$1"));
    EXPECT_EQ(content[QStringLiteral("Local@1")], QStringLiteral("'Second sheet'!$B$2:$B$4"));
    EXPECT_EQ(content[QStringLiteral("Whole@-1")], QStringLiteral("Main!$C:$D"));
    EXPECT_EQ(content[QStringLiteral("Table@-1")], QStringLiteral("{1,2;3,\"x\"}"));
    EXPECT_EQ(content[QStringLiteral("Print_Area@0")], QStringLiteral("Main!$A$1:$D$6"));
    // LibreOffice keeps the titles as an ordinary "_xlnm." name, Gnumeric as relative rows.
    EXPECT_EQ(QString(content[QStringLiteral("Print_Titles@0")] + content[QStringLiteral("_xlnm.Print_Titles@0")])
                  .remove(u'$'),
              QStringLiteral("Main!1:1"));
    EXPECT_EQ(content[QStringLiteral("_FilterDatabase@0")], QStringLiteral("Main!$A$1:$D$7"));

    const QString again = OutDir() + QStringLiteral("/names-again-") + QString::fromLatin1(GetParam());
    root.SetFilename(again);
    root.Write();
    const QByteArray before = RunPython({Script, QStringLiteral("names"), path});
    // Makes sure the script found names at all, since two empty lists would be equal too.
    EXPECT_TRUE(before.contains("\"Rates\"")) << before.toStdString();
    EXPECT_EQ(before, RunPython({Script, QStringLiteral("names"), again}));
    const QString dir = OutDir() + QStringLiteral("/lonames-") + QString::fromLatin1(GetParam());
    const QByteArray shownBefore = RunPython({Script, QStringLiteral("lonames"), path, dir + QStringLiteral("-a")});
    EXPECT_TRUE(shownBefore.contains("{1,2;3,")) << shownBefore.toStdString();
    EXPECT_EQ(shownBefore, RunPython({Script, QStringLiteral("lonames"), again, dir + QStringLiteral("-b")}));
}

INSTANTIATE_TEST_SUITE_P(Producers, XlsNames, ::testing::Values("names.xls", "names-gnumeric.xls"));

// A plain TEST can share its suite name with the class above: the parameterised tests are
// registered under Producers/XlsNames, so the two do not clash.
TEST(XlsNames, NamesGivenAsTextAreWrittenForXlrdAndLibreOffice) {
    // A model filled from another format holds names as text only.
    TTestModel t;
    t.AddSheet(QStringLiteral("Data"))->Cells().StoreFloat(0, 0, 0, 1);
    t.AddSheet(QStringLiteral("Other's"))->Cells().StoreFloat(0, 0, 0, 2);
    TXc12DefinedNames& names = t.Manager->Workbook().DefinedNames();
    // The second argument is the sheet the name belongs to, counted from 0; -1 makes it a name of
    // the whole workbook.
    names.Add(QStringLiteral("Block"), -1)->SetContent(QStringLiteral("Data!$A$1:$C$3"));
    // An apostrophe inside a quoted sheet name is doubled, so this refers to the sheet called
    // Other's.
    names.Add(QStringLiteral("Quoted"), -1)->SetContent(QStringLiteral("'Other''s'!$B$2"));
    names.Add(QStringLiteral("Mine"), 1)->SetContent(QStringLiteral("'Other''s'!$A:$A"));
    names.Add(QStringLiteral("Two"), -1)->SetContent(QStringLiteral("Data!$A$1,Data!$C$1:$C$2"));
    names.Add(QStringLiteral("Rate"), -1)->SetContent(QStringLiteral("0.25"));
    // Quotes inside a text constant are doubled; the value is: say "hi".
    names.Add(QStringLiteral("Label"), -1)->SetContent(QStringLiteral("\"say \"\"hi\"\"\""));
    names.Add(QStringLiteral("Grid"), -1)->SetContent(QStringLiteral("{1,-2.5;TRUE,\"a\"}"));
    names.Add(QStringLiteral("_xlnm.Print_Area"), 0)->SetContent(QStringLiteral("Data!$A$1:$B$2"));
    names.Add(QStringLiteral("_xlnm.Print_Titles"), 0)->SetContent(QStringLiteral("Data!$1:$2"));
    // This one is left out of the file with a warning naming it. The other nine names are written
    // all the same.
    names.Add(QStringLiteral("Sum"), -1)->SetContent(QStringLiteral("SUM(Data!$A$1:$A$3)"));  // not a reference
    TBIFF5 root(*t.Manager);
    QStringList warnings;
    root.OnWarning = [&](const QString& w) { warnings << w; };
    root.SetFilename(OutDir() + QStringLiteral("/names-built.xls"));
    root.Write();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QLatin1String("Sum"))) << warnings[0].toStdString();
    const QByteArray xlrd = RunPython({Script, QStringLiteral("names"), root.Filename()});
    // A reference is listed as first and last sheet, row and column, with the end not included:
    // Data!$A$1:$C$3 gives 0,1 then 0,3 then 0,3. Whole columns run to row 65536 and whole rows to
    // column 256. The number before the contents is 1 for the two built-in names, and Sum does not
    // appear.
    EXPECT_EQ(
        QString::fromUtf8(xlrd),
        QStringLiteral("[[\"Block\", -1, 0, 0, [[0, 1, 0, 3, 0, 3]]], [\"Quoted\", -1, 0, 0, [[1, 2, 1, 2, 1, 2]]], "
                       "[\"Mine\", 1, 0, 0, [[1, 2, 0, 65536, 0, 1]]], "
                       "[\"Two\", -1, 0, 0, [[0, 1, 0, 1, 0, 1], [0, 1, 0, 2, 2, 3]]], [\"Rate\", -1, 0, 0, \"0.25\"], "
                       "[\"Label\", -1, 0, 0, \"'say \\\"hi\\\"'\"], [\"Grid\", -1, 0, 0, \"None\"], "
                       "[\"Print_Area\", 0, 0, 1, [[0, 1, 0, 2, 0, 2]]], "
                       "[\"Print_Titles\", 0, 0, 1, [[0, 1, 0, 2, 0, 256]]]]"));
    const QString shown = QString::fromUtf8(
        RunPython({Script, QStringLiteral("lonames"), root.Filename(), OutDir() + QStringLiteral("/lonames-built")}));
    // xlrd reports the array constant as None above, so its contents are checked through
    // LibreOffice.
    EXPECT_TRUE(shown.contains(QStringLiteral("\"Grid\", null, \"{1,-2.5;TRUE,\\\"a\\\"}\""))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("[\"Mine\", 1, \"'Other''s'!$A:$A\"]"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("[\"Print_Area\", 0, [\"$A$1:$B$2\"]]"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("[\"Print_Titles\", 0, \"$1:$2\"]"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Excel_BuiltIn"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("[\"Two\", null, \"Data!$A$1,Data!$C$1:$C$2\"]"))) << shown.toStdString();
}

// Cell formats (locked and hidden, alignment, wrap, indent, rotation, shrink,
// borders with their colours, diagonals, fills) of LibreOffice and xlwt read and
// written back look the same to xlrd and to LibreOffice.
class XlsCellFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(XlsCellFormats, KeptThroughReadAndWrite) {
    const QString path = Peer(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(QFile::exists(path)) << "missing " << path.toStdString() << ": run the ss_xls_peers_make test";
    const QString again =
        WriteOurs(path, OutDir() + QStringLiteral("/formats-again-") + QString::fromLatin1(GetParam()));
    const QByteArray before = RunPython({Script, QStringLiteral("xfs"), path});
    // Makes sure the file holds a hidden, an indented and a rotated format; otherwise an unchanged
    // result would say little about them.
    EXPECT_TRUE(before.contains("\"hidden\": 1") && before.contains("\"indent\": 3") && before.contains("\"rot\": 45"))
        << before.toStdString();
    EXPECT_EQ(before, RunPython({Script, QStringLiteral("xfs"), again}));
    const QString dir = OutDir() + QStringLiteral("/loxfs-") + QString::fromLatin1(GetParam());
    const QByteArray shown = RunPython({Script, QStringLiteral("loxfs"), path, dir + QStringLiteral("-a")});
    // The same kind of guard for LibreOffice's view, this time with an alignment.
    EXPECT_TRUE(shown.contains("\"distributed\"")) << shown.toStdString();
    EXPECT_EQ(shown, RunPython({Script, QStringLiteral("loxfs"), again, dir + QStringLiteral("-b")}));
}

INSTANTIATE_TEST_SUITE_P(Producers, XlsCellFormats, ::testing::Values("styles.xls", "styles-xlwt.xls"));

class XlsObjects : public ::testing::TestWithParam<const char*> {};

TEST_P(XlsObjects, AppendingASheetKeepsNotesDrawingsChartsBreaksRulesAndStyles) {
    // Made by LibreOffice or Gnumeric: notes on two sheets, a picture, a chart,
    // page breaks, a conditional format, a validation, a hyperlink, a named
    // style. Written back as read and with a sheet appended, LibreOffice finds
    // all of them again and xlrd reads the same notes with their authors.
    const QString name = QString::fromLatin1(GetParam());
    const QString source = Peer(name);
    ASSERT_TRUE(QFile::exists(source)) << "run the ss_xls_peers_make test";
    const QString dir = OutDir();
    const QByteArray before =
        RunPython({Script, QStringLiteral("objects"), source, dir + QStringLiteral("/objects-a")});
    // Gnumeric keeps the notes' authors; LibreOffice the chart and the named style.
    if (name.contains(QLatin1String("gnumeric")))
        ASSERT_TRUE(before.contains("Ann Author") && before.contains("\"images\": 1")) << before.toStdString();
    else
        ASSERT_TRUE(before.contains("First note text") && before.contains("Quorlane Highlight") &&
                    before.contains("\"charts\": 1"))
            << before.toStdString();
    // Both rounds read the source afresh into a new model, so the appended sheet of the second
    // round rests on nothing the first one left behind.
    for (const bool append : {false, true}) {
        TTestModel m;
        TBIFF5 root(*m.Manager);
        root.SetFilename(source);
        root.Read();
        // Added after Read, so the writer has to combine a sheet that has no records from the file
        // with the sheets that do.
        if (append)
            m.AddSheet(QStringLiteral("Appended"))->Cells().StoreFloat(0, 0, 0, 7);
        const QString out = dir + (append ? QStringLiteral("/appended-") : QStringLiteral("/again-")) + name;
        root.SetFilename(out);
        root.Write();
        QByteArray after = RunPython({Script, QStringLiteral("objects"), out, dir + QStringLiteral("/objects-b")});
        // The traces of the new sheet are taken out of the output, so that the rest can be
        // compared byte for byte with the output for the source.
        if (append) {
            // The appended sheet comes last, with nothing on it.
            const QByteArray extra =
                R"(, {"cf": [], "charts": 0, "colBreaks": [], "dv": [], "freeze": null, "images": 0, )"
                R"("links": [], "name": "Appended", "notes": [], "rowBreaks": []}])";
            // The text includes the bracket that closes the list of sheets, so finding it proves
            // both that the sheet is empty and that it is the last. It also has to be found for
            // the replacement below to have an effect.
            ASSERT_TRUE(after.contains(extra)) << after.toStdString();
            // Puts back the closing bracket that was part of the removed text.
            after.replace(extra, "]");
            // The sources have two sheets, so xlrd counts three after appending.
            after.replace("\"xlrdSheets\": 3", "\"xlrdSheets\": 2");
            after.replace(", []], \"xlrdSheets\"", "], \"xlrdSheets\"");  // its notes as xlrd reads them
        }
        EXPECT_EQ(before.toStdString(), after.toStdString()) << (append ? "appended" : "written again");
    }
}

INSTANTIATE_TEST_SUITE_P(Producers, XlsObjects, ::testing::Values("objects.xls", "objects-gnumeric.xls"));

// A font or fill colour given as RGB takes the palette entry with the least
// sum of the differences of red, green and blue (pure red the entry 10, not
// 2; of equal ones the lowest); an indexed colour keeps its index. As xlrd
// reads the written fonts and fills.
TEST(XlsWritten, ColoursTakeTheNearestPaletteEntry) {
    TTestModel t;
    TXc12DataWorksheet* ws = t.AddSheet(QStringLiteral("Colours"));
    TXc12DataStyleSheet& ss = t.Manager->StyleSheet();
    // An Indexed of -1 means that Argb is used. For 4472C4 the distance to 0066CC is 68 + 12 + 8 =
    // 88, to 666699 it is 34 + 12 + 43 = 89. For 00B050 both entries named are 96 away (0 + 48 +
    // 48 and 51 + 23 + 22), so the lower index wins. C00000 is 63 from FF0000 and 64 from 800000.
    const struct {
        uint32_t Argb;
        int Indexed, Entry;
    } cases[] = {
        {0xFFFF0000, -1, 10},  // red: entries 2 and 10; 2 is never chosen
        {0xFF4472C4, -1, 30},  // 0066CC; by squared distance 666699 (54)
        {0xFF00B050, -1, 21},  // 008080; by squared distance 339966 (57)
        {0xFFC00000, -1, 10}, {0, 12, 12},
    };
    QStringList expected;
    int row = 0;
    for (const auto& c : cases) {
        TXc12Color colour;
        if (c.Indexed >= 0)
            MakeXc12ColorIndexed(colour, c.Indexed);
        else
            MakeXc12ColorRGB(colour, c.Argb);
        TXc12Fill* fill = ss.Fills().Add();
        // In a solid fill the foreground colour is the one that covers the cell, so that is the
        // colour set next and the one xlrd reports as the pattern colour.
        fill->SetPatternType(efpSolid);
        fill->SetFgColor(colour);
        TXc12Font* font = ss.Fonts().Add();
        // Starts from a copy of the first font, so the new one differs from it in colour alone.
        font->Assign(*ss.Fonts().GetItems(0));
        font->SetColor(colour);
        // A cell format refers to a font, a fill, a border and a number format. The first two are
        // new for the case; the border and number format are the first ones of the style sheet.
        TXc12XF* xf = ss.XFs().Add();
        xf->SetFont(font);
        xf->SetFill(fill);
        xf->SetBorder(ss.Borders().GetItems(0));
        xf->SetNumberFormat(ss.NumFmts().GetItems(0));
        ss.XFEditor().UseXF(xf);
        // Each case takes the next row, so the lines Python prints come in the order of the cases.
        ws->Cells().StoreFloat(0, row++, xf->Index, 1);
        // arg replaces both places with the same number: the font and the fill are expected to get
        // the same palette entry.
        expected << QStringLiteral("%1 %1").arg(c.Entry);
    }
    TBIFF5 root(*t.Manager);
    root.SetFilename(OutDir() + QStringLiteral("/colours.xls"));
    root.Write();
    const QByteArray out = RunPython({QStringLiteral("-c"),
                                      QStringLiteral("import sys, xlrd\n"
                                                     "b = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                                     "s = b.sheet_by_index(0)\n"
                                                     "for r in range(s.nrows):\n"
                                                     "    xf = b.xf_list[s.cell_xf_index(r, 0)]\n"
                                                     "    print(b.font_list[xf.font_index].colour_index, "
                                                     "xf.background.pattern_colour_index)\n"),
                                      root.Filename()});
    EXPECT_EQ(QString::fromUtf8(out.trimmed()), expected.join(u'\n'));
}

// Workbooks of LibreOffice, Gnumeric and xlwt read and written back: every
// cell keeps its number format, font and fill, and the styles keep their
// style formats, as xlrd reads them and as LibreOffice shows them. A workbook
// built here gets the six built-in styles on their style formats.
class XlsLooks : public ::testing::TestWithParam<const char*> {};

TEST_P(XlsLooks, KeptThroughReadAndWrite) {
    const QString name = QString::fromLatin1(GetParam());
    const QString path = Peer(name);
    ASSERT_TRUE(QFile::exists(path)) << "missing " << path.toStdString() << ": run the ss_xls_peers_make test";
    // The original and the copy are then both described by the script, so our own reader has no
    // say in the comparison.
    const QString again = WriteOurs(path, OutDir() + QStringLiteral("/looks-again-") + name);
    const QString dir = OutDir() + QStringLiteral("/looks-") + name;
    const QJsonObject before =
        QJsonDocument::fromJson(RunPython({Script, QStringLiteral("looks"), path, dir + QStringLiteral("-a")}))
            .object();
    const QJsonObject after =
        QJsonDocument::fromJson(RunPython({Script, QStringLiteral("looks"), again, dir + QStringLiteral("-b")}))
            .object();
    // A missing key gives an empty array, and two empty arrays would compare as equal; the sizes
    // rule that out for these two lists.
    ASSERT_GT(before.value(QStringLiteral("xlrd")).toArray().size(), 3);
    ASSERT_GT(before.value(QStringLiteral("libreoffice")).toArray().size(), 3);
    // Compared list by list as compact text, so a failure names the view that differs.
    for (const QString& key : {QStringLiteral("xlrd"), QStringLiteral("styles"), QStringLiteral("libreoffice")})
        EXPECT_EQ(QJsonDocument(before.value(key).toArray()).toJson(QJsonDocument::Compact).toStdString(),
                  QJsonDocument(after.value(key).toArray()).toJson(QJsonDocument::Compact).toStdString())
            << key.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Producers, XlsLooks,
                         ::testing::Values("styles.xls", "styles-xlwt.xls", "objects.xls", "objects-gnumeric.xls",
                                           "xlwt.xls"));

// Goes through WriteBuilt, whose model starts out empty, so the styles found here come from our
// side and not from a source file.
TEST(XlsLooks, BuiltWorkbookHasTheBuiltInStyles) {
    const QString path = WriteBuilt(QStringLiteral("styles-built.xls"));
    const QJsonObject looks = QJsonDocument::fromJson(RunPython({Script, QStringLiteral("looks"), path,
                                                                 OutDir() + QStringLiteral("/looks-built")}))
                                  .object();
    // The script's list is in alphabetical order here, and the whole of it is compared, so an
    // additional style would fail the test as well as a missing one.
    EXPECT_EQ(QJsonDocument(looks.value(QStringLiteral("styles")).toArray()).toJson(QJsonDocument::Compact),
              QByteArray(R"([["Comma",1,1],["Comma [0]",1,1],["Currency",1,1],["Currency [0]",1,1],)"
                         R"(["Normal",1,1],["Percent",1,1]])"));
    // The fourth value of a cell entry tells whether the cell sits directly on a style format;
    // cells have to use cell formats, so it must be 0.
    for (const QJsonValue& cell : looks.value(QStringLiteral("xlrd")).toArray())
        EXPECT_EQ(cell.toArray().at(3).toInt(), 0)
            << "a cell on a style format: "
            << QJsonDocument(cell.toArray()).toJson(QJsonDocument::Compact).toStdString();
}
