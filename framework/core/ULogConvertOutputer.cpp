#include "framework/core/ULogConvertOutputer.h"

#include <cmath>

namespace {
// "hh:mm:ss.zzz": hours and minutes taken off whole, the rest split into
// seconds and rounded milliseconds.
QString LongElapsedText(double ms) {
    qint64 hours = 0, minutes = 0;
    if (ms >= 3600000.0) {
        hours = qint64(std::floor(ms / 3600000.0));
        ms -= double(hours) * 3600000.0;
    }
    if (ms >= 60000.0) {
        minutes = qint64(std::floor(ms / 60000.0));
        ms -= double(minutes) * 60000.0;
    }
    const qint64 seconds = qint64(std::floor(ms / 1000.0));
    const qint64 millis = qint64(std::nearbyint(ms - double(seconds) * 1000.0));
    auto pad = [](qint64 v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); };
    return pad(hours, 2) + QLatin1Char(':') + pad(minutes, 2) + QLatin1Char(':') + pad(seconds, 2) +
           QLatin1Char('.') + pad(millis, 3);
}
}  // namespace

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
                   LongElapsedText(FStatus->ElapsedMs());
    if (FStatus->Errors > 0)
        line += QStringLiteral(".  ") + QString::number(FStatus->Errors) + QStringLiteral(" rows can not convert.");
    if (!FStatus->SourceDesc.isEmpty() && !FStatus->DestDesc.isEmpty()) {
        Output(FStatus->SourceDesc);
        Output(FStatus->DestDesc);
    }
    Output(line);
}
