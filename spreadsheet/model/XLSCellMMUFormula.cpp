// Formula cells of the cell store: one variable record per cell holding the
// form, style, cached result, the formula (text or tokens) and extra references.
#include "spreadsheet/model/XLSCellMMU.h"

#include "spreadsheet/model/XLSBytes.h"

#include <cstring>

using XLSBytes::Get;

namespace {

// The value at p, p moved past it.
template <class T>
void Append(uint8_t*& p, T v) {
    // Nothing here checks for room, so StoreFormula may append only what RecordSize has counted.
    XLSBytes::Put(p, v);
    p += sizeof(T);
}

// Reads a formula record, never past its stored length.
class TRecordReader {
public:
    // The payload opens with a 16-bit length that does not count itself, so a stored length of 19
    // puts the end 21 bytes after payload.
    explicit TRecordReader(const uint8_t* payload) : FPos(payload + 2), FEnd(payload + 2 + Get<uint16_t>(payload)) {}
    const uint8_t* Take(size_t n) {
        // FPos never passes FEnd, so the difference is not negative and the unsigned cast keeps
        // its value. A failed read leaves FPos where it was.
        if (static_cast<size_t>(FEnd - FPos) < n)
            RaiseXc12(QStringLiteral("Invalid stored formula"));
        const uint8_t* p = FPos;
        FPos += n;
        return p;
    }
    uint8_t U8() { return *Take(1); }
    uint16_t U16() { return Get<uint16_t>(Take(2)); }
    int32_t I32() { return Get<int32_t>(Take(4)); }
    double F64() { return Get<double>(Take(8)); }
    // n counts UTF-16 units of two bytes each. The bytes are copied because the text can start at
    // an odd address within the record.
    QString Wide(size_t n) {
        const uint8_t* p = Take(n * 2);
        QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
        std::memcpy(s.data(), p, n * 2);
        return s;
    }

private:
    const uint8_t* FPos;
    const uint8_t* FEnd;
};

// Drops the style bit 0x40 and the variable-record bit 0x80, so 0xD5 gives 21, a formula with a
// string result.
int BaseKind(int kind) { return kind & 0x1F; }

}  // namespace

