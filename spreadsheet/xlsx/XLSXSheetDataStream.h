#pragma once
// Byte-level reader of a worksheet's sheetData. It stands between the part's
// stream and the XML parser: the bytes before and after sheetData go to the
// parser unchanged, the rows and cells inside it are read straight from the
// bytes and handed to a sink, and the parser sees an empty sheetData.
// Anything it does not read exactly as the parser would (other elements,
// rich text, comments, unknown attributes, namespaces declared inside the
// sheet data, odd references) raises TXLSXSheetDataFallback before the cell
// it belongs to is handed on, so that the caller can read the part again
// through the parser.
#include "spreadsheet/xlsx/XLSReadXLSXData.h"

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <vector>

struct TXLSXSheetDataFallback {};

class TXLSXSheetDataStream : public QIODevice {
public:
    class TSink {
    public:
        virtual ~TSink() = default;
        // A row starts; r is its r attribute, 0 when it has none.
        virtual void BeginRow(uint32_t r) = 0;
        virtual void EndRow() = 0;
        // With hasRef the cell's column and row are set; without, the sink places it.
        virtual void Cell(TXLSXReadCell& cell, bool hasRef) = 0;
    };

    enum TState { sHead, sSheetData, sTail };

    TXLSXSheetDataStream(QIODevice& source, TSink& sink);
    ~TXLSXSheetDataStream() override;
    bool isSequential() const override { return true; }
    TState State() const { return FState; }

protected:
    qint64 readData(char* data, qint64 maxlen) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct TBinding {
        QByteArray Prefix;
        bool Sml, Rel, Empty;  // the URI's vocabulary, or no URI at all
        int Depth;
    };
    struct TAttr {
        const char* Name;
        int NameLen;
        const char* Value;
        int ValueLen;
    };
    struct TTag {
        const char* Name;
        int NameLen;
        bool Empty;
        int64_t End;  // just past the tag
    };

    bool Fill();
    void Compact();
    void ScanHead();
    // More of the part for the head; FPass when there is none or the unit is too long.
    void MoreHead();
    // The end of the markup at FBuf[lt] in the head: past it, -1 when the
    // buffer ends inside it, kHeadStop when the head's scan ends there (left
    // to the parser, or the sheet data begins).
    int64_t HeadUnitEnd(int64_t lt);
    int64_t HeadStartTag(int64_t lt);
    static constexpr int64_t kHeadStop = -2;
    // The namespace declarations of the tag just parsed; false for one the parser must read.
    bool BindNamespaces(int depth, bool& declares);
    void ReadSheetData();
    void PassThrough();
    // The tag at FBuf[pos] ('<' there); false when the buffer ends inside it.
    // 1 read, 0 the buffer ends inside it, -1 malformed.
    int ParseTag(int64_t pos, TTag& tag, std::vector<TAttr>& attrs) const;
    // The end tag at FBuf[pos] ("</" there) if it closes the element named so:
    // 1 and its end, 0 the buffer ends inside it, -1 another or malformed.
    int ParseEndTag(int64_t pos, const char* qname, int qlen, int64_t& end) const;
    // The innermost binding of a prefix, nullptr when it has none.
    const TBinding* Resolve(const char* prefix, int len) const;
    // Whether the tag is the SpreadsheetML element of that local name.
    bool IsSmlElement(const TTag& tag, const char* local) const;
    // Whether an attribute of another vocabulary that the element classes keep silently.
    bool IsForeignAttribute(const char* name, int len) const;
    // One unit of the sheet data from FPos; false when the buffer ends inside it.
    bool ReadUnit();
    // Where a cell stands, and whether it had an inline string.
    struct TCellPlace {
        bool HasRef = false, HasInline = false;
        int Col = 0, Row = 0;
    };
    bool ReadCell(const TTag& tag, int64_t& end);
    void ReadCellAttributes(TCellPlace& place);
    void ReadFormulaAttributes();
    bool ReadCellChild(const TTag& inner, TCellPlace& place, int64_t& p);
    bool ReadInlineString(const TTag& is, int64_t& p);
    // Text up to the end tag of the element named so; false when the buffer ends first.
    bool ReadText(int64_t from, const TTag& tag, QString& text, int64_t& end) const;
    // The first '<' from there, -1 when the buffer has none.
    int64_t SkipText(int64_t from) const;

    QIODevice& FSource;
    TSink& FSink;
    TState FState = sHead;
    bool FPass = false;  // the head holds something only the parser handles
    bool FEof = false;
    QByteArray FBuf;
    int64_t FPos = 0;
    QByteArray FOut;
    int64_t FOutPos = 0;
    int FDepth = 0;
    std::vector<TBinding> FBindings;
    QByteArray FSheetDataName, FRowName;
    bool FInRow = false;
    // The cell being read, reused from cell to cell.
    TXLSXReadCell FCell;
    std::vector<TAttr> FAttrs, FInner;
};
