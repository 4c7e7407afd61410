// Writing into existing workbooks: records appended to one sheet of a workbook
// full of features made by openpyxl, xlsxwriter, LibreOffice and exceljs, by a
// command-line session; every other sheet, part and feature compares equal
// (xlsx_keep_parts.py, per part in canonical XML), and LibreOffice and
// openpyxl open the result.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/package/Xc12FileData5.h"
#include "support/E2ESupport.h"
#include "support/Peers.h"
#include "support/QtPrinters.h"

using namespace e2e;

namespace {

// The macro must expand to a string literal, as QStringLiteral accepts nothing else.
const QString Script = QStringLiteral(QUORLANE_KEEP_SCRIPT);

// Runs a program to its end and returns its trimmed standard output, which is why the expected
// texts in the tests have no final line break. A program that does not start, runs out of time or
// exits with another code than 0 records a failure and gives an empty string; the test itself goes
// on.
QString RunPeer(const QString& program, const QStringList& args, int timeoutMs = 600000) {
    QProcess p;
    p.start(program, args);
    // After a timeout the process may still be running; the destructor of QProcess then kills it
    // and waits for its end.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << args.join(QLatin1Char(' ')).toStdString()
                      << " failed (install python3-openpyxl, python3-xlsxwriter, libreoffice-calc, nodejs and npm, "
                         "then bash scripts/install-test-peers.sh): "
                      << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The script's first argument is its command. For "compare" and "check" the tests expect the
// output "ok", which the empty string of a failed run can not match.
QString Keep(const QStringList& args) {
    return RunPeer(QStringLiteral("/usr/bin/python3"), QStringList{Script} + args);
}

// The workbooks of a group, made into the folder; their names.
QStringList Workbooks(const QString& group, const QString& dir) {
    // Splitting an empty string would otherwise give one empty name, and the callers' check for an
    // empty list would pass after a failed run.
    return Keep({QStringLiteral("make"), dir, group}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The first worksheet's name, as openpyxl reads it.
QString FirstSheet(const QString& path) {
    // With -c, Python puts the first argument after the code into sys.argv[1]. The worksheets list
    // of openpyxl leaves out chart sheets, so the name is that of a sheet with cells.
    return RunPeer(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys,openpyxl\nprint(openpyxl.load_workbook(sys.argv[1]).worksheets[0].title)"), path});
}

// A CSV -> Excel session into an existing workbook; "Replace" drops the sheet first.
testsupport::ProcessResult Append(const QString& dir, const QString& workbook, const QString& sheet,
                                  const QString& saveType) {
    // The CSV, session and log files have fixed names in the folder, so calls that share a folder
    // share these files too and must not run at the same time.
    const QString csv = dir + QStringLiteral("/rows.csv");
    testsupport::WriteBytes(csv, "id,name\n901,appended one\n902,appended two\n");
    auto keys = CsvSessionKeys(csv, workbook);
    // These keys are set on top of those that CsvSessionKeys returns for the CSV file and the
    // workbook.
    Set(keys, QStringLiteral("DestType"), QStringLiteral("Excel"));
    Set(keys, QStringLiteral("SheetName"), sheet);
    Set(keys, QStringLiteral("SaveType"), saveType);
    Set(keys, QStringLiteral("RecordLimit"), QStringLiteral("0"));
    // The callers compare the result with what the workbook held before, so the file as a whole
    // must not be replaced, also when saveType is "Replace": that concerns the sheet.
    Set(keys, QStringLiteral("ReplaceExistFile"), QStringLiteral("0"));
    const QString session = dir + QStringLiteral("/job.qlx");
    WriteSession(session, keys);
    // The log goes next to the session file; some tests look for warnings in job.log after this
    // call.
    auto r =
        Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + dir + QStringLiteral("/job.log")});
    // Puts the session's log into the test output, as the exit code alone would not tell the
    // reason. The callers still check the code themselves, which ends their test.
    if (r.ExitCode != 0)
        ADD_FAILURE() << Text(dir + QStringLiteral("/job.log")).toStdString();
    return r;
}

// Each workbook of the group: records appended to its first sheet; the copy
// made before compares equal but the appended rows; LibreOffice converts every
// result in one run.
void AppendToEach(const QString& group) {
    // A fatal assertion needs a function without a return value and leaves only that function, so
    // a failure in one workbook also skips the ones after it and the conversion.
    testsupport::TempDir dir;
    // The originals get a folder of their own, because each result has the same file name as its
    // original.
    const QString made = dir.File(QStringLiteral("made"));
    const QStringList names = Workbooks(group, made);
    ASSERT_FALSE(names.isEmpty());
    QStringList written;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString before = made + QLatin1Char('/') + name + QStringLiteral(".xlsx");
        const QString after = dir.File(name + QStringLiteral(".xlsx"));
        // QFile::copy refuses to overwrite, so the target must not exist yet.
        ASSERT_TRUE(QFile::copy(before, after));
        // The name is read from the untouched original and then serves both as the sheet to append
        // to and as the one where the comparison allows new rows.
        const QString sheet = FirstSheet(before);
        ASSERT_EQ(Append(dir.Path(), after, sheet, QStringLiteral("Append")).ExitCode, 0);
        EXPECT_EQ(Keep({QStringLiteral("compare"), before, after, sheet}), QStringLiteral("ok"));
        EXPECT_EQ(Keep({QStringLiteral("check"), after}), QStringLiteral("ok"));
        written << after;
    }
    const QString out = dir.File(QStringLiteral("csv"));
    QDir().mkpath(out);
    // Starting LibreOffice is slow, so one run converts all results. Its profile lies in the
    // test's folder, which keeps the run apart from other instances and from the user's settings.
    RunPeer(testsupport::PeersProgram(),
            testsupport::SofficeArgs(
                QStringList{QStringLiteral("-env:UserInstallation=file://") + dir.File(QStringLiteral("lo")),
                            QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), out} +
                written));
    // The size of a missing file is 0, so this catches a result that was not converted as well as
    // an empty one. completeBaseName cuts only the last extension: "a.b.xlsx" is looked for as
    // "a.b.csv".
    for (const QString& w : written)
        EXPECT_TRUE(
            QFileInfo(out + QLatin1Char('/') + QFileInfo(w).completeBaseName() + QStringLiteral(".csv")).size() > 0)
            << "LibreOffice could not open " << w.toStdString();
}

}  // namespace

