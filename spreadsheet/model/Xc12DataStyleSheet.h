/*
 * Keeps the formatting of a workbook as lists of records that point at one another. A cell format
 * refers to its number format, font, fill and border by plain pointers and may link to another
 * format as its style; a cell style refers to a format, and a table style element to a
 * differential format. None of these links owns its target, so the target must outlive the link. A
 * differential format is different: it owns its parts. The style sheet holds the lists by value
 * and hands them out by reference, and its XF editor reaches them through a reference back to the
 * sheet.
 */
#pragma once
// Cell formats (XFs), differential formats, named cell styles, table styles,
// the colour lists, the style sheet that owns them all and the XF editor that
// counts the users of every cell format and its parts.
#include "spreadsheet/model/Xc12StyleRecords.h"

#include <functional>

// A plain value: Assign copies the whole object, so a new field is copied without further work.
// Equal lists the fields by hand, so a new field must be added there too, or two alignments that
// differ only in it count as equal.
class TXc12CellAlignment {
public:
    uint8_t GetHorizAlignment() const { return FHoriz; }
    void SetHorizAlignment(uint8_t v) { FHoriz = v; }
    uint8_t GetVertAlignment() const { return FVert; }
    void SetVertAlignment(uint8_t v) { FVert = v; }
    int GetRotation() const { return FRotation; }
    void SetRotation(int v) { FRotation = v; }
    uint8_t GetOptions() const { return FOptions; }
    void SetOptions(uint8_t v) { FOptions = v; }
    int GetIndent() const { return FIndent; }
    void SetIndent(int v) { FIndent = v; }
    int GetRelativeIndent() const { return FRelativeIndent; }
    void SetRelativeIndent(int v) { FRelativeIndent = v; }
    uint8_t GetReadingOrder() const { return FReadingOrder; }
    void SetReadingOrder(uint8_t v) { FReadingOrder = v; }
    void Assign(const TXc12CellAlignment& s) { *this = s; }
    bool Equal(const TXc12CellAlignment& o) const {
        return FHoriz == o.FHoriz && FVert == o.FVert && FRotation == o.FRotation && FOptions == o.FOptions &&
               FIndent == o.FIndent && FRelativeIndent == o.FRelativeIndent && FReadingOrder == o.FReadingOrder;
    }

private:
    uint8_t FHoriz = 0;
    // Starts at 2 while the other fields start at 0, so an alignment with every field set to 0 is
    // not Equal to a new one.
    uint8_t FVert = 2;
    int32_t FRotation = 0;
    uint8_t FOptions = 0;
    int32_t FIndent = 0;
    int32_t FRelativeIndent = 0;
    uint8_t FReadingOrder = 0;
};

