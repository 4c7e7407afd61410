#include "framework/engine/UFileLineCountCache.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cmath>

#include "framework/core/UException.h"

namespace {
struct TCacheEntry {
    TCountLineResult Result;
    QString Time;
};

QHash<QString, TCacheEntry>& Cache() {
    static QHash<QString, TCacheEntry> cache;
    return cache;
}

std::function<TCountLineResult(const QString&)>& Counter() {
    static std::function<TCountLineResult(const QString&)> counter;
    return counter;
}

constexpr qint64 ScanLimit = 268435456;  // 256 MiB of an 8-bit file
constexpr qint64 ChunkSize = 4194304;
}  // namespace

TCountLineResult TFileLineCountCache::CountFileLines(const QString& fileName) {
    TCountLineResult r;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\": ") + f.errorString());
    const qint64 size = f.size();
    const QByteArray head = f.peek(2);
    const bool utf16 = head == QByteArray("\xFF\xFE", 2) || head == QByteArray("\xFE\xFF", 2);
    if (utf16) {
        const char lf0 = head[0] == '\xFF' ? '\n' : '\0', lf1 = head[0] == '\xFF' ? '\0' : '\n';
        QByteArray last;
        while (true) {
            const QByteArray chunk = f.read(ChunkSize);  // even size keeps the pairs aligned
            if (chunk.isEmpty())
                break;
            for (qsizetype i = 0; i + 1 < chunk.size(); i += 2)
                if (chunk[i] == lf0 && chunk[i + 1] == lf1)
                    ++r.Count;
            last = chunk.right(2);
        }
        if (size > 0 && !(last.size() == 2 && last[0] == lf0 && last[1] == lf1))
            ++r.Count;
        return r;
    }
    const qint64 limit = size > ScanLimit ? ScanLimit : size;
    r.Estimated = size > ScanLimit;
    qint64 pos = 0;
    char lastByte = 0, beforeLast = 0;
    while (pos < limit) {
        const QByteArray chunk = f.read(qMin(ChunkSize, limit - pos));
        if (chunk.isEmpty())
            break;
        r.Count += chunk.count('\n');
        pos += chunk.size();
        beforeLast = chunk.size() > 1 ? chunk[chunk.size() - 2] : lastByte;
        lastByte = chunk[chunk.size() - 1];
    }
    if (r.Estimated) {
        r.Count = 1000 * qint64(std::nearbyint(double(r.Count) * double(size) / double(ScanLimit) / 1000.0));
        if (r.Count == 0)
            r.Count = 1;
    } else if (pos > 0) {
        const bool endsWithBreak = lastByte == '\n' || (lastByte == '\0' && (pos == 1 || beforeLast == '\n'));
        if (!endsWithBreak)
            ++r.Count;
    }
    return r;
}

TCountLineResult TFileLineCountCache::GetLineCount(const QString& fileName) {
    const QString time = QFileInfo(fileName).lastModified().toString(Qt::ISODateWithMs);
    auto it = Cache().find(fileName);
    if (it != Cache().end() && it->Time == time)
        return it->Result;
    const TCountLineResult result = Counter() ? Counter()(fileName) : CountFileLines(fileName);
    Cache().insert(fileName, TCacheEntry{result, time});
    return result;
}

void TFileLineCountCache::Clear() { Cache().clear(); }

void TFileLineCountCache::SetCounter(std::function<TCountLineResult(const QString&)> counter) {
    Counter() = std::move(counter);
}
