#include "framework/app/UGridDataConverter.h"

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/engine/UBadFileCreator.h"
#include "framework/engine/UColumnText.h"
#include "framework/app/UConvertItem.h"
#include "framework/core/UConvertStatus.h"
#include "framework/core/UStringUtil.h"
#include "framework/engine/UDBExportSettings.h"
#include "framework/engine/UDataReader.h"
#include "framework/engine/UDataWriter.h"
#include "framework/engine/UEncodedRecords.h"
#include "framework/engine/UFileWriter.h"
#include "framework/engine/UWriteError.h"
#include "platform/USafeFile.h"

namespace {
const QString CRLF = QStringLiteral("\r\n");

// The output could not be written (a full disk, an I/O error): its file,
// its temporary file or its lock.
bool IsWriteFailure(const std::exception_ptr& failure) {
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const EWriteError&) {
        return true;
    } catch (const EFileError&) {
        return true;
    } catch (...) {
    }
    return false;
}
}  // namespace

QString TGridDataConverter::StoppedDroppedText(const QString& dest, int converted) {
    return (dest.isEmpty()
                ? QStringLiteral("Stopped: nothing was written to the destination")
                : QStringLiteral("Stopped: the destination \"") + dest + QStringLiteral("\" was left as it was")) +
           QStringLiteral("; the ") + QString::number(converted) + QStringLiteral(" records converted were not kept.");
}

QString TGridDataConverter::StoppedKeptText(const QString& dest, int converted) {
    return QStringLiteral("Stopped: the ") + QString::number(converted) +
           QStringLiteral(" records converted so far were kept") +
           (dest.isEmpty() ? QString() : QStringLiteral(" in \"") + dest + QLatin1Char('"')) + QLatin1Char('.');
}

void TGridDataConverter::Init() {
    // Nothing of an earlier item may be reached once this item fails early.
    FDataReader = nullptr;
    FDataWriter = nullptr;
    FBadFileCreator = nullptr;
    FBadRowCount = 0;
    FEncodedRuns = false;
    FBadFileFailed = false;
    FRowsAfterLimit = 0;
    FKeptCount = 0;
    FOutputDropped = false;
    FWriterFailed = false;
    FFailureAccount.clear();
    FStopAccount.clear();
    // A skipped or failing item reports its own counts, never the last item's.
    Status()->Converted = 0;
    Status()->Errors = 0;
    Status()->TotalRows = -1;
    Status()->LimitText.clear();
    Status()->ErrorText.clear();

    LogStep(QStringLiteral("TGridDataConverter.Init ConvertItem.Prepare"));
    FConvertItem->Prepare();
    LogStep(QStringLiteral("TGridDataConverter.Init DataReader"));
    FDataReader = FConvertItem->DataReader();
    LogStep(QStringLiteral("TGridDataConverter.Init DataWriter"));
    FDataWriter = FConvertItem->DataWriter();
    LogStep(QStringLiteral("TGridDataConverter.Init BadFileCreator"));
    FBadFileCreator = FConvertItem->BadFileCreator();
    SetErrorLimit(FConvertItem->GetErrorsToAllow());
    Status()->SourceDesc = FDataReader->GetDescriptionText();
    Status()->DestDesc = FDataWriter->GetDescriptionText();
    LogStep(QStringLiteral("TGridDataConverter.Init DataReader.Open"));
    FDataReader->Open();
    LogStep(QStringLiteral("TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen"));
    FConvertItem->DoAfterDataReaderOpen();
    CheckColumnNames();
    LogStep(QStringLiteral("TGridDataConverter.Init BadFileCreator.StartCreate"));
    FBadFileCreator->StartCreate();
    FColumnCount = FDataReader->GetColumnCount();
}

// A name holding half a surrogate pair can not be written in any encoding:
// the item fails before a header is written.
void TGridDataConverter::CheckColumnNames() {
    const QStringList names = FDataWriter->GetColumnNames();
    for (int i = 0; i < names.size(); ++i)
        if (const qsizetype at = FirstLoneSurrogate(names[i]); at >= 0)
            throw Exception(QStringLiteral("The name of ") + ColumnText(i, EscapeLoneSurrogates(names[i])) +
                            LoneSurrogateText(names[i], at));
}

bool TGridDataConverter::IsSkipped() {
    // The exact total is asked for only when the setting needs it.
    return TDBExportSettings::NotCreateEmptyExportFile() && FDataReader->GetTotalRows() == 0;
}