// Writes the helper's fields as one record: options byte, style if not 0, result, formula length,
// encoding byte and body, then the optional area, inputs and shared index. LoadFormula and
// FindFormulaData read this same order, so the three must change together. A helper that was only
// cleared is refused, because it has no result type yet.
void TXLSCellMMU::StoreFormula() {
    TXLSFormulaHelper& h = FFormulaHelper;
    uint8_t base;
    switch (h.FResultType) {
    case xctFloatFormula: base = 20; break;
    case xctStringFormula: base = 21; break;
    case xctBooleanFormula: base = 22; break;
    case xctErrorFormula: base = 23; break;
    default: RaiseXc12(QStringLiteral("Invalid formula cell type"));
    }
    CheckPosition(h.Col, h.Row);
    // The checks all come before PrepareRow, so a formula they refuse leaves the store as it was.
    // The text length must fit the 16-bit count written later.
    if (h.Formula.size() > 65535 || h.GetResultString().size() > MaxFormulaResultLength)
        RaiseXc12(QStringLiteral("Formula record too long"));
    TXc12XFs& xfs = FStyles.XFs();
    if (h.Style < 0 || h.Style > 0xFFFF || h.Style >= xfs.Count() || !xfs.GetItems(h.Style))
        RaiseXc12(QStringLiteral("Cell format index %1 out of range").arg(h.Style));
    // RecordSize also sets TextIs8Bit, which the text branch below reads, so it has to run after
    // the last change to Formula.
    const int length = h.RecordSize();
    if (length > 65535)
        RaiseXc12(QStringLiteral("Formula record too long"));
    // Style 0 takes no bytes in the record; bit 0x40 tells readers whether the two style bytes are
    // there. A string result with a style gives 21 | 0x40 = 0x55.
    const uint8_t kind = static_cast<uint8_t>(base | (h.Style != 0 ? 0x40 : 0));
    if (PrepareRow(h.Row))
        FStyles.XFEditor().UseDefaultXF();
    // Only the row's place within its block is passed, so row 600 becomes 600 & 255 = 88 and the
    // block must be ready by now. The 2 skips the length word.
    uint8_t* p = FBlockManager.InsertVarCell(h.Row & 255, h.Col, kind, static_cast<uint16_t>(length)) + 2;
    *p++ = static_cast<uint8_t>(h.Form | (h.SharedIndex >= 0 ? 0x20 : 0) | (h.HasRef ? 0x40 : 0) |
                                (h.HasDataTableInputs ? 0x80 : 0));
    if (h.Style != 0)
        Append<uint16_t>(p, static_cast<uint16_t>(h.Style));
    FStyles.XFEditor().UseXFIndex(h.Style);
    switch (base) {
    case 20: Append<double>(p, h.GetResultFloat()); break;
    case 21: {
        const QString s = h.GetResultString();
        Append<uint16_t>(p, static_cast<uint16_t>(s.size()));
        std::memcpy(p, s.utf16(), static_cast<size_t>(s.size()) * 2);
        p += s.size() * 2;
        break;
    }
    // Boolean and error results both lie in the first result byte.
    default: *p++ = h.FResult[0]; break;
    }
    switch (h.Form) {
    case xcftDataTable:
        // The 14 counts what follows the 0xFF encoding byte: two single bytes and 12 bytes of
        // input cells.
        Append<uint16_t>(p, 14);
        *p++ = 0xFF;
        *p++ = 0xBA;
        *p++ = h.DataTableFlags;
        Append<uint16_t>(p, h.R1Col);
        Append<int32_t>(p, h.R1Row);
        Append<uint16_t>(p, h.R2Col);
        Append<int32_t>(p, h.R2Row);
        break;
    case xcftArrayChild:
    case xcftArrayChild97:
    case xcftDataTableChild:
        Append<uint16_t>(p, 7);
        *p++ = 0xFF;
        *p++ = h.Form == xcftArrayChild ? 0xB8 : h.Form == xcftArrayChild97 ? 0xB9 : 0xBB;
        Append<uint16_t>(p, static_cast<uint16_t>(h.AnchorCol));
        Append<int32_t>(p, h.AnchorRow);
        break;
    default:
        // Tokens win over text when both are present. SetCompiledFormula needs this, since
        // LoadFormula may have left the old text in Formula.
        if (h.FPtgsSize > 0) {
            Append<uint16_t>(p, static_cast<uint16_t>(h.FPtgsSize));
            *p++ = 0xFF;
            std::memcpy(p, h.FPtgs, static_cast<size_t>(h.FPtgsSize));
            p += h.FPtgsSize;
        } else {
            // This counts characters, not bytes: five wide characters store 5 and take 10 bytes.
            Append<uint16_t>(p, static_cast<uint16_t>(h.Formula.size()));
            if (h.TextIs8Bit) {
                *p++ = 1;
                for (QChar c : h.Formula)
                    *p++ = static_cast<uint8_t>(c.unicode());
            } else {
                *p++ = 0;
                std::memcpy(p, h.Formula.utf16(), static_cast<size_t>(h.Formula.size()) * 2);
                p += h.Formula.size() * 2;
            }
        }
        break;
    }
    if (h.HasRef) {
        Append<uint16_t>(p, h.RefCol1);
        Append<int32_t>(p, h.RefRow1);
        Append<uint16_t>(p, h.RefCol2);
        Append<int32_t>(p, h.RefRow2);
    }
    if (h.HasDataTableInputs) {
        *p++ = h.DataTableFlags;
        Append<uint16_t>(p, h.R1Col);
        Append<int32_t>(p, h.R1Row);
        Append<uint16_t>(p, h.R2Col);
        Append<int32_t>(p, h.R2Row);
    }
    if (h.SharedIndex >= 0)
        Append<int32_t>(p, h.SharedIndex);
}

