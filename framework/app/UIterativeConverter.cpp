/*
 * Runs one conversion item through fixed steps that a derived class fills in: Init, an optional
 * skip, StartConvert, the record loop, EndConvert and Finish. The loop takes a whole run from
 * ConvertRun where it can and otherwise one record through Next and ConvertOneRecord, and ends on
 * a stop, the error limit or a known total. Record index, error count and stop state are shared by
 * the loop, the progress reports and the long steps, whose progress callback can end them by
 * exception.
 */
#include "framework/app/UIterativeConverter.h"

#include "common/src/base/UException.h"
#include "framework/core/ULog.h"
#include "framework/core/UConvertStatus.h"
#include "framework/core/UWorkProgress.h"
#include "platform/UStopSignals.h"

namespace {
std::function<void()>& ProcessMessagesHook() {
    static std::function<void()> hook;
    return hook;
}

std::function<bool(const QString&)>& KeepStoppedOutputHook() {
    static std::function<bool(const QString&)> hook;
    return hook;
}
}  // namespace

void TIterativeConverter::SetProcessMessagesHook(std::function<void()> hook) {
    ProcessMessagesHook() = std::move(hook);
}

void TIterativeConverter::SetKeepStoppedOutputHook(std::function<bool(const QString&)> hook) {
    KeepStoppedOutputHook() = std::move(hook);
}

// Without a hook the answer is false, so a stopped item's output is dropped.
bool TIterativeConverter::KeepStoppedOutput(const QString& destination) {
    const auto& hook = KeepStoppedOutputHook();
    return hook && hook(destination);
}

TIterativeConverter::TIterativeConverter() : FStatus(std::make_unique<TConvertStatus>()) {}

TIterativeConverter::~TIterativeConverter() = default;

// A failure leaves as an exception, after Abort and then Finish, so Abort can still use what
// Finish closes. A skipped item goes straight to Finish.
bool TIterativeConverter::Execute() {
    BeginLongStep();
    TWorkProgress::TScope longSteps([this](const QString& step, double done) { LongStepProgress(step, done); });
    try {
        Init();
        if (!IsSkipped()) {
            StartConvert();
            RunLoop();
            EndConvert();
        }
    } catch (...) {
        Abort(std::current_exception());
        Finish();
        throw;
    }
    Finish();
    return true;
}

// An EAbort counts as a stop only while FStopText is set, which LongStepProgress does just before
// it throws.
bool TIterativeConverter::IsStopAbort(const std::exception& e) const {
    return dynamic_cast<const EAbort*>(&e) && !FStopText.isEmpty();
}

QString TIterativeConverter::FailureText(const std::exception& e) const {
    if (IsStopAbort(e))
        return FStopText;
    if (const auto* own = dynamic_cast<const Exception*>(&e))
        return own->Message();
    return QString::fromUtf8(e.what());
}

void TIterativeConverter::RunLongStep(const std::function<void()>& step) {
    BeginLongStep();
    TWorkProgress::TScope longSteps([this](const QString& name, double done) { LongStepProgress(name, done); });
    step();
}

void TIterativeConverter::StartConvert() {
    // A failure before the first record names record 0, never one of the item before.
    FRecordIndex = 0;
    FLimitReached = false;
    FLoggedErrorCount = 0;
    FRecordsSinceProgress = 0;
    FProgressTick = TickCount();
    CalcTotalRows();
    FStatus->Start();
}

void TIterativeConverter::EndConvert() {
    if (!FStopped)
        FStatus->FixTotal();
    FStatus->Finish();
}

bool TIterativeConverter::IsTotalUnknown() { return FStatus->TotalRows == -1; }

void TIterativeConverter::RunLoop() {
    FRecordIndex = 0;
    FStepName = QStringLiteral("HasNext");
    // HasNext comes first, so the error limit is reported only with a record still pending;
    // AfterLoop relies on that to copy the rest.
    while (HasNext() && !ShouldStop()) {
        // Keeps a run within a known total: at index 990 of 1000 at most 10 records are asked for.
        const int left = IsTotalUnknown() ? kProgressRecords : FStatus->TotalRows - FRecordIndex;
        if (const int count = ConvertRun(std::min(left, kProgressRecords)); count > 0) {
            CountRun(count);
            continue;
        }
        FStepName = QStringLiteral("Next");
        Next();
        FStepName = QStringLiteral("ConvertOneRecord");
        ConvertOneRecord();
        FStepName = QStringLiteral("DoAfterConvertSome");
        UpdateProgress(false);
        // Moved on only after UpdateProgress, which is why SetConvertedCount adds 1 for the record
        // in hand.
        ++FRecordIndex;
    }
    if (FRecordsSinceProgress > 0)
        FireProgress();
    AfterLoop();
}

