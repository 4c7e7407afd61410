#include "common/src/json/qlJSONStream.h"

#include <QFile>
#include <QStringDecoder>
#include <cstring>
#include <optional>
#include <vector>

#include "common/src/base/UTextValue.h"
#include "common/src/json/qlJSONParserCore.h"

using namespace qlJSONInternal;

namespace {

// The pieces of a file as the parser reads them: well-formed UTF-8 after the
// byte-order mark, a piece never ending inside a character. From the first
// byte that is not UTF-8 on, the bytes are decoded as BytesToText decodes
// them (U+FFFD for each fault) and encoded again, cut before ASCII bytes only.
class TFileInput final : public TParserInput {
public:
    TFileInput(QString fileName, QByteArray head, qsizetype pieceSize)
        : FFileName(std::move(fileName)), FHead(std::move(head)), FPieceSize(std::max<qsizetype>(1, pieceSize)) {}

    // Reads the byte-order mark and the first piece.
    void Start() {
        const QByteArrayView raw = ReadRaw(std::max<qsizetype>(FPieceSize, 4));
        const TqlJSONTextEncoding e = DetectJSONEncoding(raw);
        if (e.Encoding != TqlJSONEncoding::Utf8) {
            FOtherEncoding = true;
            FEnd = true;
            return;
        }
        const qsizetype skip = e.MarkSize;
        FRawOffset = skip;
        if (raw.size() > skip || raw.isEmpty())
            Append(QByteArrayView(raw).sliced(skip), raw.isEmpty());
    }

    bool More() override {
        const qsizetype before = Size();
        // The bytes given up go once a piece, before the next is added.
        if (FStart > 0) {
            std::memmove(FData.data(), FData.constData() + FStart, size_t(before));
            FData.resize(before);
            FStart = 0;
        }
        while (Size() == before && !FEnd) {
            if (!FDecoding && FHeadUsed >= FHead.size()) {
                ReadInPlace();
                continue;
            }
            const QByteArrayView raw = ReadRaw(FPieceSize);
            Append(raw, raw.isEmpty());
        }
        return Size() > before;
    }
    void Drop(qsizetype n) override { FStart += n; }
    const unsigned char* Data() const override {
        return reinterpret_cast<const unsigned char*>(FData.constData()) + FStart;
    }
    qsizetype Size() const override { return FData.size() - FStart; }

    bool OtherEncoding() const { return FOtherEncoding; }
    bool Ended() const { return FEnd; }
    qint64 FirstInvalid() const { return FFirstInvalid; }
    qint64 BytesRead() const { return FBytesRead; }

private:
    // The next raw bytes, at most n: the head first, then the file; empty at
    // its end. Valid until the next call: the file's bytes go into one buffer
    // used again and again (no fresh memory for every piece).
    QByteArrayView ReadRaw(qsizetype n) {
        if (FHeadUsed < FHead.size()) {
            const qsizetype take = std::min(n, FHead.size() - FHeadUsed);
            const QByteArrayView part = QByteArrayView(FHead).sliced(FHeadUsed, take);
            FHeadUsed += take;
            return part;
        }
        FRaw.resize(n);
        return QByteArrayView(FRaw).first(ReadFile(FRaw.data(), n));
    }

