/*
 * Encodes text, gathers the bytes in FPending and hands them in large pieces to a replacement file
 * that takes the target's place at the end. A run is OpenFile, then any number of writes, then
 * AfterWork to commit or CancelFile to drop the output. The target's lock is held from OpenFile
 * until either of these ends the run. ANSI text goes through a cached code page encoder that can
 * report characters it cannot hold; the other encodings are appended directly. Write errors of the
 * file reach callers as EWriteError.
 */
#include "framework/engine/UFlatFileWriter.h"

#include "common/src/base/UException.h"
#include "framework/engine/UColumnText.h"
#include "framework/engine/UWriteError.h"
#include "platform/UAnsiCodePage.h"
#include "platform/USafeFile.h"

// Output that AfterWork has not committed is dropped here, along with the lock.
TFlatFileWriter::~TFlatFileWriter() { CancelFile(); }

void TFlatFileWriter::OpenFile() {
    // Ends an unfinished earlier run first, so its pending bytes can not land in the new file and
    // its lock is released.
    CancelFile();
    FEncoding = WriterEncodingFromName(FEncodingName);
    FAnsiEncoder.reset();  // a run takes the code page as it is now
    FAnsiEncoderFor = QString();
    if (FExpandedFileName.isEmpty())
        throw Exception(QStringLiteral("No output file name"));
    CheckTarget();
    ForceFileDirectory();
    // Another run writing this target now would lose one run's records.
    LockTarget();  // given up by CancelFile when the open fails
    auto stream = std::make_unique<TFileReplacement>(FExpandedFileName);
    stream->Open();
    // Kept only once Open has succeeded, so IsFileOpen stays false after a failed open.
    FStream = std::move(stream);
    WriteBom();
}

void TFlatFileWriter::WriteBom() {
    const QByteArray bom = WriterEncodingBom(FEncoding);
    if (!bom.isEmpty() && FStream)
        WriteEncoded(bom.constData(), bom.size());
}

namespace {
constexpr qsizetype kFlushSize = 64 * 1024;
constexpr qsizetype kTextPiece = 64 * 1024;  // UTF-16 units
constexpr qsizetype kKeptRoom = 4 * 1024 * 1024;
}  // namespace

void TFlatFileWriter::WriteText(QStringView text) {
    if (!FStream)
        throw Exception(QStringLiteral("No open output file: ") + FExpandedFileName);
    if (TCodePageEncoder* encoder = AnsiEncoder()) {
        const qsizetype start = FPending.size();
        const qsizetype bad = encoder->Append(text, FPending);
        if (bad >= 0) {
            // Takes back whatever Append added before the bad character, so the text is either
            // refused whole or encoded again from its start with escapes.
            FPending.resize(start);
            if (FUnencodable == TUnencodable::Refuse)
                throw Exception(QStringLiteral("The encoding ") + EncodingText() + QStringLiteral(" of \"") +
                                FExpandedFileName + QStringLiteral("\" cannot hold ") + CharacterText(text, bad) +
                                QLatin1Char('.'));
            AppendEscapingUnencodable(text);
        }
    } else {
        // A long text goes in pieces, so no more than a piece's bytes are held.
        while (text.size() > kTextPiece) {
            qsizetype piece = kTextPiece;
            // If unit 65535 is a high surrogate and unit 65536 its low half, the piece grows to
            // 65537 units. The loop condition guarantees that text[piece] exists.
            if (QChar::isHighSurrogate(text[piece - 1].unicode()) && QChar::isLowSurrogate(text[piece].unicode()))
                ++piece;  // a pair is never split
            AppendWriterText(FEncoding, text.first(piece), FPending);
            text = text.sliced(piece);
            FlushOutput();
        }
        AppendWriterText(FEncoding, text, FPending);
    }
    if (FPending.size() >= kFlushSize)
        FlushOutput();
}

void TFlatFileWriter::SetUnencodable(TUnencodable handling) {
    FUnencodable = handling;
    FAnsiEncoder.reset();  // made again for the new handling
    FAnsiEncoderFor = QString();
}

TCodePageEncoder* TFlatFileWriter::AnsiEncoder() const {
    // FAnsiEncoderFor is null until the encoding was looked at.
    if (!FAnsiEncoderFor.isNull() && FAnsiEncoderFor == FEncodingName)
        return FAnsiEncoder.get();
    FAnsiEncoder.reset();
    FAnsiEncoderFor = FEncodingName;
    // The encoder is also told whether characters will be escaped, which is why SetUnencodable
    // discards the cached one.
    if (WriterEncodingFromName(FEncodingName) == TWriterEncoding::Ansi)
        FAnsiEncoder = std::make_unique<TCodePageEncoder>(AnsiCodePage::Name(), FUnencodable != TUnencodable::Refuse);
    return FAnsiEncoder.get();
}

