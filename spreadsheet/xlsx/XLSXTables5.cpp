// A sheet's tables: each table part read into the model and written back from it.
#include "spreadsheet/xlsx/XLSReadXLSX.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"
#include "spreadsheet/xlsx/XLSXAttributeTable.h"
#include "spreadsheet/xlsx/XLSXKeptElement5.h"
#include "spreadsheet/xlsx/XLSXSheetPartsItems5.h"

#include "common/src/base/UException.h"

#include <QBuffer>

#include <tuple>

namespace XLSXSheetParts {

using namespace XLSXAttributes;

namespace {

// A table part as read: its root's namespace declarations and the kept part
// (its name and its own relationships).
class TXLSXKeptTable : public TXc12KeptContent {
public:
    // The document is made at once, since TablePartData and WriteTables use Doc without testing it
    // for null.
    TXLSXKeptTable() : Doc(std::make_unique<TXPGDocXLSX>()) {}
    std::unique_ptr<TXPGDocXLSX> Doc;
    // Not owned here. It points to the part the table was read from, and WriteTables compares it
    // with the relationship's part to find the table again; null means that the table matches no
    // relationship and gets a new part.
    TXLSKeptPart* Part = nullptr;
};

// Compares the end of the type, so both the transitional and the strict form of the relationship
// match. The slash and the case keep out query tables, whose type ends in "/queryTable". A match
// also promises a part that is not null, which ReadTables relies on.
bool IsTableRel(const TXLSKeptRel& r) { return !r.External && r.Part && r.Type.endsWith(QLatin1String("/table")); }

// Present is held apart from the text, so that an empty formula element can be told from a missing
// one.
TXc12TableFormula FormulaOf(const TCT_TableFormula& e) {
    TXc12TableFormula f;
    f.Present = e.IsPresent();
    f.Array = e.Array;
    f.Text = e.Content;
    return f;
}

void WriteFormula(const TXc12TableFormula& f, TCT_TableFormula& e) {
    // The column was filled from its kept element first, so a formula removed from the model has
    // to be cleared here or the old one would return.
    if (!f.Present) {
        e.Clear();
        return;
    }
    Put(e, TCT_TableFormula::aArray, f.Array, false, &TCT_TableFormula::SetArray);
    e.Content = f.Text;
    // The text is assigned directly and not through a setter, so the element is marked present by
    // hand. Put may have set nothing when the formula is no array formula.
    e.AssignedFlags |= TXPGBase::Present;
}

// The filter, sort state, columns and style are apart.
const auto& TableAttrs() {
    using M = TXc12Table;
    using E = TCT_Table;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Id,                       &E::Id,                   E::aId, TWrite::Always),
        Attr(&M::Name,                     &E::Name,                 E::aName),
        Attr(&M::DisplayName,              &E::DisplayName,          E::aDisplayName, TWrite::Always),
        Attr(&M::Comment,                  &E::Comment,              E::aComment),
        Attr(&M::Ref,                      &E::Ref,                  E::aRef, TWrite::Always),
        Attr(&M::TableType,                &E::TableType,            E::aTableType),
        Attr(&M::HeaderRowCount,           &E::HeaderRowCount,       E::aHeaderRowCount),
        Attr(&M::InsertRow,                &E::InsertRow,            E::aInsertRow),
        Attr(&M::InsertRowShift,           &E::InsertRowShift,       E::aInsertRowShift),
        Attr(&M::TotalsRowCount,           &E::TotalsRowCount,       E::aTotalsRowCount),
        Attr(&M::TotalsRowShown,           &E::TotalsRowShown,       E::aTotalsRowShown),
        Attr(&M::Published,                &E::Published,            E::aPublished),
        Optional(&M::HeaderRowDxfId,       &E::HeaderRowDxfId,       E::aHeaderRowDxfId, -1),
        Optional(&M::DataDxfId,            &E::DataDxfId,            E::aDataDxfId, -1),
        Optional(&M::TotalsRowDxfId,       &E::TotalsRowDxfId,       E::aTotalsRowDxfId, -1),
        Optional(&M::HeaderRowBorderDxfId, &E::HeaderRowBorderDxfId, E::aHeaderRowBorderDxfId, -1),
        Optional(&M::TableBorderDxfId,     &E::TableBorderDxfId,     E::aTableBorderDxfId, -1),
        Optional(&M::TotalsRowBorderDxfId, &E::TotalsRowBorderDxfId, E::aTotalsRowBorderDxfId, -1),
        Attr(&M::HeaderRowCellStyle,       &E::HeaderRowCellStyle,   E::aHeaderRowCellStyle),
        Attr(&M::DataCellStyle,            &E::DataCellStyle,        E::aDataCellStyle),
        Attr(&M::TotalsRowCellStyle,       &E::TotalsRowCellStyle,   E::aTotalsRowCellStyle),
        Optional(&M::ConnectionId,         &E::ConnectionId,         E::aConnectionId, -1),
    };
    // clang-format on
    return rows;
}