    // Up to n bytes of the file (past the head) at to; 0 at its end.
    qsizetype ReadFile(char* to, qsizetype n) {
        FHead = QByteArray();
        if (!FFile.isOpen()) {
            FFile.setFileName(FFileName);
            if (!FFile.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
                throw EqlJSONException(QStringLiteral("Can not open file \"") + FFileName + QStringLiteral("\": ") +
                                       FFile.errorString());
            if (FHeadUsed > 0 && !FFile.seek(FHeadUsed))
                throw EqlJSONException(QStringLiteral("Can not read file \"") + FFileName + QStringLiteral("\": ") +
                                       FFile.errorString());
        }
        const qint64 got = FFile.read(to, n);
        if (got < 0)
            throw EqlJSONException(QStringLiteral("Can not read file \"") + FFileName + QStringLiteral("\": ") +
                                   FFile.errorString());
        FBytesRead += got;
        return qsizetype(got);
    }

    // As ReadRaw and Append while the bytes are UTF-8, the file's bytes read
    // straight after those held.
    void ReadInPlace() {
        const qsizetype at = FData.size();
        FData.append(FHeld);
        const qsizetype held = FHeld.size();
        FHeld.clear();
        FData.resize(at + held + FPieceSize);
        const qsizetype got = ReadFile(FData.data() + at + held, FPieceSize);
        FData.resize(at + held + got);
        const bool last = got == 0;
        if (last)
            FEnd = true;
        const qint64 offset = FRawOffset - held;
        FRawOffset += got;
        const QByteArrayView bytes = QByteArrayView(FData).sliced(at);
        bool cutShort = false;
        const qsizetype bad = FirstInvalidUtf8(bytes, 0, cutShort);
        if (bad < 0)
            return;
        if (cutShort && !last) {
            FHeld = bytes.sliced(bad).toByteArray();
            FData.resize(at + bad);
            return;
        }
        if (FFirstInvalid < 0)
            FFirstInvalid = offset + bad;
        const QByteArray rest = bytes.sliced(bad).toByteArray();
        FData.resize(at + bad);
        FDecoding = true;
        AppendDecoded(rest, last);
    }

    // Appends raw bytes after those held back; last at the end of the file (no raw bytes).
    void Append(QByteArrayView raw, bool last) {
        if (last)
            FEnd = true;
        QByteArray joined;
        QByteArrayView bytes = raw;
        if (!FHeld.isEmpty()) {
            joined = FHeld;
            joined.append(raw);
            bytes = joined;
        }
        const qint64 offset = FRawOffset - FHeld.size();
        FRawOffset += raw.size();
        if (FDecoding) {
            AppendDecoded(bytes, last);
            return;
        }
        bool cutShort = false;
        const qsizetype bad = FirstInvalidUtf8(bytes, 0, cutShort);
        if (bad < 0 || (cutShort && !last)) {
            const qsizetype keep = bad < 0 ? bytes.size() : bad;
            FData.append(bytes.first(keep));
            FHeld = bytes.sliced(keep).toByteArray();
            return;
        }
        if (FFirstInvalid < 0)
            FFirstInvalid = offset + bad;
        FData.append(bytes.first(bad));
        FDecoding = true;
        AppendDecoded(bytes.sliced(bad), last);
    }

    // Decodes up to the last ASCII byte (before which every fault is
    // complete); the rest waits for the next piece, unless it is the last.
    void AppendDecoded(QByteArrayView bytes, bool last) {
        // Bytes held without an ASCII byte among them (binary junk) are cut
        // before a lead byte once they are many.
        constexpr qsizetype kMostHeld = qsizetype(1) << 20;
        qsizetype cut = bytes.size();
        if (!last) {
            while (cut > 0 && static_cast<unsigned char>(bytes[cut - 1]) >= 0x80)
                --cut;
            if (cut > 0)
                --cut;
            else if (bytes.size() > std::max(kMostHeld, 4 * FPieceSize))
                for (cut = bytes.size() - 1; cut > 0 && static_cast<unsigned char>(bytes[cut]) < 0xC0;)
                    --cut;
        }
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        FData.append(QString(decoder.decode(bytes.first(cut))).toUtf8());
        FHeld = bytes.sliced(cut).toByteArray();
    }

    QString FFileName;
    QFile FFile;
    QByteArray FHead;
    qsizetype FHeadUsed = 0;
    QByteArray FRaw;  // the last bytes read from the file
    qsizetype FPieceSize;
    qint64 FRawOffset = 0;  // file offset of the next raw byte
    QByteArray FData;
    qsizetype FStart = 0;  // bytes given up at the front of FData
    QByteArray FHeld;      // raw bytes kept for the next piece
    bool FDecoding = false;
    bool FOtherEncoding = false;
    bool FEnd = false;
    qint64 FFirstInvalid = -1;
    qint64 FBytesRead = 0;
};

using TP = TqlJSONParserState<true>;

// A container entered: an object (its members) or an array (its elements).
struct TLevel {
    enum class TState { Before, Pending, Closing };
    bool IsObject = false;
    TState State = TState::Before;
    char16_t Pending = 0;  // the first character of the next element, read
    TP::TObjectStep Step;  // objects
    TPlace Start;          // arrays
    QString Name;          // the member entered, for the check of a later one
    qsizetype Index = 0;   // arrays: elements read
};

}  // namespace

struct TqlJSONDocumentStream::TImpl {
    TImpl(const QString& fileName, QByteArray head, qsizetype pieceSize)
        : Input(fileName, std::move(head), pieceSize), Parser(nullptr, 0, TqlJSONDuplicates::KeepLast, false),
          PieceSize(std::max<qsizetype>(16, pieceSize)) {
        Input.Start();
        Parser.Input = &Input;
        Parser.Text = Input.Data();
        Parser.Length = Input.Size();
        Parser.SetWholeFile(true);
    }

