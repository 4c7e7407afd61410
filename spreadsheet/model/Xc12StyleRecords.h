#pragma once
// Counted formatting records (fonts, fills, borders, number formats) and the
// list base that every style list shares. Records are never merged on adding:
// a position in a list is the index that the file formats use.
#include "spreadsheet/package/XLSUtils5.h"
#include "spreadsheet/package/Xc12Utils5.h"
#include "platform/UScreenFonts.h"

#include <QString>
#include <array>

class TXLSIndexObjectList;

// Base of every counted formatting record.
class TXLSStyleObject : public TIndexObject {
public:
    explicit TXLSStyleObject(TXLSIndexObjectList* owner = nullptr) : FOwner(owner) {}

    virtual bool Equal(const TXLSStyleObject& other) const = 0;
    virtual QString DebugText(int depth) const;

    void IncUseCount() { ++FUseCount; }
    void DecUseCount() { --FUseCount; }
    int UseCount() const { return FUseCount; }
    void SetUseCount(int count) { FUseCount = count; }
    bool Kept() const { return FKept != 0; }
    void SetKept(bool kept) { FKept = kept ? 1 : 0; }
    TXLSIndexObjectList* Owner() const { return FOwner; }
    void SetOwner(TXLSIndexObjectList* owner) { FOwner = owner; }

private:
    int32_t FUseCount = 0;
    uint8_t FKept = 0;
    TXLSIndexObjectList* FOwner;
};

// Non-template face of the style lists (owner references of records).
class TXLSIndexObjectList {
public:
    virtual ~TXLSIndexObjectList() = default;
};

// Owning style list: appending numbers the record, removing renumbers all.
template <class T>
class TXLSStyleObjectList : public TXLSIndexObjectList, public TIndexObjectList<T> {
public:
    // Appends an existing record and returns its position.
    int Add(std::unique_ptr<T> item) {
        item->SetOwner(this);
        return this->AddItem(std::move(item))->Index;
    }
    void Reset() {
        if (ResetDefaults())
            return;
        this->ClearItems();
        AddDefaults();
    }
    // Number of leading kept records.
    int GetLockedCount() const {
        int n = 0;
        while (n < this->Count() && this->FItems[static_cast<size_t>(n)] &&
               this->FItems[static_cast<size_t>(n)]->Kept())
            ++n;
        return n;
    }
    T* GetDefault() const { return this->GetItems(0); }
    // Position of a record in this list, -1 when absent.
    int IndexOfObject(const T* item) const {
        for (int i = 0; i < this->Count(); ++i)
            if (this->FItems[static_cast<size_t>(i)].get() == item)
                return i;
        return -1;
    }
    // Removes and destroys the record at a position.
    void RemoveAt(int index) { this->Delete(index); }

protected:
    virtual void AddDefaults() {}
    // Drops the records past the defaults and sets the defaults back as new in
    // place; false leaves the list as it was, to be made anew.
    virtual bool ResetDefaults() { return false; }
    T* AddNew() {
        auto item = std::make_unique<T>(this);
        return this->AddItem(std::move(item));
    }
};

enum TXc12FontStyleBit : uint8_t {
    xfsBold = 0x01,
    xfsItalic = 0x02,
    xfsStrikeOut = 0x04,
    xfsOutline = 0x08,
    xfsShadow = 0x10,
    xfsCondense = 0x20,
    xfsExtend = 0x40
};
// A set of TXc12FontStyleBit members, one byte.
using TXc12FontStyle = uint8_t;
enum TXc12Underline : uint8_t { xulNone, xulSingle, xulDouble, xulSingleAccount, xulDoubleAccount };
enum TXc12SubSuperscript : uint8_t { xssNone, xssSuperscript, xssSubscript };

class TXc12Fonts;
template <class T>
class TXc12StyleIndex;

class TXc12Font : public TXLSStyleObject {
public:
    explicit TXc12Font(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}

    bool Equal(const TXLSStyleObject& other) const override;
    QString DebugText(int depth) const override;
    void Clear();
    void Assign(const TXc12Font& source);

    QString GetName() const { return FName; }
    void SetName(const QString& name) {
        FreeHandle();
        FName = name;
    }
    double GetSize() const { return FSize; }
    void SetSize(double size);
    TXc12Color GetColor() const { return FColor; }
    void SetColor(const TXc12Color& color) { FColor = color; }
    TXc12FontStyle GetStyle() const { return FStyle; }
    void SetStyle(TXc12FontStyle style) {
        FreeHandle();
        FStyle = style;
    }
    TXc12Underline GetUnderline() const { return FUnderline; }
    void SetUnderline(TXc12Underline value) { FUnderline = value; }
    TXc12SubSuperscript GetSubSuperscript() const { return FSubSuperscript; }
    void SetSubSuperscript(TXc12SubSuperscript value) {
        FreeHandle();
        FSubSuperscript = value;
    }
    int GetCharset() const { return FCharset; }
    void SetCharset(int value) { FCharset = value; }
    int GetFamily() const { return FFamily; }
    void SetFamily(int value) {
        FreeHandle();
        FFamily = value;
    }
    uint8_t GetScheme() const { return FScheme; }
    void SetScheme(uint8_t value) { FScheme = value; }
    TXc12Color& ColorRef() { return FColor; }
    // Height in twentieths of a point, size x 20 rounded half to even.
    int HeightTwips() const;

