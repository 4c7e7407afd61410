/*
 * Reads a byte range of a file on one thread, cuts it into blocks at line breaks, splits the
 * blocks on worker threads and hands them out in file order. The reader numbers each block and
 * queues it in FToSplit; a worker puts it, once split, in the FSplit slot of its number modulo
 * FMaxInFlight, where Next waits for the number due. FMutex guards the queues, counters and flags
 * these threads share. Blocks given to Recycle are filled again by the reader.
 */
#include "formats/txt/UTxtBlockSplitter.h"

#include <QFile>
#include <algorithm>
#include <cstring>

#include "common/src/base/UException.h"
#include "framework/core/ULineBreak.h"
#include "framework/core/UTextEncoding.h"

namespace {

// Where a block of data may end: after its last LF, or after a CR whose next
// byte is known not to be LF; 0 when no such place lies at or after from.
template <class Buffer>
qsizetype FindCut(const Buffer& data, qsizetype from) {
    const qsizetype size = qsizetype(data.size());
    // A CR in the last byte is no cut, as its LF may come with the next read: "a\nb\r" is cut at
    // 2, after the LF.
    for (qsizetype i = size - 1; i >= from && i >= 0; --i) {
        if (data[size_t(i)] == '\n')
            return i + 1;
        if (data[size_t(i)] == '\r' && i + 1 < size)
            return i + 1;  // data[i + 1] is no LF: the scan would have stopped there
    }
    return 0;
}

using TextLines::FindLineBreak;

}  // namespace

TTxtBlockSplitter::TTxtBlockSplitter(const QString& fileName, qint64 begin, qint64 end, char delimiter, char quote,
                                     int workers, qint64 blockSize, TFinisher finisher)
    : FFileName(fileName), FBegin(begin), FEnd(end), FDelimiter(delimiter), FQuote(quote),
      FBlockSize(blockSize > 0 ? blockSize : kBlockSize), FMaxInFlight(std::size_t(std::max(workers, 1) + 3)),
      FFinisher(std::move(finisher)), FSplit(FMaxInFlight) {
    try {
        FThreads.emplace_back([this] { ReadLoop(); });
        for (int i = 0; i < std::max(workers, 1); ++i)
            FThreads.emplace_back([this] { WorkLoop(); });
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a joinable
        // std::thread ends the program.
        Stop();  // the threads that did start
        throw;
    }
}

TTxtBlockSplitter::~TTxtBlockSplitter() { Stop(); }

void TTxtBlockSplitter::Stop() {
    {
        // Set under the mutex, so that a thread between testing its condition and going to sleep
        // cannot miss the wake-up.
        std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FRoomCv.notify_all();
    FWorkCv.notify_all();
    FReadyCv.notify_all();
    for (std::thread& t : FThreads)
        t.join();
    FThreads.clear();
}

std::unique_ptr<TTxtBlock> TTxtBlockSplitter::TakeFree() {
    std::lock_guard lock(FMutex);
    if (FFree.empty())
        return std::make_unique<TTxtBlock>();
    // Still holds its old contents: ReadLoop sets Data and Offset anew, SplitBlock clears the
    // lists.
    auto block = std::move(FFree.back());
    FFree.pop_back();
    return block;
}

void TTxtBlockSplitter::Recycle(std::unique_ptr<TTxtBlock> block) {
    if (!block)
        return;
    std::lock_guard lock(FMutex);
    FFree.push_back(std::move(block));
}

void TTxtBlockSplitter::Fail(std::exception_ptr error) {
    {
        std::lock_guard lock(FMutex);
        // The first error wins. FReadDone also lets idle workers leave once the queue is empty.
        if (!FError)
            FError = error;
        FReadDone = true;
    }
    FWorkCv.notify_all();
    FReadyCv.notify_all();
}

void TTxtBlockSplitter::ReadLoop() {
    try {
        QFile file(FFileName);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(FBegin))
            throw Exception(QStringLiteral("Cannot read file \"") + FFileName + QStringLiteral("\"."));
        qint64 pos = FBegin;         // next byte to read
        qint64 blockStart = FBegin;  // file offset of the next block
        std::vector<char> carry;     // the start of a line the last block did not take
        while (pos < FEnd || !carry.empty()) {
            {
                std::unique_lock lock(FMutex);
                FRoomCv.wait(lock, [this] { return FStopping || FQueued - FHandedOut < FMaxInFlight; });
                if (FStopping)
                    return;
            }
            std::unique_ptr<TTxtBlock> block = TakeFree();
            auto& data = block->Data;
            data.assign(carry.begin(), carry.end());
            qsizetype cut = 0;
            // A line longer than a block makes Data grow read by read: with blocks of 10 bytes and
            // the first LF at index 24, the third read finds it and the cut is 25.
            while (pos < FEnd) {
                const qint64 n = std::min(FBlockSize, FEnd - pos);
                const qsizetype old = qsizetype(data.size());
                data.resize(size_t(old + n));
                if (file.read(data.data() + old, n) != n)
                    throw Exception(QStringLiteral("Cannot read file \"") + FFileName +
                                    QStringLiteral("\" at offset ") + QString::number(pos));
                pos += n;
                // Looks again at the byte before the new data: a CR there can be judged now that
                // its next byte is known.
                cut = FindCut(data, std::max<qsizetype>(old - 1, 0));
                if (cut > 0)
                    break;
            }
            if (pos >= FEnd)
                cut = qsizetype(data.size());  // the last line needs no line break
            // The rest must be copied before the resize drops it; it heads the next block.
            carry.assign(data.begin() + cut, data.end());
            data.resize(size_t(cut));
            block->Offset = blockStart;
            blockStart += cut;
            {
                std::lock_guard lock(FMutex);
                FToSplit.emplace_back(FQueued++, std::move(block));
            }
            FWorkCv.notify_one();
        }
        {
            std::lock_guard lock(FMutex);
            FReadDone = true;
        }
        FWorkCv.notify_all();
        FReadyCv.notify_all();
    } catch (...) {
        Fail(std::current_exception());
    }
}

