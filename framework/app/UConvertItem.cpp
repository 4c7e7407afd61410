/*
 * Prepares one source-to-destination item and keeps what a run of items has to remember between
 * them. Config hands over the options, Prepare makes the reader and writer from them, and
 * DoAfterDataReaderOpen checks file names and column counts. BeginRun has to come before the first
 * item, since it clears the state the items share. In a many-to-one run the first item's writer
 * work stays open across the items until EndRun completes it or CancelRun drops it.
 */
#include "framework/app/UConvertItem.h"

#include <filesystem>

#include "common/src/base/UException.h"
#include "framework/core/UDataStructUtil.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/UStringUtil.h"
#include "framework/engine/UBadFileCreator.h"
#include "framework/engine/UDataReader.h"
#include "framework/engine/UDataWriter.h"
#include "framework/engine/UFileWriter.h"
#include "framework/engine/UPartRowDataReader.h"
#include "framework/model/UConvertMiscOptions.h"
#include "framework/model/UConvertRowsSelectOptions.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UDestOptions.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/model/USourceOptions.h"

namespace {

// Two names of one existing file, whatever their spelling.
bool SameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    // With the error code passed in, a path that does not exist is reported through ec instead of
    // thrown, so a log file not yet created or a source text that is no path counts as a different
    // file.
    std::error_code ec;
    bool same =
        std::filesystem::equivalent(std::filesystem::path(a.toStdString()), std::filesystem::path(b.toStdString()), ec);
    return !ec && same;
}

}  // namespace

TConvertItem::TConvertItem() : FBadFileCreator(std::make_unique<TBadFileCreator>()) {}

TConvertItem::~TConvertItem() = default;

void TConvertItem::Config(bool isMultiItem, TConvertTypeOptions* convertTypeOptions, TSourceOptions* sourceOptions,
                          TDestOptions* destOptions, TConvertRowsSelectOptions* rowsSelectOptions,
                          TConvertMiscOptions* miscOptions) {
    FIsMultiItem = isMultiItem;
    FConvertTypeOptions = convertTypeOptions;
    FSourceOptions = sourceOptions;
    FDestOptions = destOptions;
    FRowsSelectOptions = rowsSelectOptions;
    FMiscOptions = miscOptions;
}

// In a many-to-one run this stays true until a writer has really started: when the first item
// fails before that, the second one starts the destination in its place.
bool TConvertItem::StartsWriterWork() const { return !FDestOptions || !FDestOptions->InNTo1Run || !FWriterWorkStarted; }

bool TConvertItem::EndsWriterWork() const { return !FDestOptions || !FDestOptions->InNTo1Run; }

void TConvertItem::BeginRun() {
    FWriterWorkStarted = false;
    FRunFiles.clear();
    FDataWriter = nullptr;
    // Prepare takes an empty list as the sign that no file of this run has set the column map yet,
    // so names left from an earlier run would be applied to the new one.
    FMapSourceColumns.clear();
}

bool TConvertItem::HasSharedWriterWork() const { return SharesDestination() && FWriterWorkStarted && FDataWriter; }

bool TConvertItem::SharesDestination() const { return FDestOptions && FDestOptions->InNTo1Run; }

void TConvertItem::EndRun() {
    if (!HasSharedWriterWork())
        return;
    // Cleared before the attempt, so that HasSharedWriterWork is false afterwards whether
    // AfterWork succeeds or throws, and a later EndRun or CancelRun does nothing.
    FWriterWorkStarted = false;
    try {
        LogStep(QStringLiteral("ConvertItem.EndRun DataWriter.AfterWork"));
        FDataWriter->AfterWork();
    } catch (...) {
        FDataWriter->CancelWork();
        throw;
    }
}

void TConvertItem::CancelRun() {
    if (!HasSharedWriterWork())
        return;
    FWriterWorkStarted = false;
    FDataWriter->CancelWork();
}

void TConvertItem::NoteWriterWorkStarted() {
    FWriterWorkStarted = true;
    // For a destination that is no file the name is empty, and NoteRunFile ignores it.
    NoteRunFile(DestFileName());
}

void TConvertItem::NoteRunFile(const QString& fileName) {
    if (!fileName.isEmpty())
        FRunFiles.insert(FilePathKey(fileName));
}