#ifndef QUORLANE_KEEP_SLOW

// The build that defines QUORLANE_KEEP_SLOW compiles the "slow" group in place of this test and
// the ones that follow.
TEST(XlsxKeepParts, AppendKeepsEveryFeatureOfOpenpyxlAndXlsxwriterWorkbooks) { AppendToEach(QStringLiteral("fast")); }

// Replacing a sheet drops the parts it held (its comments and drawing) and
// leaves no relationship naming them; the other sheet keeps its own.
TEST(XlsxKeepParts, ReplacedSheetTakesItsPartsAlong) {
    testsupport::TempDir dir;
    // The whole group is made straight into the test's folder; the test then picks its workbook by
    // name.
    ASSERT_FALSE(Workbooks(QStringLiteral("fast"), dir.Path()).isEmpty());
    const QString before = dir.File(QStringLiteral("openpyxl_comments.xlsx"));
    const QString after = dir.File(QStringLiteral("replaced.xlsx"));
    ASSERT_TRUE(QFile::copy(before, after));
    // Notes2 gets the two CSV rows in place of its old content, so none of its comments may be
    // left afterwards.
    ASSERT_EQ(Append(dir.Path(), after, QStringLiteral("Notes2"), QStringLiteral("Replace")).ExitCode, 0);
    EXPECT_EQ(Keep({QStringLiteral("check"), after}), QStringLiteral("ok"));
    // Lists each comment as sheet title, cell and text. Sorting makes the output independent of
    // the order in which openpyxl walks the sheets.
    const QString notes =
        RunPeer(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,openpyxl\nb=openpyxl.load_workbook(sys.argv[1])\n"
                                "print(sorted((s.title,c.coordinate,c.comment.text) for s in b.worksheets "
                                "for r in s.iter_rows() for c in r if c.comment))"),
                 after});
    // Python prints the list in its source form, where the line break of the first note shows as a
    // backslash and an "n"; hence the doubled backslash here.
    EXPECT_EQ(notes, QStringLiteral(
                         "[('First', 'A1', 'First note\\nwith two lines'), ('First', 'B5', 'Second <note> & more'), "
                         "('First', 'C9', 'Third')]"));
}