bool TIterativeConverter::ShouldStop() {
    TakeSignalStop();
    return FStopped || ErrorLimitReached() || RowLimitReached();
}

bool TIterativeConverter::TakeSignalStop() {
    if (!FStopped && StopSignals::Received() != 0)
        Stop();
    return FStopped;
}

bool TIterativeConverter::ErrorLimitReached() {
    // A limit of 0 or less means none. With a limit of 10, ten errors pass and the eleventh ends
    // the loop.
    if (FErrorLimit > 0 && FStatus->Errors > FErrorLimit) {
        ReportErrorLimit();
        return true;
    }
    return false;
}

bool TIterativeConverter::RowLimitReached() {
    if (IsTotalUnknown())
        return false;
    return FRecordIndex >= FStatus->TotalRows;
}

void TIterativeConverter::UpdateProgress(bool final) {
    SetConvertedCount(final);
    // The clock is looked at every 64 records.
    ++FRecordsSinceProgress;
    // The unsigned 32-bit difference stays right when the tick count wraps: from 0xFFFFFFF0 to
    // 0x10 is 32.
    if (!final && FRecordsSinceProgress < kProgressRecords &&
        ((FRecordsSinceProgress & 63) != 0 || quint32(TickCount() - FProgressTick) < kProgressMs))
        return;
    FireProgress();
}

void TIterativeConverter::CountRun(int count) {
    FRecordIndex += count;
    // The index is already past the run, so nothing is added: 100 records, a run of 50 and 3
    // errors give 147.
    const int converted = FRecordIndex - FStatus->Errors;
    FStatus->Converted = converted < 0 ? 0 : converted;
    FRecordsSinceProgress += count;
    if (FRecordsSinceProgress >= kProgressRecords || quint32(TickCount() - FProgressTick) >= kProgressMs)
        FireProgress();
}

void TIterativeConverter::FireProgress() {
    FRecordsSinceProgress = 0;
    FProgressTick = TickCount();
    FStatus->FireProgress();
    if (const auto& hook = ProcessMessagesHook())
        hook();
}

void TIterativeConverter::BeginLongStep() {
    FStopText.clear();
    // Remembers the request count instead of testing FStopped, so a step begun after a stop, such
    // as completing output the user keeps, ends only on a new request.
    FStopRequestsAtStep = FStopRequests;
    FStepTick = TickCount();
}

void TIterativeConverter::LongStepProgress(const QString& step, double done) {
    // Shown at the loop's cadence, and always at the step's start and end.
    if (done > 0 && done < 1 && quint32(TickCount() - FStepTick) < kProgressMs)
        return;
    FStepTick = TickCount();
    FStatus->FireStepProgress(step, done);
    if (const auto& hook = ProcessMessagesHook())
        hook();
    TakeSignalStop();
    if (FStopRequests != FStopRequestsAtStep) {
        FStopText = step + QStringLiteral(" was stopped.");
        throw EAbort();
    }
}

void TIterativeConverter::SetConvertedCount(bool final) {
    // For the tenth record (index 9) with 1 error this gives 9 - 1 + 1 = 9; the final call, at
    // index 10, gives 10 - 1 = 9.
    int converted = FRecordIndex - FStatus->Errors + (final ? 0 : 1);
    FStatus->Converted = converted < 0 ? 0 : converted;
}

void TIterativeConverter::ReportErrorLimit() {
    FLimitReached = true;
    FStatus->LimitText =
        QStringLiteral("Maxinum error count (") + QString::number(FErrorLimit) + QStringLiteral(") exceeded. ");
    TLog::Global()->Info(FStatus->LimitText);
    FStatus->FireErrorLimit();
}

void TIterativeConverter::ReportException(const QString& message) {
    // After the loop the index is the number of records taken.
    FStatus->ErrorText =
        QStringLiteral("On record index ") + QString::number(FRecordIndex) + QStringLiteral(", ") + message;
    FStatus->FireError();
    TLog::Global()->Error(message);
}

void TIterativeConverter::ReportRecordError(const QString& text, const QString& message) {
    FStatus->ErrorText = text + QStringLiteral("\r\n") + message;
    FStatus->FireError();
    LogFirstErrors(message);
}

void TIterativeConverter::LogFirstErrors(const QString& message) {
    // Only the first five record errors of an item reach the log, though FireError is called for
    // every one; StartConvert resets the count.
    if (FLoggedErrorCount < 5) {
        TLog::Global()->Error(message);
        ++FLoggedErrorCount;
    }
}
