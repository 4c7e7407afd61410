// The texts that schedulers' scripts and people read word for word, each
// against a real run: the quorlane binary on a small session, or the window's
// pages in this process. A row gives the class and operation that writes the
// text, the run that produces it and the whole line; the lines of a run are
// compared with its folder written "<dir>", times and durations "<time>" and
// the current year "<year>".
//
// To add a text, add a row to Texts(). To add a run, add a name and a function
// to Runs(): it makes the run in the folder it is given and returns the lines
// the run wrote (CommandLineLines for a session on the command line).
#include <QDate>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>
#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>

#include "formats/excel/ui/UExcelSourceController.h"
#include "formats/json/ui/UJsonSourceController.h"
#include "formats/xml/ui/UXmlSourceController.h"
#include "framework/app/UConvertSessionExecutor.h"
#include "framework/core/UDebugHelper.h"
#include "framework/core/ULog.h"
#include "framework/core/ULogConvertOutputer.h"
#include "framework/core/UMemoryLogAppender.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/ui/UFormClasses.h"
#include "framework/ui/ULogViewerForm.h"
#include "spreadsheet/excel/XLSComponent5.h"
#include "spreadsheet/xls/BIFF5.h"
#include "framework/ui/U1To1Wizard.h"
#include "framework/ui/UAboutBox.h"
#include "framework/ui/UConvertPage.h"
#include "framework/ui/UConvertWizard.h"
#include "framework/ui/UFileNameEdit.h"
#include "framework/ui/UMainForm.h"
#include "framework/ui/UWizardFrame.h"
#include "support/E2ESupport.h"
#include "support/TestSupport.h"
#include "tests/framework/ui/DeskTestScope.h"
#include "tests/spreadsheet/xls/BiffStreamBuilder.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

using TKeys = QList<QPair<QString, QString>>;

// One text: who writes it, the run that shows it, the whole line, and how
// often the line stands in the run's lines (0: at least once).
struct TText {
    // The writer's class and operation, shown in the failure trace and not compared with anything.
    const char* Writer;
    // Has to equal a key that Runs() fills, since the ASSERT_TRUE in the test ends the loop at a
    // name it does not find.
    const char* Run;
    // Matched for equality against one whole line after Stable() has rewritten it, so a changing
    // path or time must be written here as its placeholder. "<year>" works the other way round:
    // the test expands it in this text, and the run's lines keep their real year.
    QString Line;
    int Times = 0;
};

// The lines as they are compared: without the time stamp that begins a log
// line, the run's folder as "<dir>", times and durations as "<time>".
QStringList Stable(const QStringList& lines, const QString& dir) {
    // Takes one blank or tab after the stamp and no more, so the tab that follows a level such as
    // "[error]" stays in the line and belongs in the expected text.
    static const QRegularExpression stamp(
        QStringLiteral("^\\[?\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d[:.]\\d{3}\\]?[ \\t]"));
    // Matches anywhere in a line, with or without milliseconds. It has to be applied after the
    // stamp is removed: otherwise the clock time inside the stamp would turn into "<time>" and the
    // stamp pattern would no longer match.
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d(\\.\\d{3})?"));
    QStringList out;
    for (QString line : lines) {
        line.remove(stamp);
        // The resolved path goes first because it can contain the plain one. With a folder
        // "/tmp/x" that resolves to "/private/tmp/x", replacing the plain path first would leave
        // "/private<dir>". canonicalPath() is empty for a folder that does not exist, so this must
        // run while the TempDir is still alive, as both tests arrange.
        line.replace(QDir(dir).canonicalPath(), QStringLiteral("<dir>"));
        line.replace(dir, QStringLiteral("<dir>"));
        line.replace(time, QStringLiteral("<time>"));
        out << line;
    }
    return out;
}

