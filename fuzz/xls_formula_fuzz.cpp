// Cell formulas: any text compiled to tokens and the tokens decoded again,
// raw tokens with their extra data decoded, and the sheet references of any
// text rewritten.
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/xls/XLSFormulaCompiler5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TXLSFormulaContext cx;
    cx.SheetIndex = [](const QString& name) { return name.size() < 4 ? int(name.size()) : -1; };
    cx.SheetName = [](int i) { return i < 4 ? QStringLiteral("S h%1").arg(i) : QString(); };
    cx.NameIndex = [](const QString& name) { return name.size() % 3; };
    cx.NameText = [](int n) { return n < 3 ? QStringLiteral("Name%1").arg(n) : QString(); };
    cx.Row = 3;
    cx.Col = 2;
    QByteArray tokens, extra;
    if (CompileFormula(QString::fromUtf8(bytes), 0, cx, tokens, extra)) {
        try {
            (void)DecodeFormula(tokens, extra, cx);
        } catch (const Exception&) {
            __builtin_trap();  // compiled tokens always decode
        }
    }
    (void)RewriteSheetRefs(QString::fromUtf8(bytes), [](QString& first, QString& last) {
        if (first.size() == 1)
            return false;
        first += QLatin1Char('\'');
        last = last.left(2);
        return true;
    });
    const int split = size ? int(data[0]) % int(size) : 0;
    try {
        (void)DecodeFormula(bytes.mid(1, split), bytes.mid(1 + split), cx);
    } catch (const Exception&) {
    }
    return 0;
}