// The formulas and the XML mapping are apart.
const auto& TableColumnAttrs() {
    using M = TXc12TableColumn;
    using E = TCT_TableColumn;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Id,                    &E::Id,                 E::aId, TWrite::Always),
        Attr(&M::UniqueName,            &E::UniqueName,         E::aUniqueName),
        Attr(&M::Name,                  &E::Name,               E::aName, TWrite::Always),
        Attr(&M::TotalsRowFunction,     &E::TotalsRowFunction,  E::aTotalsRowFunction),
        Attr(&M::TotalsRowLabel,        &E::TotalsRowLabel,     E::aTotalsRowLabel),
        Optional(&M::QueryTableFieldId, &E::QueryTableFieldId,  E::aQueryTableFieldId, -1),
        Optional(&M::HeaderRowDxfId,    &E::HeaderRowDxfId,     E::aHeaderRowDxfId, -1),
        Optional(&M::DataDxfId,         &E::DataDxfId,          E::aDataDxfId, -1),
        Optional(&M::TotalsRowDxfId,    &E::TotalsRowDxfId,     E::aTotalsRowDxfId, -1),
        Attr(&M::HeaderRowCellStyle,    &E::HeaderRowCellStyle, E::aHeaderRowCellStyle),
        Attr(&M::DataCellStyle,         &E::DataCellStyle,      E::aDataCellStyle),
        Attr(&M::TotalsRowCellStyle,    &E::TotalsRowCellStyle, E::aTotalsRowCellStyle),
    };
    // clang-format on
    return rows;
}

// The format requires the map, the path and the data type, so these are written even at their
// defaults; only the denormalized flag may be left out.
const auto& XmlColumnPrAttrs() {
    using M = TXc12XmlColumnPr;
    using E = TCT_XmlColumnPr;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::MapId,        &E::MapId,        E::aMapId, TWrite::Always),
        Attr(&M::XPath,        &E::Xpath,        E::aXpath, TWrite::Always),
        Attr(&M::Denormalized, &E::Denormalized, E::aDenormalized),
        Attr(&M::XmlDataType,  &E::XmlDataType,  E::aXmlDataType, TWrite::Always),
    };
    // clang-format on
    return rows;
}

// No row is written always, so a style with each value at its default might set no attribute;
// WriteTable marks the element present for that reason.
const auto& TableStyleInfoAttrs() {
    using M = TXc12TableStyleInfo;
    using E = TCT_TableStyleInfo;
    // clang-format off
    static const auto rows = std::tuple{
        Attr(&M::Name,              &E::Name,              E::aName),
        Attr(&M::ShowFirstColumn,   &E::ShowFirstColumn,   E::aShowFirstColumn),
        Attr(&M::ShowLastColumn,    &E::ShowLastColumn,    E::aShowLastColumn),
        Attr(&M::ShowRowStripes,    &E::ShowRowStripes,    E::aShowRowStripes),
        Attr(&M::ShowColumnStripes, &E::ShowColumnStripes, E::aShowColumnStripes),
    };
    // clang-format on
    return rows;
}

