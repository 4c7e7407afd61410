#include "common/src/base/UTextValue.h"

#include <QtEndian>

QString FromUtf8ValueMarked(QByteArrayView bytes) {
    // The rest starts with no mark, so fromUtf8 drops nothing.
    qsizetype marks = 0;
    while (bytes.size() - 3 * marks >= 3 && bytes.sliced(3 * marks, 3) == QByteArrayView("\xEF\xBB\xBF", 3))
        ++marks;
    return QString(marks, QChar(0xFEFF)) + QString::fromUtf8(bytes.sliced(3 * marks));
}

QString FromUtf16LEValue(const void* data, qsizetype units) {
    if (units <= 0)
        return QString();
    QString text(units, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(data, units, text.data());
    return text;
}
