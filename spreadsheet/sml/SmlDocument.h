#pragma once
// The SpreadsheetML document: reads one package part into the element tree and
// writes one part root back as a complete XML document.
#include <QIODevice>
#include <functional>
#include <memory>

#include "spreadsheet/sml/SmlElements.h"
#include "spreadsheet/sml/SmlSheetData.h"
#include "spreadsheet/sml/SmlSst.h"
#include "spreadsheet/sml/SmlStreams.h"
#include "spreadsheet/sml/SmlExtension.h"
#include "spreadsheet/package/xpgPWriteXML.h"

// The kinds of part root, in the order the root creates them.
enum class TSmlPart : uint8_t { StyleSheet, Sst, Workbook, Comments, Table, Chartsheet, Dialogsheet, Worksheet, None };

// The invisible root above the part roots: keeps the namespace declarations of
// the document element read and hands the element to its part root.
class T__ROOT__ : public TXPGSmlBase {
    QUORLANE_CLASS(T__ROOT__)
public:
    explicit T__ROOT__(TXPGDocBase* owner);
    ~T__ROOT__() override;
    int CountAssigned() override;
    TXPGBase* HandleElement(TXPGReader& reader) override;
    void WritePart(TXpgWriteXML& writer, TSmlPart part);
    TXPGBase* PartRoot(TSmlPart part) const;
    static QString ElementName(TSmlPart part);

    // The namespace declarations of the document element, written back unchanged.
    TXPGRootAttributes Attributes;
    // The part read last.
    TSmlPart Read = TSmlPart::None;

    // Each made when read, written or asked for.
    TXPGChild<TCT_Stylesheet> StyleSheet;
    TXPGChild<TCT_Sst> Sst;
    TXPGChild<TCT_Workbook> Workbook;
    TXPGChild<TCT_Comments> Comments;
    TXPGChild<TCT_Table> Table;
    TXPGChild<TCT_Chartsheet> Chartsheet;
    TXPGChild<TCT_Dialogsheet> Dialogsheet;
    TXPGChild<TCT_Worksheet> Worksheet;

private:
    TSmlPart FPart = TSmlPart::None;
};

class TXPGDocXLSX : public TXPGDocBase {
    QUORLANE_CLASS(TXPGDocXLSX)
public:
    TXPGDocXLSX();
    ~TXPGDocXLSX() override;

    // Parses one part; unknown elements and attributes go to Errors. Malformed
    // XML raises the reader's exception.
    void LoadFromStream(QIODevice& stream);
    // Writes the part root of the kind: the declaration and, when the root has
    // anything assigned, the root element with the stored namespace declarations.
    void SaveToStream(QIODevice& stream, TSmlPart part);

    TCT_Stylesheet* GetStyleSheet() const { return FRoot->StyleSheet.get(); }
    TCT_Sst* GetSst() const { return FRoot->Sst.get(); }
    TCT_Workbook* GetWorkbook() const { return FRoot->Workbook.get(); }
    TCT_Comments* GetComments() const { return FRoot->Comments.get(); }
    TCT_Table* GetTable() const { return FRoot->Table.get(); }
    TCT_Chartsheet* GetChartsheet() const { return FRoot->Chartsheet.get(); }
    TCT_Dialogsheet* GetDialogsheet() const { return FRoot->Dialogsheet.get(); }
    TCT_Worksheet* GetWorksheet() const { return FRoot->Worksheet.get(); }
    T__ROOT__* Root() const { return FRoot.get(); }
    // Adds a namespace declaration (xmlns:prefix) to the document element unless the prefix has one.
    void DeclarePrefix(const QString& name, const QString& uri);

    // Columns of every cols element.
    std::function<void(TCT_Col& col)> OnReadCol;
    std::function<void(TCT_Col* col, bool& more)> OnWriteCol;

private:
    std::unique_ptr<T__ROOT__> FRoot;
    std::unique_ptr<TXPGReader> FReader;
    std::unique_ptr<TXpgWriteXML> FWriter;
};

// The start and end of the SpreadsheetML elements' unit, once per process:
// the enumeration name table is filled before any document exists, and
// freed at the end.
void XpgParserXLSXInitialization();
void XpgParserXLSXFinalization();
