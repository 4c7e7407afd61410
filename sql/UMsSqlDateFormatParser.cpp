#include "sql/UMsSqlDateFormatParser.h"

#include "sql/UAccessDateFormatParser.h"
#include "sql/UDateTextParts.h"

using namespace DateText;

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
const QString kBlank = QStringLiteral(" ");
const QString kDash = QStringLiteral("-");

// "d<sep>m<sep>y" as "y-m-d".
QString DayFirst(const QString& d, const QString& sep) {
    return After(After(d, sep), sep) + kDash + Before(After(d, sep), sep) + kDash + Before(d, sep);
}

QString Rewrite(const QString& mask, const QString& V, AccessDateRules::TDropped* dropped) {
    const qsizetype L = V.size();
    const QString D = Before(V, kBlank);
    const QString H = After(V, kBlank);
    auto is = [&](std::initializer_list<const char*> masks) {
        for (const char* m : masks)
            if (mask == QLatin1String(m))
                return true;
        return false;
    };
    if (is({"dd/mm/yyyy", "dd.mm.yyyy", "dd-mm-yyyy"}))
        return L == 10 ? Mid(V, 7, 4) + kDash + Mid(V, 4, 2) + kDash + Mid(V, 1, 2) : V;
    if (is({"yy.mm.dd", "yy/mm/dd"}))
        return L == 8 ? Mid(V, 4, 2) + kDash + Mid(V, 7, 2) + S("-20") + Mid(V, 1, 2) : V;
    if (is({"dd/mm/yy", "dd.mm.yy", "dd-mm-yy"}))
        return L == 8 ? Mid(V, 4, 2) + kDash + Mid(V, 1, 2) + S("-20") + Mid(V, 7, 2) : V;
    if (is({"mm/dd/yy", "mm-dd-yy"}))
        return L == 8 ? Mid(V, 1, 2) + kDash + Mid(V, 4, 2) + S("-20") + Mid(V, 7, 2) : V;
    if (is({"dd.mm.yyyy.", "mm.dd.yyyy hh24.mi.ss", "dd.mm.yyyy hh24:mi:ss", "yyyy_mm_dd_hh24:mi:ss",
            "yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss", "dd.mm.yyyy. hh24:mi:ss", "yyyymmddhh24miss", "yyyymm",
            "yyyy:mm:dd", "yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR"}))
        return AccessDateRules::Rewrite(mask, V, false, dropped);
    if (is({"dd/mm/yyyy hh24.mi"}))
        return DayFirst(D, S("/")) + kBlank + ReplaceFirst(H, S("."), S(":"));
    if (is({"dd-mm-yy hh24:mi"}))
        return S("20") + DayFirst(D, kDash) + kBlank + H;
    if (is({"yyyy mm dd hh24:mi:ss"}))
        return ReplaceFirst(ReplaceFirst(V, kBlank, kDash), kBlank, kDash);
    if (is({"yyyy-mm"}))
        return V + S("-01");
    if (is({"yyyy-mm-dd-hh24.mi.ss.ffffff"}))
        return L > 20 ? Mid(V, 1, 10) + kBlank + ReplaceAll(Mid(V, 12, 8), S("."), S(":")) + Mid(V, 20, L - 19) : V;
    if (is({"yyyy/mm/dd AM hh:mi:ss"})) {
        if (L <= 20)
            return V;
        const QString M = Before(After(V, kBlank), kBlank);
        return M.isEmpty() ? V : ReplaceAll(V, M, kBlank) + kBlank + M;
    }
    if (is({"dd/mm/yyyy hh:mi:ss AM"}))
        return DayFirst(D, S("/")) + kBlank + H;
    if (is({"mm/dd/yy hh:mi AM", "mm/dd/yy hh:mi:ss AM", "mm/dd/yy hh24:mi:ss"})) {
        const QString E = After(After(V, S("/")), S("/"));
        return S("20") + Before(E, kBlank) + kDash + Before(V, S("/")) + kDash + Before(After(V, S("/")), S("/")) +
               kBlank + After(E, kBlank);
    }
    if (is({"dd mon yy"}))
        return S("20") + DayFirst(V, kBlank);
    if (is({"dd-mon-yy"}))
        return S("20") + DayFirst(V, kDash);
    if (is({"dd mon yyyy"}))
        return DayFirst(V, kBlank);
    if (is({"dd mon yyyy hh24:mi:ss:fff"})) {
        const QString E = After(After(V, kBlank), kBlank);
        return Before(E, kBlank) + kDash + Before(After(V, kBlank), kBlank) + kDash + Before(V, kBlank) + kBlank +
               After(E, kBlank);
    }
    if (is({"dy, dd mon yyyy"})) {
        const QString G = Trim(After(V, S(",")));
        return Before(V, S(",")) + S(", ") + DayFirst(G, kBlank);
    }
    if (is({"dy, dd mon yyyy hh24:mi:ss TZR"})) {
        const QString G = Trim(After(V, S(",")));
        const QString E = After(After(G, kBlank), kBlank);
        return Before(V, S(",")) + S(", ") + Before(E, kBlank) + kDash + Before(After(G, kBlank), kBlank) + kDash +
               Before(G, kBlank) + kBlank + After(E, kBlank);
    }
    if (is({"dy mon dd yyyy hh24:mi:ss GMTTZR"})) {
        const QString F = After(V, kBlank), G = After(F, kBlank), E = After(G, kBlank);
        return Before(V, kBlank) + kBlank + Before(E, kBlank) + kDash + Before(F, kBlank) + kDash + Before(G, kBlank) +
               kBlank + ReplaceFirst(After(E, kBlank), S("GMT"), QString());
    }
    if (is({"dy mon dd hh24:mi:ss TZR yyyy"})) {
        const QString P = DropRight(DropRight(V, 5), 6);
        const QString C = Right(P, 8);
        const QString W = ReplaceFirst(P, C, kBlank);
        dropped->Zone = true;
        return Before(W, kBlank) + kBlank + Right(V, 4) + kDash + Before(After(W, kBlank), kBlank) + kDash +
               Trim(After(After(W, kBlank), kBlank)) + kBlank + C;
    }
    if (is({"dd/mon/yyyy:hh24:mi:ss TZR"}))
        return ReplaceFirst(V, S(":"), kBlank);
    if (is({"yyyy-mm-dd hh24:mi:ss UTC"}))
        return ReplaceFirst(V, S("UTC"), QString());
    return V;
}
}  // namespace

