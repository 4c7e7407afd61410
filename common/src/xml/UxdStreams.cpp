/*
 * Byte streams over memory, strings and files, with a buffering writer and a file reader that
 * works ahead on its own thread. Write reports how many bytes it took, and WriteBuffer turns a
 * short count into an exception. The buffering writer collects bytes until a chunk is full and
 * passes it to its sink, so its last bytes arrive only with Flush or its destructor. The
 * read-ahead stream passes blocks from its thread to Read through a bounded queue guarded by one
 * mutex and condition.
 */
#include "common/src/xml/UxdStreams.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/src/base/UException.h"
#include "common/src/base/UTextValue.h"

void TxdStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count > 0 && Write(buffer, count) != count)
        throw Exception(QStringLiteral("Stream write error"));
}

TxdFastMemStream::TxdFastMemStream(int32_t size) {
    // The prior capacity seeds the growth in SetCapacity, so it must not be zero. Both values
    // start at 4 or more, whatever size is asked for.
    FPriorCapacity = std::max(size / 2, 4);
    FCapacity = std::max(size, 4);
    FMemory.resize(size_t(FCapacity));
}

void TxdFastMemStream::SetCapacity(int32_t size) {
    if (FCapacity >= size)
        return;
    int64_t prior = FPriorCapacity;
    int64_t capacity = FCapacity;
    // Each step adds the previous capacity to the current one, as in a Fibonacci series: a stream
    // made with 4096 goes 4096, 6144, 10240, 16384. The sum is kept in 64 bits because it can pass
    // the int32_t limit before it is capped.
    while (capacity < size) {
        const int64_t next = prior + capacity;
        prior = capacity;
        capacity = next;
    }
    if (capacity > std::numeric_limits<int32_t>::max())
        capacity = std::numeric_limits<int32_t>::max();
    FPriorCapacity = int32_t(prior);
    FCapacity = int32_t(capacity);
    FMemory.resize(size_t(FCapacity));
}

void TxdFastMemStream::SetSize(int32_t size) {
    SetCapacity(size);
    // Memory past FSize can still hold bytes from before the stream was shrunk, so growing clears
    // it.
    if (size > FSize)
        std::memset(FMemory.data() + FSize, 0, size_t(size - FSize));
    FSize = std::max(size, 0);
    if (FPosition > FSize)
        FPosition = FSize;
}

int64_t TxdFastMemStream::Read(void* buffer, int64_t count) {
    if (FPosition < 0 || count <= 0 || FPosition >= FSize)
        return 0;
    const int64_t n = std::min<int64_t>(count, FSize - FPosition);
    std::memcpy(buffer, FMemory.data() + FPosition, size_t(n));
    FPosition += int32_t(n);
    return n;
}

int64_t TxdFastMemStream::Write(const void* buffer, int64_t count) {
    // Seek may leave the position negative; nothing is written there, and the 0 makes WriteBuffer
    // raise.
    if (FPosition < 0 || count < 0 || FPosition + count <= 0)
        return 0;
    const int64_t end = FPosition + count;
    if (end > std::numeric_limits<int32_t>::max())
        throw Exception(QStringLiteral("Out of memory: a memory stream holds less than 2 GiB"));
    if (end > FSize) {
        if (end > FCapacity)
            SetCapacity(int32_t(end));
        if (FPosition > FSize)  // a gap after a seek beyond the end is zero-filled
            std::memset(FMemory.data() + FSize, 0, size_t(FPosition - FSize));
        FSize = int32_t(end);
    }
    std::memcpy(FMemory.data() + FPosition, buffer, size_t(count));
    FPosition = int32_t(end);
    return count;
}