// Sheets renamed, moved and deleted through the workbook object: each sheet's
// comments go where the sheet goes.
TEST(XlsxKeepParts, KeptPartsFollowRenamedMovedAndDeletedSheets) {
    testsupport::TempDir dir;
    ASSERT_FALSE(Workbooks(QStringLiteral("fast"), dir.Path()).isEmpty());
    const QString after = dir.File(QStringLiteral("moved.xlsx"));
    TXLSComponent5 book;
    book.LoadFromFile(dir.File(QStringLiteral("openpyxl_comments.xlsx")));
    // The indexes used below rest on this count: "First" is item 0 and the other sheet with a
    // comment is item 1.
    ASSERT_EQ(book.GetCount(), 2);
    // Renamed while it is still item 1; the insertion in the next line moves it to 2.
    book.GetItems(1).SetName(QStringLiteral("Renamed"));
    // One sheet goes in at position 0, so "First" moves to 1. A writer that tied the comments to
    // positions would now give them to the wrong sheets.
    book.Insert(0, 1);
    book.GetItems(0).SetName(QStringLiteral("New"));
    book.SaveToFile(after);
    EXPECT_EQ(Keep({QStringLiteral("check"), after}), QStringLiteral("ok"));
    // The same listing serves both saved files.
    const char* script =
        "import sys,openpyxl\nb=openpyxl.load_workbook(sys.argv[1])\n"
        "print(sorted((s.title,c.coordinate,c.comment.text) for s in b.worksheets "
        "for r in s.iter_rows() for c in r if c.comment))";
    // "New" has no comments and so does not appear; the other two sheets must have kept theirs,
    // the renamed one under its new title.
    EXPECT_EQ(
        RunPeer(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), after}),
        QStringLiteral("[('First', 'A1', 'First note\\nwith two lines'), ('First', 'B5', 'Second <note> & more'), "
                       "('First', 'C9', 'Third'), ('Renamed', 'D4', 'Other sheet')]"));

    // A second object loads the saved file, so the deletion starts from what was written and not
    // from the state of the first object.
    TXLSComponent5 again;
    again.LoadFromFile(after);
    // Index 1 because "New" stands at 0. Only the comment of the last sheet may remain, though its
    // index changes from 2 to 1.
    again.Delete(1, 1);  // "First"
    const QString deleted = dir.File(QStringLiteral("deleted.xlsx"));
    again.SaveToFile(deleted);
    EXPECT_EQ(Keep({QStringLiteral("check"), deleted}), QStringLiteral("ok"));
    EXPECT_EQ(RunPeer(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), deleted}),
              QStringLiteral("[('Renamed', 'D4', 'Other sheet')]"));
}

// A macro-enabled workbook keeps its VBA project when written as .xlsm, and
// loses it, with its content type, when written as .xlsx.
TEST(XlsxKeepParts, MacrosOnlyGoIntoMacroEnabledWorkbooks) {
    testsupport::TempDir dir;
    // Besides .xlsx files the group also holds a macro-enabled workbook, which this test works on.
    ASSERT_FALSE(Workbooks(QStringLiteral("fast"), dir.Path()).isEmpty());
    const QString before = dir.File(QStringLiteral("macro.xlsm"));
    const QString xlsm = dir.File(QStringLiteral("kept.xlsm"));
    ASSERT_TRUE(QFile::copy(before, xlsm));
    // The copy keeps the .xlsm extension, so the session writes a macro-enabled workbook.
    ASSERT_EQ(Append(dir.Path(), xlsm, QStringLiteral("First"), QStringLiteral("Append")).ExitCode, 0);
    EXPECT_EQ(Keep({QStringLiteral("compare"), before, xlsm, QStringLiteral("First")}), QStringLiteral("ok"));
    EXPECT_EQ(Keep({QStringLiteral("check"), xlsm}), QStringLiteral("ok"));
    // Prints three words: whether the package has the VBA part, whether its content types name a
    // macro-enabled main part, and whether they mention a VBA project. A kept project gives "vba
    // True True"; "none False False" also proves that no content type is left for a part that is
    // gone.
    const char* parts =
        "import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nct=z.read('[Content_Types].xml').decode()\n"
        "print('vba' if 'xl/vbaProject.bin' in z.namelist() else 'none', 'macroEnabled.main' in ct, 'vbaProject' in "
        "ct)";
    EXPECT_EQ(RunPeer(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(parts), xlsm}),
              QStringLiteral("vba True True"));

    // Loads the file the session wrote, so the project has gone through one write before the
    // second has to drop it.
    TXLSComponent5 book;
    book.LoadFromFile(xlsm);
    const QString xlsx = dir.File(QStringLiteral("plain.xlsx"));
    book.SaveToFile(xlsx);
    EXPECT_EQ(RunPeer(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(parts), xlsx}),
              QStringLiteral("none False False"));
    EXPECT_EQ(Keep({QStringLiteral("check"), xlsx}), QStringLiteral("ok"));
    // No rows were added between these two files, so "-" takes the place of the sheet name. The
    // comparison has to come out as "ok" although the macro project is gone.
    EXPECT_EQ(Keep({QStringLiteral("compare"), xlsm, xlsx, QStringLiteral("-")}), QStringLiteral("ok"));
    const QString out = dir.File(QStringLiteral("csv"));
    // The conversion shows that LibreOffice still opens the workbook after its macros were taken
    // out.
    RunPeer(testsupport::PeersProgram(),
            testsupport::SofficeArgs({QStringLiteral("-env:UserInstallation=file://") + dir.File(QStringLiteral("lo")),
                                      QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"),
                                      out, xlsx}));
    EXPECT_TRUE(QFileInfo(out + QStringLiteral("/plain.csv")).size() > 0);
}