    TFileInput Input;
    TP Parser;
    qsizetype PieceSize;
    qint64 Dropped = 0;
    std::vector<TLevel> Levels;
    // A flat element was read: what follows it is read at the next step, since
    // reading on may load a piece and move the bytes its members view.
    bool FlatEndPending = false;

    void Settle() {
        if (!FlatEndPending)
            return;
        FlatEndPending = false;
        AfterValue();
    }

    // Gives up the bytes read, once they are a piece or more.
    void Compact() {
        if (Parser.Cursor < PieceSize)
            return;
        qsizetype drop = Parser.Cursor - 8;
        const unsigned char* d = Input.Data();
        while (drop > 0 && (d[drop] & 0xC0) == 0x80)
            --drop;
        for (TLevel& l : Levels) {
            Parser.Pin(l.Start);
            Parser.Pin(l.Step.Start);
        }
        Parser.Rebase(drop);
        Dropped += drop;
    }

    // Enters the container whose first character c was read.
    void Open(char16_t c) {
        Parser.EnterLevel();
        TLevel l;
        l.IsObject = c == u'{';
        if (l.IsObject)
            l.Step = Parser.ObjectBegin();
        else
            l.Start = Parser.Here();
        Levels.push_back(std::move(l));
    }

    // The first character of the next value in the innermost container
    // (name: its member name); false at the end of its values.
    bool NextChild(char16_t& c, QString* name = nullptr) {
        TLevel& l = Levels.back();
        if (l.State == TLevel::TState::Closing)
            return false;
        if (l.IsObject) {
            QString n;
            uint32_t hash = 0;
            if (!Parser.ObjectName(l.Step, n, hash)) {
                l.State = TLevel::TState::Closing;
                return false;
            }
            c = Parser.ValueStart();
            if (!TP::StartsValue(c))
                Parser.FailMissingValue(l.Step);
            if (name)
                *name = std::move(n);
            return true;
        }
        if (l.State == TLevel::TState::Pending) {
            l.State = TLevel::TState::Before;
            c = l.Pending;
            return true;
        }
        c = Parser.ValueStart();
        if (TP::StartsValue(c))
            return true;
        l.State = TLevel::TState::Closing;
        return false;
    }

    // A value of the innermost container was read: on to the next.
    void AfterValue() {
        if (Levels.empty())
            return;
        TLevel& l = Levels.back();
        if (l.IsObject) {
            if (!Parser.ObjectNext(l.Step))
                l.State = TLevel::TState::Closing;
            return;
        }
        ++l.Index;
        l.State = Parser.ArrayNext() ? TLevel::TState::Before : TLevel::TState::Closing;
    }