// Replaces whatever the helper held. The record has no cell position, so Col and Row stay -1 and a
// caller that stores the formula again must set them. Text and tokens are copied, so the helper
// does not depend on the record afterwards.
void TXLSCellMMU::LoadFormula(const TXLSCellItem& item) {
    TXLSFormulaHelper& h = FFormulaHelper;
    h.Clear();
    if (!item.Data || !(item.Kind & 0x80))
        RaiseXc12(QStringLiteral("Cell is not formula"));
    const TXLSCellType type = KindToCellType(item.Kind);
    TRecordReader r(item.Data);
    const uint8_t options = r.U8();
    h.Form = static_cast<TXLSCellFormulaType>(options & 0x1F);
    if (h.Form > xcftDataTableChild)
        RaiseXc12(QStringLiteral("Invalid stored formula"));
    h.Style = (item.Kind & 0x40) ? r.U16() : 0;
    switch (type) {
    case xctFloatFormula: h.SetFloatResult(r.F64()); break;
    case xctStringFormula: h.SetStringResult(r.Wide(r.U16())); break;
    case xctBooleanFormula: h.SetBooleanResult(r.U8() != 0); break;
    case xctErrorFormula: h.SetErrorResult(r.U8()); break;
    default: RaiseXc12(QStringLiteral("Invalid XLate code"));
    }
    const uint16_t n = r.U16();
    const uint8_t encoding = r.U8();
    switch (h.Form) {
    case xcftNormal:
    case xcftArray:
        if (encoding == 0) {
            h.Formula = r.Wide(n);
        } else if (encoding == 1) {
            h.Formula = QString::fromLatin1(reinterpret_cast<const char*>(r.Take(n)), n);
        } else if (encoding == 0xFF) {
            h.CopyPtgs(r.Take(n), n);
        } else {
            RaiseXc12(QStringLiteral("Invalid stored formula"));
        }
        break;
    case xcftDataTable:
        // Skips the code byte after the encoding; the options byte has already given the form.
        r.U8();
        h.DataTableFlags = r.U8();
        h.R1Col = r.U16();
        h.R1Row = r.I32();
        h.R2Col = r.U16();
        h.R2Row = r.I32();
        break;
    default:
        r.U8();
        h.AnchorCol = r.U16();
        h.AnchorRow = r.I32();
        break;
    }
    // The optional parts follow in the order 0x40, 0x80, 0x20, not in bit order. Another order
    // would take one part's bytes for another's.
    h.HasRef = (options & 0x40) != 0;
    if (h.HasRef) {
        h.RefCol1 = r.U16();
        h.RefRow1 = r.I32();
        h.RefCol2 = r.U16();
        h.RefRow2 = r.I32();
    }
    h.HasDataTableInputs = (options & 0x80) != 0;
    if (h.HasDataTableInputs) {
        h.DataTableFlags = r.U8();
        h.R1Col = r.U16();
        h.R1Row = r.I32();
        h.R2Col = r.U16();
        h.R2Row = r.I32();
    }
    if (options & 0x20)
        h.SharedIndex = r.I32();
}

// Steps over the header without touching the helper and returns the encoding byte; the body starts
// one byte later. The kind must be the one stored with this payload, because it decides whether
// style bytes are skipped and how long the result is.
uint8_t* TXLSCellMMU::FindFormulaData(uint8_t* payload, int kind, int& n) {
    if (!payload || !(kind & 0x80))
        RaiseXc12(QStringLiteral("Invalid XLate code"));
    TRecordReader r(payload);
    r.U8();
    if (kind & 0x40)
        r.U16();
    switch (BaseKind(kind)) {
    case 20: r.Take(8); break;
    case 21: r.Take(static_cast<size_t>(r.U16()) * 2); break;
    case 22:
    case 23: r.Take(1); break;
    default: RaiseXc12(QStringLiteral("Invalid XLate code"));
    }
    n = r.U16();
    uint8_t* encoding = const_cast<uint8_t*>(r.Take(1));
    // The body must lie inside the record.
    const uint8_t* end = payload + 2 + Get<uint16_t>(payload);
    const size_t body = *encoding == 0 ? static_cast<size_t>(n) * 2 : static_cast<size_t>(n);
    if (static_cast<size_t>(end - (encoding + 1)) < body)
        RaiseXc12(QStringLiteral("Invalid stored formula"));
    return encoding;
}

// A missing cell gives an empty text, but a cell that is no formula, or one held as tokens,
// raises. Ask IsFormulaCompiled first where both forms can occur.
QString TXLSCellMMU::GetFormulaText(const TXLSCellItem& item) {
    if (!item.Data)
        return QString();
    int n = 0;
    const uint8_t* e = FindFormulaData(item.Data, item.Kind, n);
    if (*e == 1)
        return QString::fromLatin1(reinterpret_cast<const char*>(e + 1), n);
    if (*e == 0) {
        QString s(n, Qt::Uninitialized);
        std::memcpy(s.data(), e + 1, static_cast<size_t>(n) * 2);
        return s;
    }
    if (*e == 0xFF)
        RaiseXc12(QStringLiteral("Formula is compiled"));
    RaiseXc12(QStringLiteral("Invalid formula"));
}