void TConvertItem::SetAsideEarlierBadFile() {
    const QString bad = FBadFileCreator->BadFileName();
    const QString sessionLog = FMiscOptions ? FMiscOptions->LogFile : QString();
    // The name may by now belong to something this run uses: a file it wrote, the current output,
    // the run's log or the session's own log. In each of these cases the file stays where it is.
    if (bad.isEmpty() || FRunFiles.contains(FilePathKey(bad)) || SameFilePath(bad, DestFileName()) ||
        SameFilePath(bad, FRunLogFile) || SameFilePath(bad, sessionLog))
        return;
    FBadFileCreator->SetAsideEarlierFile();
}

QString TConvertItem::DestFileName() const {
    // The cast gives null for a null writer too, so before the first Prepare of a run the name is
    // simply empty.
    const auto* writer = dynamic_cast<const TFileWriter*>(FDataWriter);
    return writer ? writer->ExpandedFileName() : QString();
}

void TConvertItem::CheckRunFiles() {
    const QString dest = DestFileName();
    const QString sessionLog = FMiscOptions ? FMiscOptions->LogFile : QString();
    if (SameFilePath(dest, FRunLogFile) || SameFilePath(dest, sessionLog))
        throw Exception(QStringLiteral("Log File can not set to Destination Data File."));
    QString bad = FBadFileCreator->BadFileName();
    if (SameFilePath(dest, bad))
        throw Exception(QStringLiteral("The output file \"") + dest +
                        QStringLiteral("\" is the Bad File of the source; choose another output file."));
    // Only an item that starts the writer could replace a file. Later items of a many-to-one run
    // add to the shared output, whose name is already in FRunFiles, and must not be refused for
    // it.
    if (StartsWriterWork() && !dest.isEmpty()) {
        if (FRunFiles.contains(FilePathKey(dest)))
            throw Exception(QStringLiteral("The output file \"") + dest +
                            QStringLiteral("\" was already written by this run; it is not replaced."));
    }
    // Bad-row files of one run never replace each other or an output.
    if (!bad.isEmpty() && FRunFiles.contains(FilePathKey(bad))) {
        // When data.bad was already written in this run, data_2.bad is tried, then data_3.bad,
        // until a name is neither in FRunFiles nor the output. The disk is not consulted, so a
        // file left by an earlier run does not push the number up.
        const QString base = RemoveFileExt(bad);
        const QString ext = bad.mid(base.size());
        for (int n = 2;; ++n) {
            const QString other = base + QLatin1Char('_') + QString::number(n) + ext;
            if (!FRunFiles.contains(FilePathKey(other)) && !SameFilePath(other, dest)) {
                bad = other;
                break;
            }
        }
        FBadFileCreator->SetBadFileName(bad);
    }
}

void TConvertItem::CheckLogFileIsNotSource() const {
    auto* fileSource = dynamic_cast<TFileSourceOptions*>(FSourceOptions);
    if (!fileSource)
        return;
    // The source's text may name more than its file (a sheet, a data mode).
    const QString sessionLog = FMiscOptions ? FMiscOptions->LogFile : QString();
    // Both names are tried against both logs. SameFile asks the file system rather than comparing
    // text, so a log path that reaches the source through a link is caught as well.
    for (const QString& source : {fileSource->GetSourceText(), fileSource->GetFileName()})
        if (SameFile(sessionLog, source) || SameFile(FRunLogFile, source))
            throw Exception(QStringLiteral("Log File can not set to Source Data File."));
}

