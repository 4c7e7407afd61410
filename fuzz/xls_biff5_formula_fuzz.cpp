// Formula tokens of Excel 5.0/95: any bytes read as BIFF5 tokens with their
// extra data into the BIFF8 form, which goes back into the BIFF5 form; and any
// bytes read as BIFF8 tokens into the BIFF5 form.
#include <cstddef>
#include <cstdint>

#include "common/src/base/UException.h"
#include "spreadsheet/xls/BIFF_FormulaBiff5.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TBiffByteText text(1252);
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TBiff5FormulaContext cx;
    cx.Text = &text;
    cx.ToBiff8Sheet = [](const TBiff5SheetRef& r) { return r.First % 7; };
    cx.ToBiff5Sheet = [](int ixti) {
        return TBiff5SheetRef{int16_t(-(ixti % 7) - 1), uint16_t(ixti % 7), uint16_t(ixti % 7)};
    };
    const int split = size ? int(data[0]) % int(size) : 0;
    const QByteArray tokens = bytes.mid(1, split), extra = bytes.mid(1 + split);
    QByteArray tokens8, extra8, tokens5, extra5;
    try {
        FormulaToBiff8(tokens, extra, cx, tokens8, extra8);
        try {
            FormulaToBiff5(tokens8, extra8, cx, tokens5, extra5);
        } catch (const Exception&) {
        }
    } catch (const Exception&) {
    }
    try {
        FormulaToBiff5(tokens, extra, cx, tokens5, extra5);
    } catch (const Exception&) {
    }
    return 0;
}