    // Leaves the innermost container at its end.
    void Close() {
        TLevel& l = Levels.back();
        if (l.IsObject)
            Parser.ObjectEnd(l.Step);
        else
            Parser.ArrayEnd(l.Start);
        Parser.LeaveLevel();
        Levels.pop_back();
        AfterValue();
    }

    // Reads past the value whose first character c was read.
    void Skip(char16_t c) {
        if (c != u'{' && c != u'[') {
            Parser.ParseValueAt(c);
            AfterValue();
            return;
        }
        const size_t depth = Levels.size();
        Open(c);
        while (Levels.size() > depth) {
            char16_t v;
            if (!NextChild(v)) {
                Close();
                continue;
            }
            Compact();
            if (v == u'{' || v == u'[') {
                Open(v);
            } else {
                Parser.ParseValueAt(v);
                AfterValue();
            }
        }
    }

    // Goes into the value whose first character c was read.
    TqlJSONKind Enter(char16_t c) {
        if (c == u'{' || c == u'[') {
            Open(c);
            return c == u'{' ? TqlJSONKind::Object : TqlJSONKind::Array;
        }
        return TqlJSONKind::String;
    }

    // After the root value: blanks and comments, then what the whole parse
    // trims away (characters up to U+0020) to the end of the file.
    void CheckRest() {
        const char16_t c = Parser.RestStart();
        if (c == 0) {
            // The end, or a NUL, which ends the text for the whole parse too;
            // the bytes after a NUL are still read, so that bytes that are not
            // UTF-8 among them are reported as the whole text's decoding reports them.
            while (!Parser.AtEnd()) {
                Compact();
                Parser.ReadChar();
            }
            return;
        }
        std::optional<EqlJSONParseError> error;
        try {
            Parser.Fail("Unexpected text after the value \"%1\"", c);
        } catch (const EqlJSONParseError& e) {
            error = e;
        }
        if (c > 0x20)
            throw *error;
        for (;;) {
            Compact();
            const char16_t next = Parser.ReadChar();
            if (next == 0 && Parser.AtEnd())
                return;
            if (next > 0x20)
                throw *error;
        }
    }
};

TqlJSONDocumentStream::TqlJSONDocumentStream(const QString& fileName, QByteArray head, qsizetype pieceSize)
    : FImpl(std::make_unique<TImpl>(fileName, std::move(head), pieceSize)) {}

TqlJSONDocumentStream::~TqlJSONDocumentStream() = default;

bool TqlJSONDocumentStream::IsUtf8() const { return !FImpl->Input.OtherEncoding(); }

TqlJSONKind TqlJSONDocumentStream::EnterRoot() {
    const char16_t c = FImpl->Parser.ValueStart();
    if (!TP::StartsValue(c))
        return TqlJSONKind::Undefined;
    return FImpl->Enter(c);
}

TqlJSONKind TqlJSONDocumentStream::EnterMember(const QString& name) {
    TImpl& s = *FImpl;
    s.Settle();
    if (s.Levels.empty() || !s.Levels.back().IsObject)
        return TqlJSONKind::Undefined;
    for (;;) {
        char16_t c;
        QString member;
        if (!s.NextChild(c, &member))
            return TqlJSONKind::Undefined;
        if (member == name) {
            s.Levels.back().Name = name;
            return s.Enter(c);
        }
        s.Skip(c);
        s.Compact();
    }
}

TqlJSONKind TqlJSONDocumentStream::EnterElement(qsizetype index) {
    TImpl& s = *FImpl;
    s.Settle();
    if (s.Levels.empty() || s.Levels.back().IsObject)
        return TqlJSONKind::Undefined;
    for (;;) {
        char16_t c;
        if (!s.NextChild(c))
            return TqlJSONKind::Undefined;
        if (s.Levels.back().Index == index)
            return s.Enter(c);
        s.Skip(c);
        s.Compact();
    }
}

bool TqlJSONDocumentStream::HasElement() {
    TImpl& s = *FImpl;
    s.Settle();
    if (s.Levels.empty() || s.Levels.back().IsObject)
        return false;
    TLevel& l = s.Levels.back();
    if (l.State == TLevel::TState::Pending)
        return true;
    char16_t c;
    if (!s.NextChild(c)) {
        s.Close();
        return false;
    }
    TLevel& now = s.Levels.back();
    now.Pending = c;
    now.State = TLevel::TState::Pending;
    return true;
}

std::unique_ptr<TqlJSONValue> TqlJSONDocumentStream::NextElement(QByteArray* text) {
    TImpl& s = *FImpl;
    if (!HasElement())
        return nullptr;
    s.Compact();
    TLevel& l = s.Levels.back();
    l.State = TLevel::TState::Before;
    // The element's first character is read already; the bytes held only grow while it is parsed.
    const qsizetype at = s.Parser.Cursor - 1;
    std::unique_ptr<TqlJSONValue> value = s.Parser.ParseValueAt(l.Pending);
    if (text)
        *text = QByteArray(reinterpret_cast<const char*>(s.Input.Data()) + at, s.Parser.Cursor - at);
    s.AfterValue();
    return value;
}

bool TqlJSONDocumentStream::NextFlatElement(TqlJSONFlatObject& flat, QByteArrayView* text) {
    TImpl& s = *FImpl;
    if (!HasElement() || s.Levels.back().Pending != u'{')
        return false;
    s.Compact();
    // A piece more when the object may run past the bytes held.
    constexpr qsizetype kWindow = 65536;
    const qsizetype at = s.Parser.Cursor - 1;
    qsizetype length = flat.ScanPrefix(QByteArrayView(s.Input.Data() + at, s.Input.Size() - at));
    if (length < 0 && s.Input.Size() - at < kWindow && !s.Input.Ended()) {
        const bool more = s.Input.More();
        s.Parser.Text = s.Input.Data();
        s.Parser.Length = s.Input.Size();
        if (more)
            length = flat.ScanPrefix(QByteArrayView(s.Input.Data() + at, s.Input.Size() - at));
    }
    if (length < 0)
        return false;
    if (text)
        *text = QByteArrayView(s.Input.Data() + at, length);
    s.Parser.PassOver(at + length, flat.LineFeeds(), at + flat.LastLineFeed());
    s.Levels.back().State = TLevel::TState::Before;
    s.FlatEndPending = true;
    return true;
}

bool TqlJSONDocumentStream::SkipElement() {
    TImpl& s = *FImpl;
    if (!HasElement())
        return false;
    s.Compact();
    TLevel& l = s.Levels.back();
    l.State = TLevel::TState::Before;
    s.Skip(l.Pending);
    return true;
}

void TqlJSONDocumentStream::Finish() {
    TImpl& s = *FImpl;
    s.Settle();
    while (!s.Levels.empty()) {
        TLevel& l = s.Levels.back();
        char16_t c;
        QString member;
        if (!s.NextChild(c, &member)) {
            s.Close();
            continue;
        }
        if (l.IsObject && !l.Name.isEmpty() && member == l.Name)
            s.Parser.Fail(QStringLiteral("The member \"%1\" is repeated; its first value was read, the whole "
                                         "document keeps the last")
                              .arg(member));
        s.Skip(c);
        s.Compact();
    }
    s.CheckRest();
}

qsizetype TqlJSONDocumentStream::ElementIndex() const {
    const auto& levels = FImpl->Levels;
    return levels.empty() || levels.back().IsObject ? 0 : levels.back().Index + (FImpl->FlatEndPending ? 1 : 0);
}

qint64 TqlJSONDocumentStream::Position() const { return FImpl->Dropped + FImpl->Parser.Cursor; }

qint64 TqlJSONDocumentStream::FirstInvalidUtf8Offset() const { return FImpl->Input.FirstInvalid(); }

qint64 TqlJSONDocumentStream::BytesRead() const { return FImpl->Input.BytesRead(); }
