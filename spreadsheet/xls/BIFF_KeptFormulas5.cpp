/*
 * Edits the formula tokens inside records that are otherwise carried as raw bytes. A small table
 * says where the token count lies in each kind of record; ChangeKeptFormula cuts the tokens out
 * there, hands them to a callback and rebuilds the body, and ShiftKeptSheetRefs runs that over a
 * whole storage, with WalkFormulaTokens doing the callback's work.
 */
#include "spreadsheet/xls/BIFF_KeptFormulas5.h"

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_RecordStorage5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"
#include "spreadsheet/xls/XLSFormulaHandler5.h"
#include "spreadsheet/xls/XLSFormulaTokens5.h"

namespace {

struct TKeptFormula {
    uint16_t Id;
    int CountAt;
};

// AI: 6 bytes of link settings; FORMULA: the cell, its result and options;
// ARRAY and SHRFMLA: the area and options.
constexpr TKeptFormula KeptFormulas[] = {{ridAI, 6}, {ridFORMULA, 20}, {ridARRAY, 12}, {ridSHRFMLA, 8}};

}  // namespace

int KeptFormulaCountAt(uint16_t id) {
    for (const TKeptFormula& k : KeptFormulas)
        if (k.Id == id)
            return k.CountAt;
    return -1;
}

bool ChangeKeptFormula(uint16_t id, QByteArray& body,
                       const std::function<void(QByteArray& tokens, QByteArray& rest)>& change) {
    const int at = KeptFormulaCountAt(id);
    if (at < 0 || body.size() < at + 2)
        return false;
    const int cce = BodyU16(body, at);
    if (cce == 0 || at + 2 + cce > body.size())
        return false;
    // Both are copies, so body is still whole if change raises. For ridARRAY (count at 12) with
    // cce 7, the tokens are bytes 14 to 20 and rest starts at 21.
    QByteArray tokens = body.mid(at + 2, cce), rest = body.mid(at + 2 + cce);
    change(tokens, rest);
    body.truncate(at);
    Put16(body, uint16_t(tokens.size()));
    body += tokens + rest;
    return true;
}

void ShiftKeptSheetRefs(TBaseRecordStorage& records, int index, int delta) {
    for (int i = 0; i < records.Count(); ++i) {
        TBiffRecord* r = records.GetItems(i);
        // Caught per record, so one formula that does not walk does not keep the later records
        // from being shifted.
        try {
            ChangeKeptFormula(r->Id, r->Body, [index, delta](QByteArray& tokens, QByteArray& rest) {
                WalkFormulaTokens(tokens, rest, [index, delta](int ixti, bool nameX) {
                    if (nameX || ixti >= TXLSFormulaHandler::KeptRefBase)
                        return ixti;
                    return TXLSFormulaHandler::ShiftSheet(ixti, index, delta);
                });
            });
        } catch (const Exception&) {
        }
    }
}

QByteArray RefErrorTokens() {
    QByteArray tokens;
    Put8(tokens, TPtg::Err);
    Put8(tokens, CellErrorToErrorCode(errRef));
    return tokens;
}
