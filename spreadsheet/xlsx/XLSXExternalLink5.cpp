/*
 * Turns an external link part's XML tree into the workbook model's link and back. CopyTo walks the
 * tree by local names, so any prefix is accepted, and passes unreadable values to warn instead of
 * failing. CopyFrom builds a new tree from the model, then merges in what the model has no place
 * for, taken from the document held in link.Kept. A cached value's Kind and Type tie the two
 * directions together: ReadValue sets them, and TypeOf and ValueText derive the written attribute
 * and text from them.
 */
#include "spreadsheet/xlsx/XLSXExternalLink5.h"

#include "spreadsheet/xlsx/XLSWriteSheetData5.h"
#include "spreadsheet/xlsx/XLSWriteXLSX5.h"

#include <QLocale>

#include <map>

namespace {

// The local name of a node ("x:sheetName" and "sheetName" alike).
QString Local(const TXpgDOMNode& n) {
    // With no colon the whole name is returned; "x:row" has its colon at 1, so mid(2) gives "row".
    const int colon = int(n.Name.indexOf(QLatin1Char(':')));
    return colon < 0 ? n.Name : n.Name.mid(colon + 1);
}

// The relationship id attribute ("r:id" under whatever prefix).
QString RelId(const TXpgDOMNode& n) {
    // The first attribute that matches wins. The colon in the suffix test matters: "sheetId" and
    // "progId" are not taken for relationship ids.
    for (int i = 0; i < n.Attributes.Count(); ++i) {
        const TXpgDOMAttribute* a = n.Attributes.GetItems(i);
        if (a->Name == QLatin1String("id") || a->Name.endsWith(QLatin1String(":id")))
            return a->Value;
    }
    return QString();
}

// Visits direct children in document order, not deeper descendants. A return inside f ends the
// handling of one element and the loop goes on with the next; CopyTo relies on this to skip single
// cells and values.
template <class F>
void EachChild(const TXpgDOMNode& n, const char* name, F f) {
    for (int i = 0; i < n.GetCount(); ++i)
        if (Local(*n.GetItems(i)) == QLatin1String(name))
            f(*n.GetItems(i));
}

// Gives the first direct child of that local name; later ones of the same name are not looked at.
// The pointer belongs to the tree of n and is valid as long as that tree is unchanged.
const TXpgDOMNode* Child(const TXpgDOMNode& n, const char* name) {
    for (int i = 0; i < n.GetCount(); ++i)
        if (Local(*n.GetItems(i)) == QLatin1String(name))
            return n.GetItems(i);
    return nullptr;
}

// "1" and "true" in any letter case count as set; any other text counts as not set, so a malformed
// flag raises no warning.
bool Flag(const TXpgDOMNode& n, const char* name) {
    const QString v = n.Attributes.GetValue(QLatin1String(name));
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The default stands in for text that does not parse as well as for a missing number, so "abc" for
// rows gives 1 in CopyTo.
int Int(const TXpgDOMNode& n, const char* name, int def) {
    bool ok = false;
    const int v = n.Attributes.GetValue(QLatin1String(name)).toInt(&ok);
    return ok ? v : def;
}

// A cached value by its type letter; false when the text is not of the type.
bool ReadValue(const QString& type, const QString& text, TXc12XCellValue& v) {
    // The fields of v are filled before the text is judged, so after a false result v is half set
    // and the caller must discard it, as both callers in CopyTo do.
    bool ok = true;
    v.Type = type;
    v.HasValue = true;
    if (type == QLatin1String("b")) {
        const QString t = text.trimmed().toLower();
        ok = t == QLatin1String("1") || t == QLatin1String("0") || t == QLatin1String("true") ||
             t == QLatin1String("false");
        // Kind is the model's own code for the value: 0 nothing, 1 boolean, 2 error, 3 number, 4
        // string. TypeOf and ValueText switch on the same codes, so a new kind has to be added in
        // all three places.
        v.Kind = 1;
        v.Boolean = t == QLatin1String("1") || t == QLatin1String("true");
    } else if (type == QLatin1String("e")) {
        v.Kind = 2;
        // ok stays true here, so an error text is not refused by this function, whatever
        // ErrorTextToCellError makes of it.
        v.Error = uint8_t(ErrorTextToCellError(text.trimmed()));
    } else if (type == QLatin1String("nil")) {
        // The text of a nil value is ignored, but HasValue stays set, which makes the writers put
        // out an empty value element again.
        v.Kind = 0;
    } else if (type.isEmpty() || type == QLatin1String("n")) {
        v.Kind = 3;
        v.Number = QLocale::c().toDouble(text.trimmed(), &ok);
        // The untrimmed text is kept beside the number, for ValueText to write back while the two
        // still agree.
        v.String = text;
    } else {
        // Strings of every type, the type letter kept for writing back.
        v.Kind = 4;
        v.String = text;
    }
    return ok;
}

// The type letter a value is written with; empty leaves the attribute out.
QString TypeOf(const TXc12XCellValue& v, bool dde) {
    // These letters belong to kinds other than strings. A value changed in the model from a
    // boolean to a string may still carry "b"; it must then be written as "str", or its text would
    // be read as a boolean.
    static const QStringList known = {QStringLiteral("b"), QStringLiteral("e"), QStringLiteral("n"),
                                      QStringLiteral("nil")};
    switch (v.Kind) {
    case 1: return QStringLiteral("b");
    case 2: return QStringLiteral("e");
    // A number is the default type, so the attribute is written just when the file spelled out
    // "n". This keeps an unchanged value's markup as it was read.
    case 3: return v.Type == QLatin1String("n") ? v.Type : QString();
    case 4: return v.Type.isEmpty() || known.contains(v.Type) ? QStringLiteral("str") : v.Type;
    // An empty DDE value is written as nil in every case; an empty cell gets the letter just when
    // it was read with it.
    default: return dde || v.Type == QLatin1String("nil") ? QStringLiteral("nil") : QString();
    }
}

// The counterpart of ReadValue: for each kind it gives text that ReadValue accepts under the
// letter from TypeOf.
QString ValueText(const TXc12XCellValue& v) {
    switch (v.Kind) {
    case 1: return v.Boolean ? QStringLiteral("1") : QStringLiteral("0");
    case 2: return CellErrorToErrorText(v.Error);
    case 3: {
        // The text read while it still gives the number, so that digits beyond
        // the shortest form are kept.
        bool ok = false;
        // With "1.10" read and Number still 1.1, "1.10" is written back. Once Number is set to 2,
        // the old text parses to a different value and the number is formatted anew. Empty text
        // does not parse, so a number set by code is formatted too.
        const double read = QLocale::c().toDouble(v.String.trimmed(), &ok);
        return ok && read == v.Number ? v.String : XlsxWriterNumberText(v.Number);
    }
    case 4: return v.String;
    default: return QString();
    }
}

// Copies what the model does not hold of a kept element into the written
// one: attributes the written element lacks (but relationship ids, which are
// new) and children whose local names are not among known.
void CopyForeign(const TXpgDOMNode* kept, TXpgDOMNode& to, const QStringList& known) {
    // A link made in the program has no kept element, so null means there is nothing to add.
    if (!kept)
        return;
    for (int i = 0; i < kept->Attributes.Count(); ++i) {
        const TXpgDOMAttribute* a = kept->Attributes.GetItems(i);
        // An attribute already written wins over the kept one, so the model's value is not
        // overwritten. Old relationship ids are passed over because they belong to the
        // relationships of the part that was read.
        if (a->Name == QLatin1String("id") || a->Name.endsWith(QLatin1String(":id")) || to.Attributes.Find(a->Name))
            continue;
        to.Attributes.Add(a->Name, a->Value);
    }
    // Known children are skipped even when the model wrote none of them; otherwise a list emptied
    // in the model would come back from the kept document. The foreign ones are cloned, as the
    // kept tree stays with the link.
    for (int i = 0; i < kept->GetCount(); ++i)
        if (!known.contains(Local(*kept->GetItems(i))))
            to.Add(kept->GetItems(i)->Clone());
}

// Copies what the model does not hold of a kept element nested in a link into
// the written one: attributes not among knownAttributes, and children whose
// local names are not among knownChildren, each after as many of the written
// children as stood before it when read.
void MergeForeign(const TXpgDOMNode* kept, TXpgDOMNode& to, const QStringList& knownChildren,
                  const QStringList& knownAttributes) {
    if (!kept)
        return;
    // knownAttributes is needed besides the Find test: a writer leaves out attributes at their
    // default. If refreshError was "1" and is now cleared, it is absent from the written element,
    // and without the list the old "1" would return.
    for (int i = 0; i < kept->Attributes.Count(); ++i) {
        const TXpgDOMAttribute* a = kept->Attributes.GetItems(i);
        if (!knownAttributes.contains(a->Name) && !to.Attributes.Find(a->Name))
            to.Attributes.Add(a->Name, a->Value);
    }
    // Without foreign children the written order is already right, so taking the children out and
    // putting them back is spared.
    bool foreign = false;
    for (int i = 0; i < kept->GetCount() && !foreign; ++i)
        foreign = !knownChildren.contains(Local(*kept->GetItems(i)));
    if (!foreign)
        return;
    // Extract hands each child over to the vector, which owns it until it is added again below.
    // Every written child goes back exactly once, either in the loop or in the tail after it.
    std::vector<std::unique_ptr<TXpgDOMNode>> written;
    while (to.GetCount() > 0)
        written.push_back(to.Extract(0));
    // Places are matched by count, not by identity. Kept "row, ext, row" with three rows written
    // gives "row, ext, row, row"; with one row written it gives "row, ext", since the second kept
    // row finds nothing left to place.
    size_t next = 0;
    for (int i = 0; i < kept->GetCount(); ++i) {
        const TXpgDOMNode& k = *kept->GetItems(i);
        if (!knownChildren.contains(Local(k)))
            to.Add(k.Clone());
        else if (next < written.size())
            to.Add(std::move(written[next++]));
    }
    for (; next < written.size(); ++next)
        to.Add(std::move(written[next]));
}

// The default namespace of the written root; the elements are created without a prefix and belong
// to it.
const QString XLinkNamespace = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString XLinkRelsNamespace =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// A false flag is left out, which Flag reads back as false.
void PutFlag(TXpgDOMNode& n, const char* name, bool value) {
    if (value)
        n.Attributes.Add(QLatin1String(name), QStringLiteral("1"));
}

}  // namespace

void TXPGDocXLink::CopyTo(TXc12ExternalLink& link, const std::function<QString(const QString&)>& target,
                          const std::function<void(const QString&)>& warn) const {
    // A document without a root element, or with a root of another name, leaves the link exactly
    // as it was passed in.
    const TXpgDOMNode* root = FDom.Root()->GetCount() > 0 ? FDom.Root()->GetItems(0) : nullptr;
    if (!root || Local(*root) != QLatin1String("externalLink"))
        return;
    // ReadValue refuses nothing but booleans and numbers, so every type other than "b" is reported
    // as a number, including an empty type.
    auto bad = [&](const QString& type, const QString& text, const QString& where) {
        warn(QStringLiteral("Invalid %1 value \"%2\" at %3 of an external link; the value is not kept")
                 .arg(type == QLatin1String("b") ? QStringLiteral("boolean") : QStringLiteral("number"), text, where));
    };
    // The three kinds are tested one by one rather than as alternatives. The book and OLE branches
    // both fill PathRelId and Path, so the later one would win if a part held both.
    if (const TXpgDOMNode* book = Child(*root, "externalBook")) {
        link.ExternalBook = true;
        link.PathRelId = RelId(*book);
        link.Path = target(link.PathRelId);
        if (const TXpgDOMNode* names = Child(*book, "sheetNames"))
            EachChild(*names, "sheetName",
                      [&](const TXpgDOMNode& n) { link.SheetNames << n.Attributes.GetValue(QStringLiteral("val")); });
        if (const TXpgDOMNode* names = Child(*book, "definedNames"))
            EachChild(*names, "definedName", [&](const TXpgDOMNode& n) {
                // A sheetId of -1 marks a name without a sheet, because 0 is a usable id.
                // WriteExternalBook writes the attribute from 0 upwards.
                link.DefinedNames.push_back({n.Attributes.GetValue(QStringLiteral("name")),
                                             n.Attributes.GetValue(QStringLiteral("refersTo")), Int(n, "sheetId", -1)});
            });
        if (const TXpgDOMNode* set = Child(*book, "sheetDataSet"))
            EachChild(*set, "sheetData", [&](const TXpgDOMNode& sd) {
                TXc12XSheetData data;
                data.SheetId = sd.Attributes.GetIntValue(QStringLiteral("sheetId"), 0);
                data.RefreshError = Flag(sd, "refreshError");
                EachChild(sd, "row", [&](const TXpgDOMNode& r) {
                    TXc12XRow row;
                    // Rows are numbered from 0 in the model and from 1 in the file: r="5" becomes
                    // 4, and WriteSheetData adds the 1 again.
                    row.Row = Int(r, "r", 1) - 1;
                    EachChild(r, "cell", [&](const TXpgDOMNode& c) {
                        TXc12XCell cell;
                        const QString ref = c.Attributes.GetValue(QStringLiteral("r"));
                        int col = 0, rowNo = 0;
                        // Just the column is taken from the reference; the row number of the
                        // enclosing element stands for all its cells. A bad reference skips this
                        // one cell, not the row.
                        if (!RefStrToColRow(ref, col, rowNo)) {
                            warn(QStringLiteral(
                                     "Invalid cell reference \"%1\" in an external link; the cell is not kept")
                                     .arg(ref));
                            return;
                        }
                        cell.Col = col;
                        cell.ValueMetadata = c.Attributes.GetIntValue(QStringLiteral("vm"), 0);
                        const TXpgDOMNode* v = Child(c, "v");
                        const QString type = c.Attributes.GetValue(QStringLiteral("t"));
                        // A refused value drops the whole cell, after a warning that names its
                        // reference. The half-filled cell is local and never reaches the model.
                        if (v && !ReadValue(type, v->Text, cell)) {
                            bad(type, v->Text, ref);
                            return;
                        }
                        // A cell without a value element keeps its type letter, which lets TypeOf
                        // write "nil" again for an empty cell that had it.
                        if (!v)
                            cell.Type = type;
                        row.Cells.push_back(cell);
                    });
                    data.Rows.push_back(std::move(row));
                });
                link.SheetData.push_back(std::move(data));
            });
    }
    if (const TXpgDOMNode* dde = Child(*root, "ddeLink")) {
        link.DdeService = dde->Attributes.GetValue(QStringLiteral("ddeService"));
        link.DdeTopic = dde->Attributes.GetValue(QStringLiteral("ddeTopic"));
        if (const TXpgDOMNode* items = Child(*dde, "ddeItems"))
            EachChild(*items, "ddeItem", [&](const TXpgDOMNode& n) {
                TXc12DdeItem item;
                item.Name = n.Attributes.GetValue(QStringLiteral("name"));
                item.Ole = Flag(n, "ole");
                item.Advise = Flag(n, "advise");
                item.PreferPic = Flag(n, "preferPic");
                if (const TXpgDOMNode* values = Child(n, "values")) {
                    // Records that the values element was there, even if it holds no value, so
                    // that WriteDdeItem can write an empty one.
                    item.HasValues = true;
                    item.Rows = Int(*values, "rows", 1);
                    item.Cols = Int(*values, "cols", 1);
                    EachChild(*values, "value", [&](const TXpgDOMNode& v) {
                        TXc12XCellValue value;
                        const QString type = v.Attributes.GetValue(QStringLiteral("t"));
                        const TXpgDOMNode* val = Child(v, "val");
                        // A value without text is still stored, since the values are a plain
                        // sequence in which each one's place counts.
                        if (!val) {
                            value.Type = type;
                        } else if (!ReadValue(type, val->Text, value)) {
                            bad(type, val->Text, item.Name);
                            return;
                        }
                        item.Values.push_back(value);
                    });
                }
                link.DdeItems.push_back(std::move(item));
            });
    }
    if (const TXpgDOMNode* ole = Child(*root, "oleLink")) {
        link.PathRelId = RelId(*ole);
        link.Path = target(link.PathRelId);
        link.ProgId = ole->Attributes.GetValue(QStringLiteral("progId"));
        if (const TXpgDOMNode* items = Child(*ole, "oleItems"))
            EachChild(*items, "oleItem", [&](const TXpgDOMNode& n) {
                link.OleItems.push_back({n.Attributes.GetValue(QStringLiteral("name")), Flag(n, "icon"),
                                         Flag(n, "advise"), Flag(n, "preferPic")});
            });
    }
}

// FDom.Root() is the node above the document element, so the element itself is its first child.
const TXpgDOMNode* TXPGDocXLink::Root() const {
    return FDom.Root()->GetCount() > 0 ? FDom.Root()->GetItems(0) : nullptr;
}

namespace {

// Accepts a null parent, so lookups in the kept tree can be chained without a test at each level
// when the link has no kept document.
const TXpgDOMNode* KeptChild(const TXpgDOMNode* parent, const char* name) {
    return parent ? Child(*parent, name) : nullptr;
}

// One sheet's cached rows and cells; the elements read, found again by row
// number and cell reference, keep what the model does not hold.
void WriteSheetData(const TXc12XSheetData& data, const TXpgDOMNode* keptSd, TXpgDOMNode& sd) {
    sd.Attributes.AddInt(QStringLiteral("sheetId"), data.SheetId);
    PutFlag(sd, "refreshError", data.RefreshError);
    // Keyed by the model's row number, counted from 0. emplace keeps the first of several elements
    // with the same number. The pointers refer into the kept tree, which is not changed while
    // writing.
    std::map<int, const TXpgDOMNode*> keptRows;
    if (keptSd)
        EachChild(*keptSd, "row", [&](const TXpgDOMNode& n) {
            keptRows.emplace(n.Attributes.GetIntValue(QStringLiteral("r"), 0) - 1, &n);
        });
    // The attributes the model decides on. A cell that changed from a string to a number is
    // written without t, and the old t="str" must not be merged back.
    const QStringList cellAttributes = {QStringLiteral("r"), QStringLiteral("t"), QStringLiteral("vm")};
    for (const TXc12XRow& row : data.Rows) {
        TXpgDOMNode* r = sd.AddChild(QStringLiteral("row"));
        r->Attributes.AddInt(QStringLiteral("r"), row.Row + 1);
        const auto keptRow = keptRows.find(row.Row);
        std::map<QString, const TXpgDOMNode*> keptCells;
        if (keptRow != keptRows.end())
            EachChild(*keptRow->second, "cell",
                      [&](const TXpgDOMNode& n) { keptCells.emplace(n.Attributes.GetValue(QStringLiteral("r")), &n); });
        for (const TXc12XCell& cell : row.Cells) {
            TXpgDOMNode* c = r->AddChild(QStringLiteral("cell"));
            const QString ref = ColRowToRefStr(cell.Col, row.Row);
            c->Attributes.Add(QStringLiteral("r"), ref);
            const QString type = TypeOf(cell, false);
            if (!type.isEmpty())
                c->Attributes.Add(QStringLiteral("t"), type);
            if (cell.ValueMetadata != 0)
                c->Attributes.AddInt(QStringLiteral("vm"), cell.ValueMetadata);
            // HasValue covers a value element that was read as nil: its kind is 0, yet the element
            // was in the file and is written again.
            if (cell.Kind != 0 || cell.HasValue)
                c->AddChild(QStringLiteral("v"))->Text = ValueText(cell);
            const auto keptCell = keptCells.find(ref);
            if (keptCell != keptCells.end())
                MergeForeign(keptCell->second, *c, {QStringLiteral("v")}, cellAttributes);
        }
        // Has to follow the loop over the cells, because MergeForeign finds the place of foreign
        // children by counting the written ones.
        if (keptRow != keptRows.end())
            MergeForeign(keptRow->second, *r, {QStringLiteral("cell")}, {QStringLiteral("r")});
    }
    MergeForeign(keptSd, sd, {QStringLiteral("row")}, {QStringLiteral("sheetId"), QStringLiteral("refreshError")});
}

// The cached values of each sheet, each sheet's element read found again by its id.
void WriteSheetDataSet(const std::vector<TXc12XSheetData>& sheets, const TXpgDOMNode* keptSet, TXpgDOMNode& set) {
    // Kept as a list rather than a map by id, so that two elements with the same sheetId can each
    // be found.
    std::vector<const TXpgDOMNode*> keptData;
    if (keptSet)
        EachChild(*keptSet, "sheetData", [&](const TXpgDOMNode& n) { keptData.push_back(&n); });
    for (const TXc12XSheetData& data : sheets) {
        const TXpgDOMNode* keptSd = nullptr;
        // The loop variable refers to the list entry, so setting it to null marks the element as
        // used. Two model entries with id 0 thus take the first and the second kept element in
        // turn, instead of both merging from the first.
        for (const TXpgDOMNode*& k : keptData)
            if (k && Int(*k, "sheetId", 0) == data.SheetId) {
                keptSd = k;
                k = nullptr;
                break;
            }
        WriteSheetData(data, keptSd, *set.AddChild(QStringLiteral("sheetData")));
    }
    MergeForeign(keptSet, set, {QStringLiteral("sheetData")}, {});
}

}  // namespace

void TXLSWriteXLSX::WriteExternalBook(const TXc12ExternalLink& link, const QString& pathRelId,
                                      const TXpgDOMNode* keptBook, TXpgDOMNode& book) {
    // Without a relationship no id is written, and CopyForeign does not bring back the old one.
    if (!pathRelId.isEmpty())
        book.Attributes.Add(QStringLiteral("r:id"), pathRelId);
    // An empty list leaves its element out altogether. The elements are added in the order the
    // format prescribes: names, defined names, cached data.
    if (!link.SheetNames.isEmpty()) {
        TXpgDOMNode* names = book.AddChild(QStringLiteral("sheetNames"));
        for (const QString& name : link.SheetNames)
            names->AddChild(QStringLiteral("sheetName"))->Attributes.Add(QStringLiteral("val"), name);
        MergeForeign(KeptChild(keptBook, "sheetNames"), *names, {QStringLiteral("sheetName")}, {});
    }
    if (!link.DefinedNames.empty()) {
        TXpgDOMNode* names = book.AddChild(QStringLiteral("definedNames"));
        for (const TXc12XDefinedName& d : link.DefinedNames) {
            TXpgDOMNode* n = names->AddChild(QStringLiteral("definedName"));
            n->Attributes.Add(QStringLiteral("name"), d.Name);
            if (!d.RefersTo.isEmpty())
                n->Attributes.Add(QStringLiteral("refersTo"), d.RefersTo);
            if (d.SheetId >= 0)
                n->Attributes.AddInt(QStringLiteral("sheetId"), d.SheetId);
        }
        MergeForeign(KeptChild(keptBook, "definedNames"), *names, {QStringLiteral("definedName")}, {});
    }
    if (!link.SheetData.empty())
        WriteSheetDataSet(link.SheetData, KeptChild(keptBook, "sheetDataSet"),
                          *book.AddChild(QStringLiteral("sheetDataSet")));
    // Comes last, so foreign children of the book follow the three elements written above.
    CopyForeign(keptBook, book,
                {QStringLiteral("sheetNames"), QStringLiteral("definedNames"), QStringLiteral("sheetDataSet")});
}

namespace {

// keptValues: the values element of the item read at the same place, which tells which sizes the file gave.
void WriteDdeItem(const TXc12DdeItem& item, const TXpgDOMNode* keptValues, TXpgDOMNode& n) {
    if (!item.Name.isEmpty())
        n.Attributes.Add(QStringLiteral("name"), item.Name);
    PutFlag(n, "ole", item.Ole);
    PutFlag(n, "advise", item.Advise);
    PutFlag(n, "preferPic", item.PreferPic);
    // Values added in the program count even if HasValues was not set, so they are not left out.
    if (!item.HasValues && item.Values.empty())
        return;
    TXpgDOMNode* values = n.AddChild(QStringLiteral("values"));
    // A size of 1 is the default and is written just when the file gave it: rows="1" in the kept
    // element is repeated, while a missing rows stays missing. Any other size is written in every
    // case.
    auto size = [&](const char* name, int value) {
        if (value != 1 || (keptValues && keptValues->Attributes.Find(QLatin1String(name))))
            values->Attributes.AddInt(QLatin1String(name), value);
    };
    size("rows", item.Rows);
    size("cols", item.Cols);
    for (const TXc12XCellValue& v : item.Values) {
        TXpgDOMNode* value = values->AddChild(QStringLiteral("value"));
        const QString type = TypeOf(v, true);
        if (!type.isEmpty())
            value->Attributes.Add(QStringLiteral("t"), type);
        if (v.Kind != 0 || v.HasValue)
            value->AddChild(QStringLiteral("val"))->Text = ValueText(v);
    }
}

}  // namespace

void TXLSWriteXLSX::WriteDdeLink(const TXc12ExternalLink& link, const TXpgDOMNode* keptDde, TXpgDOMNode& dde) {
    dde.Attributes.Add(QStringLiteral("ddeService"), link.DdeService);
    dde.Attributes.Add(QStringLiteral("ddeTopic"), link.DdeTopic);
    if (!link.DdeItems.empty()) {
        TXpgDOMNode* items = dde.AddChild(QStringLiteral("ddeItems"));
        std::vector<const TXpgDOMNode*> keptItems;
        if (const TXpgDOMNode* k = KeptChild(keptDde, "ddeItems"))
            EachChild(*k, "ddeItem", [&](const TXpgDOMNode& n) { keptItems.push_back(&n); });
        // Items are paired with the kept ones by position. With two kept and three in the model,
        // the third gets null and its sizes of 1 are left out.
        for (size_t i = 0; i < link.DdeItems.size(); ++i)
            WriteDdeItem(link.DdeItems[i], i < keptItems.size() ? Child(*keptItems[i], "values") : nullptr,
                         *items->AddChild(QStringLiteral("ddeItem")));
    }
    CopyForeign(keptDde, dde, {QStringLiteral("ddeItems")});
}

void TXLSWriteXLSX::WriteOleLink(const TXc12ExternalLink& link, const QString& pathRelId, const TXpgDOMNode* keptOle,
                                 TXpgDOMNode& ole) {
    if (!pathRelId.isEmpty())
        ole.Attributes.Add(QStringLiteral("r:id"), pathRelId);
    // Written even when empty, unlike the relationship id.
    ole.Attributes.Add(QStringLiteral("progId"), link.ProgId);
    if (!link.OleItems.empty()) {
        TXpgDOMNode* items = ole.AddChild(QStringLiteral("oleItems"));
        for (const TXc12OleItem& item : link.OleItems) {
            TXpgDOMNode* n = items->AddChild(QStringLiteral("oleItem"));
            n->Attributes.Add(QStringLiteral("name"), item.Name);
            PutFlag(*n, "icon", item.Icon);
            PutFlag(*n, "advise", item.Advise);
            PutFlag(*n, "preferPic", item.PreferPic);
        }
    }
    CopyForeign(keptOle, ole, {QStringLiteral("oleItems")});
}

void TXPGDocXLink::CopyFrom(const TXc12ExternalLink& link, const QString& pathRelId) {
    // This document must not be the one in link.Kept: it is emptied before the kept tree is looked
    // up, and everything foreign would be gone.
    FDom.Clear();
    // The cast gives null for a link without kept content and for one whose kept content is of
    // another class, such as raw bytes; the part is then built from the model alone.
    const auto* keptDoc = dynamic_cast<const TXPGDocXLink*>(link.Kept.get());
    const TXpgDOMNode* kept = keptDoc ? keptDoc->Root() : nullptr;
    if (kept && Local(*kept) != QLatin1String("externalLink"))
        kept = nullptr;
    TXpgDOMNode* root = FDom.Root()->AddChild(QStringLiteral("externalLink"));
    // Brings along the namespace declarations of the root as read, which prefixed foreign elements
    // and attributes cloned below depend on.
    if (kept)
        root->Attributes.Assign(kept->Attributes);
    // SetValue instead of Add, since the copied attributes may hold an xmlns already. It has to be
    // the main namespace even if the file used a prefix such as "x:", because the written elements
    // have none.
    root->Attributes.SetValue(QStringLiteral("xmlns"), XLinkNamespace);
    if (!pathRelId.isEmpty())
        root->Attributes.SetValue(QStringLiteral("xmlns:r"), XLinkRelsNamespace);
    if (link.IsBook())
        TXLSWriteXLSX::WriteExternalBook(link, pathRelId, KeptChild(kept, "externalBook"),
                                         *root->AddChild(QStringLiteral("externalBook")));
    if (link.IsDde())
        TXLSWriteXLSX::WriteDdeLink(link, KeptChild(kept, "ddeLink"), *root->AddChild(QStringLiteral("ddeLink")));
    if (link.IsOle())
        TXLSWriteXLSX::WriteOleLink(link, pathRelId, KeptChild(kept, "oleLink"),
                                    *root->AddChild(QStringLiteral("oleLink")));
    // The root's attributes were assigned above, so what this adds is the foreign children, placed
    // after the link element.
    CopyForeign(kept, *root, {QStringLiteral("externalBook"), QStringLiteral("ddeLink"), QStringLiteral("oleLink")});
}