// The setters for the parts only store the pointer. They change no user count and free nothing, so
// whoever swaps a font or fill here must see to the counts separately.
class TXc12XF : public TXLSStyleObject {
public:
    explicit TXc12XF(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    bool Equal(const TXLSStyleObject& other) const override;
    void Assign(const TXc12XF& source);
    // Goes by the index and not by the content: a format with the same values at index 5 is not
    // the default one.
    bool IsDefault() const { return Index == 0; }

    TXc12CellAlignment& GetAlignment() { return FAlignment; }
    const TXc12CellAlignment& GetAlignment() const { return FAlignment; }
    uint8_t GetApply() const { return FApply; }
    void SetApply(uint8_t v) { FApply = v; }
    TXc12NumberFormat* GetNumberFormat() const { return FNumFmt; }
    void SetNumberFormat(TXc12NumberFormat* v) { FNumFmt = v; }
    TXc12Font* GetFont() const { return FFont; }
    void SetFont(TXc12Font* v) { FFont = v; }
    TXc12Fill* GetFill() const { return FFill; }
    void SetFill(TXc12Fill* v) { FFill = v; }
    TXc12Border* GetBorder() const { return FBorder; }
    void SetBorder(TXc12Border* v) { FBorder = v; }
    uint8_t GetProtection() const { return FProtection; }
    void SetProtection(uint8_t v) { FProtection = v; }
    bool GetQuotePrefix() const { return FQuotePrefix != 0; }
    void SetQuotePrefix(bool v) { FQuotePrefix = v; }
    bool GetPivotButton() const { return FPivotButton != 0; }
    void SetPivotButton(bool v) { FPivotButton = v; }
    TXc12XF* GetStyleXF() const { return FStyleXF; }
    // A format given itself as its style gets null instead, so following the link never leads
    // straight back to the same format.
    void SetStyleXF(TXc12XF* v) { FStyleXF = v == this ? nullptr : v; }

private:
    TXc12CellAlignment FAlignment;
    uint8_t FProtection = 1;
    TXc12NumberFormat* FNumFmt = nullptr;
    TXc12Font* FFont = nullptr;
    TXc12Border* FBorder = nullptr;
    TXc12Fill* FFill = nullptr;
    TXc12XF* FStyleXF = nullptr;
    uint8_t FApply = 0;
    uint8_t FQuotePrefix = 0;
    uint8_t FPivotButton = 0;
};

// Cell formats or style formats; may hold empty positions after the purge.
class TXc12XFs : public TXLSStyleObjectList<TXc12XF> {
public:
    // The base constructor cannot reach this class's override of AddDefaults, because the derived
    // part does not exist yet at that point. The defaults are therefore added here.
    TXc12XFs() { TXc12XFs::AddDefaults(); }
    TXc12XF* Add() { return AddNew(); }
    // The Add() above hides the base's Add, so the base is named explicitly. Ownership of the
    // record passes in with the call.
    int AddXF(std::unique_ptr<TXc12XF> xf) { return TXLSStyleObjectList::Add(std::move(xf)); }
    // Replaces the record at a position by an empty position.
    void Empty(int index) {
        // Checked before the cast, which would turn an index of -1 into a huge position.
        CheckIndex(index);
        // Resets the pointer in place instead of erasing it, so later records keep their
        // positions; erasing number 3 would make number 4 the new 3. The record is destroyed, so
        // nothing may still point at it, and code that walks the list must expect null.
        FItems[static_cast<size_t>(index)].reset();
    }

protected:
    void AddDefaults() override;
};

class TXc12DXF : public TXLSStyleObject {
public:
    explicit TXc12DXF(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    // False even for the object itself, so a search by Equal finds no match and two differential
    // formats are never taken for the same one.
    bool Equal(const TXLSStyleObject&) const override { return false; }
    TXc12Font* CreateFont();
    TXc12NumberFormat* CreateNumberFormat();
    TXc12Fill* CreateFill();
    TXc12Border* CreateBorder();
    TXc12CellAlignment* CreateAlignment();
    // This and the getters of the other parts return null as long as the format has no such part,
    // so test the result before use. The format keeps ownership of what it returns.
    TXc12Font* GetFont() const { return FFont.get(); }
    TXc12NumberFormat* GetNumberFormat() const { return FNumFmt.get(); }
    TXc12Fill* GetFill() const { return FFill.get(); }
    TXc12Border* GetBorder() const { return FBorder.get(); }
    TXc12CellAlignment* GetAlignment() const { return FAlignment.get(); }
    uint8_t GetProtection() const { return FProtection; }
    // The flag tells a written 0 from no protection at all: after SetProtection(0) the value is
    // the same as in a new format, but HasProtection() is true.
    void SetProtection(uint8_t v) {
        FProtection = v;
        FHasProtection = true;
    }
    // A format changes only what it gives: protection, the font's style bits
    // written (true or false) and a fill's pattern may each be left out.
    bool HasProtection() const { return FHasProtection; }
    uint8_t GetFontStyleGiven() const { return FFontStyleGiven; }
    void SetFontStyleGiven(uint8_t v) { FFontStyleGiven = v; }
    bool GetFillPatternGiven() const { return FFillPatternGiven; }
    void SetFillPatternGiven(bool v) { FFillPatternGiven = v; }
    // The border's sides written: left 1, right 2, top 4, bottom 8, diagonal 16,
    // vertical 32, horizontal 64.
    uint8_t GetBorderSidesGiven() const { return FBorderSidesGiven; }
    // Replaces the whole mask, so combine the bits first: left, bottom and diagonal give 1 + 8 +
    // 16 = 25.
    void SetBorderSidesGiven(uint8_t v) { FBorderSidesGiven = v; }
    // The border's attributes written, true or false, as the border's option
    // bits: diagonalDown 1, diagonalUp 2, outline 4.
    uint8_t GetBorderOptionsGiven() const { return FBorderOptionsGiven; }
    // An attribute written as false sets its bit as well: diagonalUp and outline give 2 + 4 = 6
    // whatever their values, which this mask does not hold.
    void SetBorderOptionsGiven(uint8_t v) { FBorderOptionsGiven = v; }

private:
    std::unique_ptr<TXc12Font> FFont;
    std::unique_ptr<TXc12NumberFormat> FNumFmt;
    std::unique_ptr<TXc12Fill> FFill;
    std::unique_ptr<TXc12Border> FBorder;
    std::unique_ptr<TXc12CellAlignment> FAlignment;
    uint8_t FProtection = 0;
    bool FHasProtection = false;
    uint8_t FFontStyleGiven = 0;
    // Starts as true, unlike the other marks of what was given, so code that meets a fill without
    // a pattern has to set it to false.
    bool FFillPatternGiven = true;
    uint8_t FBorderSidesGiven = 0;
    uint8_t FBorderOptionsGiven = 0;
};

class TXc12DXFs : public TXLSStyleObjectList<TXc12DXF> {
public:
    TXc12DXF* Add() { return AddNew(); }
    // The style sheet read had the list, empty or not: written back so.
    bool Given = false;
};

class TXc12CellStyle : public TXLSStyleObject {
public:
    explicit TXc12CellStyle(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    bool Equal(const TXLSStyleObject& other) const override;
    int GetBuiltinId() const { return FBuiltinId; }
    void SetBuiltinId(int v) { FBuiltinId = v; }
    bool GetCustomBuiltin() const { return FCustomBuiltin; }
    void SetCustomBuiltin(bool v) { FCustomBuiltin = v; }
    bool GetHidden() const { return FHidden; }
    void SetHidden(bool v) { FHidden = v; }
    int GetILevel() const { return FILevel; }
    void SetILevel(int v) { FILevel = v; }
    QString GetName() const { return FName; }
    void SetName(const QString& v) { FName = v; }
    TXc12XF* GetXF() const { return FXF; }
    void SetXF(TXc12XF* v) { FXF = v; }

private:
    int32_t FBuiltinId = 0;
    bool FCustomBuiltin = false;
    bool FHidden = false;
    int32_t FILevel = 0;
    QString FName;
    // Not owned, and null until SetXF is called.
    TXc12XF* FXF = nullptr;
};

class TXc12CellStyles : public TXLSStyleObjectList<TXc12CellStyle> {
public:
    TXc12CellStyles() { TXc12CellStyles::AddDefaults(); }
    TXc12CellStyle* Add() { return AddNew(); }
    TXc12CellStyle* FindOrAdd(const QString& name);

protected:
    void AddDefaults() override;
};

class TXc12TableStyleElement {
public:
    uint8_t GetType() const { return FType; }
    void SetType(uint8_t v) { FType = v; }
    int GetSize() const { return FSize; }
    void SetSize(int v) { FSize = v; }
    TXc12DXF* GetDXF() const { return FDXF; }
    void SetDXF(TXc12DXF* v) { FDXF = v; }

private:
    uint8_t FType = 255;
    int32_t FSize = 1;
    // Not owned; the element only refers to the differential format, and the pointer is null until
    // it is set.
    TXc12DXF* FDXF = nullptr;
};

class TXc12TableStyleElements {
public:
    TXc12TableStyleElement* Add() {
        // Each element is allocated on its own, so the pointer returned stays valid when the
        // vector grows and moves its contents.
        FItems.push_back(std::make_unique<TXc12TableStyleElement>());
        return FItems.back().get();
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    TXc12TableStyleElement* GetItems(int index) const;

private:
    std::vector<std::unique_ptr<TXc12TableStyleElement>> FItems;
};

class TXc12TableStyle : public TXLSStyleObject {
public:
    explicit TXc12TableStyle(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    // Never equal, as with differential formats, so table styles of the same content or name stay
    // separate records.
    bool Equal(const TXLSStyleObject&) const override { return false; }
    QString GetName() const { return FName; }
    void SetName(const QString& v) { FName = v; }
    bool GetPivot() const { return FPivot; }
    void SetPivot(bool v) { FPivot = v; }
    bool GetTable() const { return FTable; }
    void SetTable(bool v) { FTable = v; }
    TXc12TableStyleElements& GetElements() { return FElements; }

private:
    QString FName;
    bool FPivot = true;
    bool FTable = true;
    TXc12TableStyleElements FElements;
};

class TXc12TableStyles : public TXLSStyleObjectList<TXc12TableStyle> {
public:
    TXc12TableStyle* Add() { return AddNew(); }
    QString DefaultTableStyle;
    QString DefaultPivotStyle;

protected:
    // Adds no record: the default state is an empty list with both names cleared. No constructor
    // has to call it, since new strings are already empty.
    void AddDefaults() override {
        DefaultTableStyle.clear();
        DefaultPivotStyle.clear();
    }
};

class TXc12ColorObj : public TXLSStyleObject {
public:
    explicit TXc12ColorObj(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    bool Equal(const TXLSStyleObject& other) const override;
    TXc12Color& GetColor() { return FColor; }

private:
    TXc12Color FColor;
};

class TXc12ColorObjs : public TXLSStyleObjectList<TXc12ColorObj> {
public:
    // Makes a new record without looking for an equal colour first, so the order and the repeats
    // of the calls are kept.
    TXc12ColorObj* AddColor(const TXc12Color& color) {
        TXc12ColorObj* c = AddNew();
        c->GetColor() = color;
        return c;
    }
};

class TXc12IndexColorObj : public TXLSStyleObject {
public:
    explicit TXc12IndexColorObj(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    bool Equal(const TXLSStyleObject& other) const override;
    uint32_t GetRGB() const { return FRGB; }
    void SetRGB(uint32_t v) { FRGB = v; }
    // The alpha byte the file wrote, kept for writing back.
    uint8_t GetAlpha() const { return FAlpha; }
    void SetAlpha(uint8_t v) { FAlpha = v; }

private:
    // Red is in the low byte, so pure red is 0x0000FF and pure blue 0xFF0000. Alpha has its own
    // field, so the value can be compared without masking.
    uint32_t FRGB = 0;
    uint8_t FAlpha = 0xFF;
};

class TXc12IndexColorObjs : public TXLSStyleObjectList<TXc12IndexColorObj> {
public:
    TXc12IndexColorObj* Add() { return AddNew(); }
};

// One run of rich text: the first character it formats (0-based) and its font.
struct TXc12FontRun {
    // A run has no length; it goes on until the next one starts. With runs at 0 and 5, the first
    // font covers characters 0 to 4 and the second begins at character 5.
    int32_t Index = 0;
    TXc12Font* Font = nullptr;
};

class TXc12DataStyleSheet;

// Holds no lists of its own, only a reference to the style sheet, and so must not outlive it.
// Every use that is counted needs its matching release, or the count no longer says who still
// needs the format.
class TXc12XFEditor {
public:
    explicit TXc12XFEditor(TXc12DataStyleSheet& styleSheet) : FStyles(styleSheet) {}

