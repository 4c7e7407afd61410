#include "spreadsheet/xlsx/XLSXExternalLink5.h"

#include <QLocale>

namespace {

// The local name of a node ("x:sheetName" and "sheetName" alike).
QString Local(const TXpgDOMNode& n) {
    const int colon = int(n.Name.indexOf(QLatin1Char(':')));
    return colon < 0 ? n.Name : n.Name.mid(colon + 1);
}

// The relationship id attribute ("r:id" under whatever prefix).
QString RelId(const TXpgDOMNode& n) {
    for (int i = 0; i < n.Attributes.Count(); ++i) {
        const TXpgDOMAttribute* a = n.Attributes.GetItems(i);
        if (a->Name == QLatin1String("id") || a->Name.endsWith(QLatin1String(":id")))
            return a->Value;
    }
    return QString();
}

template <class F>
void EachChild(const TXpgDOMNode& n, const char* name, F f) {
    for (int i = 0; i < n.GetCount(); ++i)
        if (Local(*n.GetItems(i)) == QLatin1String(name))
            f(*n.GetItems(i));
}

const TXpgDOMNode* Child(const TXpgDOMNode& n, const char* name) {
    for (int i = 0; i < n.GetCount(); ++i)
        if (Local(*n.GetItems(i)) == QLatin1String(name))
            return n.GetItems(i);
    return nullptr;
}

bool Flag(const TXpgDOMNode& n, const char* name) {
    const QString v = n.Attributes.GetValue(QLatin1String(name));
    return v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int Int(const TXpgDOMNode& n, const char* name, int def) {
    bool ok = false;
    const int v = n.Attributes.GetValue(QLatin1String(name)).toInt(&ok);
    return ok ? v : def;
}

// A cached value by its type letter; false when the text is not of the type.
bool ReadValue(const QString& type, const QString& text, TXc12XCellValue& v) {
    bool ok = true;
    if (type == QLatin1String("b")) {
        const QString t = text.trimmed().toLower();
        ok = t == QLatin1String("1") || t == QLatin1String("0") || t == QLatin1String("true") ||
             t == QLatin1String("false");
        v.Kind = 1;
        v.Boolean = t == QLatin1String("1") || t == QLatin1String("true");
    } else if (type == QLatin1String("e")) {
        v.Kind = 2;
        v.Error = uint8_t(ErrorTextToCellError(text.trimmed()));
    } else if (type == QLatin1String("str")) {
        v.Kind = 4;
        v.String = text;
    } else if (type == QLatin1String("nil")) {
        v.Kind = 0;
    } else if (type.isEmpty() || type == QLatin1String("n")) {
        v.Kind = 3;
        v.Number = QLocale::c().toDouble(text.trimmed(), &ok);
    } else {
        // Shared and inline strings are not kept.
        v.Kind = 0;
    }
    return ok;
}

}  // namespace

void TXPGDocXLink::CopyTo(TXc12ExternalLink& link, const std::function<QString(const QString&)>& target,
                          const std::function<void(const QString&)>& warn) const {
    const TXpgDOMNode* root = FDom.Root()->GetCount() > 0 ? FDom.Root()->GetItems(0) : nullptr;
    if (!root || Local(*root) != QLatin1String("externalLink"))
        return;
    auto bad = [&](const QString& type, const QString& text, const QString& where) {
        warn(QStringLiteral("Invalid %1 value \"%2\" at %3 of an external link; the value is not kept")
                 .arg(type == QLatin1String("b") ? QStringLiteral("boolean") : QStringLiteral("number"), text, where));
    };
    if (const TXpgDOMNode* book = Child(*root, "externalBook")) {
        link.Path = target(RelId(*book));
        if (const TXpgDOMNode* names = Child(*book, "sheetNames"))
            EachChild(*names, "sheetName",
                      [&](const TXpgDOMNode& n) { link.SheetNames << n.Attributes.GetValue(QStringLiteral("val")); });
        if (const TXpgDOMNode* names = Child(*book, "definedNames"))
            EachChild(*names, "definedName", [&](const TXpgDOMNode& n) {
                link.DefinedNames.push_back({n.Attributes.GetValue(QStringLiteral("name")),
                                             n.Attributes.GetValue(QStringLiteral("refersTo")), Int(n, "sheetId", -1)});
            });
        if (const TXpgDOMNode* set = Child(*book, "sheetDataSet"))
            EachChild(*set, "sheetData", [&](const TXpgDOMNode& sd) {
                TXc12XSheetData data;
                data.SheetId = Int(sd, "sheetId", 0);
                data.RefreshError = Flag(sd, "refreshError");
                EachChild(sd, "row", [&](const TXpgDOMNode& r) {
                    TXc12XRow row;
                    row.Row = Int(r, "r", 1) - 1;
                    EachChild(r, "cell", [&](const TXpgDOMNode& c) {
                        TXc12XCell cell;
                        const QString ref = c.Attributes.GetValue(QStringLiteral("r"));
                        int col = 0, rowNo = 0;
                        if (!RefStrToColRow(ref, col, rowNo)) {
                            warn(QStringLiteral(
                                     "Invalid cell reference \"%1\" in an external link; the cell is not kept")
                                     .arg(ref));
                            return;
                        }
                        cell.Col = col;
                        cell.ValueMetadata = Int(c, "vm", 0);
                        const TXpgDOMNode* v = Child(c, "v");
                        const QString type = c.Attributes.GetValue(QStringLiteral("t"));
                        if (v && !ReadValue(type, v->Text, cell)) {
                            bad(type, v->Text, ref);
                            return;
                        }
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
                    item.Rows = Int(*values, "rows", 1);
                    item.Cols = Int(*values, "cols", 1);
                    EachChild(*values, "value", [&](const TXpgDOMNode& v) {
                        TXc12XCellValue value;
                        const QString type = v.Attributes.GetValue(QStringLiteral("t"));
                        const TXpgDOMNode* val = Child(v, "val");
                        const QString text = val ? val->Text : QString();
                        if (!ReadValue(type.isEmpty() ? QStringLiteral("n") : type, text, value)) {
                            bad(type, text, item.Name);
                            return;
                        }
                        item.Values.push_back(value);
                    });
                }
                link.DdeItems.push_back(std::move(item));
            });
    }
    if (const TXpgDOMNode* ole = Child(*root, "oleLink")) {
        link.Path = target(RelId(*ole));
        link.ProgId = ole->Attributes.GetValue(QStringLiteral("progId"));
        if (const TXpgDOMNode* items = Child(*ole, "oleItems"))
            EachChild(*items, "oleItem", [&](const TXpgDOMNode& n) {
                link.OleItems.push_back({n.Attributes.GetValue(QStringLiteral("name")), Flag(n, "icon"),
                                         Flag(n, "advise"), Flag(n, "preferPic")});
            });
    }
}