// The buffer points into the stored record and is not a copy, so it must not be used after the
// record is replaced.
int TXLSCellMMU::GetFormulaPtgs(const TXLSCellItem& item, const uint8_t*& buffer) {
    int n = 0;
    const uint8_t* e = FindFormulaData(item.Data, item.Kind, n);
    if (*e != 0xFF)
        RaiseXc12(QStringLiteral("Formula is not compiled"));
    buffer = e + 1;
    return n;
}

// Data table and child records are written with encoding 0xFF too, so they also count as compiled.
bool TXLSCellMMU::IsFormulaCompiled(const TXLSCellItem& item) {
    int n = 0;
    return *FindFormulaData(item.Data, item.Kind, n) == 0xFF;
}

// The mask 0x9F ignores the style bit: 0xD4 and 0x94 both become 0x94, a numeric formula. Other
// cells give 0, the same as a stored zero.
double TXLSCellMMU::GetFormulaFloat(const TXLSCellItem& item) {
    if (!item.Data || (item.Kind & 0x9F) != 0x94)
        return 0;
    return Get<double>(GetValuePtr(item));
}

QString TXLSCellMMU::GetFormulaString(const TXLSCellItem& item) {
    if (!item.Data || (item.Kind & 0x9F) != 0x95)
        return QString();
    TRecordReader r(item.Data);
    r.U8();
    if (item.Kind & 0x40)
        r.U16();
    return r.Wide(r.U16());
}

bool TXLSCellMMU::GetFormulaBoolean(const TXLSCellItem& item) {
    return item.Data && (item.Kind & 0x9F) == 0x96 && *GetValuePtr(item) == 1;
}

int TXLSCellMMU::GetFormulaError(const TXLSCellItem& item) {
    return item.Data && (item.Kind & 0x9F) == 0x97 ? *GetValuePtr(item) : 0;
}

// Keeps the cell's style, cached result and optional parts by loading them first, then swaps in
// the tokens and stores the record anew. The buffer is borrowed, so it must stay valid until
// StoreFormula has copied it.
void TXLSCellMMU::SetCompiledFormula(int col, int row, const TXLSCellItem& item, const uint8_t* buffer, int size) {
    if (!item.Data || item.Kind == 0)
        RaiseXc12(QStringLiteral("Invalid formula"));
    if (!buffer || size <= 0 || size > 65000)
        RaiseXc12(QStringLiteral("Invalid formula"));
    LoadFormula(item);
    const int old = FFormulaHelper.Style;
    FFormulaHelper.Col = col;
    FFormulaHelper.Row = row;
    FFormulaHelper.SetFormulaData(buffer, size);
    StoreFormula();
    // StoreFormula counted a new use of the same style, so the replaced record's use is given
    // back. Doing this last keeps the count from dropping to zero in between.
    FStyles.XFEditor().ReleaseXFIndex(old);
    // Lets go of the caller's buffer, which may not outlive this call.
    FFormulaHelper.SetFormulaData(nullptr, -1);
}

void TXLSCellMMU::SetFormulaFloatResult(const TXLSCellItem& item, int col, int row, double value) {
    if (!item.Data || !(item.Kind & 0x80))
        RaiseXc12(QStringLiteral("Cell is not formula"));
    // A number replaces a number in the same 8 bytes, so the record, its style use and the helper
    // stay untouched.
    if (BaseKind(item.Kind) == 20) {
        std::memcpy(GetValuePtr(item), &value, 8);
        return;
    }
    // Another result type has another size, so the record is rebuilt. The item still describes the
    // old kind afterwards; look the cell up again before reading it.
    LoadFormula(item);
    const int old = FFormulaHelper.Style;
    FFormulaHelper.Col = col;
    FFormulaHelper.Row = row;
    FFormulaHelper.SetFloatResult(value);
    StoreFormula();
    FStyles.XFEditor().ReleaseXFIndex(old);
}

void TXLSCellMMU::SetFormulaStringResult(const TXLSCellItem& item, int col, int row, const QString& text) {
    if (!item.Data || !(item.Kind & 0x80))
        RaiseXc12(QStringLiteral("Cell is not formula"));
    // An unchanged text saves the rebuild. A different text goes through it even when the length
    // is equal.
    if (BaseKind(item.Kind) == 21 && GetFormulaString(item) == text)
        return;
    LoadFormula(item);
    const int old = FFormulaHelper.Style;
    FFormulaHelper.Col = col;
    FFormulaHelper.Row = row;
    FFormulaHelper.SetStringResult(text);
    StoreFormula();
    FStyles.XFEditor().ReleaseXFIndex(old);
}