// Expects a newly added column: when the element has no XML mapping, its Present flag is left
// alone and not reset.
void ReadTableColumn(const TCT_TableColumn& c, TXc12TableColumn& m) {
    m.Kept = KeepCopy(c);
    LoadAttributes(TableColumnAttrs(), c, m);
    m.CalculatedColumnFormula = FormulaOf(*c.CalculatedColumnFormula);
    m.TotalsRowFormula = FormulaOf(*c.TotalsRowFormula);
    if (c.XmlColumnPr->IsPresent()) {
        m.XmlColumnPr.Present = true;
        LoadAttributes(XmlColumnPrAttrs(), *c.XmlColumnPr, m.XmlColumnPr);
    }
}

// The kept column is the base and the model is written over it. Both formulas and the XML mapping
// are cleared when the model says they are not present, since the kept copy may still hold them.
void WriteTableColumn(const TXc12TableColumn& m, TCT_TableColumn& c) {
    FromKept(m.Kept, c);
    StoreAttributes(TableColumnAttrs(), m, c);
    WriteFormula(m.CalculatedColumnFormula, *c.CalculatedColumnFormula);
    WriteFormula(m.TotalsRowFormula, *c.TotalsRowFormula);
    if (m.XmlColumnPr.Present)
        StoreAttributes(XmlColumnPrAttrs(), m.XmlColumnPr, *c.XmlColumnPr);
    else
        c.XmlColumnPr->Clear();
}

// The table part from the table: what the read kept of it, the rest from the model.
QByteArray TablePartData(const TXc12Table& t, const TXLSXKeptTable* kept) {
    TXPGDocXLSX doc;
    if (kept) {
        // The root's attributes carry the namespace declarations as read. Kept content can use
        // those prefixes, so they must go along with the table; a table without a kept document
        // needs the main namespace only.
        doc.Root()->Attributes = kept->Doc->Root()->Attributes;
        doc.GetTable()->Assign(*kept->Doc->GetTable());
    } else {
        doc.DeclarePrefix(QStringLiteral("xmlns"), QLatin1String(MainNs));
    }
    // Runs after the Assign above, so the model's values replace the kept ones and the rest of the
    // kept table stays.
    TXLSWriteXLSX::WriteTable(t, *doc.GetTable());
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    doc.SaveToStream(buffer, TSmlPart::Table);
    return data;
}

}  // namespace

// Has to run after WriteTables, which gives the tables the RelId and the kept object tested below,
// and after its callbacks have run, as these set the id that a new part gets in the package.
void WriteTableParts(const TXc12Tables& tables, TCT_TableParts& parts) {
    // Asked before anything is cleared, because parts.Clear() also removes the count.
    const bool counted = parts.Has(TCT_TableParts::aCount);
    parts.TablePart->Clear();
    int written = 0;
    for (int i = 0; i < tables.Count(); ++i) {
        const TXc12Table& t = *tables.GetItems(i);
        // A table without an id or a kept object has no part to refer to, so it is skipped and not
        // counted: three tables with one skipped give two entries and a count of 2.
        if (t.RelId.isEmpty() || !dynamic_cast<TXLSXKeptTable*>(t.Kept.get()))
            continue;
        parts.TablePart->Add()->SetR_id(t.RelId);
        ++written;
    }
    // The order of the two tests matters. With no tables the element is emptied first, and if the
    // file had a count it is then set to 0, so an empty list read with a count is written with
    // one.
    if (written == 0)
        parts.Clear();
    if (counted)
        parts.SetCount(uint32_t(written));
}

}  // namespace XLSXSheetParts

