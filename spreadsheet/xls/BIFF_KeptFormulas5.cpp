#include "spreadsheet/xls/BIFF_KeptFormulas5.h"

#include "spreadsheet/xls/BIFF_RecordIds5.h"
#include "spreadsheet/xls/BIFF_Utils5.h"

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
                       const std::function<void(QByteArray& tokens, const QByteArray& rest)>& change) {
    const int at = KeptFormulaCountAt(id);
    if (at < 0 || body.size() < at + 2)
        return false;
    const int cce = BodyU16(body, at);
    if (cce == 0 || at + 2 + cce > body.size())
        return false;
    QByteArray tokens = body.mid(at + 2, cce);
    change(tokens, body.mid(at + 2 + cce));
    body.replace(at + 2, cce, tokens);
    body[at] = char(tokens.size() & 0xFF);
    body[at + 1] = char((tokens.size() >> 8) & 0xFF);
    return true;
}

QByteArray RefErrorTokens() { return QByteArray("\x1C\x17", 2); }
