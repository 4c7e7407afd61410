/*
 * Prepares one folder "work" per destination case and runs a child process over it with a
 * preloaded shim that can fail, hold back or list its file calls. A case's prepare function fills
 * the public fields of a TWriteJob; the constructor then writes the session files from them and
 * takes a snapshot of "work", to which Reset() returns. Start() turns the fields and a TShim into
 * arguments and environment variables, and Finish() collects the exit code and output. Gates and
 * the trace are plain files in the job's root, outside "work", so they never show up in a
 * snapshot.
 */
#include "app/writes/WriteCases.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "support/E2ESupport.h"

namespace writes {

namespace {

// The limit, in milliseconds, that Finish() and WaitAtGate() each apply on their own: a run that
// first waits at a gate and is then finished can take up to twice this long.
constexpr int kRunMs = 60000;

// Records of a few kinds of values; with unencodable, every 500th holds a
// character that Windows-1252 lacks.
QByteArray SourceCsv(bool unencodable = false) {
    QByteArray text = "id,name,amount\r\n";
    // Record 1 reads "1,name 1 with a longer text,1.5". With unencodable, i = 500, 1000 and so on
    // up to 3000 get the extra character, which makes 6 bad records out of 3000.
    for (int i = 1; i <= kSourceRows; ++i) {
        text += QByteArray::number(i) + ",name " + QByteArray::number(i);
        if (unencodable && i % 500 == 0)
            text += " \xE4\xB8\xAD";
        // The largest amount, 3000 * 1.5 = 4500, and the fractions below it such as 4498.5 fit the
        // six significant digits that QByteArray::number gives a double by default, so no amount
        // is rounded or written with an exponent.
        text += " with a longer text," + QByteArray::number(i * 1.5) + "\r\n";
    }
    return text;
}

// The extension is appended as it stands, so it brings its own dot or, like "_bad.txt", an ending
// of the stem.
QString Name(const TWriteJob& job, const QString& stem, const QString& extension) {
    return job.Work + QLatin1Char('/') + stem + extension;
}

void Set(TKeys& keys, const char* key, const QString& value) { e2e::Set(keys, QLatin1String(key), value); }

// Tells the two namings apart by the stem alone: "out" has 3 characters, the long one 300. This
// holds while the prepare function runs, which is when the constructor has set Stem but not yet
// replaced it.
bool TooLong(const TWriteJob& job) { return job.Stem.size() > 100; }

// The common start of the file cases: a source in.csv in "work", a target holding old content, and
// the session keys that join them. The old content lets a test tell a target left alone from one
// replaced.
void PrepareText(TWriteJob& job, const char* extension, const char* destType, const QByteArray& old) {
    const QString source = job.Work + QStringLiteral("/in.csv");
    testsupport::WriteBytes(source, SourceCsv());
    job.Target = Name(job, job.Stem, QLatin1String(extension));
    // A name of 300 characters is beyond the 255 bytes that the usual Linux file systems allow, so
    // no old file can be made under it.
    if (!TooLong(job))
        testsupport::WriteBytes(job.Target, old);
    // This assigns the whole key list, so a caller has to set its own keys after calling
    // PrepareText, not before.
    job.Keys = e2e::CsvSessionKeys(source, job.Target);
    Set(job.Keys, "DestType", QLatin1String(destType));
}

void PrepareCsv(TWriteJob& job) { PrepareText(job, ".csv", "Csv", "old,output\r\n1,2\r\n"); }

void PrepareXml(TWriteJob& job) {
    PrepareText(job, ".xml", "Xml", "<?xml version=\"1.0\"?>\n<old/>\n");
    Set(job.Keys, "RootName", QStringLiteral("Rows"));
    Set(job.Keys, "RecordName", QStringLiteral("Row"));
    Set(job.Keys, "FieldNodeType", QStringLiteral("Child Element"));
}

void PrepareJson(TWriteJob& job) {
    PrepareText(job, ".json", "Json", "[{\"old\": 1}]\n");
    Set(job.Keys, "JsonFormat", QStringLiteral("Array Without Name"));
}

void PrepareHtml(TWriteJob& job) { PrepareText(job, ".html", "Html", "<html><body>old</body></html>\n"); }

void PrepareSql(TWriteJob& job) {
    PrepareText(job, ".sql", "Sql", "insert into T values (0);\n");
    Set(job.Keys, "DestDBType", QStringLiteral("SQLite"));
    Set(job.Keys, "DestTable", QStringLiteral("T"));
    Set(job.Keys, "DestMode", QStringLiteral("Insert"));
}

// The job's destination made that of many files into one: three sources
// beside it, in the folder the run reads (the destination is never read back).
void MakeManyToOne(TWriteJob& job) {
    // The filter below takes every CSV file in the folder, so in.csv would count as a fourth
    // source. With it gone the result holds 3 * 3000 = 9000 records.
    QFile::remove(job.Work + QStringLiteral("/in.csv"));
    for (const char* name : {"in1.csv", "in2.csv", "in3.csv"})
        testsupport::WriteBytes(job.Work + QLatin1Char('/') + QLatin1String(name), SourceCsv());
    Set(job.Keys, "SourceType", QStringLiteral("CsvSet"));
    // The folder read is also the folder written: for the CSV case the target out.csv, and
    // whatever a run puts beside it, lies among the sources.
    Set(job.Keys, "DataFolder", job.Work);
    Set(job.Keys, "Filter", QStringLiteral("*.csv"));
    Set(job.Keys, "Recursive", QStringLiteral("0"));
}

void PrepareCsvManyToOne(TWriteJob& job) {
    PrepareCsv(job);
    MakeManyToOne(job);
}

// A workbook of openpyxl or xlwt with the sheet written and one more.
void MakeOldWorkbook(const QString& path) {
    // openpyxl does not write the old .xls format, so xlwt makes those. Both branches must give
    // the same content: "Data" with the header "id" and one row "old", and "Other" with "kept".
    // Tests count on these two rows: after 9000 appended records the last row of "Data" is 9002.
    if (path.endsWith(QStringLiteral(".xls")))
        Python(QStringLiteral("import sys,xlwt\n"
                              "b=xlwt.Workbook(); s=b.add_sheet('Data'); s.write(0,0,'id'); s.write(1,0,'old')\n"
                              "b.add_sheet('Other').write(0,0,'kept'); b.save(sys.argv[1])\n"),
               {path});
    else
        Python(QStringLiteral("import sys,openpyxl\n"
                              "b=openpyxl.Workbook(); s=b.active; s.title='Data'; s.append(['id']); s.append(['old'])\n"
                              "b.create_sheet('Other')['A1']='kept'; b.save(sys.argv[1])\n"),
               {path});
}

void PrepareWorkbook(TWriteJob& job, const char* extension, bool old, const char* saveType, bool replaceFile) {
    PrepareText(job, extension, "Excel", QByteArray());
    // PrepareText has just written an empty file at the target, which is no workbook. It is
    // removed so that the target is either absent or a real workbook made below.
    QFile::remove(job.Target);
    if (old && !TooLong(job))
        MakeOldWorkbook(job.Target);
    Set(job.Keys, "SheetName", QStringLiteral("Data"));
    Set(job.Keys, "SaveType", QLatin1String(saveType));
    Set(job.Keys, "RecordLimit", QStringLiteral("0"));
    Set(job.Keys, "ReplaceExistFile", replaceFile ? QStringLiteral("-1") : QStringLiteral("0"));
}

void PrepareXlsxNew(TWriteJob& job) { PrepareWorkbook(job, ".xlsx", false, "Replace", false); }
void PrepareXlsxAppend(TWriteJob& job) { PrepareWorkbook(job, ".xlsx", true, "Append", false); }
void PrepareXlsxReplace(TWriteJob& job) { PrepareWorkbook(job, ".xlsx", true, "Replace", true); }
void PrepareXlsNew(TWriteJob& job) { PrepareWorkbook(job, ".xls", false, "Replace", false); }
void PrepareXlsAppend(TWriteJob& job) { PrepareWorkbook(job, ".xls", true, "Append", false); }

// A binary workbook of SheetJS (the fixture ss_xlsb_peers) beside the workbook it is appended to.
void PrepareXlsxAppendManyToOne(TWriteJob& job) {
    PrepareXlsxAppend(job);
    MakeManyToOne(job);
}

// Starts as an append to an old .xlsx workbook, then swaps the CSV source for a binary workbook
// copied from a fixture. The source keys are set last because they take the place of those
// PrepareText made for in.csv.
void PrepareXlsbSource(TWriteJob& job) {
    PrepareWorkbook(job, ".xlsx", true, "Append", false);
    const QString source = job.Work + QStringLiteral("/in.xlsb");
    QFile::remove(job.Work + QStringLiteral("/in.csv"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(XLSB_PEER_DIR "/simple.xlsb"), source))
        << "the fixture ss_xlsb_peers makes " XLSB_PEER_DIR "/simple.xlsb";
    Set(job.Keys, "SourceFile", source);
    Set(job.Keys, "SourceType", QStringLiteral("Excel"));
    Set(job.Keys, "Sheet", QStringLiteral("First"));
    Set(job.Keys, "Header", QStringLiteral("-1"));
}

// The bad-row file beside the source; the destination lies outside "work".
void PrepareBadRows(TWriteJob& job) {
    // The target's name is made from the source's, so the source must still be creatable while the
    // target is not: 250 + 4 characters for ".csv" make 254, within the limit of 255 bytes, but
    // 250 + 8 for "_bad.txt" make 258.
    const QString stem = TooLong(job) ? QString(250, QLatin1Char('n')) : job.Stem;
    const QString source = Name(job, stem, QStringLiteral(".csv"));
    testsupport::WriteBytes(source, SourceCsv(true));
    job.Target = Name(job, stem, QStringLiteral("_bad.txt"));
    job.CleanExit = 1;  // its records with bad values fail the item
    job.Keys = e2e::CsvSessionKeys(source, job.RootFile(QStringLiteral("out.csv")));
    Set(job.Keys, "Encoding", QStringLiteral("ANSI"));
    // The rival session reads the same source but writes another destination, so the two runs meet
    // at the bad-row file and not at out.csv.
    job.RivalDest = job.RootFile(QStringLiteral("rival.csv"));
    // A source folder that takes no file: the documents folder does.
    job.ReadOnlyTarget = job.RootFile(QStringLiteral("home/Documents/Quorlane/")) + QFileInfo(job.Target).fileName();
}

// The run log in "work"; source and destination outside.
void PrepareLog(TWriteJob& job) {
    testsupport::WriteBytes(job.RootFile(QStringLiteral("in.csv")), SourceCsv());
    job.Keys = e2e::CsvSessionKeys(job.RootFile(QStringLiteral("in.csv")), job.RootFile(QStringLiteral("out.csv")));
    job.Target = Name(job, job.Stem, QStringLiteral(".log"));
    // Arguments() passes Log as the run's log file, so this puts the log in "work", where the shim
    // counts its writes. Source and destination stay outside and add no counted calls.
    job.Log = job.Target;
    if (!TooLong(job))
        testsupport::WriteBytes(job.Target, "[2024-01-02 03:04:05:006] [info]\tan older run\r\n");
    job.AppendOnly = true;
    job.RivalsShare = true;
    job.RivalDest = job.RootFile(QStringLiteral("rival.csv"));
}

// The saves of the window, made by this program as a helper.
void PrepareSave(TWriteJob& job, const char* helper, const char* extension, const QByteArray& old) {
    // Keys stays empty here, so the constructor writes no session files. The helper gets its work
    // through the environment instead: the kind of save, the draft session to load and the target.
    job.Helper = QLatin1String(helper);
    job.HelperSource = job.RootFile(QStringLiteral("draft.qlx"));
    testsupport::WriteBytes(job.RootFile(QStringLiteral("in.csv")), SourceCsv());
    e2e::WriteSession(job.HelperSource, e2e::CsvSessionKeys(job.RootFile(QStringLiteral("in.csv")),
                                                            job.RootFile(QStringLiteral("out.csv"))));
    job.Target = Name(job, job.Stem, QLatin1String(extension));
    if (!TooLong(job))
        testsupport::WriteBytes(job.Target, old);
}

void PrepareSession(TWriteJob& job) { PrepareSave(job, "session", ".qlx", "[Convert]\r\nConvertType=FileToFile\r\n"); }
void PrepareBatch(TWriteJob& job) { PrepareSave(job, "batch", ".sh", "#!/bin/sh\necho old\n"); }

// Gives the rest of a status line after its key: "CapEff:" followed by a tab and hex digits yields
// the digits alone. The result is empty when the file cannot be opened or has no such line.
QString CapabilityLine(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return QString::fromLatin1(line.mid(int(qstrlen(key)))).trimmed();
    return {};
}

}  // namespace

const QList<TDestCase>& DestCases() {
    // Built once, on the first call, and kept until the program ends, so the references that
    // DestCase() hands out stay valid.
    static const QList<TDestCase> cases = {
        {"Csv", PrepareCsv},
        {"CsvManyToOne", PrepareCsvManyToOne},
        {"XlsxAppendManyToOne", PrepareXlsxAppendManyToOne},
        {"XlsxNew", PrepareXlsxNew},
        {"XlsxAppend", PrepareXlsxAppend},
        {"XlsxReplace", PrepareXlsxReplace},
        {"XlsNew", PrepareXlsNew},
        {"XlsAppend", PrepareXlsAppend},
        {"XlsbSource", PrepareXlsbSource},
        {"Xml", PrepareXml},
        {"Json", PrepareJson},
        {"Html", PrepareHtml},
        {"Sql", PrepareSql},
        {"BadRowFile", PrepareBadRows},
        {"LogFile", PrepareLog},
        {"SessionSave", PrepareSession},
        {"BatchFileSave", PrepareBatch},
    };
    return cases;
}

const TDestCase& DestCase(const QString& name) {
    for (const TDestCase& c : DestCases())
        if (name == QLatin1String(c.Name))
            return c;
    // An unknown name is a mistake in the test itself; there is no case to return a reference to,
    // so it throws.
    throw std::runtime_error("no such destination case");
}

TSnapshot Snapshot(const QString& folder) {
    TSnapshot files;
    // Hidden entries are included because a temporary file may have a name that starts with a dot;
    // without them a run's leftovers would go unnoticed when snapshots are compared.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(folder).relativeFilePath(path);
        const QFileInfo info(path);
        // A folder's key ends in a slash, which no file's key does; Reset() tells the two apart by
        // it. The iterator does not follow links, so a link to a folder is handled as a file.
        if (info.isDir() && !info.isSymLink())
            files.insert(name + QLatin1Char('/'), "<folder>");
        else
            files.insert(name, testsupport::ReadBytes(path));
    }
    return files;
}