// The log lines of the binary run on a session of these keys, with the files
// given (name, bytes) written into the run's folder first; "%D" in a key's
// value stands for the folder.
QStringList CommandLineLines(const TempDir& dir, TKeys keys, const QList<QPair<QString, QByteArray>>& files) {
    // A name may hold a subfolder; FolderSecondItemMissing makes "in" and "out" before it comes
    // here with "in/a.csv".
    for (const auto& [name, bytes] : files)
        WriteBytes(dir.File(name), bytes);
    // The keys are passed by value, so shared lists such as kUnquotedTsv keep their "%D" for the
    // next run in another folder.
    for (auto& kv : keys)
        kv.second.replace(QStringLiteral("%D"), dir.Path());
    // Both names show up in expected texts or depend on them: rows quote "<dir>/s.qlx", so
    // renaming the session file means changing those rows too.
    const QString session = dir.File(QStringLiteral("s.qlx"));
    const QString log = dir.File(QStringLiteral("run.log"));
    e2e::WriteSession(session, keys);
    // The outcome is not checked here because several runs are meant to fail. What such a run has
    // to show is in its log, which is read next.
    e2e::Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    // Log lines end in CR LF, and blank ones are dropped. A line break inside a refused value does
    // not split a line here, as the log writes it as the visible characters \r\n; the rows spell
    // it with doubled backslashes for that reason.
    return e2e::Text(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The base of the command line runs: a CSV source in.csv and a target out.tsv, with the changes
// set on top in their order. "%D" is still unresolved in the result. CommandLineLines replaces it,
// while runs inside this process (SqlDebugLog, the open session run) have to do so themselves
// before writing the session.
TKeys CsvKeys(const QList<QPair<QString, QString>>& changes) {
    TKeys keys = e2e::CsvSessionKeys(QStringLiteral("%D/in.csv"), QStringLiteral("%D/out.tsv"));
    for (const auto& kv : changes)
        e2e::Set(keys, kv.first, kv.second);
    return keys;
}

// Tab-delimited output with no quote character and no replacing of line breaks: a value that holds
// a tab cannot be written, which is how the refusal runs provoke their error with "Bo\tB" and
// "a\tb".
const TKeys kUnquotedTsv = {
    {"DestType", "Tsv"}, {"DestDelimiter", "TAB"}, {"DestQuotedBy", "None"}, {"DestReplaceCRLF", "0"}};

// Three one-record CSV files selected from a folder; the second is not there.
QStringList FolderSecondItemMissing(const TempDir& dir) {
    QDir().mkpath(dir.File(QStringLiteral("in")));
    QDir().mkpath(dir.File(QStringLiteral("out")));
    // b.csv is selected but not among the files written, so the item with index 1 fails while
    // indexes 0 and 2 convert one record each. That gives the two "1 records" lines, "Total
    // Convert Records: 2" and "Item on index: 1".
    return CommandLineLines(dir,
                            {{"ConvertType", "FileToFile"},
                             {"SourceType", "CsvSet"},
                             {"DestType", "CsvSet"},
                             {"DataFolder", "%D/in"},
                             {"Filter", "*.csv"},
                             {"SourceHeader", "-1"},
                             {"SourceEncodingName", "UTF-8"},
                             {"SourceDelimiter", ","},
                             {"DestFolder", "%D/out"},
                             {"DestHeader", "-1"},
                             {"DestDelimiter", ","},
                             {"SelectedFiles", "a.csv,b.csv,c.csv"}},
                            {{"in/a.csv", "Id\r\n1\r\n"}, {"in/c.csv", "Id\r\n3\r\n"}});
}

// Records label texts as the label is given them (its tooltip follows its text).
class TLabelTexts : public QObject {
public:
    // Watches the label without owning it. Qt drops an event filter when the filter object is
    // destroyed, so this object can live on the stack of PageRun beside the wizard.
    explicit TLabelTexts(QLabel* label) : FLabel(label) { label->installEventFilter(this); }
    QStringList Texts;

protected:
    // Reads the label at the moment its tooltip changes, so it gets the new text just when the
    // text is set before the tooltip. Returning false passes the event on, and the label behaves
    // as it would without the filter.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == FLabel && event->type() == QEvent::ToolTipChange)
            Texts << FLabel->text();
        return false;
    }

private:
    QLabel* FLabel;
};

// A one-to-one CSV to TSV wizard run through its pages; the convert page's
// output and every text its message label was given. Stopped at once when asked,
// the part written not kept.
QStringList PageRun(const TempDir& dir, const QByteArray& source, bool stop) {
    // The scope and the factory are declared before the wizard because locals are destroyed in
    // reverse order: they have to outlast the pages that run under them.
    TUiTestScope scope;
    uitest::TProductFactory factory;
    WriteBytes(dir.File(QStringLiteral("in.csv")), source);
    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    // The source and the target page each have a child named "edtDataFile", so the search starts
    // at the page and not at the frame, where the name would be ambiguous.
    const auto file = [&](int page) { return frame.Page(page)->findChild<TFileNameEdit*>("edtDataFile"); };
    file(T1To1Wizard::SourceIndex)->setText(dir.File(QStringLiteral("in.csv")));
    // Each page has to be filled in before Next leaves it: the source file here, then the target
    // file and its encoding before the second click.
    frame.btnNext->click();
    file(T1To1Wizard::TargetIndex)->setText(dir.File(QStringLiteral("out.tsv")));
    frame.Page(T1To1Wizard::TargetIndex)->findChild<QComboBox*>("cbbEncoding")->setCurrentText("UTF-8");
    frame.btnNext->click();
    TConvertPage& page = wizard.ConvertPage();
    // Attached before the click that runs the conversion, so that passing texts such as "0 records
    // / 151 records" are caught, and not just the last one the label shows.
    TLabelTexts message(page.lblMessage);
    // Has to be in place before the last click, because no code of this function runs again until
    // that click returns.
    scope.Recorder->answers = {TUiServices::TAnswer::No};
    // A timer of zero fires the first time events are handled, not at this line. Armed before the
    // last click, it therefore presses Stop from inside the run. With the frame as its context
    // object the call is cancelled if the frame is destroyed first.
    if (stop)
        QTimer::singleShot(0, &frame, [&] { page.btnStop->click(); });
    // The output is read directly after this click without waiting, so the conversion has to be
    // over when click() returns. Were the run to continue in the background, a wait would be
    // needed here.
    frame.btnNext->click();
    frame.hide();
    // Two sources in one list: the lines of the output box, then the texts of the label. A text
    // shown in both is counted in both, which matters for rows with an exact count, such as
    // "Stopped" with 2. A label text with a line break stays one entry.
    return page.memOutput->toPlainText().split(u'\n') + message.Texts;
}

// Numbers the records from 0, so 2 rows give "0,name 0" and "1,name 1" below the header. The last
// part is added as it is and must bring its own line break. With 150 rows and "x,y,z" the source
// has 151 records, the last with three values under two columns: 150 convert and 1 does not.
QByteArray NumberedCsv(int rows, const QByteArray& last = {}) {
    QByteArray text = "Id,Name\r\n";
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ",name " + QByteArray::number(i) + "\r\n";
    return text + last;
}

// The CSV keys with another source: its type, its file in the run's folder
// and its own keys.
TKeys SourceKeys(const char* type, const char* file, const TKeys& more = {}) {
    // The source's own keys are set after the type and the file. The target remains the out.tsv of
    // CsvKeys.
    TKeys keys = CsvKeys({{"SourceType", type}, {"SourceFile", QStringLiteral("%D/") + QLatin1String(file)}});
    for (const auto& kv : more)
        e2e::Set(keys, kv.first, kv.second);
    return keys;
}

// The two JSON runs share these keys and differ just in their bytes, so a difference between their
// errors comes from where the text breaks off.
QStringList JsonSourceLines(const TempDir& dir, const QByteArray& json) {
    return CommandLineLines(
        dir,
        SourceKeys("Json", "in.json",
                   {{"DataItem", ""}, {"Sublevel", "1"}, {"RecordOn", ""}, {"ArrayDataMode", "Use First Item"}}),
        {{"in.json", json}});
}

// The session asks for sheet "Data", the name HandMadeXls gives its sheet. EncryptedXls sets no
// such name and needs none, as reading its file ends before a sheet is looked for. No password is
// set in the keys either.
QStringList ExcelSourceLines(const TempDir& dir, const QByteArray& xls) {
    return CommandLineLines(dir, SourceKeys("Excel", "in.xls", {{"Sheet", "Data"}, {"Header", "0"}}),
                            {{"in.xls", xls}});
}

// A workbook of one sheet "Data" whose globals hold these records after the
// sheet's entry; the sheet holds the number 42 in C5, or the given records.
QByteArray HandMadeXls(const QList<QPair<uint16_t, QByteArray>>& globals,
                       const QList<QPair<uint16_t, QByteArray>>& sheet = {}) {
    // The records have to come in this order: the globals from their BOF record, with the sheet's
    // entry and the caller's records, up to an EOF record (0x000A), then the sheet with its own
    // records and its own EOF.
    TStreamBuilder s(6);
    s.Bof(0x0005);
    s.BoundSheet("Data", false);
    for (const auto& [id, body] : globals)
        s.Record(id, body);
    s.Record(0x000A, {});
    s.SheetStarts(0);
    // Row and column count from 0, so 4 and 2 are C5. An empty list means this default cell and
    // not an empty sheet; a caller that passes records gets those alone.
    if (sheet.isEmpty())
        s.Number(4, 2, 42);
    for (const auto& [id, body] : sheet)
        s.Record(id, body);
    s.Record(0x000A, {});
    return s.File();
}

// An external workbook whose XCT record announces two CRN records of which
// one follows.
QByteArray XctWithoutItsCrn() {
    // One sheet in the external workbook, then the encoded file name with its control characters
    // 1, 2 and 3, then the sheet's name "S".
    QByteArray supBook = Word(1);
    PutString16(supBook, QString(QChar(1)) + QChar(2) + QStringLiteral("tmp") + QChar(3) + QStringLiteral("o.xls"));
    PutString16(supBook, QStringLiteral("S"));
    // A CRN record for one cell: last column 0, first column 0, row 0, then the type byte 0x01 for
    // a number and the number 1 as a double.
    QByteArray crn;
    Put8(crn, 0);
    Put8(crn, 0);
    Put16(crn, 0);
    Put8(crn, 0x01);
    PutF64(crn, 1);
    // The XCT record says 2 CRN records for sheet 0 and one is given, so the warning has to report
    // 2 - 1 = 1 missing.
    return HandMadeXls({{0x01AE, supBook}, {0x0059, Word(2) + Word(0)}, {0x005A, crn}});
}

// C5 a cell of the shared formula at B2, which the sheet does not hold.
QByteArray SharedFormulaMissing() {
    // The formula record's cell comes first, as row 4 and column 2 counted from 0 (C5), then
    // format 0 and the stored result 42. That result is what remains when the formula cannot be
    // resolved, as the warning says: "kept as its value only".
    QByteArray formula;
    Put16(formula, 4);
    Put16(formula, 2);
    Put16(formula, 0);
    PutF64(formula, 42);
    Put16(formula, 0);
    Put32(formula, 0);
    // The formula itself is 5 bytes long: the token 0x01, which points to a shared formula or
    // array, and two bytes each for row 1 and column 1, that is B2. No record for B2 is added, so
    // the reference leads nowhere. A change to the token has to keep this length in step.
    Put16(formula, 5);
    Put8(formula, 0x01);
    Put16(formula, 1);
    Put16(formula, 1);
    return HandMadeXls({}, {{0x0006, formula}});
}

// A workbook of one sheet "Data" whose sheet part python3's zipfile cuts in
// the first row's start tag.
QByteArray CutXlsx(const TempDir& dir) {
    // Both files stay in the run's folder under names of their own. The run reads neither: the
    // bytes returned are written as in.xlsx, the name that the expected error gives.
    const QString whole = dir.File(QStringLiteral("whole.xlsx")), cut = dir.File(QStringLiteral("cut.xlsx"));
    TXLSComponent5 c;
    // The cell below is needed as well as the name: without a row in the sheet the script would
    // find no "<row" and stop with an error.
    c.GetItems(0).SetName(QStringLiteral("Data"));
    c.GetItems(0).SetAsString(0, 0, QStringLiteral("part"));
    c.SaveToFile(whole);
    // Copies each part under its own entry and shortens just the sheet's, keeping the four
    // characters of "<row", so the XML ends inside a start tag while the ZIP itself stays whole.
    // The expected text names byte 348, so a change to what the writer puts ahead of the first row
    // moves that number.
    e2e::DebianPython(QStringLiteral("import sys, zipfile\n"
                                     "src, out = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2], 'w')\n"
                                     "for i in src.infolist():\n"
                                     "    d = src.read(i.filename)\n"
                                     "    if i.filename == 'xl/worksheets/sheet1.xml':\n"
                                     "        d = d[:d.index(b'<row') + 4]\n"
                                     "    out.writestr(i, d)\n"
                                     "out.close()\n"),
                      {whole, cut});
    return testsupport::ReadBytes(cut);
}

// A workbook encrypted with a password that is none of the defaults.
QByteArray EncryptedXls(const TempDir& dir) {
    // Saved under another name than in.xls, which CommandLineLines writes from the returned bytes.
    // The password is set before saving because it is the saving that encrypts.
    const QString path = dir.File(QStringLiteral("made.xls"));
    TXLSComponent5 c;
    c.SetVersion(xvExcel97);
    c.GetItems(0).SetAsString(0, 0, QStringLiteral("hidden"));
    c.Biff()->Password = QStringLiteral("Secret 1");
    c.SaveToFile(path);
    return testsupport::ReadBytes(path);
}

// The rows caption of a source page made by its form class name, bound to
// fresh options, after the file is chosen and the first node under the top
// one (the top one itself when it has none) is clicked.
template <class TOptions, class TPackage, class TController>
QStringList RowsCaption(const char* formClass, const char* optionsClass, const QString& file) {
    // The page and the options are created from class names given as strings, so the compiler does
    // not check that they belong to the template's types. The locals are ordered so that the
    // controller goes first at the end, then the package, the options and the page it was working
    // on.
    TUiTestScope scope;
    std::unique_ptr<QWidget> page = TFormClasses::Create(QLatin1String(formClass));
    auto options = TRttiUtil::CreateObjectAs<TOptions>(QLatin1String(optionsClass));
    // The options and the package have to carry the same set type, so the package copies it from
    // here.
    options->SetType = QStringLiteral("SetType1To1");
    TPackage package;
    package.SetType = options->SetType;
    package.Bind(page.get());
    TController controller;
    // The controller gets its options and its package before the file name is set, because the
    // file name is what makes it load the file and fill the page.
    controller.SetOptions(options.get());
    controller.Init(&package);
    // An empty handler, in place before the file name changes, so that a change the controller
    // reports has something to call.
    controller.OnChange = [](QObject*) {};
    package.edtDataFile->setText(file);
    // The Excel page is read as soon as its file is set. Being a compile-time test, it also drops
    // the block for the Excel package, which therefore needs no tvNodes member.
    if constexpr (!std::is_same_v<TPackage, TExcelSourceUIPackage>) {
        // The tree has to be filled by the time setText() returns, since topLevelItem(0) is null
        // on an empty tree. The children are counted after the item is expanded, so nodes added on
        // expansion are seen.
        QTreeWidgetItem* top = package.tvNodes->topLevelItem(0);
        package.tvNodes->expandItem(top);
        package.tvNodes->setCurrentItem(top->childCount() ? top->child(0) : top);
    }
    return {package.lblRows->text()};
}

// A CSV of prices converted to MySQL statements in this process; the debug
// log as the window's log viewer shows it.
QStringList SqlDebugLog(const TempDir& dir) {
    // Runs the session in this process and not through the binary, because the text wanted is in
    // the debug log that the viewer form shows.
    TUiTestScope scope;
    uitest::TProductFactory factory;
    WriteBytes(dir.File(QStringLiteral("in.csv")), "Id,Unit Price\r\n1,12.5\r\n");
    TKeys keys = CsvKeys({{"DestType", "Sql"},
                          {"DestFile", "%D/out.sql"},
                          {"DestDBType", "MySQL"},
                          {"DestTable", "prices"},
                          {"DestMode", "Insert"}});
    // CommandLineLines is not used here, so the folder has to be put into the keys before the
    // session is written.
    for (auto& kv : keys)
        kv.second.replace(QStringLiteral("%D"), dir.Path());
    e2e::WriteSession(dir.File(QStringLiteral("s.qlx")), keys);
    std::unique_ptr<TTaskSession> loaded = factory.Factory.LoadSession(dir.File(QStringLiteral("s.qlx")));
    // If the file does not load as a convert session, the empty list makes the row fail with a
    // count of 0 in place of a crash on a null pointer.
    auto* session = dynamic_cast<TConvertSession*>(loaded.get());
    if (!session)
        return {};
    // A pointer shared by the whole process, set to options that belong to this session. It has to
    // be cleared after the run, as below, because the session is destroyed when this function
    // returns.
    SetCurrentConvertTypeOptions(session->ConvertTypeOptions());
    // The debug log outlives a single run, so lines of earlier runs in this process would
    // otherwise show up in the viewer too.
    TDebugHelper::ClearLog();
    TConvertSessionExecutor executor;
    TLogConvertOutputer outputer;
    executor.SetSession(session);
    executor.SetOutputer(&outputer);
    executor.Execute();
    SetCurrentConvertTypeOptions(nullptr);
    TLogViewerForm viewer;
    viewer.LoadLog();
    return viewer.memLog->toPlainText().split(u'\n');
}

using TRun = std::function<QStringList(const TempDir&)>;

// These wordings are the keys that tie a row of Texts() to its function in Runs(), compared by
// content. Two constants with the same wording would be one key, and the function assigned later
// would replace the earlier one.
const char* const kRefused = "command line: a CSV record whose value the unquoted TSV destination refuses";
const char* const kHeaderOnly = "command line: a CSV file of a header only";
const char* const kFolder = "command line: three CSV files of a folder, the second not there";
const char* const kXml = "command line: XML records, the first refused by the unquoted TSV destination";
const char* const kFields = "command line: a session whose Fields value can not be read";
const char* const kNoSource = "command line: a session without a source file";
const char* const kPage = "window: 150 CSV records and one too long, on the convert page";
const char* const kPageStop = "window: a run stopped on the convert page, the part written not kept";
const char* const kAbout = "window: the about box";
const char* const kOpenSession = "window: a saved session opened from the main window (debug log)";
const char* const kJsonInString = "command line: a JSON source that ends inside a string";
const char* const kJsonAfterColon = "command line: a JSON source that ends after a member's colon";
const char* const kJsonLd = "command line: a JSON-LD source whose node name is an object";
const char* const kXlsCrn = "command line: an .xls source whose XCT record announces a CRN record not there";
const char* const kXlsShared =
    "command line: CSV records written into an .xls whose sheet has a cell of a shared formula it does not hold";
const char* const kXlsEncrypted = "command line: an .xls source encrypted with a password not given";
const char* const kXlsxCut = "command line: an .xlsx source whose sheet part ends inside a tag";
const char* const kExcelRows = "window: the Excel source page on a sheet of one record";
const char* const kJsonRows = "window: the JSON source page on an array of one record";
const char* const kXmlRows = "window: the XML source page on one record element";
const char* const kSqlDebug = "window: CSV prices converted to MySQL statements, the log viewer's debug log";

// Fills in functions and runs none of them; the test calls one when the first row that names it
// comes up. A run gets its folder from the caller and must return its lines as values, since the
// folder is removed soon after.
QMap<QString, TRun> Runs() {
    QMap<QString, TRun> runs;
    runs[kRefused] = [](const TempDir& dir) {
        return CommandLineLines(dir, CsvKeys(kUnquotedTsv),
                                {{"in.csv", "Id,Name\r\n1,Ann\r\n2,\"Bo\tB\"\r\n3,Cy\r\n"}});
    };
    // No record and no failure: the closing line then ends after the time, without the part about
    // rows that can not convert.
    runs[kHeaderOnly] = [](const TempDir& dir) {
        return CommandLineLines(dir, CsvKeys({}), {{"in.csv", "Id,Name\r\n"}});
    };
    runs[kFolder] = FolderSecondItemMissing;
    // The same refusal as with CSV, but the position comes from the XML reader, which says "Row"
    // where the CSV text says "Line".
    runs[kXml] = [](const TempDir& dir) {
        TKeys keys = CsvKeys(kUnquotedTsv);
        for (const auto& [key, value] :
             TKeys{{"SourceType", "Xml"}, {"SourceFile", "%D/in.xml"}, {"DataItem", "<root>|<r>"}})
            e2e::Set(keys, key, value);
        return CommandLineLines(
            dir, keys, {{"in.xml", "<root><r><id>1</id><name>a\tb</name></r><r><id>2</id><name>c</name></r></root>"}});
    };
    // The bar separates the items. "Id***" has the three stars of name**dateformat*nullif with its
    // other parts left empty; "Name" has none, so the error is about item 2.
    runs[kFields] = [](const TempDir& dir) {
        return CommandLineLines(dir, CsvKeys({{"Fields", "Id***|Name"}}), {{"in.csv", "Id,Name\r\n1,Ann\r\n"}});
    };
    runs[kNoSource] = [](const TempDir& dir) { return CommandLineLines(dir, CsvKeys({{"SourceFile", ""}}), {}); };
    runs[kPage] = [](const TempDir& dir) { return PageRun(dir, NumberedCsv(150, "x,y,z\r\n"), false); };
    // The source has to be long enough for the run to be still going when the stop timer fires; a
    // short one could end before the click and never write "Stopped".
    runs[kPageStop] = [](const TempDir& dir) { return PageRun(dir, NumberedCsv(200000), true); };
    runs[kAbout] = [](const TempDir&) {
        TUiTestScope scope;
        QString copyright;
        // Called in place of waiting for a user, so it has to be set before the click. The text is
        // copied inside the handler, while the dialog is certain to exist. The cast relies on the
        // about box being the dialog that About1Click opens.
        scope.OnModal = [&](QDialog& d) {
            copyright = static_cast<TAboutBox&>(d).Copyright->text();
            return int(QDialog::Accepted);
        };
        TMainForm form;
        form.About1Click();
        return QStringList{copyright};
    };
    runs[kOpenSession] = [](const TempDir& dir) {
        TUiTestScope scope;
        uitest::TProductFactory factory;
        WriteBytes(dir.File(QStringLiteral("in.csv")), "Id\r\n1\r\n");
        TKeys keys = CsvKeys({});
        for (auto& kv : keys)
            kv.second.replace(QStringLiteral("%D"), dir.Path());
        e2e::WriteSession(dir.File(QStringLiteral("s.qlx")), keys);
        TMemoryLogAppender debug;
        // The global log now points to a local object, so it has to be detached before this
        // function returns. Its lines can still be read after that.
        TLog::Global()->AddAppender(&debug);
        SetWizardRunner(&RunConvertWizard);  // as the window module does
        TMainForm form;
        form.OpenSessionFile(dir.File(QStringLiteral("s.qlx")));
        // The runner is a setting of the whole process; clearing it keeps this run from changing
        // how later ones open a session.
        SetWizardRunner({});
        TLog::Global()->DetachAppender(&debug);
        return debug.Lines();
    };
    runs[kJsonInString] = [](const TempDir& dir) { return JsonSourceLines(dir, "[{\"a\": 1},\n {\"a\": \"two"); };
    runs[kJsonAfterColon] = [](const TempDir& dir) { return JsonSourceLines(dir, "[{\"a\": 1},\n {\"a\":"); };
    runs[kJsonLd] = [](const TempDir& dir) {
        return CommandLineLines(dir, SourceKeys("Rdf", "in.jsonld", {{"RdfDataMode", "S-P-O"}}),
                                {{"in.jsonld", R"({"@id": {"nested": 1}, "x": 1})"}});
    };
    runs[kXlsCrn] = [](const TempDir& dir) { return ExcelSourceLines(dir, XctWithoutItsCrn()); };
    // The workbook with the broken formula is the target here. It exists already and is not to be
    // replaced, so its sheet "Data" has to be read before sheet "New" is added, and that reading
    // writes the warning. Its "C=2,R=4" counts from 0 and is C5.
    runs[kXlsShared] = [](const TempDir& dir) {
        return CommandLineLines(dir,
                                CsvKeys({{"DestType", "Excel"},
                                         {"DestFile", "%D/book.xls"},
                                         {"SheetName", "New"},
                                         {"SaveType", "Replace"},
                                         {"RecordLimit", "0"},
                                         {"ReplaceExistFile", "0"}}),
                                {{"in.csv", "Id\r\n1\r\n"}, {"book.xls", SharedFormulaMissing()}});
    };
    // The expected "record # 1" counts from 0, after the BOF record. That one takes 4 bytes of
    // header and 16 of content, 20 in all, which is the offset 00000014 in hexadecimal.
    runs[kXlsEncrypted] = [](const TempDir& dir) { return ExcelSourceLines(dir, EncryptedXls(dir)); };
    runs[kXlsxCut] = [](const TempDir& dir) {
        return CommandLineLines(dir, SourceKeys("Excel", "in.xlsx", {{"Sheet", "Data"}, {"Header", "0"}}),
                                {{"in.xlsx", CutXlsx(dir)}});
    };
    runs[kExcelRows] = [](const TempDir& dir) {
        TXLSComponent5 c;
        c.SetVersion(xvExcel97);
        c.GetItems(0).SetAsString(0, 0, QStringLiteral("part"));
        c.SaveToFile(dir.File(QStringLiteral("one.xls")));
        // The three template types and the two class names have to speak of the same source; a
        // wrong name shows up when the test runs and not when it compiles.
        return RowsCaption<TExcelSourceOptions, TExcelSourceUIPackage, TExcelSourceController>(
            "TOpenExcelDlg", "UExcelSourceOptions.TExcelSourceOptions", dir.File(QStringLiteral("one.xls")));
    };
    runs[kJsonRows] = [](const TempDir& dir) {
        WriteBytes(dir.File(QStringLiteral("one.json")), R"([{"part": "bolt"}])");
        return RowsCaption<TJsonSourceOptions, TJsonSourceUIPackage, TJsonSourceController>(
            "TOpenJsonDlg", "UJsonSourceOptions.TJsonSourceOptions", dir.File(QStringLiteral("one.json")));
    };
    // The top node "parts" has a child, so RowsCaption selects "part", of which there is one. The
    // caption keeps its plural, "1 Rows".
    runs[kXmlRows] = [](const TempDir& dir) {
        WriteBytes(dir.File(QStringLiteral("one.xml")), "<parts><part><name>bolt</name></part></parts>");
        return RowsCaption<TXmlSourceOptions, TXmlSourceUIPackage, TXmlSourceController>(
            "TOpenXmlDlg", "UXmlSourceOptions.TXmlSourceOptions", dir.File(QStringLiteral("one.xml")));
    };
    runs[kSqlDebug] = SqlDebugLog;
    return runs;
}

// The order of the rows decides just when a run is made, not its result. Rows that share a run are
// checked against the same lines, so another text of an existing run costs no further run. A count
// is worth giving where a repeated or lost line would be an error, as with the two "1 records"
// lines of the folder run.
const QList<TText>& Texts() {
    static const QList<TText> texts = {
        // Outputers
        {"TLogConvertOutputer.OnEnd", kRefused, "2 records    Elapsed: <time>.  1 rows can not convert."},
        {"TLogConvertOutputer.OnEnd", kHeaderOnly, "0 records    Elapsed: <time>"},
        {"TLogConvertOutputer.OnEnd", kFolder, "1 records    Elapsed: <time>", 2},
        {"TProgressConvertOutputer.OnEnd", kPage,
         "150 records,    Elapsed: <time>.    From File: <dir>/in.csv,    To File: <dir>/out.tsv.    1 rows can not "
         "convert.",
         2},
        {"TGUIProgressMonitor.Progress", kPage, "0 records / 151 records    Elapsed: <time>    Remaining: <time>"},
        // The conversion loop
        {"TGridDataConverter.ConvertOneRecord", kRefused,
         "Set Value Error, at  Line 3, Col: 1 [Name], Value: Bo\tB\\r\\nThe value of column 1 [Name] holds the "
         "delimiter or a line break, and no quote character is set."},
        {"TGridDataConverter.EndConvert", kRefused, "On record index 3, Please see the Bad File: <dir>/in_bad.txt."},
        {"TXmlReader.GetPositionText", kXml,
         "Set Value Error, at  Row 2, Col: 1 [name], Value: a\tb\\r\\nThe value of column 1 [name] holds the "
         "delimiter or a line break, and no quote character is set."},
        // The session executor
        {"TConvertSessionExecutor.Convert", kRefused, "Start Convert"},
        {"TConvertSessionExecutor.Convert", kRefused, "Total Convert Records: 2"},
        {"TConvertSessionExecutor.Convert", kRefused, "End Convert"},
        {"TConvertSessionExecutor.ReportItemFailure", kFolder, "Convert Failed"},
        {"TConvertSessionExecutor.ReportItemFailure", kFolder,
         "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(1) Exception"},
        {"TConvertSessionExecutor.Convert", kFolder, "Total 3 files"},
        {"TConvertSessionExecutor.Convert", kFolder, "Converted 3 files"},
        {"TConvertSessionExecutor.Convert", kFolder, "Succeeded 2 files"},
        {"TConvertSessionExecutor.Convert", kFolder, "Failed (partly) 1 files"},
        {"TConvertSessionExecutor.Convert", kFolder, "Failed (partly) files:"},
        {"TConvertSessionExecutor.Convert", kFolder, "Item on index: 1"},
        {"TConvertSessionExecutor.Stop, then TConvertPage.btnStopClick", kPageStop, "Stopped", 2},
        // Sessions and files
        {"TFileDestOptions.LoadFromFile", kFields,
         "[error]\tTFileDestOptions.LoadFromFile, Parse Fields Error. Item 2 of Fields, \"Name\", is not "
         "name**dateformat*nullif, in session file \"<dir>/s.qlx\"."},
        {"TFileReader.InitFile", kNoSource, "[error]\tCan not find file: (no source file is set)"},
        {"TConvertWizard.LoadSession", kOpenSession, "[debug]\tLoad session file: <dir>/s.qlx"},
        // Main window
        {"TDialogFactory.ShowAbout", kAbout, "Copyright (C) 2026-<year> Velmorra"},
        // Readers of outside data
        {"TJsonParser", kJsonInString,
         "[error]\tUnterminated UnicodeString, at line 2, col 9 (offset 19); the file ends inside the string that "
         "begins at line 2, col 9 (offset 19), in file <dir>/in.json"},
        {"TJsonParser", kJsonAfterColon,
         "[error]\tMissing element value, at line 2, col 8 (offset 18); the file ends inside the object that begins "
         "at line 2, col 3 (offset 13), in file <dir>/in.json"},
        {"TJsonLdLoader", kJsonLd,
         "[error]\tNot a value: the JSON-LD node name at \"/@id\" of <dir>/in.jsonld is an object"},
        {"ExternBookToLink", kXlsCrn,
         "[warn]\t<dir>/in.xls: CRN record missing: 1 CRN records that an XCT record announced are not there; the "
         "reference to another workbook of SUPBOOK record 1 is kept for the .xls only"},
        {"TXLSReadII.FormulaRecord", kXlsShared,
         "[warn]\t<dir>/book.xls: Fixup error in shared formula at C=2,R=4 (C5): the shared formula or array at B2 is "
         "missing; the formula of cell C5 of sheet \"Data\" is kept as its value only"},
        {"TXLSReadII.FilePass", kXlsEncrypted,
         "[error]\tCan not read file \"<dir>/in.xls\" as Excel file: Error on reading record # 1, 002F "
         "Offs: 00000014\\rFile is encrypted, password missing. If you think the file is unencrypted, try "
         "\"QuartzPivotMild\"; read as tables: \"<dir>/in.xls\" is not a binary workbook package: Can not find file "
         "[Content_Types].xml in ZIP. Excel file: <dir>/in.xls"},
        {"TXpgReadXML", kXlsxCut,
         "[error]\tCan not read file \"<dir>/in.xlsx\" as Excel file: Sheet \"Data\": Unexcpected end of file in XML "
         "(at byte 348) in the part \"xl/worksheets/sheet1.xml\" of \"<dir>/in.xlsx\"; read as tables: "
         "\"<dir>/in.xlsx\" is not a binary workbook: its workbook part is \"xl/workbook.xml\". Excel file: "
         "<dir>/in.xlsx"},
        // Source pages
        {"TExcelSourceController", kExcelRows, "1 Rows"},
        {"TJsonSourceController", kJsonRows, "1 Rows"},
        {"TXmlSourceController", kXmlRows, "1 Rows"},
        // Debug lines
        {"TSqlCreator.ParseNumber", kSqlDebug, "[debug]\tIn TSqlCreator.ParseNumber, Unit Price => nfNormal"},
        // Texts of more runs are added here.
    };
    return texts;
}

}  // namespace