int64_t TxdFastMemStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t p = offset;
    if (origin == soCurrent)
        p = FPosition + offset;
    else if (origin == soEnd)
        p = FSize + offset;
    // The position is kept in 32 bits, so a far target is clamped, not wrapped. It may lie below
    // zero or beyond the end: Read then returns 0, and Write fills a gap past the end.
    FPosition =
        int32_t(std::clamp<int64_t>(p, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return FPosition;
}

TxdStringStream::TxdStringStream(const std::string& text) : TxdFastMemStream(4096) {
    if (text.size() >= size_t(std::numeric_limits<int32_t>::max()))
        throw Exception(QStringLiteral("Out of memory: a memory stream holds less than 2 GiB"));
    // Reserves the whole length at once; Write then overwrites the zeros from position 0, and the
    // seek puts the reader back at the start.
    SetSize(int32_t(text.size()));
    Write(text.data(), int64_t(text.size()));
    Seek(0, soBeginning);
}

std::string TxdStringStream::DataString() { return std::string(Memory(), size_t(Size())); }

TxdBufferWriter::TxdBufferWriter(TxdStream* sink, int32_t chunkSize) : FSink(sink), FChunkSize(std::max(chunkSize, 1)) {
    FBuffer.resize(size_t(FChunkSize));
}

TxdBufferWriter::~TxdBufferWriter() {
    try {
        // Flush writes to the sink, so the sink must outlive this writer.
        Flush(FBufferedCount);
    } catch (...) {
        // a destructor must not raise; the caller flushes to see failures
    }
}

int64_t TxdBufferWriter::Read(void*, int64_t) { throw Exception(QStringLiteral("not implemented")); }

int64_t TxdBufferWriter::Write(const void* buffer, int64_t count) {
    return BufferBytes(static_cast<const char*>(buffer), count);
}

int64_t TxdBufferWriter::BufferBytes(const char* data, int64_t count) {
    if (count <= 0)
        return 0;
    int64_t left = count;
    // With chunks of 10, 7 bytes waiting and 15 arriving, 3 bytes complete the first chunk, 10
    // make a second, and 2 stay behind. Since an exactly full buffer is written at once, fewer
    // than FChunkSize bytes remain after the loop and the copy below fits.
    while (FBufferedCount + left >= FChunkSize) {
        const int32_t take = FChunkSize - FBufferedCount;
        std::memcpy(FBuffer.data() + FBufferedCount, data, size_t(take));
        data += take;
        left -= take;
        FSink->WriteBuffer(FBuffer.data(), FChunkSize);
        FWritten += FChunkSize;
        FBufferedCount = 0;
    }
    std::memcpy(FBuffer.data() + FBufferedCount, data, size_t(left));
    FBufferedCount += int32_t(left);
    return count;
}

// The stream cannot be moved: whatever is asked, the answer is the number of bytes accepted so
// far, written or still waiting.
int64_t TxdBufferWriter::Seek(int64_t, TSeekOrigin) { return FWritten + FBufferedCount; }

void TxdBufferWriter::Flush(int32_t count) {
    count = std::clamp(count, 0, FBufferedCount);
    if (count == 0)
        return;
    // The counters change only after the sink has taken the bytes, so a raised error leaves them
    // in the buffer. After a partial flush the rest moves to the front, where BufferBytes goes on
    // appending.
    FSink->WriteBuffer(FBuffer.data(), count);
    FWritten += count;
    std::memmove(FBuffer.data(), FBuffer.data() + count, size_t(FBufferedCount - count));
    FBufferedCount -= count;
}

TxdFileStream::TxdFileStream(const QString& fileName, TMode mode) : FFile(fileName) {
    // The parser reads whole chunks: a buffer of the file's own would only copy them.
    const bool ok = mode == fmOpenRead ? FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
                                       : FFile.open(QIODevice::WriteOnly | QIODevice::Truncate);
    if (!ok)
        throw Exception(QStringLiteral("Cannot open file \"") + fileName + QStringLiteral("\". ") +
                        FFile.errorString());
}

int64_t TxdFileStream::Read(void* buffer, int64_t count) {
    const qint64 n = FFile.read(static_cast<char*>(buffer), count);
    if (n < 0)
        throw Exception(QStringLiteral("Cannot read file \"") + FFile.fileName() + QStringLiteral("\". ") +
                        FFile.errorString());
    return n;
}

int64_t TxdFileStream::Write(const void* buffer, int64_t count) {
    // QFile returns -1 on failure, which WriteBuffer sees as a wrong count and raises.
    return FFile.write(static_cast<const char*>(buffer), count);
}

int64_t TxdFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    if (origin == soCurrent && offset == 0)
        return FFile.pos();
    int64_t p = offset;
    if (origin == soCurrent)
        p = FFile.pos() + offset;
    else if (origin == soEnd)
        p = FFile.size() + offset;
    FFile.seek(p);
    return FFile.pos();
}

namespace {

// Up to 4 blocks of 1 MiB wait in the queue; then the thread pauses until Read takes one.
constexpr size_t ReadAheadBlock = size_t(1) << 20;
constexpr size_t ReadAheadBlocks = 4;

}  // namespace

// The thread starts during construction, so the members Run uses must be declared before FThread,
// as members are built in declaration order. From then on the file belongs to the thread alone.
TxdReadAheadStream::TxdReadAheadStream(const QString& fileName)
    : FFile(fileName, TxdFileStream::fmOpenRead), FSize(FFile.Size()), FThread([this] { Run(); }) {}

TxdReadAheadStream::~TxdReadAheadStream() {
    {
        std::lock_guard lock(FMutex);
        // Set under the mutex, so that the thread cannot miss the notification between testing its
        // condition and going to sleep. The join must follow, because Run uses the members.
        FStop = true;
    }
    FCond.notify_all();
    FThread.join();
}