// The parts no reader consumes come back at their part names with their bytes:
// the custom properties, the theme, the custom XML item and its properties; a
// sheet the workbook does not list is dropped with its part, with a warning
// naming its id, as the workbook's file data collects what is left.
TEST(XlsxKeepParts, RetainedPartsGoThroughTheFileData) {
    testsupport::TempDir dir;
    const QString made = dir.File(QStringLiteral("book.xlsx"));
    // The script makes one workbook at the given path, unlike "make", which fills a folder.
    Keep({QStringLiteral("book"), made});
    // Copies the workbook and adds two relationships to its workbook part. rId99 leads to a
    // worksheet that the workbook's sheet list does not name, and that sheet has a custom property
    // part of its own. rId98 leads to a custom XML item, whose own relationship leads on to its
    // properties. Targets are relative to the folder of the part that holds them, so
    // "../customXml/item1.xml" starts from xl.
    const char* orphan =
        "import sys,zipfile\n"
        "R='http://schemas.openxmlformats.org/officeDocument/2006/relationships'\n"
        "src=zipfile.ZipFile(sys.argv[1]); dst=zipfile.ZipFile(sys.argv[2],'w')\n"
        "for n in src.namelist():\n"
        "    d=src.read(n)\n"
        "    if n=='xl/_rels/workbook.xml.rels':\n"
        "        d=d.replace(b'</Relationships>',('<Relationship Id=\"rId99\" Type=\"%s/worksheet\" '\n"
        "            'Target=\"worksheets/orphan.xml\"/><Relationship Id=\"rId98\" Type=\"%s/customXml\" '\n"
        "            'Target=\"../customXml/item1.xml\"/></Relationships>' % (R, R)).encode())\n"
        "    dst.writestr(n,d)\n"
        "dst.writestr('xl/worksheets/orphan.xml','<worksheet xmlns=\"http://schemas.openxmlformats.org/"
        "spreadsheetml/2006/main\"><sheetData/></worksheet>')\n"
        "dst.writestr('xl/worksheets/_rels/orphan.xml.rels',('<Relationships xmlns=\"http://schemas.openxmlformats."
        "org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"%s/customProperty\" "
        "Target=\"../customProperty1.bin\"/></Relationships>' % R).encode())\n"
        "dst.writestr('xl/customProperty1.bin',b'orphan')\n"
        "dst.writestr('customXml/item1.xml','<b:Sources xmlns:b=\"urn:x\"/>')\n"
        "dst.writestr('customXml/_rels/item1.xml.rels',('<Relationships xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"%s/customXmlProps\" "
        "Target=\"itemProps1.xml\"/></Relationships>' % R).encode())\n"
        "dst.writestr('customXml/itemProps1.xml','<ds:datastoreItem ds:itemID=\"{1}\" xmlns:ds=\"urn:y\"/>')\n";
    const QString source = dir.File(QStringLiteral("source.xlsx"));
    RunPeer(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(orphan), made, source});
    TXLSComponent5 book;
    QStringList warnings;
    // Set before the load, because the warning about the unlisted sheet comes while the file is
    // read.
    book.OnWarning = [&warnings](int, const QString& text) { warnings << text; };
    book.LoadFromFile(source);
    // The warning may come more than once; the test only asks that it names the id.
    EXPECT_TRUE(warnings.filter(QStringLiteral("Unknown OPC sheet id \"rId99\"")).size() >= 1)
        << warnings.join(u'\n').toStdString();
    // The orphan sheet's part was collected by no one: the retained parts hold nothing of it.
    const TXc12FileData& data = *book.Manager().FileData();
    // Looks into the model before anything is written, so a property part kept by mistake shows
    // here and not only in the saved package.
    for (int i = 0; i < data.RootParts.Count(); ++i)
        EXPECT_FALSE(data.RootParts.GetItems(i)->Target.contains(QLatin1String("customProperty")));
    const QString written = dir.File(QStringLiteral("written.xlsx"));
    book.SaveToFile(written);
    // Prints for each of four parts whether the second package has it with the bytes of the first,
    // then the entries that stem from the orphan sheet. That list has to be empty, as its property
    // part must go with it.
    const char* parts =
        "import sys,zipfile\na=zipfile.ZipFile(sys.argv[1]); b=zipfile.ZipFile(sys.argv[2])\n"
        "for n in ['docProps/custom.xml','xl/theme/theme1.xml','customXml/item1.xml','customXml/itemProps1.xml']:\n"
        "    print(n, n in b.namelist() and a.read(n)==b.read(n))\n"
        "print('orphan', [n for n in b.namelist() if 'orphan' in n or 'customProperty' in n])\n";
    EXPECT_EQ(
        RunPeer(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(parts), source, written}),
        QStringLiteral("docProps/custom.xml True\nxl/theme/theme1.xml True\ncustomXml/item1.xml True\n"
                       "customXml/itemProps1.xml True\norphan []"));
    EXPECT_EQ(Keep({QStringLiteral("check"), written}), QStringLiteral("ok"));
    // Written twice, the retained parts go into each package.
    const QString again = dir.File(QStringLiteral("again.xlsx"));
    // The first save must not use up the retained parts: the second one has to give the same
    // result from the same object.
    book.SaveToFile(again);
    EXPECT_EQ(
        RunPeer(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(parts), source, again}),
        QStringLiteral("docProps/custom.xml True\nxl/theme/theme1.xml True\ncustomXml/item1.xml True\n"
                       "customXml/itemProps1.xml True\norphan []"));
}

