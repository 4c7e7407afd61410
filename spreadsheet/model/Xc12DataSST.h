#pragma once
// Shared string table: every text cell stores the position of its text here.
// Plain texts are found again through a hash index, entries count their users
// and a freed position is reused by the next new text.
#include "spreadsheet/model/Xc12DataStyleSheet.h"

#include <QString>
#include <cstdint>

// One entry: a packed block the writers read directly.
// Layout: int32 reference count, uint32 length, kind byte, then by kind
// (0/1: text; 8/9: spare byte, uint16 run count, text, runs; 4/5: five bytes,
// text; 12/13: nine bytes, text, runs). Bit 0 of the kind: UTF-16 text.
struct TXLSString;

// Text index: chains from text to entry position in a power-of-two number of
// buckets that doubles when one chain grows long.
class TStringHash {
public:
    TStringHash();
    virtual ~TStringHash() = default;
    virtual uint32_t HashOf(const QString& text) const;
    void Add(const QString& text, int32_t position);
    int32_t Find(const QString& text) const;
    void Remove(const QString& text);
    void Clear();

private:
    struct Node {
        std::unique_ptr<Node> Next;
        QString Text;
        int32_t Position;
    };
    std::vector<std::unique_ptr<Node>> FBuckets;
    size_t FNodes = 0;
};

class TXc12DataSST {
public:
    // The longest text an entry holds; a workbook cell holds far fewer.
    static constexpr int MaxTextLength = 16 * 1024 * 1024;

    explicit TXc12DataSST(TXc12DataStyleSheet& styleSheet);
    ~TXc12DataSST();
    TXc12DataSST(const TXc12DataSST&) = delete;
    TXc12DataSST& operator=(const TXc12DataSST&) = delete;

    int Add(const QString& text);
    void AddString(const QString& text);
    int AddRichString(const QString& text, const TXc12FontRun* runs, int runCount);
    int AddRawAnsi(int byteCount, const uint8_t* bytes);
    int AddRawWide(int charCount, const char16_t* units);
    void AddRef(int position);
    void Release(int position);

    const TXLSString* GetItems(int position) const;
    QString GetItemText(int position) const;
    static QString EntryText(const TXLSString* entry);
    static int EntryRefCount(const TXLSString* entry);
    static int EntryLength(const TXLSString* entry);
    static uint8_t EntryKind(const TXLSString* entry);
    static const TXc12FontRun* GetFormatRuns(const TXLSString* entry);
    static int GetFormatRunCount(const TXLSString* entry);

    int Count() const { return FCount; }
    void AfterRead() { BuildHash(); }
    void BuildHash();
    void Clear();
    void SetBiffMode(bool biff) { FBiffMode = biff; }
    bool BiffMode() const { return FBiffMode; }

    static bool NeedsWide(const QString& text);

private:
    TXLSString* MakeEntry(const QString& text, const TXc12FontRun* runs, int runCount);
    void FreeEntry(TXLSString* entry);
    void Grow();
    int AppendEntry(TXLSString* entry);
    TXLSString* EntryAt(int position) const;

    TStringHash FHash;
    bool FHashBuilt = false;
    TXc12DataStyleSheet& FStyles;
    std::vector<TXLSString*> FItems;
    int32_t FCount = 0;
    int32_t FFree = 0;
    bool FBiffMode = false;
};