    void UseXF(TXc12XF* xf);
    void UseXFIndex(int index);
    void ReleaseXF(TXc12XF* xf);
    void ReleaseXFIndex(int index);
    TXc12XF* UseDefaultXF();
    void LockStyleObjects();
    TXc12Font* FindFont(const TXc12Font& font);
    void UseFontRuns(const TXc12FontRun* runs, int count);
    void ReleaseFontRuns(const TXc12FontRun* runs, int count);

private:
    TXc12XF* XFAt(int index) const;
    TXc12DataStyleSheet& FStyles;
};

class TXc12DataStyleSheet {
public:
    TXc12DataStyleSheet();
    // Not copyable: the pointers between the copied records, and the editor's reference, would
    // still lead into the source sheet.
    TXc12DataStyleSheet(const TXc12DataStyleSheet&) = delete;
    TXc12DataStyleSheet& operator=(const TXc12DataStyleSheet&) = delete;

    void Clear();
    void AfterRead();
    void BeforeWrite();
    void GetDPI(int& x, int& y) const;

    TXc12XFs& XFs() { return FXFs; }
    TXc12DXFs& DXFs() { return FDXFs; }
    // The same type as XFs(), so the compiler does not notice when the two are mixed up. An index
    // is valid only in the list it came from.
    TXc12XFs& StyleXFs() { return FStyleXFs; }
    TXc12NumberFormats& NumFmts() { return FNumFmts; }
    TXc12Fonts& Fonts() { return FFonts; }
    TXc12Fills& Fills() { return FFills; }
    TXc12Borders& Borders() { return FBorders; }
    TXc12CellStyles& CellStyles() { return FCellStyles; }
    TXc12TableStyles& TableStyles() { return FTableStyles; }
    TXc12ColorObjs& MruColors() { return FMruColors; }
    // The palette the workbook gives (red in the low byte), empty for the default one.
    TXc12IndexColorObjs& IndexedColors() { return FIndexedColors; }
    // The colour of an indexed colour: the workbook's palette, else the default.
    uint32_t IndexedColor(int index) const;
    TXc12XFEditor& XFEditor() { return FXFEditor; }

    // Gives its result through the two references. It may be empty, and calling an empty
    // std::function throws, so test it first.
    std::function<void(int& x, int& y)> OnResolution;

private:
    void PointDefaultXF(TXc12XFs& list);
    template <class L>
    void PurgeUnused(L& list);

    // Members are destroyed in reverse order, so the fonts, fills and borders are gone before the
    // formats that point at them. A destructor of a format must not follow those pointers.
    TXc12XFs FXFs;
    TXc12DXFs FDXFs;
    TXc12XFs FStyleXFs;
    TXc12NumberFormats FNumFmts;
    TXc12Fonts FFonts;
    TXc12Fills FFills;
    TXc12Borders FBorders;
    TXc12CellStyles FCellStyles;
    TXc12TableStyles FTableStyles;
    TXc12ColorObjs FMruColors;
    TXc12IndexColorObjs FIndexedColors;
    // Declared last, so it is built after the lists it works on and destroyed before them.
    TXc12XFEditor FXFEditor;
};
