/*
 * Writes the BOUNDSHEET list, the XF records, and the shared strings with their index. Sheet
 * offsets go out as zero, so Write or Write5 must run before PatchOffset, which is called when the
 * stream stands at the sheet's first record. XF bodies are built in one layout and converted for
 * the older version at the moment of writing. The strings are packed into records of limited size,
 * and the positions for EXTSST are collected on the way.
 */
#include "spreadsheet/xls/BIFF_WriteHelpers5.h"

#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/BIFF_XFBiff5.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int XFStyleFormats = 15;
}  // namespace

// An untinted indexed colour keeps its index if that is below 128, as the fields of an XF have 7
// bits. A tinted one and kinds 2 and 3 become RGB and then the nearest palette entry, 8 to 63.
// Anything else takes automatic.
uint8_t PaletteIndexOf(const TXc12DataStyleSheet& styles, const TXc12Color& c, uint8_t automatic) {
    if (c.Kind == 1 && c.Tint == 0.0)
        return c.Index < 128 ? c.Index : automatic;
    if (c.Kind == 1 || c.Kind == 2 || c.Kind == 3)
        return uint8_t(NearestPaletteIndex(styles, Xc12ColorToRGB(c) & 0xFFFFFF));
    return automatic;
}

void TBoundsheetData::PatchOffset(TXLSStream& stream) const { stream.Patch32(OffsetPos, uint32_t(stream.WritePos())); }

// Charts are looked up apart from the other sheets, so the same index can name one of each. The
// list keeps ownership of the result, which is null when nothing matches.
TBoundsheetData* TBoundsheetList::GetSheets(int index) const {
    for (const auto& e : FItems)
        if (e->Kind != 1 && e->Index == index)
            return e.get();
    return nullptr;
}

TBoundsheetData* TBoundsheetList::GetCharts(int index) const {
    for (const auto& e : FItems)
        if (e->Kind == 1 && e->Index == index)
            return e.get();
    return nullptr;
}

// Kinds 0, 1 and 2 are stored as 0, 2 and 3, since 1 stands for charts; a higher kind is taken as
// 2. Entries are held by pointer, so the returned reference outlasts later additions.
TBoundsheetData& TBoundsheetList::AddSheet(int index, const QString& name, uint8_t hidden, uint8_t kind) {
    static const uint8_t kinds[] = {0, 2, 3};
    static const uint8_t dts[] = {0x00, 0x06, 0x01};
    auto e = std::make_unique<TBoundsheetData>();
    e->Kind = kinds[std::min<int>(kind, 2)];
    e->Dt = dts[std::min<int>(kind, 2)];
    e->Index = index;
    e->Name = name;
    e->Hidden = hidden;
    FItems.push_back(std::move(e));
    return *FItems.back();
}

TBoundsheetData& TBoundsheetList::AddChart(int index, const QString& name, uint8_t hidden, uint8_t dt) {
    auto e = std::make_unique<TBoundsheetData>();
    e->Kind = 1;
    e->Dt = dt;
    e->Index = index;
    e->Name = name;
    e->Hidden = hidden;
    FItems.push_back(std::move(e));
    return *FItems.back();
}

void TBoundsheetList::Write5(TXLSStream& stream, TBiffByteText& text) {
    for (const auto& e : FItems) {
        QByteArray b;
        Put32(b, 0);
        Put8(b, uint8_t(std::min<int>(e->Hidden, 2)));
        Put8(b, e->Dt);
        text.PutString8(b, e->Name.left(31), QStringLiteral("The name of sheet \"%1\"").arg(e->Name));
        e->OffsetPos = stream.WritePos() + 4;
        stream.WriteRecord(ridBOUNDSHEET, b);
    }
}

void TBoundsheetList::Write(TXLSStream& stream) {
    for (const auto& e : FItems) {
        QByteArray name;
        PutStringChars(name, e->Name.left(31));
        e->OffsetPos = stream.WritePos() + 4;
        // Offset 4, state and type 2, count 1, then the option byte and characters already in
        // name: "Sheet1" gives 7 + 7 = 14.
        stream.WriteHeader(ridBOUNDSHEET, uint16_t(4 + 2 + 1 + name.size()));
        stream.WriteDWord(0);  // the sheet's offset, patched once it is written
        stream.WriteByte(uint8_t(std::min<int>(e->Hidden, 2)));
        stream.WriteByte(e->Dt);
        stream.WriteFlaggedStrB(name);
    }
}

int THelperWriteXF::FileFont(TXc12Manager& manager, const TXc12Font* font) {
    // A workbook read from a file has the file's fonts from model font 1 on, and
    // its first font stands for the model's default; file index 4 does not exist.
    const int count = manager.StyleSheet().Fonts().Count();
    if (!font || font->Index <= 0 || count == 1)
        return 0;
    const int p = font->Index - 1;
    // Model fonts 1 to 4 become 0 to 3, and font 5 becomes 5, stepping over 4.
    return p < 4 ? p : p + 1;
}

