#include "sql/UAccessDateFormatParser.h"

#include "sql/UDateTextParts.h"

using namespace DateText;

namespace {
const QString kBlank = QStringLiteral(" ");
const QString kDash = QStringLiteral("-");

QString S(const char* t) { return QString::fromLatin1(t); }

// "dd.mm.yyyy." as year-month-day.
QString DottedDayFirst(const QString& v) {
    const QString dot = S(".");
    return Before(After(After(v, dot), dot), dot) + kDash + Before(After(v, dot), dot) + kDash + Before(v, dot);
}
}  // namespace

namespace AccessDateRules {

QString ToDBFormat(const QString& format) {
    QString s = format;
    s.replace(QLatin1String("hh24"), QLatin1String("hh"));
    s.replace(QLatin1Char('f'), QLatin1Char('n'));
    return s;
}

QString ReplaceIsoT(const QString& value) {
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == QLatin1Char('T') && value[i - 1].isDigit() && value[i + 1].isDigit()) {
            QString r = value;
            r[i] = QLatin1Char(' ');
            return r;
        }
    }
    return value;
}

QString Rewrite(const QString& mask, const QString& V, bool dbf, TDropped* dropped) {
    const qsizetype L = V.size();
    const QString D = Before(V, kBlank);
    const QString H = After(V, kBlank);
    auto is = [&](std::initializer_list<const char*> masks) {
        for (const char* m : masks)
            if (mask == QLatin1String(m))
                return true;
        return false;
    };
    if (is({"yyyy.mm.dd", "dd.mm.yyyy"}))
        return ReplaceAll(V, S("."), kDash);
    if (is({"yyyymmdd"}))
        return L == 8 ? Mid(V, 1, 4) + kDash + Mid(V, 5, 2) + kDash + Mid(V, 7, 2) : V;
    if (is({"yyyymm"}))
        return Mid(V, 1, 4) + kDash + Mid(V, 5, 2) + S("-01");
    if (is({"yymmdd"}))
        return L == 6 ? Mid(V, 1, 2) + kDash + Mid(V, 3, 2) + kDash + Mid(V, 5, 2) : V;
    if (is({"dd/mm/yy", "dd.mm.yy", "dd-mm-yy"}))
        return L == 8 ? Mid(V, 7, 2) + kDash + Mid(V, 4, 2) + kDash + Mid(V, 1, 2) : V;
    if (is({"yy.mm.dd"}))
        return L == 8 ? ReplaceAll(V, S("."), kDash) : V;
    if (is({"yy/mm/dd"}))
        return L == 8 ? ReplaceAll(V, S("/"), kDash) : V;
    if (is({"dd mon yy"}))
        return L > 8 ? Mid(V, L - 1, 2) + kBlank + Trim(Before(After(V, kBlank), kBlank)) + kBlank + Trim(Before(V, kBlank))
                     : V;
    if (is({"mon dd, yy"}))
        return L > 8 ? Trim(After(V, S(","))) + kBlank + Trim(Before(V, kBlank)) + kBlank +
                           Trim(Before(After(V, kBlank), S(",")))
                     : V;
    if (is({"yyyy-mm-ddThh24:mi:ss.fff"}))
        return ReplaceAll(V, S("T"), kBlank);
    if (is({"mm.dd.yyyy hh24.mi.ss"}))
        return ReplaceAll(D, S("."), S("/")) + kBlank + ReplaceAll(H, S("."), S(":"));
    if (is({"dd.mm.yyyy hh24:mi:ss"}))
        return After(After(D, S(".")), S(".")) + kDash + Before(After(D, S(".")), S(".")) + kDash + Before(D, S(".")) +
               kBlank + H;
    if (is({"yyyymmdd hh24:mi:ss"}))
        return Mid(D, 1, 4) + kDash + Mid(D, 5, 2) + kDash + Mid(D, 7, 2) + kBlank + H;
    if (is({"yyyy_mm_dd_hh24:mi:ss"}))
        return ReplaceFirst(ReplaceFirst(ReplaceFirst(V, S("_"), kDash), S("_"), kDash), S("_"), kBlank);
    if (!dbf && is({"yyyy_mm_dd hh24:mi:ss"}))
        return ReplaceFirst(ReplaceFirst(V, S("_"), kDash), S("_"), kDash);
    if (!dbf && is({"yyyy_mm_dd hh24_mi_ss"})) {
        const QString d = ReplaceFirst(ReplaceFirst(V, S("_"), kDash), S("_"), kDash);
        return ReplaceFirst(ReplaceFirst(d, S("_"), S(":")), S("_"), S(":"));
    }
    if (is({"yyyy-mm-dd-hh24.mi.ss.ffffff"}))
        return L > 18 ? Mid(V, 1, 10) + kBlank + Mid(V, 12, L - 11) : V;
    if (is({"yyyy-mm-dd hh24.mi.ss.ff", "yyyy.mm.dd hh24:mi:ss.fff"}) && L > 21) {
        dropped->Fraction = true;
        const QString cut = Mid(V, 1, 19);
        return mask.startsWith(QLatin1String("yyyy.")) ? ReplaceAll(cut, S("."), kDash) : cut;
    }
    if (is({"yyyymmddhh24miss"}))
        return Mid(V, 1, 4) + kDash + Mid(V, 5, 2) + kDash + Mid(V, 7, 2) + kBlank + Mid(V, 9, 2) + S(":") +
               Mid(V, 11, 2) + S(":") + Mid(V, 13, 2);
    if (is({"dd.mm.yyyy."}))
        return DottedDayFirst(V);
    if (is({"dd.mm.yyyy. hh24:mi:ss"}))
        return DottedDayFirst(D) + kBlank + H;
    if (is({"yyyy:mm:dd"}))
        return ReplaceAll(V, S(":"), kDash);
    if (is({"yyyy:mm:dd hh24:mi:ss", "yyyy:mm:dd hh24:mi:ssTZR"}))
        return ReplaceAll(D, S(":"), kDash) + kBlank + H;
    if (is({"dy mon dd hh24:mi:ss TZR yyyy"})) {
        const QString P = DropRight(DropRight(V, 5), 6);
        const QString C = Right(P, 8);
        const QString W = ReplaceFirst(P, C, kBlank);
        if (dbf) {
            dropped->Zone = true;
            return W + Right(V, 4) + kBlank + C;
        }
        return W + Right(V, 4) + kBlank + C + kBlank + Right(DropRight(V, 5), 5);
    }
    if (!dbf && is({"dd/mon/yyyy:hh24:mi:ss TZR"}))
        return Before(V, S(":")) + kBlank + After(V, S(":"));
    if (!dbf && is({"yyyy-mm-dd hh24:mi:ss UTC"}))
        return Before(V, S(" UTC"));
    return V;
}

}  // namespace AccessDateRules

