/*
 * Runs the items of a convert session one after another, reports on each, and carries on with the
 * next when one fails. Execute prepares the run and calls Convert, which hands each index to
 * ConvertOne; that configures the one TConvertItem anew, lets FConverter convert it and sorts it
 * into succeeded or failed. For a many-to-one run EndSharedDestination then completes or drops the
 * common output before the totals are reported. A session and a convert outputer must be set
 * before Execute. FStopped, set by a call or a received signal, ends the loop between items.
 */
#include "framework/app/UConvertSessionExecutor.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include "framework/core/UBatchOutputer.h"
#include "framework/core/UConvertOutputer.h"
#include "framework/core/UConvertStatus.h"
#include "common/src/base/UException.h"
#include "framework/core/UExceptionStat.h"
#include "framework/core/UFileUtil.h"
#include "framework/core/ULog.h"
#include "framework/core/URunMode.h"
#include "framework/core/USystemUtil.h"
#include "framework/app/UConvertItem.h"
#include "framework/app/UGridDataConverter.h"
#include "framework/engine/USharingViolation.h"
#include "framework/model/UConvertSession.h"
#include "framework/model/UConvertTypeOptions.h"
#include "framework/model/UFileSourceOptions.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/USourceOptions.h"
#include "framework/model/USourceSetOptions.h"
#include "framework/model/UTaskSession.h"
#include "platform/UIniFile.h"
#include "platform/USafeFile.h"
#include "platform/USecretMask.h"
#include "platform/UStopSignals.h"

namespace {
QString MessageOf(const std::exception& e) {
    // An Exception carries its text as a QString; the what() of other exceptions is read as bytes
    // in the local encoding.
    if (const auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
}

// Writes the run's keys alone into a new private file (mode 0600) beside the
// path, hides the secrets of the addresses they name (MaskSecrets), and puts
// the file in the path's place whole; its text.
QString SaveRecentSession(TConvertSession& session, const QString& path) {
    TTempBeside temp;
    temp.Make(path, QByteArray());
    session.SaveModels(temp.Name());
    TIniFile ini(temp.Name());
    for (const QString& section : ini.ReadSections())
        for (const QString& key : ini.ReadSection(section)) {
            // Only values that MaskSecrets would change are written back, so the rest of the file
            // stays as SaveModels wrote it.
            QString value;
            if (ini.FindRawValue(section, key, value) && MaskSecrets(value) != value)
                ini.WriteString(section, key, MaskSecrets(value));
        }
    // Read after the masking and before the rename, so the returned text holds the masked values
    // and the temporary name still exists.
    const QString text = LoadTextFile(temp.Name());
    ReplaceFile(temp.Name(), path);
    temp.Release();  // renamed away
    return text;
}
}  // namespace

TConvertSessionExecutor::TConvertSessionExecutor() : FConverter(std::make_unique<TGridDataConverter>()) {}

TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession* session) {
    TSessionExecutor::SetSession(session);
    FConvertSession = dynamic_cast<TConvertSession*>(session);
    // The cast also yields null for a null session, so this one test covers a missing session and
    // one of another type.
    if (!FConvertSession)
        throw Exception(QStringLiteral("Cast Error: TTaskSession to TConvertSession, Real type: ") +
                        (session ? session->ClassName() : QStringLiteral("nil")));
    FConvertItem = CheckedCast<TConvertItem>(FConvertSession->ConvertItem());
    if (!FConvertItem)
        throw Exception(QStringLiteral("The session has no convert item."));
    FConverter->SetConvertItem(FConvertItem);
}

void TConvertSessionExecutor::Stop() {
    // The flag keeps further items from starting, while the converter's own Stop reaches the item
    // that is being converted.
    FStopped = true;
    FConverter->Stop();
    if (FOutputer)
        FOutputer->Output(QStringLiteral("Stopped"));
}

bool TConvertSessionExecutor::TakeSignalStop() {
    // Turns a received signal into an ordinary Stop the first time it is noticed. Testing FStopped
    // first keeps "Stopped" from being reported again at each later check.
    if (!FStopped && StopSignals::Received() != 0)
        Stop();
    return FStopped;
}