void THelperWriteXF::WriteStyleXFs() {
    for (int i = 0; i < XFStyleFormats; ++i) {
        QByteArray b;
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0xFFF5);
        Put16(b, 0x20);
        Put16(b, i == 0 ? 0 : 0xF400);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put16(b, 0x20C0);
        WriteBody(b);
    }
}

void THelperWriteXF::WriteBuiltInStyleXFs() {
    for (const uint16_t format : {43, 41, 44, 42, 9}) {
        QByteArray b;
        Put16(b, 1);
        Put16(b, format);
        Put16(b, 0xFFF5);
        Put16(b, 0x20);
        Put16(b, 0xF800);  // of the style: its number format alone
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put16(b, 0x20C0);
        WriteBody(b);
    }
}

void THelperWriteXF::WriteBody(const QByteArray& body) {
    FStream.WriteRecord(ridXF, Biff5 ? XFBodyToBiff5(body) : body);
}

void THelperWriteXF::WriteXFs(int first, int end, const std::vector<uint16_t>* typeWords) {
    TXc12XFs& xfs = FManager.StyleSheet().XFs();
    for (int i = first; i < std::min(end, xfs.Count()); ++i) {
        const TXc12XF* xf = xfs.GetItems(i);
        if (xf) {
            // The words begin with XF 1, hence i - 1. Bit 2 marks a style and the bits from 4 up
            // are the parent: 0x0030 is a cell format under parent 3. Without a word the XF is a
            // cell format under parent 0.
            const uint16_t word =
                typeWords && i >= 1 && size_t(i - 1) < typeWords->size() ? (*typeWords)[size_t(i - 1)] : 0;
            WriteBody(Body(xf, word & 4, word >> 4));
            continue;
        }
        // An empty slot still gets a plain cell format, or the XFs after it would move down one
        // number and references to them would go wrong.
        QByteArray b;
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0x0001);
        Put16(b, 0x20);
        Put16(b, 0);
        Put16(b, 0);
        Put16(b, 0);
        Put32(b, 0);
        Put16(b, 0x20C0);
        WriteBody(b);
    }
}

// Packs the XF into the fields of a BIFF8 body. A style carries 0xFFF4, the style bit and no
// parent; a cell format has its parent from bit 4 up, so a locked one under parent 3 gives 0x31.
QByteArray THelperWriteXF::Body(const TXc12XF* xf, bool asStyle, int parent) const {
    QByteArray b;
    const TXc12CellAlignment& a = xf->GetAlignment();
    Put16(b, uint16_t(FileFont(FManager, xf->GetFont())));
    Put16(b, uint16_t(xf->GetNumberFormat() ? xf->GetNumberFormat()->Index : 0));
    // Locked, hidden and the quote prefix; the parent style of a cell format.
    Put16(b, uint16_t((xf->GetProtection() & 3) | (xf->GetQuotePrefix() ? 8 : 0) |
                      (asStyle ? 0xFFF4 : (parent & 0xFFF) << 4)));
    Put16(b, uint16_t((a.GetHorizAlignment() & 7) | ((a.GetOptions() & 1) ? 8 : 0) | ((a.GetVertAlignment() & 7) << 4) |
                      ((a.GetRotation() & 0xFF) << 8)));
    // Every attribute is the cell format's own (not its style's).
    Put16(b, uint16_t(std::clamp(a.GetIndent(), 0, 15) | ((a.GetOptions() & 2) ? 0x10 : 0) |
                      ((a.GetReadingOrder() & 3) << 6) | (asStyle ? 0 : 0xFC00)));
    const TXc12Border* br = xf->GetBorder();
    uint16_t lines = 0, colours = 0;
    uint32_t more = 0;
    if (br) {
        auto st = [&](TXc12Border::Line l) { return uint32_t(br->GetLine(l).Style) & 0xF; };
        auto co = [&](TXc12Border::Line l) {
            return uint32_t(PaletteIndexOf(FManager.StyleSheet(), br->GetLine(l).Color, 64)) & 0x7F;
        };
        lines = uint16_t(st(TXc12Border::Left) | (st(TXc12Border::Right) << 4) | (st(TXc12Border::Top) << 8) |
                         (st(TXc12Border::Bottom) << 12));
        // Seven bits a colour: 64 on both sides gives 64 + (64 << 7) = 0x2040, and bits 14 and 15
        // are left for the diagonal's directions.
        colours = uint16_t(co(TXc12Border::Left) | (co(TXc12Border::Right) << 7));
        more = co(TXc12Border::Top) | (co(TXc12Border::Bottom) << 7);
        // A diagonal needs both a direction and a line style; if one is absent, nothing of it is
        // written.
        if ((br->GetOptions() & 3) && st(TXc12Border::Diagonal)) {
            colours |= uint16_t((br->GetOptions() & 3) << 14);
            more |= (co(TXc12Border::Diagonal) << 14) | (st(TXc12Border::Diagonal) << 21);
        }
    }
    // The automatic colours, 64 + (65 << 7) = 0x20C0. No fill, a gradient or a pattern out of
    // range keeps this word.
    uint16_t fillWord = 0x20C0;
    if (const TXc12Fill* f = xf->GetFill();
        f && !f->GetIsGradient() && f->GetPatternType() != efpNone && f->GetPatternType() <= efpGray0625) {
        more |= uint32_t(f->GetPatternType()) << 26;
        fillWord = uint16_t((PaletteIndexOf(FManager.StyleSheet(), f->GetFgColor(), 64) & 0x7F) |
                            ((PaletteIndexOf(FManager.StyleSheet(), f->GetBgColor(), 65) & 0x7F) << 7));
    }
    Put16(b, lines);
    Put16(b, colours);
    Put32(b, more);
    Put16(b, fillWord);
    return b;
}