// Entries no relationship names, added to an openpyxl workbook: a custom XML
// item typed by the Default of its extension and a binary part typed by an
// Override come back byte for byte and typed alike, whether records are
// appended to the workbook by a session or the workbook component loads and
// saves it; LibreOffice opens both results.
TEST(XlsxKeepParts, EntriesNoRelationshipNamesSurviveWrites) {
    testsupport::TempDir dir;
    ASSERT_FALSE(Workbooks(QStringLiteral("fast"), dir.Path()).isEmpty());
    // Adds three entries without any relationship. The custom XML item gets no Override and so
    // takes its type from the Default for "xml", while the two binary parts are typed by name. The
    // notes hold each byte value three times, 768 bytes in all, so any change of text encoding or
    // line ends would show.
    const char* add =
        "import sys,zipfile\n"
        "src=zipfile.ZipFile(sys.argv[1]); dst=zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED)\n"
        "for i in src.infolist():\n"
        "    d=src.read(i.filename)\n"
        "    if i.filename=='[Content_Types].xml':\n"
        "        d=d.replace(b'</Types>',b'<Override PartName=\"/xl/extra/notes.bin\" '\n"
        "            b'ContentType=\"application/x-quorlane-notes\"/><Override PartName=\"/xl/vbaProject.bin\" '\n"
        "            b'ContentType=\"application/vnd.ms-office.vbaProject\"/></Types>')\n"
        "    dst.writestr(i,d)\n"
        "dst.writestr('customXml/item9.xml','<?xml version=\"1.0\"?><data>nine \\u00e9</data>'.encode())\n"
        "dst.writestr('xl/extra/notes.bin',bytes(range(256))*3)\n"
        "dst.writestr('xl/vbaProject.bin',b'VBA')\n";
    const QString source = dir.File(QStringLiteral("extra.xlsx"));
    RunPeer(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QString::fromUtf8(add), dir.File(QStringLiteral("openpyxl_comments.xlsx")), source});
    // Each entry: found with the bytes of the source, and its content type (Override, else Default).
    const char* entries =
        "import sys,zipfile,posixpath\nimport xml.etree.ElementTree as ET\n"
        "a=zipfile.ZipFile(sys.argv[1]); b=zipfile.ZipFile(sys.argv[2])\n"
        "T='{http://schemas.openxmlformats.org/package/2006/content-types}'\n"
        "ct=ET.fromstring(b.read('[Content_Types].xml'))\n"
        "over={e.get('PartName'):e.get('ContentType') for e in ct.iter(T+'Override')}\n"
        "dflt={e.get('Extension').lower():e.get('ContentType') for e in ct.iter(T+'Default')}\n"
        "for n in ['customXml/item9.xml','xl/extra/notes.bin']:\n"
        "    t=over.get('/'+n, dflt.get(posixpath.splitext(n)[1][1:].lower()))\n"
        "    print(n, n in b.namelist() and a.read(n)==b.read(n), t)\n"
        "print('macros', 'xl/vbaProject.bin' in b.namelist(), '/xl/vbaProject.bin' in over)\n";
    // The type is looked up among the Overrides first and then by extension, so a part that kept
    // its bytes but lost its Override would not match. The last line asks that the macro part is
    // gone together with its Override.
    const QString expected = QStringLiteral(
        "customXml/item9.xml True application/xml\nxl/extra/notes.bin True application/x-quorlane-notes\n"
        "macros False False");
    // The macro part stays out of a workbook without macros, and the write says so.
    const QString macroDropped =
        QStringLiteral("The macro part \"xl/vbaProject.bin\" is not written into a workbook without macros");

    // From here the same source goes two ways: through a session that appends rows, and through a
    // plain load and save.
    const QString appended = dir.File(QStringLiteral("appended.xlsx"));
    ASSERT_TRUE(QFile::copy(source, appended));
    ASSERT_EQ(Append(dir.Path(), appended, FirstSheet(source), QStringLiteral("Append")).ExitCode, 0);
    // The session reports the dropped part in its log, where the workbook object uses OnWarning.
    EXPECT_TRUE(Text(dir.File(QStringLiteral("job.log"))).contains(macroDropped));
    const QString saved = dir.File(QStringLiteral("saved.xlsx"));
    {
        TXLSComponent5 book;
        book.LoadFromFile(source);
        QStringList warnings;
        // Set after the load, so the list holds only what the save reports, and that must be this
        // one message.
        book.OnWarning = [&warnings](int, const QString& text) { warnings << text; };
        book.SaveToFile(saved);
        EXPECT_EQ(warnings, QStringList{macroDropped});
    }
    // Both ways have to meet the same expectations.
    for (const QString& written : {appended, saved}) {
        SCOPED_TRACE(written.toStdString());
        EXPECT_EQ(RunPeer(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral("-c"), QString::fromUtf8(entries), source, written}),
                  expected);
        EXPECT_EQ(Keep({QStringLiteral("check"), written}), QStringLiteral("ok"));
    }
    // Only the appended file is compared as a whole, with its first sheet named as the one that
    // may have new rows.
    EXPECT_EQ(Keep({QStringLiteral("compare"), source, appended, FirstSheet(source)}), QStringLiteral("ok"));
    const QString out = dir.File(QStringLiteral("csv"));
    RunPeer(testsupport::PeersProgram(),
            testsupport::SofficeArgs({QStringLiteral("-env:UserInstallation=file://") + dir.File(QStringLiteral("lo")),
                                      QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"),
                                      out, appended, saved}));
    // LibreOffice names each CSV after its workbook, so both files can go into one folder.
    for (const char* csv : {"/appended.csv", "/saved.csv"})
        EXPECT_TRUE(QFileInfo(out + QLatin1String(csv)).size() > 0) << "LibreOffice could not open " << csv;
}

