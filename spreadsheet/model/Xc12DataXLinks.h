#pragma once
// The workbook's links to other workbooks, DDE servers and OLE objects, with
// the values the file cached of them; and the workbook's image list.
#include "spreadsheet/model/Xc12KeptContent.h"
#include "spreadsheet/package/Xc12Utils5.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A cached value: kind 0 none, 1 boolean, 2 error, 3 number, 4 string.
// Type is the type letter as read ("" when the file left it out); a value of
// another type (a shared or inline string) is kind 4 with its text as read.
// String holds a number's text as read too, written while it gives Number.
struct TXc12XCellValue {
    uint8_t Kind = 0;
    bool Boolean = false;
    uint8_t Error = 0;
    double Number = 0;
    QString String;
    QString Type;
    // A cell that held a value element (an empty one is kind 0).
    bool HasValue = false;
};

struct TXc12XCell : TXc12XCellValue {
    int Col = 0;
    int ValueMetadata = 0;
};

struct TXc12XRow {
    int Row = 0;
    std::vector<TXc12XCell> Cells;
};

struct TXc12XSheetData {
    int SheetId = 0;
    bool RefreshError = false;
    std::vector<TXc12XRow> Rows;
};

struct TXc12XDefinedName {
    QString Name, RefersTo;
    int SheetId = -1;
};

struct TXc12DdeItem {
    QString Name;
    bool Ole = false, Advise = false, PreferPic = false;
    // The values element, with its size, is written when the item has one.
    bool HasValues = false;
    int Rows = 1, Cols = 1;
    std::vector<TXc12XCellValue> Values;
};

struct TXc12OleItem {
    QString Name;
    bool Icon = false, Advise = false, PreferPic = false;
};

// One external link part: an external book, a DDE link or an OLE link.
class TXc12ExternalLink {
public:
    // The linked workbook's file name, or the OLE object's path.
    QString Path;
    // The relationship to it as read: its id, type and target (a URI, so
    // percent-encoded); a write uses the target as read while it still names Path.
    QString PathRelId, PathRelType, PathTarget;
    // The workbook's relationship to the link part as read, kept by a write where it is free.
    QString RelId;
    // An externalBook element was read (a book whose target is missing has no path).
    bool ExternalBook = false;
    QStringList SheetNames;
    std::vector<TXc12XDefinedName> DefinedNames;
    std::vector<TXc12XSheetData> SheetData;
    QString DdeService, DdeTopic;
    std::vector<TXc12DdeItem> DdeItems;
    QString ProgId;
    std::vector<TXc12OleItem> OleItems;
    bool IsDde() const { return !DdeService.isEmpty() || !DdeItems.empty(); }
    bool IsOle() const { return !ProgId.isEmpty() || !OleItems.empty(); }
    bool IsBook() const { return ExternalBook || (!Path.isEmpty() && !IsDde() && !IsOle()); }
    // The part as read, for what the link does not hold (extensions, other
    // vocabularies' elements and attributes); none for a link made here.
    std::shared_ptr<TXc12KeptContent> Kept;
};

class TXc12DataXLinks {
public:
    TXc12ExternalLink* Add();
    int Count() const { return int(FItems.size()); }
    TXc12ExternalLink* GetItems(int index) const;
    // Empties the list; the sheet count is that of the workbook being cleared.
    void Clear(int sheetCount = 0);

private:
    std::vector<std::unique_ptr<TXc12ExternalLink>> FItems;
};

// An image of the workbook's drawings: its part name (such as
// "xl/media/image1.png"), content type and bytes.
struct TXc12GraphicImage {
    QString Name;
    QString ContentType;
    QByteArray Data;
};

class TXc12GraphicImages {
public:
    TXc12GraphicImage* Add();
    int Count() const { return int(FItems.size()); }
    TXc12GraphicImage* GetItems(int index) const;
    // The image with these bytes, nullptr when there is none.
    TXc12GraphicImage* Find(const QByteArray& data) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TXc12GraphicImage>> FItems;
};

class TXLSErrorManager;

// The workbook's images: those its drawings showed when read (each once,
// however many drawings show it) and those of the pictures placed since. A
// write takes every image's bytes from here and stores each image once.
class TXc12GraphicManager {
public:
    explicit TXc12GraphicManager(TXLSErrorManager* errorManager) : FErrorManager(errorManager) {}
    TXc12GraphicImages& Images() { return FImages; }
    void ClearImages() { FImages.Clear(); }
    // Before a write: drops images whose bytes repeat an earlier one.
    void PrepareImages();
    TXLSErrorManager* ErrorManager() const { return FErrorManager; }

private:
    TXLSErrorManager* FErrorManager;
    TXc12GraphicImages FImages;
};
