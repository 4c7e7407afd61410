/*
 * Stores time-stamped, masked lines in memory and now and then trims them to the size limit.
 * Joining all lines is costly, so it is done only on every 1001st append, and the text may exceed
 * the limit in between.
 */
#include "framework/core/UMemoryLogAppender.h"

#include "platform/USecretMask.h"

void TMemoryLogAppender::Append(const QString& text) {
    FLines.append(LogTimeStamp(LogNow()) + QLatin1Char('\t') + MaskSecrets(text));
    if (FMaxSize == 0)
        return;
    if (FAppendCount < 1000) {
        ++FAppendCount;
        return;
    }
    FAppendCount = 0;
    const QString all = GetText();
    if (all.size() <= FMaxSize)
        return;
    // With a MaxSize of 100 this keeps 6 dots and 94 characters. The cut can fall inside a line,
    // whose remainder then follows the dots.
    const QString kept = QStringLiteral("......") + all.right(qMax(0, FMaxSize - 6));
    // Split again at the line breaks; the final CR LF adds no empty line.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = kept.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = kept.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(kept.mid(start, i - start));
            // CR LF counts as one break; otherwise each pair would leave an extra empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && kept.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(kept.mid(start));
    FLines = lines;
}

QString TMemoryLogAppender::GetText() const {
    QString s;
    qsizetype total = 0;
    for (const QString& l : FLines)
        total += l.size() + 2;
    s.reserve(total);
    for (const QString& l : FLines) {
        s += l;
        s += QLatin1String("\r\n");
    }
    return s;
}