bool CanDropOverride() {
    // Only root ignores file modes, so for any other user there is nothing to drop.
    if (::geteuid() != 0)
        return true;
    bool ok = false;
    // The line holds a hexadecimal bit mask. An empty or unreadable one leaves ok false, and the
    // answer is then false. CAP_SETPCAP is the right that the kernel asks for before it lets
    // Start() shrink the bounding set.
    const qulonglong effective = CapabilityLine("CapEff:").toULongLong(&ok, 16);
    return ok && (effective & (1ull << CAP_SETPCAP)) != 0;
}

void Python(const QString& script, const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // Also covers an interpreter that cannot be started, as the wait then returns false. The
    // failure does not stop the test: the caller goes on after it.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        ADD_FAILURE() << "python3 failed (install python3-openpyxl and python3-xlwt): "
                      << p.readAllStandardError().toStdString();
}

TWriteJob::TWriteJob(const TDestCase& destCase, TNaming naming) {
    const QString work = FRoot.File(QStringLiteral("work"));
    QDir().mkpath(work);
    QDir().mkpath(FRoot.File(QStringLiteral("home")));
    // As the shim sees the files: no symbolic link on the way.
    Work = QFileInfo(work).canonicalFilePath();
    Stem = naming == TNaming::TooLong ? QString(300, QLatin1Char('n')) : QStringLiteral("out");
    Session = FRoot.File(QStringLiteral("job.qlx"));
    Log = FRoot.File(QStringLiteral("run.log"));
    // Work, Stem, Session and Log must be set by now, since the prepare functions build paths from
    // them and may replace Log. What follows depends in turn on the Keys, Target and RivalDest
    // they leave.
    destCase.Prepare(*this);
    if (naming == TNaming::TooLong) {
        // The name of the file without its extension is long: every name made from it is too.
        Stem = QFileInfo(Target).fileName();
    }
    if (!Keys.isEmpty()) {
        e2e::WriteSession(Session, Keys);
        TKeys rival = Keys;
        // Without a destination of its own the rival gets the very same keys, so both runs compete
        // for one file.
        if (!RivalDest.isEmpty())
            e2e::Set(rival, QStringLiteral("DestFile"), RivalDest);
        e2e::WriteSession(FRoot.File(QStringLiteral("rival.qlx")), rival);
    }
    // Taken last, so that it holds all that the case prepared. The session files lie outside
    // "work" and are not in it.
    FInitial = Snapshot(Work);
}

