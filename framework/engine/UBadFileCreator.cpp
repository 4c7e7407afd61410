/*
 * Keeps the rejected records of a run in a CSV file that is opened with the first of them. Prepare
 * takes the name and columns from the reader, StartCreate resets the run's flags, the write
 * methods open the file when needed and flush it, and Finish closes it. FRowWritten decides
 * whether closing completes the output or cancels it, and FFailed stays set until the next
 * StartCreate.
 */
#include "framework/engine/UBadFileCreator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/URunLog.h"
#include "framework/engine/UDataReader.h"
#include "framework/engine/UFlatFileWriter.h"
#include "platform/USafeFile.h"
#include "platform/USpecialFolders.h"

TBadFileCreator::TBadFileCreator() : FWriter(std::make_unique<TFlatFileWriter>()) {
    FWriter->SetEncodingName(QStringLiteral("UTF-8 + BOM"));
}

TBadFileCreator::~TBadFileCreator() = default;

// The reader must not be null and must stay alive while WriteBadRecord() without values is used,
// which asks it for the current record.
void TBadFileCreator::Prepare(TDataReader* reader) {
    FReader = reader;
    FBadFileName = reader->GetBadFileName();
    FHeader = reader->GetHeader();
    FColumnNames = reader->GetSourceColumnNames();
    FColumnCount = int(FColumnNames.size());
}

// Both handlers rethrow, so the lines after a Guarded call run only when its step succeeded.
template <typename F>
void TBadFileCreator::Guarded(const QString& failure, F step) {
    try {
        step();
    } catch (const Exception& e) {
        FFailed = true;
        TLog::Global()->Debug(failure + e.Message());
        throw;
    } catch (...) {
        FFailed = true;
        throw;
    }
}

// FOpened is not reset here, so a file of the run before has to be closed first.
void TBadFileCreator::StartCreate() {
    FRowWritten = false;
    FFailed = false;
    FCreatedThisRun = false;
}

void TBadFileCreator::WriteBadRecord() {
    if (!FReader)
        return;
    WriteBadRecord(FReader->GetSourceRecord());
}

void TBadFileCreator::WriteBadRecord(const QStringList& values) {
    EnsureCreated();
    Guarded(QStringLiteral("Write bad file error: "), [&] {
        // A record is kept as it was read: line breaks stay inside the quotes.
        FWriter->WriteText(FFormatter.FormatRecord(values, FOpenColumnCount));
        // A bad-row file that cannot be written fails the item at this record.
        FWriter->FlushOutput();
    });
    // Set after the flush succeeded: if the first record fails, it stays false and Close cancels
    // the file.
    FRowWritten = true;
}

void TBadFileCreator::WriteText(const QString& text) {
    EnsureCreated();
    Guarded(QStringLiteral("Write bad file error: "), [&] {
        FWriter->WriteText(text + QStringLiteral("\r\n"));
        FWriter->FlushOutput();
    });
    FRowWritten = true;
}

void TBadFileCreator::EnsureCreated() {
    if (FOpened)
        return;
    try {
        FRowWritten = false;
        // Must come before SetFileName, since it may move FBadFileName to another folder.
        CheckFolder();
        FWriter->SetFileName(FBadFileName);
        FWriter->OpenFile();
        if (FHeader)
            FWriter->WriteText(FFormatter.FormatHeader(FColumnNames));
        // Fixed for as long as the file is open, so its records are filled to one width: with 5
        // columns, a record of 3 values gets two empty fields.
        FOpenColumnCount = FColumnNames.size();
        FOpened = true;
    } catch (const Exception& e) {
        FFailed = true;
        // Drops the half-made output before raising. FOpened is still false, so a later write
        // tries the creation again.
        FWriter->CancelFile();
        TLog::Global()->Debug(QStringLiteral("Create bad file error: ") + e.Message());
        throw Exception(QStringLiteral("Cannot create the Bad File \"") + FBadFileName + QStringLiteral("\": ") +
                        e.Message());
    }
}

void TBadFileCreator::CheckFolder() {
    const QFileInfo info(FBadFileName);
    try {
        CheckLinksOnTheWay(FBadFileName);
    } catch (const EFileError&) {
        return;  // no probe through the link: the file's writer refuses it, naming it
    }
    // Creating a file is the real test of whether the folder takes one. The X's are replaced to
    // form an unused name, so no existing file is touched.
    QTemporaryFile probe(info.absolutePath() + QStringLiteral("/.quorlane_probe_XXXXXX"));
    if (probe.open())
        return;  // the probe removes itself
    const QString folder = SpecialFolders::DocumentsLocation() + QStringLiteral("/Quorlane");
    QDir().mkpath(folder);
    // The new path replaces the old one for good, so BadFileName() reports where the file really
    // went.
    FBadFileName = folder + QLatin1Char('/') + info.fileName();
}

void TBadFileCreator::Finish() {
    try {
        Close();
    } catch (...) {
        // The clean-up runs after a failed close too, and the failure then passes on to the
        // caller.
        DeleteIfNoRows();
        throw;
    }
    DeleteIfNoRows();
}

void TBadFileCreator::Close() {
    if (!FOpened)
        return;
    // Cleared before the step that can fail, so a second Close does not run it again.
    FOpened = false;
    if (FRowWritten) {
        Guarded(QStringLiteral("Close bad file error: "), [this] { FWriter->AfterWork(); });
        // Reached only when AfterWork succeeded; DeleteIfNoRows relies on this flag to leave a
        // file of an earlier run alone.
        FCreatedThisRun = true;
    } else {
        FWriter->CancelFile();
    }
}

void TBadFileCreator::DeleteIfNoRows() {
    if (FRowWritten || !FCreatedThisRun)
        return;
    QFile::remove(FBadFileName);
    FCreatedThisRun = false;
}

void TBadFileCreator::SetAsideEarlierFile() {
    // A written row or an open file means that the name belongs to this run, so there is nothing
    // old to move.
    if (FRowWritten || FOpened || FBadFileName.isEmpty())
        return;
    const QFileInfo info(FBadFileName);
    if (!info.isFile())
        return;
    const QString backup = FBadFileName + QStringLiteral(".bak");
    try {
        ReplaceFile(FBadFileName, backup);
    } catch (const Exception& e) {
        LogToRun(llWarn, QStringLiteral("The Bad File \"") + FBadFileName +
                             QStringLiteral("\" of an earlier run could not be set aside: ") + e.Message());
        return;
    }
    LogToRun(llInfo, QStringLiteral("No record was rejected: the Bad File \"") + FBadFileName +
                         QStringLiteral("\" of an earlier run was set aside as \"") + backup + QStringLiteral("\"."));
}
