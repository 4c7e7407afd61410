#pragma once
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <initializer_list>
#include <memory>

class QTemporaryFile;

// Records put aside in a temporary file and read back, for a reader that
// makes its rows before it knows every column: each record is appended whole
// and found again at the offset Append gave. The file goes with the object.
class TSpillFile {
public:
    struct TPart {
        const void* Data;
        size_t Size;
    };

    TSpillFile();
    ~TSpillFile();
    TSpillFile(const TSpillFile&) = delete;
    TSpillFile& operator=(const TSpillFile&) = delete;

    // Appends the parts as one record: its offset, or -1 when the temporary
    // file cannot be made or written (what it holds is then undefined).
    qint64 Append(std::initializer_list<TPart> parts);
    // Reading from the record at offset: the bytes that follow, in order.
    bool Seek(qint64 offset);
    bool Read(void* data, size_t size);
    qint64 End() const { return FEnd; }
    QString ErrorString() const;

private:
    std::unique_ptr<QTemporaryFile> FFile;
    qint64 FEnd = 0;
    bool FFailed = false;
};