void TTxtBlockSplitter::WorkLoop() {
    for (;;) {
        std::pair<std::uint64_t, std::unique_ptr<TTxtBlock>> job;
        {
            std::unique_lock lock(FMutex);
            FWorkCv.wait(lock, [this] { return FStopping || !FToSplit.empty() || FReadDone; });
            // Blocks still queued when reading ends are worked off first; on a stop they are left.
            if (FStopping || FToSplit.empty())
                return;
            job = std::move(FToSplit.front());
            FToSplit.pop_front();
        }
        // Runs without the lock, since the job belongs to this worker alone until it is put in its
        // slot.
        SplitBlock(*job.second, FDelimiter, FQuote);
        if (FFinisher) {
            try {
                FFinisher(*job.second);
            } catch (...) {
                Fail(std::current_exception());
                return;
            }
        }
        bool wake = false;
        {
            std::lock_guard lock(FMutex);
            // The slot is free: with 7 slots block 9 goes to slot 2, and the reader could not
            // queue 9 before block 2 was handed out.
            FSplit[job.first % FMaxInFlight] = std::move(job.second);
            wake = FCallerWaits && job.first == FHandedOut;
        }
        if (wake)
            FReadyCv.notify_one();
    }
}

std::unique_ptr<TTxtBlock> TTxtBlockSplitter::Next() {
    std::unique_lock lock(FMutex);
    // Picked before the wait, so only one thread at a time may call Next.
    std::unique_ptr<TTxtBlock>& slot = FSplit[FHandedOut % FMaxInFlight];
    FCallerWaits = true;
    FReadyCv.wait(lock, [&] { return slot || FError || FStopping || (FReadDone && FHandedOut == FQueued); });
    FCallerWaits = false;
    // A block already in its slot goes out even after an error. FError is kept, so later calls
    // that find no block throw it again.
    if (!slot) {
        if (FError)
            std::rethrow_exception(FError);
        return nullptr;
    }
    std::unique_ptr<TTxtBlock> block = std::move(slot);
    ++FHandedOut;
    lock.unlock();
    FRoomCv.notify_one();
    return block;
}

void TTxtBlockSplitter::SplitBlock(TTxtBlock& block, char delimiter, char quote) {
    block.Spans.clear();
    block.Unquoted.clear();
    block.Records.clear();
    block.Encoded.clear();
    block.EncodedEnds.clear();
    block.StopAt = -1;
    // Record i has the spans from Records[i] up to Records[i + 1]: records of 2 and 1 values give
    // 0, 2, 3.
    block.Records.push_back(0);
    const char* const d = block.Data.data();
    const qsizetype n = qsizetype(block.Data.size());
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype end = FindLineBreak(d + pos, d + n) - d;
        qsizetype next = end;
        // CR LF counts as one break: in "a\r\nb" end is 1 and next is 3.
        if (end < n)
            next = d[end] == '\r' && end + 1 < n && d[end + 1] == '\n' ? end + 2 : end + 1;
        const std::size_t unquoted = block.Unquoted.size();
        if (!TextEncoding::IsValidUtf8(d + pos, end - pos) ||
            !TUtf8Fields::SplitLine(d + pos, end - pos, pos, delimiter, quote, block.Spans, block.Unquoted)) {
            // Takes back what the failed line may have added, so the block keeps just the whole
            // records before it; StopAt is that line's start within Data.
            block.Spans.resize(block.Records.back());
            block.Unquoted.resize(unquoted);
            block.StopAt = pos;
            return;
        }
        block.Records.push_back(std::uint32_t(block.Spans.size()));
        pos = next;
    }
}
