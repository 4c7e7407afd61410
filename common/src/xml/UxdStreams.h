#pragma once
#include <QFile>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The streams beneath the XML library: an abstract byte stream, a growable
// memory stream, a stream over an 8-bit string, a chunked writer in front of
// another stream, and a file stream.
class TxdStream {
public:
    enum TSeekOrigin { soBeginning, soCurrent, soEnd };

    TxdStream() = default;
    TxdStream(const TxdStream&) = delete;
    TxdStream& operator=(const TxdStream&) = delete;
    virtual ~TxdStream() = default;

    virtual int64_t Read(void* buffer, int64_t count) = 0;
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual int64_t Size() = 0;
    int64_t GetPosition() { return Seek(0, soCurrent); }
    // Whether the bytes from offset from on, already read, are known to be
    // well-formed UTF-8 sequences (count bytes, the last maybe cut short).
    virtual bool CheckedUtf8(int64_t /*from*/, int64_t /*count*/) const { return false; }
    // Writes all bytes or raises.
    void WriteBuffer(const void* buffer, int64_t count);
};

// Growable memory block. Capacities grow as the sum of the last two, so large
// blocks are not doubled; the block never shrinks. Sizes stay below 2 GiB.
class TxdFastMemStream : public TxdStream {
public:
    explicit TxdFastMemStream(int32_t size);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    void SetSize(int32_t size);
    void SetCapacity(int32_t size);

    int32_t Capacity() const { return FCapacity; }
    int32_t Position() const { return FPosition; }
    const char* Memory() const { return FMemory.data(); }

private:
    std::vector<char> FMemory;
    int32_t FPosition = 0;
    int32_t FPriorCapacity = 0;
    int32_t FCapacity = 0;
    int32_t FSize = 0;
};

// A memory stream over the bytes of an 8-bit string.
class TxdStringStream : public TxdFastMemStream {
public:
    explicit TxdStringStream(const std::string& text = std::string());
    std::string DataString();
};

// Collects written bytes and passes them to the sink in whole chunks; the last
// partial chunk goes on Flush or when the writer is destroyed.
class TxdBufferWriter : public TxdStream {
public:
    TxdBufferWriter(TxdStream* sink, int32_t chunkSize);
    ~TxdBufferWriter() override;

    int64_t Read(void* buffer, int64_t count) override;  // raises "not implemented"
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FWritten + FBufferedCount; }
    // Writes the first count buffered bytes to the sink.
    void Flush(int32_t count);
    void Flush() { Flush(FBufferedCount); }

protected:
    // The converted bytes of a Write enter the buffer here.
    int64_t BufferBytes(const char* data, int64_t count);

private:
    TxdStream* FSink;
    int32_t FChunkSize;
    std::vector<char> FBuffer;
    int32_t FBufferedCount = 0;
    int64_t FWritten = 0;
};

// A file opened for reading or created for writing.
class TxdFileStream : public TxdStream {
public:
    enum TMode { fmOpenRead, fmCreate };
    // Raises "Cannot open file "<name>"" (with the reason) when it cannot.
    TxdFileStream(const QString& fileName, TMode mode);

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FFile.size(); }

private:
    QFile FFile;
};

// A file read for reading alone, ahead of its reader: a thread of its own
// reads the next blocks and checks them as UTF-8 while the reader takes those
// before (CheckedUtf8). The position is the only seek.
class TxdReadAheadStream : public TxdStream {
public:
    // Raises as TxdFileStream when the file cannot be opened.
    explicit TxdReadAheadStream(const QString& fileName);
    ~TxdReadAheadStream() override;

    // Raises the read's error once the blocks read before it are taken.
    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FSize; }
    bool CheckedUtf8(int64_t from, int64_t count) const override { return from + count <= FCheckedEnd; }

private:
    struct TBlock {
        std::string Bytes;
        int64_t CheckedEnd = 0;  // the checked UTF-8 from the file's start ends here
    };
    void Run();

    TxdFileStream FFile;  // the reading thread's alone once it runs
    int64_t FSize = 0;
    std::mutex FMutex;
    std::condition_variable FCond;
    std::deque<TBlock> FBlocks;
    bool FEnded = false;
    bool FStop = false;
    std::exception_ptr FError;
    // The reader's side.
    TBlock FCurrent;
    size_t FOffset = 0;
    int64_t FPosition = 0;
    int64_t FCheckedEnd = 0;
    std::thread FThread;  // last: started once the rest is made
};

// Writes the bytes of an 8-bit string; nothing for an empty one.
void WriteTextToStream(TxdStream& stream, const std::string& text);
