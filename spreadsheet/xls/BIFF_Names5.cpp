/*
 * Maps the codes of built-in names to the model's kinds and back through two tables indexed by
 * code; a code without a kind travels as prefixed text instead, which BuiltInNameCode turns back
 * into the same code.
 */
#include "spreadsheet/xls/BIFF_Names5.h"

namespace {
constexpr int CodeCount = 14;
const char* const CodeNames[CodeCount] = {"Consolidate_Area", "Auto_Open",      "Auto_Close",    "Extract",
                                          "Database",         "Criteria",       "Print_Area",    "Print_Titles",
                                          "Recorder",         "Data_Form",      "Auto_Activate", "Auto_Deactivate",
                                          "Sheet_Title",      "_FilterDatabase"};
// Entry i belongs to CodeNames[i], so both tables must change together; bnNone marks a code that
// is kept by its text.
const int CodeKinds[CodeCount] = {bnConsolidateArea, bnNone,          bnNone, bnExtract, bnDatabase, bnCriteria,
                                  bnPrintArea,       bnPrintTitles,   bnNone, bnNone,    bnNone,     bnNone,
                                  bnSheetTitle,      bnFilterDatabase};
const QLatin1String Prefix("_xlnm.");
}  // namespace

int BuiltInNameKind(int code) { return code >= 0 && code < CodeCount ? CodeKinds[code] : bnNone; }

QString BuiltInNameText(int code) {
    if (code >= 0 && code < CodeCount)
        return Prefix + QLatin1String(CodeNames[code]);
    // Code 20 gives _xlnm.Builtin_20, which BuiltInNameCode parses back to 20.
    return Prefix + QStringLiteral("Builtin_%1").arg(code);
}

int BuiltInNameCode(const TXc12DefinedName& name) {
    if (name.BuiltIn != bnNone) {
        for (int code = 0; code < CodeCount; ++code)
            if (CodeKinds[code] == name.BuiltIn)
                return code;
        // A kind missing from the table ends here, without trying the name's text.
        return -1;
    }
    const QString text = name.GetName();
    if (!text.startsWith(Prefix))
        return -1;
    // Only the codes the model has no kind for are kept under their text.
    for (int code = 0; code < CodeCount; ++code)
        if (CodeKinds[code] == bnNone && text.mid(Prefix.size()) == QLatin1String(CodeNames[code]))
            return code;
    if (text.mid(Prefix.size()).startsWith(QLatin1String("Builtin_"))) {
        bool ok = false;
        // 8 is the length of Builtin_; an empty or non-numeric rest clears ok, so the name counts
        // as ordinary.
        const int code = text.mid(Prefix.size() + 8).toInt(&ok);
        if (ok && code >= 0 && code < 256)
            return code;
    }
    return -1;
}