// A failed comparison is reported and the loop goes on to the next row, so one pass shows the
// texts that differ; an unknown run name is the one thing here that ends it early.
TEST(TextsReadWordForWord, EveryTextStandsAsItsWriterWritesIt) {
    const QMap<QString, TRun> runs = Runs();
    QMap<QString, QStringList> made;
    for (const TText& t : Texts()) {
        const QString run = QLatin1String(t.Run);
        // Names the writer and the run in a failure message, which by itself would show just the
        // line of this loop.
        SCOPED_TRACE(std::string(t.Writer) + " in " + t.Run);
        ASSERT_TRUE(runs.contains(run));
        // A run is made once and its lines are kept for later rows. The folder lives for this
        // block alone, so the lines have to be made stable here, while the path can still be
        // resolved.
        if (!made.contains(run)) {
            TempDir dir;
            made[run] = Stable(runs[run](dir), dir.Path());
        }
        const QStringList& lines = made[run];
        QString line = t.Line;
        line.replace(QStringLiteral("<year>"), QDate::currentDate().toString(QStringLiteral("yyyy")));
        // Counts entries equal to the whole text, not ones that contain it: "1 records    Elapsed:
        // <time>" does not match a line that goes on with the rows that can not convert.
        const qsizetype times = lines.count(line);
        if (t.Times == 0)
            EXPECT_GE(times, 1) << line.toStdString() << "\nnot among\n" << lines.join(u'\n').toStdString();
        else
            EXPECT_EQ(times, t.Times) << line.toStdString() << "\namong\n" << lines.join(u'\n').toStdString();
    }
}