    // The platform font description of this font; COLOR gets the colour's cached value.
    void ToLogFont(ScreenFonts::TLogFont& description, uint32_t& color) const;
    // The platform font at a resolution in pixels per inch (0 or less: the
    // height stays in twips), made once and kept until FreeHandle.
    ScreenFonts::TFontHandle GetHandle(int resolution);
    void FreeHandle() { FHandle.reset(); }
    // The description the kept platform font was made from.
    const ScreenFonts::TLogFont& LogFont() const { return FLogFont; }

private:
    QString FName;
    int32_t FCharset = 0;
    int32_t FFamily = 0;
    TXc12FontStyle FStyle = 0;
    TXc12Underline FUnderline = xulNone;
    TXc12SubSuperscript FSubSuperscript = xssNone;
    TXc12Color FColor;
    double FSize = 0;
    uint8_t FScheme = 0;
    ScreenFonts::TFontHandle FHandle;
    ScreenFonts::TLogFont FLogFont;
};

class TXc12Fonts : public TXLSStyleObjectList<TXc12Font> {
public:
    TXc12Fonts() { TXc12Fonts::AddDefaults(); }
    TXc12Font* Add() { return AddNew(); }
    TXc12Font* AddFont(std::unique_ptr<TXc12Font> font);
    // The first font equal to the given one, or none.
    TXc12Font* Find(const TXc12Font& font) const;
    // An index Find goes through instead of scanning (see TXc12FontLookupPass).
    TXc12StyleIndex<TXc12Font>* LookupIndex() const { return FLookupIndex; }
    void SetLookupIndex(TXc12StyleIndex<TXc12Font>* index) { FLookupIndex = index; }
    TXc12Font* GetCommentFont(bool bold);
    // Measures the digits "0" to "9" of the default font (font 0) on the screen.
    void CalcMaxDigitWidth();
    // Caches the colour of every indexed colour from the palette (66 entries).
    void ResolveIndexedColors(const uint32_t* palette);
    // The widest digit of the default font, in pixels.
    int MaxDigitWidth() const { return FMaxDigitWidth; }
    // The default font's height on the screen, negative (a character height).
    int PixelHeight() const { return FPixelHeight; }

protected:
    void AddDefaults() override;

private:
    int FMaxDigitWidth = 0;
    int FPixelHeight = 0;
    TXc12StyleIndex<TXc12Font>* FLookupIndex = nullptr;
};

enum TXc12FillPattern : uint8_t {
    efpNone,
    efpSolid,
    efpMediumGray,
    efpDarkGray,
    efpLightGray,
    efpDarkHorizontal,
    efpDarkVertical,
    efpDarkDown,
    efpDarkUp,
    efpDarkGrid,
    efpDarkTrellis,
    efpLightHorizontal,
    efpLightVertical,
    efpLightDown,
    efpLightUp,
    efpLightGrid,
    efpLightTrellis,
    efpGray125,
    efpGray0625
};

class TXc12GradientStop {
public:
    TXc12Color Color;
    double Position = 0;
    TXc12Color GetColor() const { return Color; }
    double GetPosition() const { return Position; }
};

class TXc12GradientStopList {
public:
    TXc12GradientStop* Add();
    TXc12GradientStop* AddStop(const TXc12Color& color, double position);
    bool Equal(const TXc12GradientStopList& other) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    TXc12GradientStop* GetItems(int index) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TXc12GradientStop>> FItems;
};

