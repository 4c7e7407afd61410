#pragma once
#include <QString>
#include <QStringList>

#include "framework/core/ULogAppender.h"

// Keeps recent lines ("yyyy-mm-dd hh:mm:ss:zzz" TAB text, without the secrets
// MaskSecrets hides) in memory. With a
// MaxSize, every 1001st line checks the joined text and keeps only "......"
// followed by its last MaxSize - 6 characters.
class TMemoryLogAppender : public TLogAppender {
    QUORLANE_CLASS(TMemoryLogAppender)
public:
    void Append(const QString& text) override;
    QString GetText() const;  // each line followed by CR LF
    void Clear() { FLines.clear(); }

    int MaxSize() const { return FMaxSize; }
    void SetMaxSize(int maxSize) { FMaxSize = maxSize; }
    int AppendCount() const { return FAppendCount; }
    const QStringList& Lines() const { return FLines; }

private:
    QStringList FLines;
    int FMaxSize = 0;
    int FAppendCount = 0;
};