void THelperWriteExtSST::Write(TXLSStream& stream) const {
    QByteArray ext;
    Put16(ext, uint16_t(FBucketSize));
    for (const TEntry& e : FItems) {
        Put32(ext, e.Pos);
        Put16(ext, e.Offset);
        Put16(ext, 0);
    }
    stream.WriteRecord(ridEXTSST, ext);
}

void THelperWriteSST::Write(const std::function<void()>& step) {
    constexpr qsizetype max = BIFF8MaxRecordBody;
    // The body of the record being filled.
    char body[max];
    qsizetype size = 0;
    auto put = [&](uint32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            body[size++] = char((v >> (8 * k)) & 0xFF);
    };
    const int count = FTable.Count();
    put(FTable.Uses(), 4);
    put(uint32_t(count), 4);
    uint16_t id = ridSST;
    qint64 recordAt = FStream.WritePos();
    // A larger table gets larger buckets, which holds the index to 128 entries: 2000 strings give
    // 2000 / 128 + 1 = 16 a bucket, so 125 entries.
    THelperWriteExtSST ext(std::max<int>(8, count / 128 + 1));
    auto flush = [&]() {
        // fromRawData does not copy, so the record must be written before body is filled anew.
        // From the second record on the id is CONTINUE.
        FStream.WriteRecord(id, QByteArray::fromRawData(body, size));
        size = 0;
        id = ridCONTINUE;
        recordAt = FStream.WritePos();
    };
    for (int i = 0; i < count; ++i) {
        step();
        const bool wide = FTable.Wide(i);
        const char* const bytes = FTable.Bytes(i);
        const int cs = wide ? 2 : 1;
        const qsizetype length = FTable.ByteSize(i) / cs;
        const std::vector<uint32_t>* runs = FTable.Runs(i);
        // The 3 or 5 bytes before the characters stay in one record with room for the first
        // character, so the head of a string is not split.
        if (size + (runs ? 5 : 3) + (length == 0 ? 0 : cs) > max)
            flush();
        // Comes after a possible flush, so that recordAt and size describe the record the string
        // really starts in; 4 is that record's header.
        if (i % ext.BucketSize() == 0)
            ext.Add(uint32_t(recordAt + 4 + size), uint16_t(4 + size));
        put(uint32_t(length) & 0xFFFF, 2);
        put((wide ? 1 : 0) | (runs ? 8 : 0), 1);
        if (runs)
            put(uint32_t(runs->size()), 2);
        qsizetype done = 0;
        while (done < length) {
            // As many whole characters as fit: 5 free bytes take 2 wide ones and leave one byte
            // unused.
            qsizetype n = std::min<qsizetype>(length - done, (max - size) / cs);
            // A surrogate pair stays in one record: readers decode each record's part on its own.
            if (wide && n > 0 && done + n < length) {
                const qsizetype last = 2 * (done + n - 1);
                if (QChar::isHighSurrogate(char16_t(uint8_t(bytes[last]) | (uint8_t(bytes[last + 1]) << 8))))
                    --n;
            }
            if (n <= 0) {
                // Characters that go on in a new record start again with an option byte, which
                // gives their width.
                flush();
                put(wide ? 1 : 0, 1);
                continue;
            }
            std::memcpy(body + size, bytes + done * cs, size_t(n * cs));
            size += n * cs;
            done += n;
        }
        // The runs go on in the next record without an option byte.
        if (runs) {
            for (const uint32_t run : *runs) {
                if (size + 4 > max)
                    flush();
                put(run, 4);
            }
        }
    }
    // For an empty table this still writes the SST record with its 8 bytes of counts. The index
    // comes last, when its positions are complete.
    flush();
    ext.Write(FStream);
}
