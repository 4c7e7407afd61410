#pragma once
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "formats/txt/UUtf8Fields.h"

// Leaves the bytes a buffer grows by as they are: they are read into at once.
template <class T>
struct TUninitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TUninitAllocator<U>;
    };
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// A run of whole lines of a delimited UTF-8 file, split into records of one
// line each.
struct TTxtBlock {
    qint64 Offset = 0;                               // file offset of Data's first byte
    std::vector<char, TUninitAllocator<char>> Data;  // whole lines, with their line breaks
    std::vector<char> Unquoted;                      // values that held doubled quotes
    std::vector<TUtf8Span> Spans;
    // First span of each split record, then the end of the last one.
    std::vector<std::uint32_t> Records;
    // Offset in Data of the first line that was not split (not valid UTF-8,
    // or a quoted value runs on past its line break); -1: every line was.
    qsizetype StopAt = -1;
    // What the block's finisher made of the records: their bytes one after
    // the other, and per record the end of its bytes, with kNotEncoded set
    // for a record it left (empty when there is no finisher).
    std::vector<char> Encoded;
    std::vector<std::uint64_t> EncodedEnds;
    static constexpr std::uint64_t kNotEncoded = std::uint64_t(1) << 63;

    qsizetype RecordCount() const { return Records.empty() ? 0 : qsizetype(Records.size()) - 1; }
};

// Reads the lines of a byte range of a UTF-8 file on a thread of its own and
// splits them on worker threads, as TUtf8Fields::Split splits one line; hands
// the blocks out in file order.
//
// A block ends after an LF, or after a CR not followed by LF, so no line and
// no CR LF is cut. Lines end at CR LF, LF or a lone CR. The blocks in flight
// are bounded, so memory stays flat whatever the file's size. Each side
// waits on its own condition and is woken only when it can go on.
class TTxtBlockSplitter {
public:
    static constexpr qint64 kBlockSize = 262144;
    // Runs on a worker after a block was split.
    using TFinisher = std::function<void(TTxtBlock&)>;

    // Reading starts at once. workers >= 1. Raises std::system_error when
    // the threads cannot be started.
    TTxtBlockSplitter(const QString& fileName, qint64 begin, qint64 end, char delimiter, char quote, int workers,
                      qint64 blockSize = kBlockSize, TFinisher finisher = {});
    // Stops the threads (also while blocks are still unread).
    ~TTxtBlockSplitter();
    TTxtBlockSplitter(const TTxtBlockSplitter&) = delete;
    TTxtBlockSplitter& operator=(const TTxtBlockSplitter&) = delete;

    // The next block in file order; nullptr after the last. Raises Exception
    // when the file could not be read.
    std::unique_ptr<TTxtBlock> Next();
    // Gives a block back for reuse of its memory.
    void Recycle(std::unique_ptr<TTxtBlock> block);

    // Splits the lines of block->Data (for the workers, and for tests).
    static void SplitBlock(TTxtBlock& block, char delimiter, char quote);

private:
    void Stop();
    void ReadLoop();
    void WorkLoop();
    std::unique_ptr<TTxtBlock> TakeFree();
    void Fail(std::exception_ptr error);

    QString FFileName;
    qint64 FBegin;
    qint64 FEnd;
    char FDelimiter;
    char FQuote;
    qint64 FBlockSize;
    std::size_t FMaxInFlight;
    TFinisher FFinisher;

    std::mutex FMutex;
    std::condition_variable FRoomCv;   // the reader: a block was handed out
    std::condition_variable FWorkCv;   // the workers: a block to split
    std::condition_variable FReadyCv;  // the caller: the next block is split
    bool FStopping = false;
    bool FReadDone = false;  // every block was queued
    bool FCallerWaits = false;
    std::exception_ptr FError;
    std::uint64_t FQueued = 0;     // blocks read so far
    std::uint64_t FHandedOut = 0;  // blocks given to the caller
    std::deque<std::pair<std::uint64_t, std::unique_ptr<TTxtBlock>>> FToSplit;
    // Split blocks by their number less FHandedOut (a ring of FMaxInFlight).
    std::vector<std::unique_ptr<TTxtBlock>> FSplit;
    std::vector<std::unique_ptr<TTxtBlock>> FFree;
    std::vector<std::thread> FThreads;
};