void TGridDataConverter::CalcTotalRows() {
    bool estimated = false;
    Status()->TotalRows = FDataReader->GetProgressTotal(estimated);
    Status()->TotalEstimated = estimated;
    LogStep(QStringLiteral("CalcTotalRows: ") + QString::number(Status()->TotalRows));
}

bool TGridDataConverter::IsTotalUnknown() { return Status()->TotalEstimated || Status()->TotalRows == -1; }

void TGridDataConverter::StartConvert() {
    TIterativeConverter::StartConvert();
    try {
        if (FConvertItem->StartsWriterWork()) {
            LogStep(QStringLiteral("TGridDataConverter.StartConvert DataWriter.BeforeWork"));
            FDataWriter->BeforeWork();
            FConvertItem->NoteWriterWorkStarted();
        }
        // Records read ahead on other threads come in the same order, whatever
        // the error limit: the loop looks at the count before every record
        // that can fail, so it stops where it would one record at a time.
        FDataReader->SetReadAhead(true);
        // So are the records the writer can take whole, encoded as they are
        // split: such a record fails nothing, so a run of them leaves the
        // error count as it was.
        FEncodedSource = dynamic_cast<TEncodedRecordSource*>(FDataReader);
        FEncodedSink = dynamic_cast<TEncodedRecordSink*>(FDataWriter);
        FEncodedRuns = false;
        if (FEncodedSource)
            FEncodedRuns = FEncodedSource->SetUtf8RecordEncoder(
                FEncodedSink && !FDataWriter->IsBatchMode() ? FEncodedSink->Utf8RecordEncoder(FColumnCount) : nullptr,
                FColumnCount);
        LogStep(QStringLiteral("TGridDataConverter.StartConvert DataReader.GotoIndex"));
        if (Status()->TotalRows > 0)
            FDataReader->GotoIndex(0);
        LogStep(QStringLiteral("TGridDataConverter.StartConvert Done"));
    } catch (const Exception& e) {
        if (!IsStopAbort(e))
            ReportException(FailureText(e));
        throw;  // its kind tells the run what to advise
    }
}

bool TGridDataConverter::HasNext() { return FDataReader->HasMore(); }

void TGridDataConverter::Next() {
    FReadFailed = false;
    try {
        FDataReader->Next();
    } catch (const Exception& e) {
        FReadFailed = true;
        ReadError(e.Message());
    }
}

QString TGridDataConverter::PositionText() const { return FDataReader->GetPositionText(); }

void TGridDataConverter::WriteBadRecord() {
    // The whole record as the source holds it, every value in source order; a
    // lone surrogate, which the file's UTF-8 cannot hold, as its escape.
    QStringList record = FDataReader->GetSourceRecord();
    for (QString& value : record)
        if (FirstLoneSurrogate(value) >= 0)
            value = EscapeLoneSurrogates(value);
    FBadFileCreator->WriteBadRecord(record);
    ++FBadRowCount;
}

void TGridDataConverter::ReadError(const QString& message) {
    ++Status()->Errors;
    ReportRecordError(QStringLiteral("Read Data Error, at: ") + PositionText(), message);
}

void TGridDataConverter::RecordTooWideError(const QStringList& extraValues) {
    ++Status()->Errors;
    const QString message = QStringLiteral("The record has ") + QString::number(FColumnCount + extraValues.size()) +
                            QStringLiteral(" values, more than the ") + QString::number(FColumnCount) +
                            QStringLiteral(" columns.");
    WriteBadRecord();
    ReportRecordError(QStringLiteral("Record Error, at: ") + PositionText(), message);
}

void TGridDataConverter::SetValueError(int column, const QString& value, const QString& message) {
    ++Status()->Errors;
    const QString text = QStringLiteral("Set Value Error, at ") + PositionText() + QStringLiteral(", Col: ") +
                         QString::number(column) + QStringLiteral(" [") + FDataReader->GetColumnName(column) +
                         QStringLiteral("]") + QStringLiteral(", Value: ") + value;
    WriteBadRecord();
    ReportRecordError(text, message);
}

// Half of a surrogate pair (from UTF-16 text, or a workbook's "_xD83D_")
// is no character: no destination holds it as the source does.
void TGridDataConverter::LoneSurrogateError(int column, const QString& value, qsizetype at) {
    SetValueError(column, EscapeLoneSurrogates(value),
                  QStringLiteral("The value of ") + ColumnText(column, FDataReader->GetColumnName(column)) +
                      LoneSurrogateText(value, at));
}