// Reads the file block by block and checks its UTF-8 on the way. Each block is queued with the
// file offset up to which the text is known to be valid.
void TxdReadAheadStream::Run() {
    std::string cut;  // a sequence the last block cut short
    int64_t at = 0;
    int64_t checked = 0;
    bool valid = true;
    try {
        while (true) {
            // No more than the file holds, and a byte to find its end.
            size_t want = ReadAheadBlock;
            // For a file of 10 bytes the first request is 11 and gets 10; the next asks for 1 and
            // gets none, which marks the end. A file that has grown past FSize is read on in full
            // blocks.
            if (const int64_t left = FSize - at; left >= 0 && uint64_t(left) < want)
                want = size_t(left) + 1;
            std::string bytes(want, '\0');
            size_t got = 0;
            for (int64_t n;
                 got < bytes.size() && (n = FFile.Read(bytes.data() + got, int64_t(bytes.size() - got))) > 0;)
                got += size_t(n);
            bytes.resize(got);
            const int64_t start = at;
            at += int64_t(got);
            if (valid && got > 0) {
                // The block after the sequence the last one cut short.
                std::string joined;
                const std::string& view = cut.empty() ? bytes : (joined = cut + bytes);
                bool cutShort = false;
                const qsizetype bad =
                    FirstInvalidUtf8(QByteArrayView(view.data(), qsizetype(view.size())), 0, cutShort);
                if (bad < 0) {
                    checked = at;
                    cut.clear();
                } else {
                    // The index found counts from the start of the carried-over bytes, which lie
                    // before this block. With start 1048576, 2 bytes carried over and a fault at
                    // index 5, the valid text ends at 1048579.
                    checked = start - int64_t(cut.size()) + bad;
                    cut = view.substr(size_t(bad));
                    valid = cutShort;  // else nothing after it is vouched for
                }
            }
            std::unique_lock lock(FMutex);
            FCond.wait(lock, [this] { return FBlocks.size() < ReadAheadBlocks || FStop; });
            if (FStop)
                return;
            // The end is signalled only after the wait, under the lock; blocks still queued are
            // read before Read looks at FEnded.
            if (got == 0) {
                FEnded = true;
                FCond.notify_all();
                return;
            }
            FBlocks.push_back({std::move(bytes), checked});
            FCond.notify_all();
        }
    } catch (...) {
        std::lock_guard lock(FMutex);
        // An exception must not leave the thread function, which would end the program; it is kept
        // for Read to raise in the caller's thread.
        FError = std::current_exception();
        FEnded = true;
        FCond.notify_all();
    }
}

int64_t TxdReadAheadStream::Read(void* buffer, int64_t count) {
    int64_t done = 0;
    while (done < count) {
        if (FOffset >= FCurrent.Bytes.size()) {
            std::unique_lock lock(FMutex);
            FCond.wait(lock, [this] { return !FBlocks.empty() || FEnded; });
            if (FBlocks.empty()) {
                // Bytes already copied are returned first, and the error is raised by the next
                // call, when nothing was read.
                if (FError && done == 0)
                    std::rethrow_exception(FError);
                break;
            }
            FCurrent = std::move(FBlocks.front());
            FBlocks.pop_front();
            FOffset = 0;
            FCheckedEnd = FCurrent.CheckedEnd;
            // Wakes the thread, which may be waiting for room in the queue. The lock ends with
            // this block, so the copying below does not hold it up.
            FCond.notify_all();
        }
        const size_t n = std::min(size_t(count - done), FCurrent.Bytes.size() - FOffset);
        std::memcpy(static_cast<char*>(buffer) + done, FCurrent.Bytes.data() + FOffset, n);
        FOffset += n;
        done += int64_t(n);
        FPosition += int64_t(n);
    }
    return done;
}

int64_t TxdReadAheadStream::Write(const void*, int64_t) {
    throw Exception(QStringLiteral("A stream read ahead is not written"));
}

int64_t TxdReadAheadStream::Seek(int64_t offset, TSeekOrigin origin) {
    // Only a seek to the current position succeeds, which lets callers ask for it with offset 0
    // from soCurrent.
    const int64_t to = origin == soCurrent ? FPosition + offset : origin == soEnd ? FSize + offset : offset;
    if (to != FPosition)
        throw Exception(QStringLiteral("A stream read ahead moves only forward as it is read"));
    return FPosition;
}

void WriteTextToStream(TxdStream& stream, const std::string& text) {
    if (!text.empty())
        stream.WriteBuffer(text.data(), int64_t(text.size()));
}
