/*
 * Keeps sheet references in step when sheets are inserted or deleted: ShiftSheet holds the rule,
 * which AdjustHeld applies to token bytes and AdjustSheetRefs to the kept list.
 */
#include "spreadsheet/xls/XLSFormulaHandler5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"

void TXLSFormulaHandler::Clear() {
    Books.clear();
    Sheets.clear();
}

int TXLSFormulaHandler::ShiftSheet(int sheet, int index, int delta) {
    if (sheet < index)
        return sheet;
    // Deleting two sheets at 2 (delta -2) gives -1 for sheets 2 and 3, while 4 becomes 2.
    if (delta < 0 && sheet < index - delta)
        return -1;
    return sheet + delta;
}

bool TXLSFormulaHandler::AdjustHeld(QByteArray& held, int index, int delta) {
    QByteArray tokens, extra;
    if (!SplitNameFormula(held, tokens, extra))
        return false;
    try {
        WalkFormulaTokens(tokens, extra, [index, delta](int ixti, bool nameX) {
            if (nameX || ixti >= KeptRefBase)
                return ixti;
            return ShiftSheet(ixti, index, delta);
        });
    } catch (const Exception&) {
        return false;
    }
    // Replaced only after the whole walk, so a failure leaves held as it was.
    held = NameFormulaHeld(tokens, extra);
    return true;
}

void TXLSFormulaHandler::AdjustSheetRefs(int index, int delta) {
    for (TXLSExternSheet& s : Sheets) {
        if (s.Book >= 0 || s.First >= 0xFFFE)
            continue;
        const int first = ShiftSheet(s.First, index, delta), last = ShiftSheet(s.Last, index, delta);
        if (first < 0 && last < 0) {
            s.First = s.Last = DeletedSheet;
        } else {
            // A range loses the deleted sheets at either end.
            s.First = first >= 0 ? first : index;
            // With sheets 2 and 3 deleted, 1 to 3 becomes 1 to 1, and 3 to 5 becomes 2 to 3.
            s.Last = last >= 0 ? last : index - 1;
        }
    }
}