void TGridDataConverter::WriteError(const QString& message) {
    if (FDataWriter->IsBatchMode()) {
        Status()->Errors += FDataWriter->GetBatchRowCount();
        FBadFileCreator->WriteText(FDataWriter->GetBatchBadText());
        FBadRowCount += FDataWriter->GetBatchRowCount();
        ReportRecordError(FDataWriter->GetBatchErrorText(), message);
        return;
    }
    ++Status()->Errors;
    QString text = QStringLiteral("Write Data Error, at: ") + PositionText() + CRLF;
    for (int i = 0; i < FColumnCount; ++i) {
        QString v;
        try {
            v = FDataReader->GetColumnValue(i).trimmed();
        } catch (const Exception&) {
        }
        text += QStringLiteral("Col: ") + QString::number(i) + QStringLiteral("  Value: ") + v +
                QStringLiteral("  Length: ") + QString::number(v.size()) + CRLF;
    }
    WriteBadRecord();
    ReportRecordError(text, message);
}

int TGridDataConverter::ConvertRun(int maxCount) {
    if (!FEncodedRuns)
        return 0;
    const char* data = nullptr;
    qsizetype size = 0;
    const int count = FEncodedSource->TakeEncodedRecords(maxCount, data, size);
    if (count > 0)
        FEncodedSink->WriteEncodedRecords(data, size);
    return count;
}

void TGridDataConverter::ConvertOneRecord() {
    if (FReadFailed) {
        // Counted by Next; what the reader holds goes to the bad-row file only.
        WriteBadRecord();
        return;
    }
    // A record longer than the columns is never cut: unless its extra values
    // are all empty (a trailing delimiter), it is rejected whole.
    const QStringList extraValues = FDataReader->GetExtraValues();
    for (const QString& extra : extraValues) {
        if (!extra.isEmpty()) {
            RecordTooWideError(extraValues);
            return;
        }
    }
    FDataWriter->BeginRow();
    for (int i = 0; i < FColumnCount; ++i) {
        // A value the reader holds as UTF-8 goes to a writer that takes it so
        // without being decoded; SetValueUtf8 raises nothing.
        QByteArrayView bytes;
        if (FDataReader->Utf8ValueRef(i, bytes) && FDataWriter->SetValueUtf8(i, bytes))
            continue;
        const QString* value;
        try {
            value = &FDataReader->FilteredValueRef(i, FValue);
        } catch (const Exception& e) {
            LogStep(QStringLiteral("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(") +
                    QString::number(i) + QStringLiteral(")"));
            ReadError(e.Message());
            WriteBadRecord();
            return;
        }
        if (const qsizetype at = FirstLoneSurrogate(*value); at >= 0) {
            LoneSurrogateError(i, *value, at);
            return;
        }
        try {
            FDataWriter->SetValue(i, *value);
        } catch (const Exception& e) {
            LogStep(QStringLiteral("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(") + QString::number(i) +
                    QStringLiteral(")"));
            SetValueError(i, *value, e.Message());
            return;
        }
    }
    try {
        FDataWriter->Write();
    } catch (const EWriteError&) {
        throw;  // no later record could be written either
    } catch (const Exception& e) {
        const int errors = Status()->Errors;
        if (errors < 20)
            LogStep(QStringLiteral("TGridDataConverter.ConvertOneRecord DataWriter.Write ") + PositionText() +
                    QStringLiteral(": ") + e.Message());
        else if (errors == 20)
            LogStep(QStringLiteral("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20"));
        WriteError(e.Message());
    }
}

void TGridDataConverter::AfterLoop() {
    if (FDataWriter->IsBatchMode()) {
        try {
            FDataWriter->FlushBatch();
            UpdateProgress(true);
        } catch (const Exception& e) {
            WriteError(e.Message());
        }
    }
    if (FLimitReached)
        CopyRestToBadFile();
    // After the records copied to the bad-row file: a reader that goes through
    // its file once finds the faults of the rest as it reads it. A stopped item
    // reads no further.
    if (IsStopped())
        return;
    for (const QString& fault : FDataReader->TakeSourceFaults()) {
        if (Status()->SourceFaults++ == 0)
            Status()->FirstSourceFault = fault;
        ReportRecordError(QStringLiteral("Source Error: ") + FDataReader->GetDescriptionText(), fault);
    }
}