// A test may have made the folder read-only, and its files could then not be deleted. This body
// runs before the member FRoot is destroyed.
TWriteJob::~TWriteJob() { QFile::setPermissions(Work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); }

// Only "work", the trace and the gate files go back to the start. Other files in the root, such as
// out.csv or run.log, stay as the last run left them.
void TWriteJob::Reset() {
    QFile::setPermissions(Work, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(Work).removeRecursively();
    QDir().mkpath(Work);
    // The map is sorted, and "sub/" comes before "sub/a", so a folder exists before its files are
    // written.
    for (auto it = FInitial.cbegin(); it != FInitial.cend(); ++it) {
        if (it.key().endsWith(QLatin1Char('/')))
            QDir().mkpath(Work + QLatin1Char('/') + it.key());
        else
            testsupport::WriteBytes(Work + QLatin1Char('/') + it.key(), it.value());
    }
    QFile::remove(FRoot.File(QStringLiteral("trace.txt")));
    const QDir root(FRoot.Path());
    // A ".reached" file left from an earlier run would make WaitAtGate() return at once, before
    // the new run has got there.
    for (const QString& name : root.entryList({QStringLiteral("*.reached"), QStringLiteral("*.go")}, QDir::Files))
        QFile::remove(root.filePath(name));
}

QStringList TWriteJob::Arguments(bool rival) const {
    // A helper run starts this test program again with just one test, disabled so that ordinary
    // runs skip it. The rival flag changes nothing here.
    if (!Helper.isEmpty())
        return {QStringLiteral("--gtest_filter=WriteProbe.DISABLED_Save"),
                QStringLiteral("--gtest_also_run_disabled_tests")};
    const QString session = rival ? FRoot.File(QStringLiteral("rival.qlx")) : Session;
    return {QStringLiteral("session=") + session, QStringLiteral("logfile=") + Log};
}

QProcessEnvironment TWriteJob::Environment(const TShim& shim) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("HOME"), FRoot.File(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), FRoot.File(QStringLiteral("home/data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FRoot.File(QStringLiteral("home/config")));
    // The sanitizer's runtime need not come first among the libraries; leaks
    // are the other tests' concern (the check at the end takes a while).
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Options already set are kept in front: "a=1" becomes
    // "a=1:verify_asan_link_order=0:detect_leaks=0".
    env.insert(QStringLiteral("ASAN_OPTIONS"), (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) +
                                                   QStringLiteral("verify_asan_link_order=0:detect_leaks=0"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUORLANE_FAILSHIM));
    env.insert(QStringLiteral("QL_SHIM_DIR"), Work);
    if (shim.Trace)
        env.insert(QStringLiteral("QL_SHIM_TRACE"), FRoot.File(QStringLiteral("trace.txt")));
    if (shim.FailAt > 0) {
        env.insert(QStringLiteral("QL_SHIM_FAIL_AT"), QString::number(shim.FailAt));
        env.insert(QStringLiteral("QL_SHIM_ERRNO"), QString::number(shim.Error));
        env.insert(QStringLiteral("QL_SHIM_STICKY"), shim.Sticky ? QStringLiteral("1") : QStringLiteral("0"));
        env.insert(QStringLiteral("QL_SHIM_SHORT"), shim.Short ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (shim.GateAt > 0) {
        // The variable holds a path without an ending; WaitAtGate() and OpenGate() add ".reached"
        // and ".go" to the same path.
        env.insert(QStringLiteral("QL_SHIM_GATE"), FRoot.File(QLatin1String(shim.Gate)));
        env.insert(QStringLiteral("QL_SHIM_GATE_AT"), QString::number(shim.GateAt));
    }
    env.insert(QStringLiteral("QL_PROBE"), Helper);
    env.insert(QStringLiteral("QL_PROBE_SOURCE"), HelperSource);
    env.insert(QStringLiteral("QL_PROBE_TARGET"), Target);
    return env;
}

std::unique_ptr<QProcess> TWriteJob::Start(const TShim& shim, bool rival) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment(shim));
    process->setStandardInputFile(QProcess::nullDevice());
    // The modifier runs in the child between fork and exec, so this process keeps its rights. For
    // root, exec grants no capability that is missing from the bounding set, so the program starts
    // without these two.
    if (WithoutOverride && ::geteuid() == 0)
        process->setChildProcessModifier([] {
            // Root without these writes only where the file modes let it.
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
            ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
        });
    const QString program =
        Helper.isEmpty() ? testsupport::QuorlaneBinary() : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    process->start(program, Arguments(rival));
    if (!process->waitForStarted(10000))
        ADD_FAILURE() << "cannot start " << program.toStdString();
    return process;
}

// A run still waiting at a gate has to be let go with OpenGate() first; otherwise this waits out
// the full limit and kills it.
TRunResult TWriteJob::Finish(QProcess& process) {
    TRunResult r;
    // A run may have ended while a gate was waited for.
    r.Finished = process.state() == QProcess::NotRunning || process.waitForFinished(kRunMs);
    if (!r.Finished) {
        process.kill();
        process.waitForFinished();
    }
    // A run that crashed or was killed gives -1, which cannot be mistaken for an exit status of
    // the program, as those lie between 0 and 255.
    r.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.Output = QString::fromUtf8(process.readAllStandardError());
    if (QFileInfo(Log).isFile())
        r.Output += QLatin1Char('\n') + e2e::Text(Log);
    return r;
}

TRunResult TWriteJob::Run(const TShim& shim, bool rival) {
    auto process = Start(shim, rival);
    return Finish(*process);
}

bool TWriteJob::WaitAtGate(QProcess& process, const char* gate) {
    const QString reached = FRoot.File(QLatin1String(gate) + QStringLiteral(".reached"));
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(reached)) {
        // The short wait for the process is also the pause between two looks. The file is looked
        // for once more because the run may have reached the gate and ended since the last look. A
        // run that times out here is not killed.
        if (process.waitForFinished(5) || timer.elapsed() > kRunMs)
            return QFileInfo::exists(reached);
    }
    return true;
}

void TWriteJob::OpenGate(const char* gate) {
    // Written in the root, so opening a gate changes nothing in "work". Reset() removes it, and
    // the gate has to be opened again for the next run.
    testsupport::WriteBytes(FRoot.File(QLatin1String(gate) + QStringLiteral(".go")), QByteArray());
}

QList<TCall> TWriteJob::Calls() const {
    QList<TCall> calls;
    QFile trace(FRoot.File(QStringLiteral("trace.txt")));
    if (!trace.open(QIODevice::ReadOnly))
        return calls;
    for (const QByteArray& line : trace.readAll().split('\n')) {
        // Cut at the first space only, so a path with spaces stays whole. The empty piece after
        // the last line break has no space and is dropped. Order matters: tests take entry i as
        // counted call i + 1 when they choose where to stop a run.
        const qsizetype space = line.indexOf(' ');
        if (space > 0)
            calls.append({QString::fromUtf8(line.left(space)), QString::fromUtf8(line.mid(space + 1))});
    }
    return calls;
}

}  // namespace writes
