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
#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>

#include "framework/core/ULog.h"
#include "framework/core/UMemoryLogAppender.h"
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

using testsupport::TempDir;
using testsupport::WriteBytes;

namespace {

using TKeys = QList<QPair<QString, QString>>;

// One text: who writes it, the run that shows it, the whole line, and how
// often the line stands in the run's lines (0: at least once).
struct TText {
    const char* Writer;
    const char* Run;
    QString Line;
    int Times = 0;
};

// The lines as they are compared: without the time stamp that begins a log
// line, the run's folder as "<dir>", times and durations as "<time>".
QStringList Stable(const QStringList& lines, const QString& dir) {
    static const QRegularExpression stamp(
        QStringLiteral("^\\[?\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d[:.]\\d{3}\\]?[ \\t]"));
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d(\\.\\d{3})?"));
    QStringList out;
    for (QString line : lines) {
        line.remove(stamp);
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
    for (const auto& [name, bytes] : files)
        WriteBytes(dir.File(name), bytes);
    for (auto& kv : keys)
        kv.second.replace(QStringLiteral("%D"), dir.Path());
    const QString session = dir.File(QStringLiteral("s.qlx"));
    const QString log = dir.File(QStringLiteral("run.log"));
    e2e::WriteSession(session, keys);
    e2e::Quorlane({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
    return e2e::Text(log).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

TKeys CsvKeys(const QList<QPair<QString, QString>>& changes) {
    TKeys keys = e2e::CsvSessionKeys(QStringLiteral("%D/in.csv"), QStringLiteral("%D/out.tsv"));
    for (const auto& kv : changes)
        e2e::Set(keys, kv.first, kv.second);
    return keys;
}

const TKeys kUnquotedTsv = {
    {"DestType", "Tsv"}, {"DestDelimiter", "TAB"}, {"DestQuotedBy", "None"}, {"DestReplaceCRLF", "0"}};

// Three one-record CSV files selected from a folder; the second is not there.
QStringList FolderSecondItemMissing(const TempDir& dir) {
    QDir().mkpath(dir.File(QStringLiteral("in")));
    QDir().mkpath(dir.File(QStringLiteral("out")));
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
    explicit TLabelTexts(QLabel* label) : FLabel(label) { label->installEventFilter(this); }
    QStringList Texts;

protected:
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
    TUiTestScope scope;
    uitest::TProductFactory factory;
    WriteBytes(dir.File(QStringLiteral("in.csv")), source);
    T1To1Wizard wizard(*uitest::FileTypes("Csv", "Tsv"));
    wizard.AfterConstruction();
    TWizardFrame& frame = wizard.Frame();
    frame.show();
    const auto file = [&](int page) { return frame.Page(page)->findChild<TFileNameEdit*>("edtDataFile"); };
    file(T1To1Wizard::SourceIndex)->setText(dir.File(QStringLiteral("in.csv")));
    frame.btnNext->click();
    file(T1To1Wizard::TargetIndex)->setText(dir.File(QStringLiteral("out.tsv")));
    frame.Page(T1To1Wizard::TargetIndex)->findChild<QComboBox*>("cbbEncoding")->setCurrentText("UTF-8");
    frame.btnNext->click();
    TConvertPage& page = wizard.ConvertPage();
    TLabelTexts message(page.lblMessage);
    scope.Recorder->answers = {TUiServices::TAnswer::No};
    if (stop)
        QTimer::singleShot(0, &frame, [&] { page.btnStop->click(); });
    frame.btnNext->click();
    frame.hide();
    return page.memOutput->toPlainText().split(u'\n') + message.Texts;
}

QByteArray NumberedCsv(int rows, const QByteArray& last = {}) {
    QByteArray text = "Id,Name\r\n";
    for (int i = 0; i < rows; ++i)
        text += QByteArray::number(i) + ",name " + QByteArray::number(i) + "\r\n";
    return text + last;
}

using TRun = std::function<QStringList(const TempDir&)>;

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

QMap<QString, TRun> Runs() {
    QMap<QString, TRun> runs;
    runs[kRefused] = [](const TempDir& dir) {
        return CommandLineLines(dir, CsvKeys(kUnquotedTsv),
                                {{"in.csv", "Id,Name\r\n1,Ann\r\n2,\"Bo\tB\"\r\n3,Cy\r\n"}});
    };
    runs[kHeaderOnly] = [](const TempDir& dir) {
        return CommandLineLines(dir, CsvKeys({}), {{"in.csv", "Id,Name\r\n"}});
    };
    runs[kFolder] = FolderSecondItemMissing;
    runs[kXml] = [](const TempDir& dir) {
        TKeys keys = CsvKeys(kUnquotedTsv);
        for (const auto& [key, value] :
             TKeys{{"SourceType", "Xml"}, {"SourceFile", "%D/in.xml"}, {"DataItem", "<root>|<r>"}})
            e2e::Set(keys, key, value);
        return CommandLineLines(
            dir, keys, {{"in.xml", "<root><r><id>1</id><name>a\tb</name></r><r><id>2</id><name>c</name></r></root>"}});
    };
    runs[kFields] = [](const TempDir& dir) {
        return CommandLineLines(dir, CsvKeys({{"Fields", "Id***|Name"}}), {{"in.csv", "Id,Name\r\n1,Ann\r\n"}});
    };
    runs[kNoSource] = [](const TempDir& dir) { return CommandLineLines(dir, CsvKeys({{"SourceFile", ""}}), {}); };
    runs[kPage] = [](const TempDir& dir) { return PageRun(dir, NumberedCsv(150, "x,y,z\r\n"), false); };
    runs[kPageStop] = [](const TempDir& dir) { return PageRun(dir, NumberedCsv(200000), true); };
    runs[kAbout] = [](const TempDir&) {
        TUiTestScope scope;
        QString copyright;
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
        TLog::Global()->AddAppender(&debug);
        SetWizardRunner(&RunConvertWizard);  // as the window module does
        TMainForm form;
        form.OpenSessionFile(dir.File(QStringLiteral("s.qlx")));
        SetWizardRunner({});
        TLog::Global()->DetachAppender(&debug);
        return debug.Lines();
    };
    return runs;
}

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
        // Texts of more runs are added here.
    };
    return texts;
}

}  // namespace

TEST(TextsReadWordForWord, EveryTextStandsAsItsWriterWritesIt) {
    const QMap<QString, TRun> runs = Runs();
    QMap<QString, QStringList> made;
    for (const TText& t : Texts()) {
        const QString run = QLatin1String(t.Run);
        SCOPED_TRACE(std::string(t.Writer) + " in " + t.Run);
        ASSERT_TRUE(runs.contains(run));
        if (!made.contains(run)) {
            TempDir dir;
            made[run] = Stable(runs[run](dir), dir.Path());
        }
        const QStringList& lines = made[run];
        QString line = t.Line;
        line.replace(QStringLiteral("<year>"), QDate::currentDate().toString(QStringLiteral("yyyy")));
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
    TempDir dir;
    const QStringList lines = Stable(FolderSecondItemMissing(dir), dir.Path());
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