void TGridDataConverter::CopyRestToBadFile() {
    // The loop stopped with a record pending (HasNext answered true).
    int taken = RecordIndex();
    const bool totalKnown = !IsTotalUnknown();
    while ((!totalKnown || taken < Status()->TotalRows) && FDataReader->HasMore()) {
        try {
            FDataReader->Next();
        } catch (const Exception& e) {
            LogStep(QStringLiteral("TGridDataConverter.CopyRestToBadFile DataReader.Next: ") + e.Message());
        }
        WriteBadRecord();
        ++FRowsAfterLimit;
        ++taken;
    }
    if (FRowsAfterLimit > 0)
        TLog::Global()->Info(QString::number(FRowsAfterLimit) +
                             QStringLiteral(" records after the error limit were copied to the Bad File unconverted."));
}

void TGridDataConverter::EndConvert() {
    try {
        if (FConvertItem->EndsWriterWork()) {
            const auto* fileWriter = dynamic_cast<const TFileWriter*>(FDataWriter);
            const QString dest = fileWriter ? fileWriter->ExpandedFileName() : QString();
            const bool stopped = IsStopped();
            if (stopped && !KeepStoppedOutput(dest)) {
                // A stopped item leaves its destination as it was unless the
                // user keeps the part written.
                LogStep(QStringLiteral("TGridDataConverter.EndConvert DataWriter.CancelWork"));
                FDataWriter->CancelWork();
                FOutputDropped = true;
                FStopAccount = StoppedDroppedText(dest, Status()->Converted);
            } else {
                LogStep(QStringLiteral("TGridDataConverter.EndConvert DataWriter.AfterWork"));
                BeginLongStep();
                FDataWriter->AfterWork();
                if (stopped)
                    FStopAccount = StoppedKeptText(dest, Status()->Converted);
            }
            if (!FStopAccount.isEmpty())
                TLog::Global()->Info(FStopAccount);
        }
        LogStep(QStringLiteral("TGridDataConverter.EndConvert Done"));
    } catch (const Exception& e) {
        // The destination is not complete: the item fails, or the stop ended it.
        if (!IsStopAbort(e))
            ReportException(FailureText(e));
        throw;
    }
    // The bad-row file must be complete before the item counts as done.
    FBadFileCreator->Close();
    if (FBadFileCreator->RowWritten())
        ReportException(QStringLiteral("Please see the Bad File: ") + FBadFileCreator->BadFileName() +
                        QStringLiteral("."));
    else if (!IsStopped() && !FBadFileCreator->Failed())
        FConvertItem->SetAsideEarlierBadFile();
    TIterativeConverter::EndConvert();
    FKeptCount = FOutputDropped ? 0 : Status()->Converted;
}

void TGridDataConverter::Finish() {
    if (FBadFileCreator) {
        try {
            FBadFileCreator->Finish();
        } catch (const Exception& e) {
            TLog::Global()->Error(e.Message());
        }
        FBadFileFailed = FBadFileCreator->Failed();
        if (FBadFileCreator->RowWritten())
            FConvertItem->NoteRunFile(FBadFileCreator->BadFileName());
    }
    if (FDataReader)
        FDataReader->Close();
}

void TGridDataConverter::Abort(const std::exception_ptr& failure) {
    // A destination of this item alone is dropped and the old file kept; one
    // shared by a many-to-one run keeps the records written so far, unless it
    // could not be written: then none of the run's records stays in it.
    FWriterFailed = IsWriteFailure(failure) && !(FBadFileCreator && FBadFileCreator->Failed());
    const bool dropped = FConvertItem->EndsWriterWork() || FWriterFailed;
    if (FDataWriter && dropped)
        FDataWriter->CancelWork();
    FKeptCount = dropped ? 0 : Status()->Converted;
    const auto* fileWriter = dynamic_cast<const TFileWriter*>(FDataWriter);
    const QString dest = fileWriter ? fileWriter->ExpandedFileName() : QString();
    QString text =
        dropped
            ? (dest.isEmpty() ? QStringLiteral("Nothing was written to the destination")
                              : QStringLiteral("The destination \"") + dest + QStringLiteral("\" was left as it was"))
            : QString::number(FKeptCount) + QStringLiteral(" records were written");
    if (FBadFileCreator && FBadFileCreator->Failed())
        text += QStringLiteral(", the Bad File \"") + FBadFileCreator->BadFileName() +
                QStringLiteral(
                    "\" could not be written and holds no record of this item, the other records of this "
                    "item were not converted.");
    else
        text += QStringLiteral(", ") + QString::number(FBadRowCount) +
                QStringLiteral(" records are in the Bad File, the other records of this item were not converted.");
    FFailureAccount = text;
}