void TMsSqlDateFormatParser::InitDBFormats() {
    for (const char* m :
         {"dd/mm/yyyy", "dd.mm.yyyy", "dd-mm-yyyy", "dd.mm.yyyy.", "yy.mm.dd", "yy/mm/dd", "dd/mm/yy", "dd.mm.yy",
          "dd-mm-yy", "mm/dd/yy", "mm-dd-yy", "mm.dd.yyyy hh24.mi.ss", "dd.mm.yyyy hh24:mi:ss", "yyyy_mm_dd_hh24:mi:ss",
          "yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss", "yyyy mm dd hh24:mi:ss", "dd.mm.yyyy. hh24:mi:ss",
          "dd/mm/yyyy hh24.mi", "dd-mm-yy hh24:mi", "yyyymmddhh24miss", "yyyymm", "yyyy-mm", "yyyy:mm:dd",
          "yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR", "yyyy-mm-dd-hh24.mi.ss.ffffff", "yyyy/mm/dd AM hh:mi:ss",
          "dd/mm/yyyy hh:mi:ss AM", "mm/dd/yy hh:mi AM", "mm/dd/yy hh:mi:ss AM", "mm/dd/yy hh24:mi:ss", "dd mon yy",
          "dd-mon-yy", "dd mon yyyy", "dd mon yyyy hh24:mi:ss:fff", "dy, dd mon yyyy", "dy, dd mon yyyy hh24:mi:ss TZR",
          "dy mon dd yyyy hh24:mi:ss GMTTZR", "dy mon dd hh24:mi:ss TZR yyyy", "dd/mon/yyyy:hh24:mi:ss TZR",
          "yyyy-mm-dd hh24:mi:ss UTC"})
        RewriteMasks << QString::fromLatin1(m);
}

QString TMsSqlDateFormatParser::ToDBFormat(const QString& format) { return AccessDateRules::ToDBFormat(format); }

void TMsSqlDateFormatParser::RewriteValue() {
    AccessDateRules::TDropped dropped;
    Value = Rewrite(Mask, Value, &dropped);
    FZoneDropped = dropped.Zone;
}

void TMsSqlDateFormatParser::NormalizeValue() {
    TranslateMonthNames();
    MonthNamesToNumbers();
    TranslateAmPm();
    UnwrapIsoDate();
    if (!FZoneDropped)
        RemoveTimeZone();
    FZoneDropped = false;
    RemoveWeekday();
}