// True means that the run got through Convert, not that each item succeeded: a failed item is
// recorded in FFailures and FailedCount, and the result stays true. False comes from an error
// outside the items, such as an empty session or an unsuitable outputer.
bool TConvertSessionExecutor::Execute() {
    FStopped = false;
    FConverter->ResetStop();
    DumpRecentSession();
    FFailures.clear();
    FRecordErrors = 0;
    FBadFileFailures = 0;
    bool result = false;
    try {
        FConvertSession->PrepareRun();
        FItemCount = FConvertSession->ItemCount();
        // A run that converts nothing is no success.
        if (FItemCount == 0)
            throw Exception(FConvertSession->NoItemText());
        StartBatch();
        BindOutputer();
        Convert();
        result = true;
    } catch (const std::exception& e) {
        const QString message = MessageOf(e);
        FFailures << message;
        if (FOutputer) {
            // The outputer may be what failed in the first place; a second error from it must not
            // keep the original message from the log.
            try {
                FOutputer->Output(message);
            } catch (const std::exception&) {
            }
        }
        TLog::Global()->Error(QStringLiteral("In TConvertSessionExecutor.Execute, ") + message);
    }
    TExceptionStat::ReportIfAny(QStringLiteral("Convert Has Exception."));
    return result;
}

void TConvertSessionExecutor::StartBatch() {
    if (!FBatchOutputer)
        return;
    FBatchOutputer->Start();
    FBatchOutputer->SetTotal(FItemCount);
}

void TConvertSessionExecutor::BindOutputer() {
    FConvertOutputer = dynamic_cast<TConvertOutputer*>(FOutputer);
    if (!FConvertOutputer)
        throw Exception(QStringLiteral("Cast Error: TOutputer to TConvertOutputer, Real type: ") +
                        (FOutputer ? FOutputer->ClassName() : QStringLiteral("nil")));
    // The status object is handed over before its events are bound. From here on FOutputer is
    // known to be set, which Report relies on without testing it.
    FConvertOutputer->SetStatus(FConverter->Status());
    FConvertOutputer->BindStatusEvents();
}

void TConvertSessionExecutor::Report(const QString& text) {
    FOutputer->Output(text);
    TLog::Global()->Debug(text);
}

void TConvertSessionExecutor::SetItemState(const QString& state) {
    if (!FBatchOutputer)
        return;
    FBatchOutputer->BeginItem(FConvertSession->GetSourceItemName());
    FBatchOutputer->SetState(state);
    // An item can fail in ConfigOne, before the converter runs, and the status may then still hold
    // the count of the item before it.
    if (state != QLatin1String("Failed"))
        FBatchOutputer->SetConverted(FConverter->Status()->Converted);
    FBatchOutputer->SetDest(FConvertSession->GetDestItemName());
}

void TConvertSessionExecutor::ReportItemFailure(const std::exception& e, const QString& message, const QString& where,
                                                const QString& item) {
    Report(QStringLiteral("Convert Failed"));
    Report(QStringLiteral("ConvertSessionExecutor.Convert ") + where + QStringLiteral(" Exception"));
    Report(message);
    if (dynamic_cast<const ESharingViolation*>(&e))
        Report(QStringLiteral("Please close data file if it is opened in other application."));
    if (!item.isEmpty())
        Report(QStringLiteral("Failed item: ") + item);
    // The batch row is a side matter. The session may be unable to name an item it could not
    // configure, and the error must still reach the log.
    try {
        SetItemState(QStringLiteral("Failed"));
    } catch (const std::exception&) {
    }
    TLog::Global()->Error(QStringLiteral("In ") + where + QStringLiteral(", ") + message);
}

void TConvertSessionExecutor::ReportItemStopped(const QString& message) {
    Report(message);
    try {
        SetItemState(QStringLiteral("Partly"));
    } catch (const std::exception&) {
    }
    TLog::Global()->Info(QStringLiteral("Stopped: ") + message);
}