class TXc12GradientFill : public TXLSStyleObject {
public:
    explicit TXc12GradientFill(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    bool Equal(const TXLSStyleObject& other) const override;
    void Assign(const TXc12GradientFill& source);

    uint8_t GetType() const { return FType; }
    void SetType(uint8_t value) { FType = value; }
    double GetDegree() const { return FDegree; }
    void SetDegree(double value) { FDegree = value; }
    double GetLeft() const { return FLeft; }
    void SetLeft(double value) {
        FLeft = value;
        FFlags |= 1;
    }
    double GetRight() const { return FRight; }
    void SetRight(double value) {
        FRight = value;
        FFlags |= 2;
    }
    double GetTop() const { return FTop; }
    void SetTop(double value) {
        FTop = value;
        FFlags |= 4;
    }
    double GetBottom() const { return FBottom; }
    void SetBottom(double value) {
        FBottom = value;
        FFlags |= 8;
    }
    uint8_t EdgeFlags() const { return FFlags; }
    TXc12GradientStopList& GetStops() { return FStops; }
    const TXc12GradientStopList& GetStops() const { return FStops; }

private:
    TXc12GradientStopList FStops;
    uint8_t FType = 0;
    double FDegree = 0, FLeft = 0, FRight = 0, FTop = 0, FBottom = 0;
    uint8_t FFlags = 0;
};

class TXc12Fill : public TXLSStyleObject {
public:
    explicit TXc12Fill(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    bool Equal(const TXLSStyleObject& other) const override;
    void Clear();
    void Assign(const TXc12Fill& source);

    TXc12FillPattern GetPatternType() const { return FPattern; }
    void SetPatternType(TXc12FillPattern value) { FPattern = value; }
    TXc12Color GetFgColor() const { return FFgColor; }
    void SetFgColor(const TXc12Color& c) { FFgColor = c; }
    TXc12Color GetBgColor() const { return FBgColor; }
    void SetBgColor(const TXc12Color& c) { FBgColor = c; }
    bool GetIsGradient() const { return FGradient != nullptr; }
    void SetIsGradient(bool value);
    TXc12GradientFill* GetGradientFill() const { return FGradient.get(); }
    void ResolveIndexedColors(const uint32_t* palette);

private:
    std::unique_ptr<TXc12GradientFill> FGradient;
    TXc12FillPattern FPattern = efpNone;
    TXc12Color FFgColor;
    TXc12Color FBgColor;
};

class TXc12Fills : public TXLSStyleObjectList<TXc12Fill> {
public:
    TXc12Fills() { TXc12Fills::AddDefaults(); }
    TXc12Fill* Add() { return AddNew(); }
    void ResolveIndexedColors(const uint32_t* palette);

protected:
    void AddDefaults() override;
};

enum TXc12CellBorderStyle : uint8_t {
    cbsNone,
    cbsThin,
    cbsMedium,
    cbsDashed,
    cbsDotted,
    cbsThick,
    cbsDouble,
    cbsHair,
    cbsMediumDashed,
    cbsDashDot,
    cbsMediumDashDot,
    cbsDashDotDot,
    cbsMediumDashDotDot,
    cbsSlantedDashDot
};

class TXc12BorderPr {
public:
    TXc12Color Color;
    TXc12CellBorderStyle Style = cbsNone;
    void Clear() {
        Color = TXc12Color();
        Style = cbsNone;
    }
    bool Equal(const TXc12BorderPr& other) const { return Style == other.Style && Xc12ColorEqual(Color, other.Color); }
};

class TXc12Border : public TXLSStyleObject {
public:
    enum Line { Left, Top, Right, Bottom, Diagonal, Horizontal, Vertical };
    explicit TXc12Border(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    bool Equal(const TXLSStyleObject& other) const override;
    void Clear();
    void Assign(const TXc12Border& source);
    uint8_t GetOptions() const { return FOptions; }
    void SetOptions(uint8_t value) { FOptions = value; }
    TXc12BorderPr& GetLine(Line line) { return FLines[line]; }
    const TXc12BorderPr& GetLine(Line line) const { return FLines[line]; }

private:
    uint8_t FOptions = 0;
    std::array<TXc12BorderPr, 7> FLines;
};

class TXc12Borders : public TXLSStyleObjectList<TXc12Border> {
public:
    TXc12Borders() { TXc12Borders::AddDefaults(); }
    TXc12Border* Add() { return AddNew(); }

protected:
    void AddDefaults() override;
};

class TXc12NumberFormat : public TXLSStyleObject {
public:
    explicit TXc12NumberFormat(TXLSIndexObjectList* owner = nullptr) : TXLSStyleObject(owner) {}
    bool Equal(const TXLSStyleObject& other) const override;
    QString GetFormatCode() const { return FFormatCode; }
    void SetFormatCode(const QString& code) { FFormatCode = code; }
    bool IsCustom() const;
    bool Redefined() const { return FRedefined != 0; }
    void SetRedefined(bool value) { FRedefined = value ? 1 : 0; }
    void Assign(const TXc12NumberFormat& source);
    // Every field as the built-in record of the id has it when it is made.
    void ResetBuiltIn(TXLSIndexObjectList* owner, int id);

private:
    QString FFormatCode;
    uint8_t FRedefined = 0;
};

// Code of a built-in number format id (empty for ids without one).
QString Xc12BuiltInNumberFormat(int id);

class TXc12NumberFormats : public TXLSStyleObjectList<TXc12NumberFormat> {
public:
    // Records 0..49 are the built-in formats.
    static constexpr int BuiltInCount = 50;
    TXc12NumberFormats() { TXc12NumberFormats::AddDefaults(); }
    TXc12NumberFormat* Add() { return AddNew(); }
    TXc12NumberFormat* SetFormatAt(const QString& code, int id);

protected:
    void AddDefaults() override;
    bool ResetDefaults() override;
};