void TConvertItem::Prepare() {
    LogStep(QStringLiteral("ConvertItem.Prepare"));
    // The row window of an earlier item wraps a reader that may be gone by now.
    FDataReader = nullptr;
    FRowWindow.reset();
    CheckLogFileIsNotSource();

    LogStep(QStringLiteral("SourceOptions.PrepareConvert"));
    FSourceOptions->PrepareConvert();
    // Decides between three cases: the item starts the writer and gets a new one, a later item has
    // the writer refreshed for its own columns, or a later item keeps the writer as it is
    // (FKeptWriter). A false result implies that FDestOptions is set, which the next condition
    // relies on.
    const bool startsWriter = StartsWriterWork();
    // A later item of a many-to-one run into a destination that takes every
    // file's own columns reads all of them.
    const bool refreshWriter = !startsWriter && FDestOptions->NeedRefreshAfterNTo1First();
    if (refreshWriter) {
        LogStep(QStringLiteral("SourceOptions.SelectAllColumns"));
        FSourceOptions->SelectAllColumns();
    }
    LogStep(QStringLiteral("SourceOptions.DataReader"));
    FDataReader = FSourceOptions->DataReader();
    FKeptWriter = !startsWriter && !refreshWriter;
    // Each file into its own output, all through the first file's column map.
    FMapFollowsFirst = false;
    if (FIsMultiItem && startsWriter && !FDestOptions->InNTo1Run && FSourceOptions->MapColumns &&
        !FSourceOptions->SelectedColumnNames.isEmpty()) {
        // The first file finds the list empty and records its column names; from the second file
        // on the list is filled, the flag becomes true, and CheckColumnCounts compares the file
        // with those names.
        FMapFollowsFirst = !FMapSourceColumns.isEmpty();
        if (!FMapFollowsFirst)
            FMapSourceColumns = FSourceOptions->ColumnNames;
    }

    if (startsWriter) {
        LogStep(QStringLiteral("DestOptions.PrepareConvert"));
        FDestOptions->PrepareConvert();
        LogStep(QStringLiteral("DestOptions.DataWriter"));
        FDataWriter = FDestOptions->DataWriter;
        // Remembered for the later items that keep this writer: CheckLaterFileColumns measures
        // their columns against these.
        FWriterSourceColumns = FSourceOptions->ColumnNames;
    } else if (refreshWriter) {
        LogStep(QStringLiteral("DestOptions.RefreshAfterNTo1First"));
        FDestOptions->RefreshAfterNTo1First(FSourceOptions->ColumnNames);
        LogStep(QStringLiteral("DestOptions.DataWriter"));
        FDataWriter = FDestOptions->DataWriter;
    }
    if (!FDataWriter)
        throw Exception(QStringLiteral("TConvertItem.Prepare: the destination has no writer."));

    LogStep(QStringLiteral("ConfigDataReaderWithConvertRowsSelectOptions"));
    ConfigDataReaderWithConvertRowsSelectOptions();
    // The writer states its wish, the reader answers with what it accepts, and the writer is set
    // to that answer, so both sides agree. This follows the row window step because FDataReader
    // may have become the window there.
    FDataWriter->SetExactNumbers(FDataReader->SetExactNumbers(FDataWriter->WantsExactNumbers()));

    if (FDataWriter->WantsSourceTableStruct()) {
        LogStep(QStringLiteral("FDataWriter.InitBySourceTableStruct"));
        FDataWriter->InitBySourceTableStruct(FSourceOptions->TableStruct());
    }
    // Every item, one file or many: a column the session gives no date format
    // takes the one its sample shows, as the window's field map fills it in.
    if (FDataWriter->WantsSourceSample()) {
        LogStep(QStringLiteral("FDataWriter.ReadSourceSample"));
        FDataWriter->ReadSourceSample(FSourceOptions->SelectedSampleRows());
    }
    LogStep(FSourceOptions->ToString());
    LogStep(FDestOptions->ToString());
    LogStep(FDataReader->GetDescription());
    LogStep(FDataWriter->GetDescription());
}

void TConvertItem::ConfigDataReaderWithConvertRowsSelectOptions() {
    if (!FRowsSelectOptions || !FRowsSelectOptions->IsPartRows())
        return;
    const int skipRows = FRowsSelectOptions->SkipRows;
    // With 10 rows in total, skipping 10 is refused and skipping 9 leaves one row. A total of zero
    // or less is not held against the setting.
    const int total = FDataReader->GetTotalRows();
    // An estimated total (a file read as it goes) is no ground to refuse.
    if (total > 0 && skipRows >= total && !FDataReader->IsTotalEstimated())
        throw Exception(QStringLiteral("Error: Skip rows (") + QString::number(skipRows) +
                        QStringLiteral(") >= Total rows (") + QString::number(total) + QStringLiteral(")"));
    // Skipping 10 rows makes row 11 the first one read. The window reads through the source's
    // reader, and FDataReader then points into FRowWindow without owning it, so the two must be
    // reset together, as Prepare does.
    FRowWindow = std::make_unique<TPartRowDataReader>(FDataReader, skipRows + 1, FRowsSelectOptions->LoadRows);
    FDataReader = FRowWindow.get();
}

