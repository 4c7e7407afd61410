#include "platform/UFileVersionInfo.h"

#include <QByteArrayView>
#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>

namespace FileVersionInfo {

namespace {
// dwSignature 0xFEEF04BD and dwStrucVersion 0x00010000, little-endian.
constexpr char kFixedInfoHead[] = "\xBD\x04\xEF\xFE\x00\x00\x01\x00";
constexpr qsizetype kFixedInfoHeadSize = 8;
constexpr qsizetype kFixedInfoSize = 16;  // the head, dwFileVersionMS and dwFileVersionLS

TResult Failed(int code) {
    TResult r;
    r.ErrorCode = code;
    r.ErrorText = QString::fromLocal8Bit(std::strerror(code));
    return r;
}

// Whether the bytes start a PE image: "MZ", then "PE\0\0" where offset 0x3C points.
bool IsPeImage(QByteArrayView bytes) {
    if (bytes.size() < 0x40 || !bytes.startsWith("MZ"))
        return false;
    const quint32 pe = qFromLittleEndian<quint32>(bytes.data() + 0x3C);
    return pe <= quint64(bytes.size()) - 4 && bytes.sliced(pe, 4) == QByteArrayView("PE\0\0", 4);
}
}  // namespace

TResult Read(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return Failed(file.exists() ? EACCES : ENOENT);
    const qint64 size = file.size();
    // The whole file is mapped, not read: an office executable runs to tens of megabytes.
    const uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (!mapped)
        return {};
    const TResult r = Parse(QByteArrayView(reinterpret_cast<const char*>(mapped), size));
    file.unmap(const_cast<uchar*>(mapped));
    return r;
}

TResult Parse(QByteArrayView bytes) {
    TResult r;
    if (!IsPeImage(bytes))
        return r;
    const qsizetype at = bytes.indexOf(QByteArrayView(kFixedInfoHead, kFixedInfoHeadSize));
    if (at >= 0 && at + kFixedInfoSize <= bytes.size()) {
        const quint32 ms = qFromLittleEndian<quint32>(bytes.data() + at + 8);
        const quint32 ls = qFromLittleEndian<quint32>(bytes.data() + at + 12);
        r.Found = true;
        r.Parts = {quint16(ms >> 16), quint16(ms & 0xFFFF), quint16(ls >> 16), quint16(ls & 0xFFFF)};
    }
    return r;
}

}  // namespace FileVersionInfo
