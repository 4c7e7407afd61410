#pragma once
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>

class QCryptographicHash;

// Whether a file is still the one that was read. A read notes, before it
// starts, the file's device and inode, its size, and its modification and
// status-change times to the nanosecond: a write in place, a file renamed or
// copied over it changes one of them, whatever time the copy puts back
// (`cp -p` and `touch -r` set the modification time, never the change time).
// Only a change within the file system's tick of the read can leave them all
// as they were (one-second times): a file changed that shortly before its read
// also keeps a hash of the bytes read, and is compared by its content until
// the tick has passed. Readers of outside files share it to decide whether
// what they read of a file still stands for it.
class TFileStamp {
public:
    // Changes this close to the read may leave the times as they were.
    static constexpr qint64 RacyNanoseconds = qint64(2'000'000'000);

    TFileStamp();
    ~TFileStamp();
    TFileStamp(TFileStamp&&) noexcept;
    TFileStamp& operator=(TFileStamp&&) noexcept;
    TFileStamp(const TFileStamp&) = delete;
    TFileStamp& operator=(const TFileStamp&) = delete;

    // The file's stamp now, taken before it is read (links followed); an
    // unknown stamp (no such file) never matches.
    static TFileStamp Of(const QString& path);
    bool Known() const { return FKnown; }
    // Whether a later change could leave the stamp as it is.
    bool Racy() const { return FRacy; }
    // The bytes read, in order from the file's start: a racy stamp hashes them.
    void AddRead(const char* data, qint64 size);
    // Whether the file at path is still the one read: the same stamp and, for
    // a racy one, the same bytes (the file is read to compare them). A racy
    // stamp found unchanged once its tick has passed is racy no more.
    bool Unchanged(const QString& path);

private:
    bool SameAs(const TFileStamp& now) const;
    // The hash of the whole file; empty when it cannot be read.
    static QByteArray HashOfFile(const QString& path);

    bool FKnown = false;
    bool FRacy = false;
    quint64 FDevice = 0;
    quint64 FInode = 0;
    qint64 FSize = 0;
    qint64 FModified = 0;  // nanoseconds since the epoch
    qint64 FChanged = 0;
    qint64 FRead = 0;  // the bytes hashed
    std::unique_ptr<QCryptographicHash> FHash;
    QByteArray FDigest;  // once the hash of a racy stamp is taken
};
