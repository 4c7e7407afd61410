// A sheet's pivot table parts, kept by the read, become its pivot tables.
#include "spreadsheet/xlsx/XLSXSheetParts5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/model/Xc12DataWorksheet.h"
#include "spreadsheet/package/XLSKeptParts5.h"

// Takes the internal pivot table relationships out of rels, one new table of the sheet for each,
// and leaves the others in their order. A part that fails to load or has another root throws, with
// the tables added before it still in the sheet.
void XLSXSheetParts::ReadPivotTables(std::vector<TXLSKeptRel>& rels, const std::shared_ptr<TXLSKeptParts>& parts,
                                     TXc12DataWorksheet& sheet) {
    for (auto r = rels.begin(); r != rels.end();) {
        if (r->External || !r->Part || !r->Type.endsWith(QLatin1String("/pivotTable"))) {
            ++r;
            continue;
        }
        TXLSPivotTable* t = sheet.PivotTables().Add();
        const QString part = r->Part->PartName;
        // Item and field names keep their line breaks and tabs.
        t->Xml.NormalizeAttributes = false;
        try {
            t->Xml.LoadFromBytes(r->Part->Data);
        } catch (const Exception& e) {
            throw Exception(QStringLiteral("Can not read the pivot table part \"%1\": %2").arg(part, e.Message()));
        }
        // The prefix is cut off first, so x:pivotTableDefinition passes too; an empty document
        // gives no root and throws below.
        const TXpgDOMNode* root = t->Xml.IsEmpty() ? nullptr : t->Xml.Root()->GetItems(0);
        if (!root || root->Name.section(QLatin1Char(':'), -1) != QLatin1String("pivotTableDefinition"))
            throw Exception(QStringLiteral("The part \"%1\" holds no pivot table").arg(part));
        t->RelId = r->Id;
        t->Rels = r->Part->Rels;
        t->KeptParts = parts;
        // erase gives the next relationship, so r is not advanced here.
        r = rels.erase(r);
    }
}