// Fills a newly added table; the columns are added to the list without emptying it. RelId and Kept
// are not set here but by ReadTables, which knows the relationship.
void TXLSReadXLSX::ReadTable(const TCT_Table& e, TXc12Table& t) {
    using namespace XLSXSheetParts;
    LoadAttributes(TableAttrs(), e, t);
    if (e.AutoFilter->IsPresent())
        ReadAutoFilter(*e.AutoFilter, t.AutoFilter);
    if (e.SortState->IsPresent())
        ReadSortState(*e.SortState, t.SortState);
    for (int i = 0; i < e.TableColumns->TableColumn->Count(); ++i)
        ReadTableColumn(*e.TableColumns->TableColumn->GetItems(i), *t.Columns.Add());
    if (e.TableStyleInfo->IsPresent()) {
        t.StyleInfo.Present = true;
        LoadAttributes(TableStyleInfoAttrs(), *e.TableStyleInfo, t.StyleInfo);
    }
}

// Does not clear the element, as TablePartData may have put the kept table there. What the model
// holds is replaced, and what it does not hold passes through.
void TXLSWriteXLSX::WriteTable(const TXc12Table& t, TCT_Table& e) {
    using namespace XLSXSheetParts;
    StoreAttributes(TableAttrs(), t, e);
    WriteAutoFilter(t.AutoFilter, *e.AutoFilter);
    WriteSortState(t.SortState, *e.SortState);
    TCT_TableColumns& cols = *e.TableColumns;
    // The kept columns are dropped and each is restored from its own copy in WriteTableColumn, so
    // columns can be added, removed or reordered in the model without taking over one another's
    // content.
    cols.TableColumn->Clear();
    cols.SetCount(uint32_t(t.Columns.Count()));
    for (int i = 0; i < t.Columns.Count(); ++i)
        WriteTableColumn(*t.Columns.GetItems(i), *cols.TableColumn->Add());
    TCT_TableStyleInfo& s = *e.TableStyleInfo;
    if (t.StyleInfo.Present) {
        StoreAttributes(TableStyleInfoAttrs(), t.StyleInfo, s);
        MarkPresent(s);
    } else {
        s.Clear();
    }
}

// Reads the parts in the order of the relationships. A part that fails stops the read with an
// exception that names it; tables from earlier parts are by then in the sheet.
void XLSXSheetParts::ReadTables(std::vector<TXLSKeptRel>& rels, TXc12DataWorksheet& sheet) {
    for (const TXLSKeptRel& r : rels) {
        if (!IsTableRel(r))
            continue;
        auto kept = std::make_shared<TXLSXKeptTable>();
        kept->Part = r.Part;
        QByteArray data = r.Part->Data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        try {
            kept->Doc->LoadFromStream(buffer);
        } catch (const Exception& e) {
            throw Exception(
                QStringLiteral("Can not read the table part \"%1\": %2").arg(r.Part->PartName, e.Message()));
        }
        // A part can load without error and still have another root element, so the kind of root
        // is checked before a table is added to the sheet.
        if (kept->Doc->Root()->Read != TSmlPart::Table)
            throw Exception(QStringLiteral("The part \"%1\" holds no table").arg(r.Part->PartName));
        TXc12Table* t = sheet.Tables().Add();
        TXLSReadXLSX::ReadTable(*kept->Doc->GetTable(), *t);
        // The id and the kept part together are how WriteTables finds this table for its
        // relationship again.
        t->RelId = r.Id;
        t->Kept = kept;
    }
}

namespace {

// The query tables of a table written anew are added as the table's own,
// their names as read free for them again.
void AddQueryTables(TXLSKeptPart& table, std::vector<std::unique_ptr<TXLSKeptPart>>& made, TXLSXNewPartNames& names) {
    // Matches the full type, unlike IsTableRel. External relationships, those without a part and
    // parts that already have an Add callback are left as they are.
    for (TXLSKeptRel& r : table.Rels) {
        if (r.External || !r.Part || r.Part->Add || r.Type != OPCTypes::Office("queryTable"))
            continue;
        // Works on a copy, so the part from the read does not get the callback and can serve
        // another write. The made list owns the copy, and the relationship is turned to point to
        // it.
        auto part = std::make_unique<TXLSKeptPart>(*r.Part);
        TOPC_XLSX* package = names.Package;
        const QString read = r.Part->PartName;
        // The callback holds names by reference and runs later, so names must outlive the parts in
        // made. The part name is captured by value.
        part->Add = [package, read, &names](TOPCItem* parent, const QString& id) {
            return names.AddAnew(read, [&] { return package->AddQueryTable(parent, id); });
        };
        // Taken before the move below, which leaves part null. The object itself does not move, so
        // the pointer stays valid while made owns it.
        r.Part = part.get();
        made.push_back(std::move(part));
    }
}

}  // namespace