void TConvertSessionExecutor::ReportItemCounts(const QString& word, const QStringList& failed) {
    const int f = int(failed.size());
    const auto count = [&word](int n) { return QString::number(n) + u' ' + word; };
    // With 5 items, of which 4 were tried before a stop and 1 of those failed, the lines read
    // total 5, converted 4, succeeded 3 and failed 1.
    Report(QStringLiteral("Total ") + count(FItemCount));
    Report(QStringLiteral("Converted ") + count(FTriedCount));
    Report(QStringLiteral("Succeeded ") + count(FTriedCount - f));
    Report(QStringLiteral("Failed (partly) ") + count(f));
    if (f == 0)
        return;
    Report(QStringLiteral("Failed (partly) ") + word + QStringLiteral(":"));
    for (const QString& n : failed)
        Report(n);
}

void TConvertSessionExecutor::Convert() {
    const QString word = SetItemsName(FConvertSession->ConvertTypeOptions()->SourceType);
    FTotalConverted = 0;
    FTotalBadRows = 0;
    FTriedCount = 0;
    TItemLists lists;
    FRunEnded = false;
    FDestinationLost = false;
    Report(QStringLiteral("Start Convert"));
    // Must precede the first item: it forgets the files, the writer and the column map of an
    // earlier run.
    FConvertItem->BeginRun();
    for (int index = 0; index < FItemCount; ++index) {
        if (FStopped || FRunEnded || TakeSignalStop())
            break;
        // Counted after the stop test, so an item that was never begun does not appear among the
        // converted ones.
        ++FTriedCount;
        ConvertOne(index, lists);
    }
    // Comes before the counts are read, because dropping the shared output turns the succeeded
    // items into failed ones and sets the record total to zero.
    EndSharedDestination(lists);
    // EndSharedDestination still needs the flag to choose between keeping and dropping the output,
    // so it is cleared only now.
    FStopped = false;
    FFailedCount = int(lists.Failed.size());
    ReportTotals(word, lists.Failed);
    if (FBatchOutputer)
        FBatchOutputer->Finish(TotalConverted());
    // Receives only the files whose items succeeded; when a shared output was dropped the list is
    // empty.
    FConvertSession->SourceSetOptions()->AfterConvert(lists.SucceededFiles);
}

void TConvertSessionExecutor::ConvertOne(int index, TItemLists& lists) {
    QString name;
    try {
        FConvertSession->ConfigOne(index);
        const TConvertItemSetup& setup = FConvertSession->ItemSetup();
        FConvertItem->Config(setup.IsMultiItem, setup.ConvertTypeOptions, setup.SourceOptions, setup.DestOptions,
                             setup.RowsSelectOptions, setup.MiscOptions);
        name = setup.SourceOptions->GetShownSourceText();
    } catch (const std::exception& e) {
        // The name is set last in the block above, so a failure in configuring leaves it empty and
        // the zero-based index stands in for it.
        if (name.isEmpty())
            name = QStringLiteral("Item on index: ") + QString::number(index);
        ReportItemFailure(e, MessageOf(e),
                          QStringLiteral("ConvertSession.ConfigOne(") + QString::number(index) + QStringLiteral(")"),
                          name);
        // CountItem is not called on this path: the converter has not run for this item, and its
        // figures would be those of an earlier one.
        lists.Failed << name;
        FFailures << name + QStringLiteral(": ") + MessageOf(e);
        return;
    }
    if (FConvertSession->NeedConvert()) {
        try {
            FConverter->Execute();
        } catch (const std::exception& e) {
            const QString message = FConverter->FailureText(e);
            const QString where = FConverter->StepName().isEmpty() ? message : FConverter->StepName();
            TLog::Global()->Debug(QString::asprintf("MaybeExceptReason: %s , DataIndex: %d. ", qUtf8Printable(where),
                                                    FConverter->RecordIndex()));
            // An EAbort is reported as a stop only when a stop is really in force. Without one it
            // is a failure like any other exception.
            if (TakeSignalStop() && dynamic_cast<const EAbort*>(&e))
                ReportItemStopped(message);
            else
                ReportItemFailure(e, message, QStringLiteral("GridDataConverter.Execute"), name);
            if (!FConverter->FailureAccount().isEmpty())
                Report(FConverter->FailureAccount());
            // A failed item may still have kept records and written bad rows, so its figures enter
            // the totals too.
            CountItem();
            lists.Failed << name;
            FFailures << name + QStringLiteral(": ") + message;
            EndAtDestinationFailure(e);
            return;
        }
    }
    // The records are converted by now, so a failure of the follow-up work goes to the debug log
    // and does not change the item's outcome.
    try {
        FConvertSession->AfterConvertOne(index);
    } catch (const std::exception& e) {
        TLog::Global()->Debug(QStringLiteral("ConvertSession.AfterConvertOne(") + QString::number(index) +
                              QStringLiteral("): ") + MessageOf(e));
    }
    CountItem();
    if (!FConverter->StopAccount().isEmpty())
        Report(FConverter->StopAccount());
    if (FConverter->RowsAfterLimit() > 0)
        Report(QString::number(FConverter->RowsAfterLimit()) +
               QStringLiteral(" records after the error limit were copied to the Bad File unconverted."));
    SetOutcome(name, lists);
}

