#pragma once
// Appending bytes to a buffer with one resize (the library's append goes
// through insert); shared by the package's XML writer and the sheet writers.
#include <QByteArray>

#include <cstring>

namespace xpgbytes {

inline void Put(QByteArray& to, const char* bytes, qsizetype n) {
    const qsizetype at = to.size();
    to.resize(at + n);
    std::memcpy(to.data() + at, bytes, size_t(n));
}
template <qsizetype N>
inline void Put(QByteArray& to, const char (&literal)[N]) {
    Put(to, literal, N - 1);
}
inline void Put(QByteArray& to, const QByteArray& bytes) { Put(to, bytes.constData(), bytes.size()); }

}  // namespace xpgbytes