std::vector<TXLSKeptRel> XLSXSheetParts::WriteTables(TXc12DataWorksheet& sheet, const std::vector<TXLSKeptRel>& rels,
                                                     std::vector<std::unique_ptr<TXLSKeptPart>>& made,
                                                     TXLSXNewPartNames& names) {
    std::vector<TXLSKeptRel> out;
    TXc12Tables& tables = sheet.Tables();
    // Marks the tables that have their part, so that none is written twice: not for a second
    // matching relationship, and not again in the loop for new tables.
    std::vector<bool> written(size_t(tables.Count()), false);
    for (const TXLSKeptRel& r : rels) {
        if (!IsTableRel(r)) {
            // Relationships of other kinds pass through unchanged and keep their place.
            out.push_back(r);
            continue;
        }
        for (int i = 0; i < tables.Count(); ++i) {
            const TXc12Table& t = *tables.GetItems(i);
            auto* kept = dynamic_cast<TXLSXKeptTable*>(t.Kept.get());
            // The id alone is not enough, as a table from elsewhere could carry the same one; the
            // part must be the same object too. A table relationship that finds no table is not
            // added to the result, which is how a table deleted from the model leaves the file.
            if (written[size_t(i)] || t.RelId != r.Id || !kept || kept->Part != r.Part)
                continue;
            ReplaceKeptPart(out, made, r, TablePartData(t, kept));
            // Relies on ReplaceKeptPart having put the new part last in made. AddQueryTables adds
            // to the same vector while it holds this reference, which is sound because the
            // reference is to the part and not to the vector's slot.
            AddQueryTables(*made.back(), made, names);
            written[size_t(i)] = true;
            break;
        }
    }
    // Tables the read did not bring: a new part each.
    for (int i = 0; i < tables.Count(); ++i) {
        if (written[size_t(i)])
            continue;
        TXc12Table& t = *tables.GetItems(i);
        // Can be set even here, when the table was read but its relationship is not among rels.
        // The new part then still starts from the kept content.
        auto* kept = dynamic_cast<TXLSXKeptTable*>(t.Kept.get());
        TOPC_XLSX* package = names.Package;
        TXc12Table* table = &t;
        const TXLSKeptRel rel = AddMadePart(out, made, "table", TablePartData(t, kept),
                                            [package, table](TOPCItem* parent, const QString& id) {
                                                // Runs when the part is added to the package, after
                                                // this method has returned its list, so the table
                                                // must still exist at the same address then.
                                                TOPCItem* item = package->AddTable(parent, id);
                                                // The sheet's tableParts name the id the part got.
                                                table->RelId = item->GetId();
                                                return item;
                                            });
        // A new table gets a kept object because WriteTableParts skips tables without one. The
        // namespace is declared in it since a later write copies the root's attributes from there
        // and does not declare it again.
        if (!kept) {
            auto k = std::make_shared<TXLSXKeptTable>();
            k->Doc->DeclarePrefix(QStringLiteral("xmlns"), QLatin1String(MainNs));
            t.Kept = k;
        } else {
            // The old part no longer stands for this table. With null here no relationship can
            // match, as IsTableRel lets through only those with a part, so the next write makes a
            // new part again.
            kept->Part = nullptr;
        }
        // The id from the list holds until the callback above replaces it with the one the package
        // gave.
        t.RelId = rel.Id;
    }
    return out;
}