void TAccessDateFormatParser::InitDBFormats() {
    for (const char* m :
         {"yyyy.mm.dd", "dd.mm.yyyy", "yyyymmdd", "yyyymm", "yymmdd", "dd/mm/yy", "dd.mm.yy", "dd-mm-yy", "yy.mm.dd",
          "yy/mm/dd", "dd mon yy", "mon dd, yy", "yyyy-mm-ddThh24:mi:ss.fff", "mm.dd.yyyy hh24.mi.ss",
          "dd.mm.yyyy hh24:mi:ss", "yyyy_mm_dd_hh24:mi:ss", "yyyy_mm_dd hh24:mi:ss", "yyyy_mm_dd hh24_mi_ss",
          "yyyymmdd hh24:mi:ss", "yyyy-mm-dd-hh24.mi.ss.ffffff", "yyyy-mm-dd hh24.mi.ss.ff", "yyyy.mm.dd hh24:mi:ss.fff",
          "yyyymmddhh24miss", "dd.mm.yyyy.", "dd.mm.yyyy. hh24:mi:ss", "yyyy:mm:dd", "yyyy:mm:dd hh24:mi:ss",
          "yyyy:mm:dd hh24:mi:ssTZR", "dy mon dd hh24:mi:ss TZR yyyy", "dd/mon/yyyy:hh24:mi:ss TZR",
          "yyyy-mm-dd hh24:mi:ss UTC"})
        RewriteMasks << QString::fromLatin1(m);
}

QString TAccessDateFormatParser::ToDBFormat(const QString& format) { return AccessDateRules::ToDBFormat(format); }

void TAccessDateFormatParser::RewriteValue() {
    AccessDateRules::TDropped dropped;
    Value = AccessDateRules::Rewrite(Mask, Value, DbfRules(), &dropped);
    FZoneDropped = dropped.Zone;
    FFractionDropped = dropped.Fraction;
}

void TAccessDateFormatParser::NormalizeValue() {
    TranslateMonthNames();
    TranslateAmPm();
    UnwrapIsoDate();
    if (!FZoneDropped)
        RemoveTimeZone();
    FZoneDropped = false;
    RemoveTrailingZ();
    if (!FFractionDropped)
        RemoveFraction();
    FFractionDropped = false;
    Value = AccessDateRules::ReplaceIsoT(Value);
    RemoveWeekday();
}
