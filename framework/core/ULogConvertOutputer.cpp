/*
 * Turns the state of a conversion run into log lines passed to Output, and writes nothing while no
 * status is attached.
 */
#include "framework/core/ULogConvertOutputer.h"

#include "framework/core/UTimeUtil.h"

void TLogConvertOutputer::OnError() {
    if (FStatus)
        Output(FStatus->ErrorText);
}

void TLogConvertOutputer::OnErrorLimit() {
    if (FStatus)
        Output(FStatus->LimitText);
}

void TLogConvertOutputer::OnEnd() {
    if (!FStatus)
        return;
    QString line = QString::number(FStatus->Converted) + QStringLiteral(" records    Elapsed: ") +
                   ElapsedTimeText(FStatus->ElapsedMs(), true);
    // With 120 converted and 3 failed, the line starts "120 records" and ends ".  3 rows can not
    // convert."; without failures it stops after the elapsed time.
    if (FStatus->Errors > 0)
        line += QStringLiteral(".  ") + QString::number(FStatus->Errors) + QStringLiteral(" rows can not convert.");
    if (!FStatus->SourceDesc.isEmpty() && !FStatus->DestDesc.isEmpty()) {
        Output(FStatus->SourceDesc);
        Output(FStatus->DestDesc);
    }
    Output(line);
}
