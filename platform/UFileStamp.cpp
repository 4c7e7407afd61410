/*
 * Takes a snapshot of a file's identity, size and times before it is read, and later tells whether
 * the path still holds the same bytes. Of must run before the reading, and AddRead must then
 * receive the bytes in order. Unchanged compares a new stamp first and falls back on content only
 * while the stamp is racy.
 */
#include "platform/UFileStamp.h"

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/UFileNameBytes.h"

namespace {

constexpr auto HashKind = QCryptographicHash::Blake2b_256;

qint64 Nanoseconds(const timespec& t) { return qint64(t.tv_sec) * 1'000'000'000 + qint64(t.tv_nsec); }

qint64 Now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return Nanoseconds(t);
}

}  // namespace

TFileStamp::TFileStamp() = default;
TFileStamp::~TFileStamp() = default;
TFileStamp::TFileStamp(TFileStamp&&) noexcept = default;
TFileStamp& TFileStamp::operator=(TFileStamp&&) noexcept = default;

TFileStamp TFileStamp::Of(const QString& path) {
    TFileStamp stamp;
    struct stat st {};
    if (path.isEmpty() || ::stat(FileNameBytes::Encode(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.FKnown = true;
    stamp.FDevice = quint64(st.st_dev);
    stamp.FInode = quint64(st.st_ino);
    stamp.FSize = qint64(st.st_size);
    stamp.FModified = Nanoseconds(st.st_mtim);
    stamp.FChanged = Nanoseconds(st.st_ctim);
    // A file changed at 10.0 s and stamped at 10.5 s is racy, since 10.0 > 8.5; times in the
    // future are racy too.
    stamp.FRacy = std::max(stamp.FModified, stamp.FChanged) > Now() - RacyNanoseconds;
    if (stamp.FRacy)
        stamp.FHash = std::make_unique<QCryptographicHash>(HashKind);
    return stamp;
}

void TFileStamp::AddRead(const char* data, qint64 size) {
    if (!FHash || size <= 0)
        return;
    FHash->addData(QByteArrayView(data, size));
    FRead += size;
}

bool TFileStamp::SameAs(const TFileStamp& now) const {
    return FKnown && now.FKnown && FDevice == now.FDevice && FInode == now.FInode && FSize == now.FSize &&
           FModified == now.FModified && FChanged == now.FChanged;
}

bool TFileStamp::Unchanged(const QString& path) {
    const TFileStamp now = Of(path);
    if (!SameAs(now))
        return false;
    if (!FRacy)
        return true;
    // The running hash is finished once and its digest kept for later calls. If 60 of 100 bytes
    // were added, the digest is empty and a racy stamp never matches.
    if (FHash) {
        // Only the whole file read stands for it.
        FDigest = FRead == FSize ? FHash->result() : QByteArray();
        FHash.reset();
    }
    // Taken before the bytes are read again: a change after it moves the
    // change time once the tick of the last change has passed.
    const bool settled = std::max(FModified, FChanged) <= Now() - RacyNanoseconds;
    // The last stamp comparison catches a change made while the file was being hashed.
    if (FDigest.isEmpty() || HashOfFile(path) != FDigest || !SameAs(Of(path)))
        return false;
    if (settled)
        FRacy = false;
    return true;
}

QByteArray TFileStamp::HashOfFile(const QString& path) {
    const int handle = ::open(FileNameBytes::Encode(path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return {};
    QFile file;
    // AutoCloseHandle takes the descriptor over only on success, so a failed open closes it by
    // hand.
    if (!file.open(handle, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(handle);
        return {};
    }
    QCryptographicHash hash(HashKind);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}