// A run of three files where the second cannot be configured, line by line:
// the failure names the step with the item's index, the summary counts every
// item in the plural, and the failed list names the item by its index.
TEST(TextsReadWordForWord, ThreeFilesTheSecondNotConfigured) {
    // Makes the folder run again, apart from the table's test. The table shows that single lines
    // are there; this one also fixes their order and fails on a line too many.
    TempDir dir;
    const QStringList lines = Stable(FolderSecondItemMissing(dir), dir.Path());
    // Joined into one text on each side, so that a failure shows the two logs as a whole and not
    // just that two lists differ.
    EXPECT_EQ(lines.join(u'\n').toStdString(),
              QStringList({"[info]\t<dir>/s.qlx",
                           "Start Convert",
                           "From File: <dir>/in/a.csv",
                           "To File: <dir>/out/a.csv",
                           "1 records    Elapsed: <time>",
                           "Convert Failed",
                           "ConvertSessionExecutor.Convert ConvertSession.ConfigOne(1) Exception",
                           "Source item \"b.csv\" is not in <dir>/in",
                           "Failed item: Item on index: 1",
                           "From File: <dir>/in/c.csv",
                           "To File: <dir>/out/c.csv",
                           "1 records    Elapsed: <time>",
                           "Total Convert Records: 2",
                           "End Convert",
                           "Total 3 files",
                           "Converted 3 files",
                           "Succeeded 2 files",
                           "Failed (partly) 1 files",
                           "Failed (partly) files:",
                           "Item on index: 1"})
                  .join(u'\n')
                  .toStdString());
}
