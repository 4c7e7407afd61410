#pragma once
// Reader and writer of compound files (the container of .xls workbooks):
// header, sector allocation table, mini stream and directory. The whole tree
// of storages and streams is held in memory; reading checks every sector
// number, caps and loop-checks every chain and fails on a truncated file;
// a short last sector serves as far as it goes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TCompoundEntry {
public:
    enum Kind : uint8_t { ceStorage = 1, ceStream = 2, ceRoot = 5 };

    QString Name;
    uint8_t Type = ceStream;
    QByteArray Clsid;  // 16 bytes or empty
    QByteArray Data;   // contents of a stream
    // Where a stream read in place lies in the file: (offset, size) of each
    // run of sectors that follow one another; its Data then stays empty.
    std::vector<std::pair<qint64, qint64>> Pieces;
    std::vector<std::unique_ptr<TCompoundEntry>> Children;

    bool IsStorage() const { return Type == ceStorage || Type == ceRoot; }
    // The child of that name, compared without regard to case as the format does.
    TCompoundEntry* Find(const QString& name) const;
    // Replaces a child of that name or appends a new one.
    TCompoundEntry* AddStream(const QString& name, const QByteArray& data);
    TCompoundEntry* AddStorage(const QString& name);
    bool Remove(const QString& name);
    std::unique_ptr<TCompoundEntry> Clone() const;
};

class TCompoundFile {
public:
    // What a read may take at most.
    static constexpr int MaxEntries = 65536;
    static constexpr int MaxDepth = 64;

    TCompoundFile();
    TCompoundEntry& Root() { return *FRoot; }
    const TCompoundEntry& Root() const { return *FRoot; }
    void Clear();

    static bool IsCompoundFile(const QByteArray& head);
    // Reads a whole file image; raises Exception naming the fault and its offset.
    // A big stream of the root named in inPlace (case ignored) is not copied:
    // its Pieces tell where it lies in bytes (every sector checked as for a copy).
    void LoadFromBytes(const QByteArray& bytes, const QStringList& inPlace = {});
    void LoadFromFile(const QString& fileName);
    // The file image in version 3 (512-byte sectors).
    QByteArray SaveToBytes() const;
    // The header's room at the start of the image.
    static constexpr qsizetype HeaderSize = 512;
    // Whether a stream of the tree goes to sectors of its own (not the mini stream).
    bool HasBigStreams() const;
    // The file image made around the bytes of one stream that stand in image
    // already, size bytes long after the header's room: the stream of the tree
    // that is placed first (its entry's data is left empty).
    QByteArray SaveToBytes(QByteArray&& image, const TCompoundEntry* placed, qsizetype size) const;

private:
    std::unique_ptr<TCompoundEntry> FRoot;
};
