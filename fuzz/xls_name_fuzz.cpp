// Defined-name and cell formulas: the text of a name (as another format gives
// it) compiled to tokens, and raw tokens with their extra data walked, shown,
// made a shared formula's cell formula and shifted for inserted sheets.
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_NameFormula5.h"
#include "spreadsheet/xls/XLSFormulaHandler5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto sheetIndex = [](const QString& name) { return name.size() < 4 ? int(name.size()) : -1; };
    auto sheetName = [](int i) { return QString::number(i); };
    QByteArray tokens, extra;
    if (CompileNameFormula(QString::fromUtf8(bytes), sheetIndex, 0, tokens, extra))
        (void)NameFormulaText(tokens, extra, sheetName);
    // The same bytes as tokens: the first byte splits tokens from extra data.
    const int split = size ? int(data[0]) % int(size) : 0;
    QByteArray raw = bytes.mid(1, split);
    const QByteArray more = bytes.mid(1 + split);
    try {
        const int used = WalkNameTokens(raw, more, [](int i) { return i % 3 == 2 ? -1 : i; });
        (void)NameFormulaText(raw, more.left(used), sheetName);
    } catch (const Exception&) {
    }
    QByteArray cell = bytes.mid(1, split);
    try {
        (void)WalkFormulaTokens(cell, more, [](int i, bool nameX) { return nameX || i % 3 ? i : -1; });
        SharedTokensToCell(cell, split * 257, split);
    } catch (const Exception&) {
    }
    QByteArray held = NameFormulaHeld(bytes.mid(1, split), more.left(split));
    (void)TXLSFormulaHandler::AdjustHeld(held, split % 4, split % 2 ? 1 : -2);
    return 0;
}
