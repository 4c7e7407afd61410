#include "common/src/json/qlUtils.h"

#include <QFile>
#include <QStringDecoder>
#include <charconv>

#include "common/src/json/qlJSON.h"

namespace {
constexpr qint64 kMaxFileSize = qint64(2047) * 1024 * 1024;
}  // namespace

QString LoadTextFromFile(const QString& fileName, qint64* firstInvalidUtf8) {
    QFile file(fileName);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw EqlJSONException(QStringLiteral("Can not open file \"") + fileName + QStringLiteral("\": ") +
                               file.errorString());
    const qint64 size = file.size();
    if (size >= kMaxFileSize)
        throw EqlJSONException(QStringLiteral("File too large to load as one JSON document (") +
                               QString::number(size) + QStringLiteral(" bytes): ") + fileName);
    QByteArray bytes;
    bytes.reserve(size);
    char chunk[16384];
    for (;;) {
        const qint64 n = file.read(chunk, sizeof chunk);
        if (n < 0)
            throw EqlJSONException(QStringLiteral("Can not read file \"") + fileName + QStringLiteral("\": ") +
                                   file.errorString());
        if (n == 0)
            break;
        if (bytes.size() + n >= kMaxFileSize)
            throw EqlJSONException(QStringLiteral("File too large to load as one JSON document: ") + fileName);
        bytes.append(chunk, n);
    }
    if (firstInvalidUtf8) {
        *firstInvalidUtf8 = -1;
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
        const bool utf16 = bytes.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
        if (!utf16)
            *firstInvalidUtf8 = FirstInvalidUtf8(bytes);
    }
    return BytesToText(bytes);
}

qsizetype FirstInvalidUtf8(QByteArrayView bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return i;
        }
        if (i + len > n)
            return i;
        for (int k = 1; k < len; ++k) {
            const unsigned char t = b[i + k];
            if (k == 1 ? (t < lo || t > hi) : (t < 0x80 || t > 0xBF))
                return i;
        }
        i += len;
    }
    return -1;
}

QString BytesToText(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return QString::fromUtf8(bytes.constData() + 3, n - 3);
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        QStringDecoder d(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return d.decode(QByteArrayView(bytes.constData() + 2, n - 2));
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        QStringDecoder d(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        return d.decode(QByteArrayView(bytes.constData() + 2, n - 2));
    }
    return QString::fromUtf8(bytes);
}

QString FastIntToStr(int n) { return QString::number(n); }

int TextToIndex(const QString& text) {
    if (text.isEmpty() || text.size() > 12)
        return -1;
    char buf[16];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c > 0x7F)
            return -1;
        buf[i] = char(c);
    }
    int value = -1;
    const char* end = buf + text.size();
    const auto r = std::from_chars(buf, end, value);
    if (r.ec != std::errc() || r.ptr != end)
        return -1;
    return value;
}