void TConvertSessionExecutor::EndAtDestinationFailure(const std::exception& e) {
    // With a destination of its own, a failed item says nothing about the next one, so the run
    // goes on.
    if (!FConvertItem->SharesDestination())
        return;
    const QString dest = QLatin1Char('"') + FConvertItem->DestFileName() + QLatin1Char('"');
    // A sharing violation ends the run only while the shared work has not started. Once it has,
    // that error alone lets the next items have their turn, and only a failure of the writer
    // itself ends the run.
    if (dynamic_cast<const ESharingViolation*>(&e) && !FConvertItem->HasSharedWriterWork()) {
        FRunEnded = true;
        Report(QStringLiteral("This run ends here: its destination ") + dest +
               QStringLiteral(" is being written by another run; nothing was written to it."));
    } else if (FConverter->WriterFailed()) {
        FRunEnded = true;
        // Tells EndSharedDestination to cancel the output instead of completing it.
        FDestinationLost = true;
        Report(QStringLiteral("This run ends here: its destination ") + dest +
               QStringLiteral(" could not be written."));
    }
}

void TConvertSessionExecutor::CountItem() {
    FTotalConverted += FConverter->KeptCount();
    FTotalBadRows += FConverter->BadRowCount();
    FRecordErrors += FConverter->Status()->Errors;
    // Counts items whose bad-row file failed, one for each, and not the records concerned.
    FBadFileFailures += FConverter->BadFileFailed() ? 1 : 0;
}

void TConvertSessionExecutor::SetOutcome(const QString& name, TItemLists& lists) {
    const TConvertStatus* status = FConverter->Status();
    // One bad record, one source fault or a stop is enough to deny success, even when the other
    // records were converted.
    if (!FConverter->IsStopped() && status->Errors == 0 && status->SourceFaults == 0) {
        lists.Succeeded << name;
        const TSourceOptions* source = FConvertSession->ItemSetup().SourceOptions;
        const auto* fileSource = dynamic_cast<const TFileSourceOptions*>(source);
        // AfterConvert works on this list, so a file source enters its plain file name and not its
        // text, which may name more than the file.
        lists.SucceededFiles << (fileSource ? fileSource->GetFileName() : source->GetSourceText());
        SetItemState(QStringLiteral("Success"));
        return;
    }
    lists.Failed << name;
    QStringList why;
    // A stop that comes with a LimitText is described by that text and the error count instead of
    // the bare word. An item that was not stopped, with 3 errors and a source fault, gives "3
    // records not converted; " followed by the first fault.
    if (FConverter->IsStopped() && status->LimitText.isEmpty())
        why << QStringLiteral("stopped");
    else if (status->Errors > 0 || !status->LimitText.isEmpty())
        why << status->LimitText + QString::number(status->Errors) + QStringLiteral(" records not converted");
    // A source fault sent no record to the bad-row file: say what it was.
    if (status->SourceFaults > 0)
        why << status->FirstSourceFault;
    FFailures << name + QStringLiteral(": ") + why.join(QStringLiteral("; "));
    SetItemState(QStringLiteral("Partly"));
}

