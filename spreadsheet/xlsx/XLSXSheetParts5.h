#pragma once
// The worksheet elements the model holds apart from cells: the autofilter and
// sort state, conditional formats, data validations and tables, moved from the
// worksheet element read into the sheet's holders, and written back from them.
// Each holder keeps a copy of the element it was read from, so that what it
// cannot represent (extensions, attributes of other vocabularies, attributes
// written with their default value) goes back unchanged.
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "spreadsheet/package/Xc12Utils5.h"

class TCT_Worksheet;
class TXLSKeptPart;
class TXLSKeptParts;
struct TXLSKeptRel;
class TXc12DataWorksheet;
class TCT_Color;
class TOPC_XLSX;
class TOPCItem;

// Names of the parts a write makes from the model, free among the kept parts
// and those made before.
class TXLSXNewPartNames {
public:
    const TXLSKeptParts* Kept = nullptr;
    // The package the parts are added to, and the names written into it.
    TOPC_XLSX* Package = nullptr;
    const QSet<QString>* Written = nullptr;
    // The names (in lower case) of the parts no relationship reached, written back under them.
    QSet<QString> Unreached;
    QSet<QString> Used;
    // Kept parts written anew under names of their kind: their names as read
    // are free for them, and stay so only where they took them again.
    QSet<QString> Released;
    // Adds a kept part read as readName anew through add.
    TOPCItem* AddAnew(const QString& readName, const std::function<TOPCItem*()>& add);
    // The sheet's new VML drawing of its comments, when one was made.
    QString VmlRelId;
    // The drawing parts read and written unchanged: the part read to the name
    // and bytes written, so that a drawing two sheets share is written once.
    std::map<const TXLSKeptPart*, std::pair<QString, QByteArray>> Drawings;
    QString Take(const QString& stem, const QString& extension);
    // The first n (preferred where it is free) for which stem n extension is free, taken.
    int TakeNumber(const QString& stem, const QString& extension, int preferred = 0);
    // True for a name a kept part has or a part made before took.
    bool IsTaken(const QString& name) const;
};

namespace XLSXSheetParts {
// A colour element as the model holds it.
TXc12Color ColorOf(const TCT_Color& c);
// The colour as read (kept) when the model still holds it, else the model's.
void WriteColor(const TXc12Color& color, const TCT_Color* kept, TCT_Color& e);
// Fills the sheet's holders and clears those elements from the worksheet element.
void Read(TCT_Worksheet& ws, TXc12DataWorksheet& sheet);
// Fills the worksheet element's filter, sort, rule and validation elements from the holders.
void Write(TXc12DataWorksheet& sheet, TCT_Worksheet& ws, const TXLSXNewPartNames& names);
// The sheet's table parts kept by the read become its tables.
void ReadTables(std::vector<TXLSKeptRel>& rels, TXc12DataWorksheet& sheet);
// The sheet's pivot table parts kept by the read become its pivot tables and
// leave the kept relationships; parts keeps the parts they name alive.
void ReadPivotTables(std::vector<TXLSKeptRel>& rels, const std::shared_ptr<TXLSKeptParts>& parts,
                     TXc12DataWorksheet& sheet);
// The kept relationships with the comments part written from the comments
// and the VML drawing with their note shapes (as read while they stand);
// comments on a sheet read without them get new parts.
std::vector<TXLSKeptRel> WriteComments(TXc12DataWorksheet& sheet, const std::vector<TXLSKeptRel>& rels,
                                       std::vector<std::unique_ptr<TXLSKeptPart>>& made, TXLSXNewPartNames& names);
// The kept relationships with each table part written from its table (parts
// held by made); a table part whose table was removed is left out, a table
// the read did not bring gets a new part.
std::vector<TXLSKeptRel> WriteTables(TXc12DataWorksheet& sheet, const std::vector<TXLSKeptRel>& rels,
                                     std::vector<std::unique_ptr<TXLSKeptPart>>& made, TXLSXNewPartNames& names);
}  // namespace XLSXSheetParts