void TConvertItem::DoAfterDataReaderOpen() {
    // Comes before CheckRunFiles, which reads the bad-row file name and may replace it with a
    // numbered one.
    FBadFileCreator->Prepare(FDataReader);
    CheckRunFiles();
    CheckColumnCounts();
}

void TConvertItem::CheckColumnCounts() {
    const int readCount = FDataReader->GetColumnCount();
    const int writeCount = FDataWriter->GetColumnCount();
    // Spare destination columns are accepted; only source columns without a destination column
    // stop the item.
    if (writeCount < readCount)
        throw Exception(
            QString::asprintf("ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                              "SourceOptions.OriginColumnCount: %d. ",
                              readCount, writeCount, FSourceOptions ? int(FSourceOptions->Columns.size()) : 0,
                              FSourceOptions ? int(FSourceOptions->ColumnNames.size()) : 0) +
            QStringLiteral("The destination has ") + QString::number(writeCount) + QStringLiteral(" fields for ") +
            QString::number(readCount) +
            QStringLiteral(" source columns: set Fields to one destination field for each column that "
                           "Columns selects, or leave Columns and Fields empty to convert every column."));
    // The two flags exclude each other: a kept writer means the item does not start the writer,
    // while following the first file's map requires that it does.
    if (FKeptWriter)
        CheckLaterFileColumns(FWriterSourceColumns, QStringLiteral("the destination written from the first file"));
    else if (FMapFollowsFirst)
        CheckLaterFileColumns(FMapSourceColumns, QStringLiteral("the column map of the first file"));
}

void TConvertItem::CheckLaterFileColumns(const QStringList& firstColumns, const QString& place) const {
    // The columns of this file that the kept destination takes, and those the
    // first file had but were not chosen: every other one has no place.
    const TSourceOptions& source = *FSourceOptions;
    QSet<int> taken;
    for (qsizetype i = 0; i < source.SelectionSize(); ++i)
        taken.insert(source.ResolveSelectedColumn(i));
    // A column of this file is the first file's column of its exact name, else
    // the one that differs from it only in case.
    const auto leftOut = [&](const QString& name) {
        // The selection is looked up in the first file's spelling, so a column written "city" here
        // and "City" there is still recognized as the same one.
        const int first = IndexOfName(firstColumns, name);
        return first >= 0 && !source.SelectedColumnNames.contains(firstColumns[first]);
    };
    QStringList homeless;
    for (int k = 0; k < source.ColumnNames.size(); ++k) {
        if (taken.contains(k))
            continue;
        // Say the first file had A, B, C with A and B selected, and this one has A, B, C, D. A and
        // B are taken, C was left out by choice, and D is unknown to the first file, so D is
        // reported. Without names the position decides: index 2 is below 3 and passes, index 3
        // does not.
        const bool chosenOut = source.UseColumnNames() ? leftOut(source.ColumnNames[k]) : k < firstColumns.size();
        if (!chosenOut)
            homeless.append(QLatin1Char('"') + LogSafeText(source.ColumnNames[k]) + QLatin1Char('"'));
    }
    if (homeless.isEmpty())
        return;
    throw Exception(QStringLiteral("The source \"") + source.GetShownSourceText() + QStringLiteral("\" holds ") +
                    (homeless.size() == 1 ? QStringLiteral("the column ") : QStringLiteral("the columns ")) +
                    homeless.join(QStringLiteral(", ")) + QStringLiteral(", which ") + place +
                    QStringLiteral(" has no place for; convert this file on its own, or give the first file these "
                                   "columns too."));
}

bool TConvertItem::NeedConvert() const { return FDestOptions->NeedConvert(); }

int TConvertItem::GetErrorsToAllow() const { return FMiscOptions ? FMiscOptions->ErrorsToAllow : 0; }