// The destination shared by the items of a many-to-one run is completed once,
// after its last item, whatever became of that item.
void TConvertSessionExecutor::EndSharedDestination(TItemLists& lists) {
    // Nothing is left to do when the items have their own destinations or when none of them got as
    // far as starting the shared one.
    if (!FConvertItem->HasSharedWriterWork())
        return;
    // Catches a signal that arrived during the last item, after the loop had made its final check.
    TakeSignalStop();
    const auto noneWritten = [&](const QString& why) {
        Report(why);
        FTotalConverted = 0;
        // Since the output is common, items that went well lose their records too: 3 succeeded and
        // 1 failed become 4 failed. The names are appended before the list is cleared.
        lists.Failed << lists.Succeeded;
        lists.Succeeded.clear();
        lists.SucceededFiles.clear();
    };
    if (FDestinationLost) {
        FConvertItem->CancelRun();
        noneWritten(QStringLiteral("The destination was left as it was; no record of this run was written to it."));
    } else if (FStopped && !TIterativeConverter::KeepStoppedOutput(FConvertItem->DestFileName())) {
        FConvertItem->CancelRun();
        noneWritten(
            QStringLiteral("Stopped: the destination was left as it was; no record of this run was written to it."));
    }
    // Either CancelRun above makes this false, so a dropped destination is not completed
    // afterwards.
    if (!FConvertItem->HasSharedWriterWork())
        return;
    try {
        FConverter->RunLongStep([this] { FConvertItem->EndRun(); });
        if (FStopped)
            Report(TGridDataConverter::StoppedKeptText(FConvertItem->DestFileName(), TotalConverted()));
    } catch (const std::exception& e) {
        // EndRun has already cancelled the writer's work before rethrowing, so only the report and
        // the lists are left to correct.
        ReportItemFailure(e, FConverter->FailureText(e), QStringLiteral("ConvertItem.EndRun"));
        FFailures << QStringLiteral("The destination: ") + FConverter->FailureText(e);
        noneWritten(QStringLiteral("The destination was left as it was; no record of this run was written to it."));
    }
}

void TConvertSessionExecutor::ReportTotals(const QString& word, const QStringList& failed) {
    Report(QStringLiteral("Total Convert Records: ") + QString::number(TotalConverted()));
    if (FTotalBadRows > 0)
        Report(QStringLiteral("Total Bad File Records: ") + QString::number(FTotalBadRows));
    Report(QStringLiteral("End Convert"));
    if (FItemCount > 1)
        ReportItemCounts(word, failed);
}

void TConvertSessionExecutor::DumpRecentSession() {
    // Nothing of this step may stop the run.
    try {
        if (!RunMode::IsGUI())
            return;
        const QString path = QDir(ProductFolder()).filePath(QStringLiteral("recent.") + FConvertSession->DefaultExt());
        // An empty answer means that the file can be written; otherwise it holds the reason, and
        // the run continues without the copy.
        const QString check = TryWriteFile(path);
        if (!check.isEmpty()) {
            TLog::Global()->Debug(QStringLiteral("Cannot create template session file \"") + path +
                                  QStringLiteral("\": ") + check);
            return;
        }
        // What is logged is the text after masking, not the session as it is held in memory.
        TLog::Global()->Debug(SaveRecentSession(*FConvertSession, path));
    } catch (const std::exception& e) {
        TLog::Global()->Debug(QStringLiteral("Cannot dump session file: ") + MessageOf(e));
    } catch (...) {
        TLog::Global()->Debug(QStringLiteral("Cannot dump session file."));
    }
}