void TFlatFileWriter::AppendEscapingUnencodable(QStringView text) {
    static const char kHex[] = "0123456789ABCDEF";
    TCodePageEncoder* encoder = AnsiEncoder();
    const qsizetype n = text.size();
    qsizetype run = 0;
    auto escapeUnit = [this](char16_t u) {
        FPending += "\\u";
        // Takes the four hex digits from the highest down: 0x20AC gives 2, 0, A, C.
        for (int shift = 12; shift >= 0; shift -= 4)
            FPending += kHex[(u >> shift) & 15];
    };
    for (qsizetype i = 0; i < n;) {
        const char16_t u = text[i].unicode();
        // An unpaired surrogate counts as a character of its own, one unit wide.
        const bool pair = QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode());
        const char32_t c = pair ? QChar::surrogateToUcs4(u, text[i + 1].unicode()) : char32_t(u);
        const qsizetype width = pair ? 2 : 1;
        if (u < 0x80 || encoder->CanEncode(c)) {
            i += width;
            continue;
        }
        encoder->Append(text.mid(run, i - run), FPending);
        if (FUnencodable == TUnencodable::JsonEscape) {
            escapeUnit(u);
            if (pair)
                escapeUnit(text[i + 1].unicode());
        } else {
            FPending += "&#x" + QByteArray::number(quint32(c), 16).toUpper() + ';';
        }
        i += width;
        run = i;
    }
    // Writes the stretch after the last escape, or the whole text when nothing was escaped.
    encoder->Append(text.mid(run), FPending);
}

bool TFlatFileWriter::CanEncode(char32_t c) const {
    TCodePageEncoder* encoder = AnsiEncoder();
    // No encoder means a Unicode encoding, so nothing is refused.
    return !encoder || encoder->CanEncode(c);
}

qsizetype TFlatFileWriter::FirstUnencodable(QStringView text) const {
    TCodePageEncoder* encoder = AnsiEncoder();
    return encoder ? encoder->FirstUnencodable(text) : -1;
}

void TFlatFileWriter::CheckEncodable(int columnIndex, QStringView value) const {
    const qsizetype bad = FirstUnencodable(value);
    if (bad < 0)
        return;
    throw Exception(QStringLiteral("The value of ") + ColumnText(columnIndex, FColumnNames.value(columnIndex)) +
                    QStringLiteral(" holds ") + CharacterText(value, bad) + QStringLiteral(", which the encoding ") +
                    EncodingText() + QStringLiteral(" cannot hold."));
}

QString TFlatFileWriter::EncodingText() const {
    if (AnsiEncoder())
        return AnsiCodePage::Name().toLower();
    return FEncodingName;
}

void TFlatFileWriter::WriteEncoded(const char* data, qsizetype size) {
    if (!FStream)
        throw Exception(QStringLiteral("No open output file: ") + FExpandedFileName);
    if (size >= kFlushSize) {
        // Large pieces go straight to the file, without a copy.
        FlushOutput();
        WriteToStream(data, size);
        return;
    }
    FPending.append(data, size);
    if (FPending.size() >= kFlushSize)
        FlushOutput();
}

char* TFlatFileWriter::AppendSpace(qsizetype size) {
    if (!FStream)
        throw Exception(QStringLiteral("No open output file: ") + FExpandedFileName);
    const qsizetype used = FPending.size();
    FPending.resize(used + size);
    // Growing FPending may move its buffer, so the pointer is taken after the resize.
    return FPending.data() + used;
}

void TFlatFileWriter::EndAppend() {
    if (FPending.size() >= kFlushSize)
        FlushOutput();
}

void TFlatFileWriter::FlushOutput() {
    if (!FStream || FPending.isEmpty())
        return;
    try {
        WriteToStream(FPending.constData(), FPending.size());
    } catch (const EWriteError&) {
        // Dropped so that a later flush does not send the same bytes again after part of them may
        // have been written.
        FPending.resize(0);
        throw;
    }
    FPending.resize(0);
    // resize(0) keeps the allocated room, so a buffer that has grown beyond 4 MB is replaced by an
    // empty one.
    if (FPending.capacity() > kKeptRoom)
        FPending = QByteArray();  // the room of a long line is not kept
}

void TFlatFileWriter::WriteToStream(const char* data, qsizetype size) {
    try {
        FStream->Write(data, size);
    } catch (const EFileError& e) {
        throw EWriteError(e.Message());
    }
}

void TFlatFileWriter::AfterWork() {
    if (!FStream)
        return;
    try {
        // The last gathered bytes must reach the temporary file before Commit puts it in place.
        FlushOutput();
        FStream->Commit(true);
    } catch (const EFileError& e) {
        // Cancelling also gives up the lock, so a failed commit does not leave the target locked.
        CancelFile();
        throw EWriteError(e.Message());
    } catch (const EWriteError&) {
        CancelFile();
        throw;
    }
    FStream.reset();
    // Released only after the commit, so another run can not take the target while it is being
    // replaced.
    UnlockTarget();
}

// Can be called at any time, even with no file open: it then only empties the buffer and unlocks.
void TFlatFileWriter::CancelFile() {
    FPending.resize(0);
    if (FStream) {
        FStream->Cancel();
        FStream.reset();
    }
    UnlockTarget();
}
