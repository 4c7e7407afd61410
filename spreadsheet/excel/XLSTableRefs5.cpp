// Structured references ("Sales[Total]") to tables that went with their
// sheet: they become #REF!, as spreadsheet programs make them, so no formula
// names a table the workbook no longer has.
#include "spreadsheet/excel/XLSSheetData5.h"

#include "spreadsheet/model/Xc12Manager.h"

namespace {

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\'; }

// The end of the bracketed part that starts at i (a '['): past its ']',
// nested brackets and the escape "'" of a structured reference passed over.
qsizetype BracketEnd(const QString& text, qsizetype i) {
    int depth = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\'') {
            ++i;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']' && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// The end of a quoted text that starts at i: a string ("...") or a sheet
// name ('...'), a doubled quote standing for itself.
qsizetype QuotedEnd(const QString& text, qsizetype i) {
    const QChar quote = text[i];
    for (++i; i < text.size(); ++i)
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    return text.size();
}

// Each reference to one of the tables (its name followed by its bracketed
// part, or alone) replaced by #REF!; a name that is also a defined name, a
// function or a sheet is left.
QString RefErrorForTables(const QString& text, const QStringList& tables, const QStringList& definedNames) {
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'"' || c == u'\'') {
            i = QuotedEnd(text, i);
            continue;
        }
        if (c == u'[') {
            i = BracketEnd(text, i);  // another workbook, or a table's part
            continue;
        }
        if (!IsNameChar(c) || (i > 0 && (IsNameChar(text[i - 1]) || text[i - 1] == u'!'))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
        const QString name = text.mid(i, end - i);
        const QChar next = end < text.size() ? text[end] : QChar();
        if (!tables.contains(name, Qt::CaseInsensitive) || next == u'(' || next == u'!' ||
            (next != u'[' && definedNames.contains(name, Qt::CaseInsensitive))) {
            i = end;
            continue;
        }
        if (next == u'[')
            end = BracketEnd(text, end);
        out += QStringView(text).mid(copied, i - copied);
        out += QStringLiteral("#REF!");
        copied = i = end;
    }
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

}  // namespace

QStringList TXLSWorkbook::TableNamesOf(int index, int count) const {
    QStringList names;
    for (int s = index; s < index + count && s < FManager.Worksheets().Count(); ++s) {
        TXc12Tables& tables = FManager.Worksheets().GetItems(s)->Tables();
        for (int i = 0; i < tables.Count(); ++i)
            names << tables.GetItems(i)->DisplayName;
    }
    return names;
}

void TXLSWorkbook::DropTableRefs(QStringList tables) {
    // A table of that name on a sheet that stays keeps its references.
    const QStringList left = TableNamesOf(0, FManager.Worksheets().Count());
    tables.removeIf([&left](const QString& t) { return t.isEmpty() || left.contains(t, Qt::CaseInsensitive); });
    if (tables.isEmpty())
        return;
    QStringList definedNames;
    TXc12DefinedNames& names = FManager.Workbook().DefinedNames();
    for (int i = 0; i < names.Count(); ++i)
        if (const TXc12DefinedName* n = names.GetItems(i); n && !n->Free)
            definedNames << n->GetName();
    ChangeFormulaTexts([&](const QString& text) { return RefErrorForTables(text, tables, definedNames); });
}