// The extended properties of the source (company, manager, hyperlink base and
// the rest) come back as read when records are appended by a session or the
// workbook component loads and saves the workbook; the application and the
// sheet names are those of the write, declared in the transitional namespaces
// whatever the source declared. A part that does not parse is replaced, and the
// write says so.
TEST(XlsxKeepParts, ExtendedPropertiesSurviveWrites) {
    testsupport::TempDir dir;
    ASSERT_FALSE(Workbooks(QStringLiteral("fast"), dir.Path()).isEmpty());
    // The source of all cases; the script below writes a changed copy of it for each.
    const QString plain = dir.File(QStringLiteral("openpyxl_comments.xlsx"));
    // The app.xml Excel writes, its namespaces as given, into a copy of the workbook.
    const char* put =
        "import sys,zipfile\n"
        "ns,vt=sys.argv[3].split(',')\n"
        "app=('<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\\n<Properties xmlns:vt=\"%s\" "
        "xmlns=\"%s\">'\n"
        " '<Application>Microsoft Excel</Application><DocSecurity>2</DocSecurity><ScaleCrop>false</ScaleCrop>'\n"
        " '<HeadingPairs><vt:vector size=\"4\" baseType=\"variant\"><vt:variant><vt:lpstr>Worksheets</vt:lpstr>'\n"
        " '</vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant><vt:variant><vt:lpstr>Named Ranges</vt:lpstr>'\n"
        " '</vt:variant><vt:variant><vt:i4>1</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts>'\n"
        " '<vt:vector size=\"2\" baseType=\"lpstr\"><vt:lpstr>Old</vt:lpstr><vt:lpstr>Old!Print_Area</vt:lpstr>'\n"
        " '</vt:vector></TitlesOfParts><Manager>Jane &lt;J&gt; Doe</Manager><Company>Acme &amp; "
        "S\\u00f6hne</Company>'\n"
        " '<LinksUpToDate>false</LinksUpToDate><SharedDoc>true</SharedDoc>'\n"
        " '<HyperlinkBase>https://example.com/base/</HyperlinkBase><HyperlinksChanged>false</HyperlinksChanged>'\n"
        " '<AppVersion>16.0300</AppVersion></Properties>') % (vt, ns)\n"
        "if sys.argv[4]=='broken': app=app.replace('</Company>','</Manager>')\n"
        "src=zipfile.ZipFile(sys.argv[1]); dst=zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED)\n"
        "for i in src.infolist():\n"
        "    dst.writestr(i, app.encode() if i.filename=='docProps/app.xml' else src.read(i.filename))\n";
    // The written properties: the root's declarations, then each element's text
    // (a vector as its items).
    const char* props =
        "import sys,zipfile,re\nimport xml.etree.ElementTree as ET\n"
        "d=zipfile.ZipFile(sys.argv[1]).read('docProps/app.xml').decode()\n"
        "print(' '.join(re.findall(r'xmlns(?::\\w+)?=\"[^\"]*\"', re.search(r'<Properties[^>]*>', d).group(0))))\n"
        "for e in ET.fromstring(d):\n"
        "    t=e.tag.split('}')[1]\n"
        "    v=[x.text for x in e.iter() if len(x)==0 and x is not e] if len(e) else [e.text]\n"
        "    print(t, '|'.join(v))\n";
    // Each pair holds the namespace of the properties and then that of the vector types. The
    // script splits at the comma, so the order matters.
    const QString transitional = QStringLiteral(
        "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties,"
        "http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes");
    const QString strict = QStringLiteral(
        "http://purl.oclc.org/ooxml/officeDocument/extendedProperties,"
        "http://purl.oclc.org/ooxml/officeDocument/docPropsVTypes");
    // The names are joined by "|", the sign with which the reading script also joins the items of
    // a vector, so they can be put into the expected text as they are.
    const QString sheets =
        RunPeer(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys,openpyxl\nprint('|'.join(openpyxl.load_workbook(sys.argv[1]).sheetnames))"),
                 plain});
    const QString declared = QStringLiteral(
        "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\" "
        "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\"");
    // The number of sheets is one more than the number of separators: "A|B" has one and gives 2.
    // The source's titles "Old" and "Old!Print_Area" and its named range pair must be gone, as the
    // write lists the sheets the workbook really has.
    const QString written = QStringLiteral("HeadingPairs Worksheets|%1\nTitlesOfParts %2\n")
                                .arg(sheets.count(QLatin1Char('|')) + 1)
                                .arg(sheets);
    // The declarations in the source's order; false booleans are not written.
    const QString kept = QStringLiteral(
                             "xmlns:vt=\"http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes\" "
                             "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\"\n"
                             "Manager Jane <J> Doe\nCompany Acme & S\u00f6hne\n") +
                         written +
                         QStringLiteral(
                             "SharedDoc true\nHyperlinkBase https://example.com/base/\n"
                             "Application Microsoft Excel\nAppVersion 12.000\nDocSecurity 2");
    // With a source part that can not be read, nothing of the company, the manager or the other
    // kept elements is left, and the declarations come in the writer's own order.
    const QString fresh =
        declared + QLatin1Char('\n') + written + QStringLiteral("Application Microsoft Excel\nAppVersion 12.000");
    // Form "broken" makes the script end the Company element with the wrong tag, so the XML does
    // not parse; another value leaves the part whole. The strict case expects the same text as the
    // transitional one, which shows that the namespaces are changed on writing.
    struct TCase {
        const char* Name;
        QString Namespaces;
        const char* Form;
        QString Expected;
    } cases[] = {{"transitional", transitional, "whole", kept},
                 {"strict", strict, "whole", kept},
                 {"broken", transitional, "broken", fresh}};
    // Collects the two results of each case, six files in all, for a single LibreOffice run at the
    // end.
    QStringList results;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The case's name is part of each file name, as all cases share one folder and QFile::copy
        // does not overwrite.
        const QString source = dir.File(QLatin1String(c.Name) + QStringLiteral(".xlsx"));
        RunPeer(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QString::fromUtf8(put), plain, source, c.Namespaces, QLatin1String(c.Form)});
        const QString appended = dir.File(QLatin1String(c.Name) + QStringLiteral("-appended.xlsx"));
        ASSERT_TRUE(QFile::copy(source, appended));
        ASSERT_EQ(Append(dir.Path(), appended, FirstSheet(source), QStringLiteral("Append")).ExitCode, 0);
        const QString saved = dir.File(QLatin1String(c.Name) + QStringLiteral("-saved.xlsx"));
        QStringList warnings;
        {
            TXLSComponent5 book;
            // Set before the load this time, so the count below covers reading and writing
            // together: exactly one warning for the broken part, and none for a whole one.
            book.OnWarning = [&warnings](int, const QString& text) { warnings << text; };
            book.LoadFromFile(source);
            book.SaveToFile(saved);
        }
        const bool broken = QLatin1String(c.Form) == QLatin1String("broken");
        EXPECT_EQ(warnings.size(), broken ? 1 : 0) << warnings.join(QLatin1Char('\n')).toStdString();
        // value(0) gives an empty string for an empty list, so a missing warning fails the check
        // without an access out of range.
        if (broken)
            EXPECT_TRUE(warnings.value(0).contains(QStringLiteral("docProps/app.xml can not be read: Syntax error")))
                << warnings.value(0).toStdString();
        // Checked both ways: the message must be in the log of the broken case and absent from the
        // others. The log has one name for all cases, so the broken one is best kept last, where
        // its message can not be found by a later case.
        EXPECT_EQ(
            Text(dir.File(QStringLiteral("job.log"))).contains(QStringLiteral("docProps/app.xml can not be read")),
            broken);
        for (const QString& w : {appended, saved}) {
            SCOPED_TRACE(w.toStdString());
            // The session and the component must write the same properties, down to the order of
            // the elements.
            EXPECT_EQ(RunPeer(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(props), w}),
                      c.Expected);
            EXPECT_EQ(Keep({QStringLiteral("check"), w}), QStringLiteral("ok"));
            results << w;
        }
        // Has to give "ok" even though docProps/app.xml differs from the source, at least in the
        // version and the sheet titles.
        EXPECT_EQ(Keep({QStringLiteral("compare"), source, appended, FirstSheet(source)}), QStringLiteral("ok"));
    }
    // LibreOffice opens every result.
    const QString out = dir.File(QStringLiteral("csv"));
    // The output folder is made before the run, and the converted files are then looked for in it
    // by base name.
    QDir().mkpath(out);
    RunPeer(testsupport::PeersProgram(),
            testsupport::SofficeArgs(
                QStringList{QStringLiteral("-env:UserInstallation=file://") + dir.File(QStringLiteral("lo")),
                            QStringLiteral("--convert-to"), QStringLiteral("csv"), QStringLiteral("--outdir"), out} +
                results));
    for (const QString& w : results)
        EXPECT_TRUE(
            QFileInfo(out + QLatin1Char('/') + QFileInfo(w).completeBaseName() + QStringLiteral(".csv")).size() > 0)
            << "LibreOffice could not open " << w.toStdString();
}

#else

// The only test of the build with QUORLANE_KEEP_SLOW; it takes the same path as the "fast" group,
// with other workbooks.
TEST(XlsxKeepParts, AppendKeepsEveryFeatureOfLibreOfficeAndExceljsWorkbooks) { AppendToEach(QStringLiteral("slow")); }

#endif
