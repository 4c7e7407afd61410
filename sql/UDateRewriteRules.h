#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// Date values that a database reads only in its own order are rearranged mask
// by mask. Each dialect is a table of rules; a rule names its masks, when it
// applies, and the order of the value's pieces in the result. One walker
// serves every table.
namespace DateRewrite {

// What a rewritten value no longer holds, so that the clean-up does not cut
// again where nothing is left.
struct TDropped {
    bool Zone = false;
    bool Fraction = false;
};

// When a rule applies; otherwise the value stays as it is.
struct TGuard {
    enum TKind { Always, LengthIs, LengthOver } Kind = Always;
    int Length = 0;
};
inline constexpr TGuard Always{};
inline constexpr TGuard LengthIs(int n) { return {TGuard::LengthIs, n}; }
inline constexpr TGuard LengthOver(int n) { return {TGuard::LengthOver, n}; }

// One text replacement: every occurrence, or the first only.
struct TEdit {
    const char* From;
    const char* To;
    bool All = true;
};

// One row of a dialect's table, written as Rule({masks}).When(...).Order(...).
//
// Order is the result: literal text with pieces in braces. A piece is one or
// more cuts joined by "|", each cut taken from what the one before left (the
// first from the value):
//   @p,n   n characters from position p (from 1)       @p,   from p to the end
//   @-n    the last n characters
//   Si     the i-th field when the text is cut at the separator S (one
//          character, or several in single quotes): the text between the
//          (i-1)-th and the i-th S, empty when there is no i-th S
//   Si+    everything after the (i-1)-th S, empty when there are fewer
// A cut followed by "~" loses its outer blanks. Without Order the result is
// the value itself. Edits then run on the result in turn.
//
// A DateAndTime rule works on the text before the first blank and keeps the
// text after it, with its time edits: result = date + " " + time.
struct TRule {
    using TCustom = QString (*)(const QString& value, TDropped& dropped);

    QStringList Masks;
    TGuard Guard;
    const char* Pieces = nullptr;
    std::vector<TEdit> Edits;
    bool SplitDateAndTime = false;
    std::vector<TEdit> TimeEdits;
    TCustom Function = nullptr;  // a rearrangement that the pieces cannot say
    bool Fraction = false;       // the fraction is cut off when the rule applies

    TRule When(TGuard guard) const {
        return With([&](TRule& r) { r.Guard = guard; });
    }
    TRule Order(const char* pieces) const {
        return With([&](TRule& r) { r.Pieces = pieces; });
    }
    TRule Replace(const char* from, const char* to) const {
        return With([&](TRule& r) { r.Edits.push_back({from, to, true}); });
    }
    TRule ReplaceFirst(const char* from, const char* to) const {
        return With([&](TRule& r) { r.Edits.push_back({from, to, false}); });
    }
    TRule DateAndTime() const {
        return With([](TRule& r) { r.SplitDateAndTime = true; });
    }
    TRule TimeReplace(const char* from, const char* to, bool all = true) const {
        return With([&](TRule& r) { r.TimeEdits.push_back({from, to, all}); });
    }
    TRule Custom(TCustom function) const {
        return With([&](TRule& r) { r.Function = function; });
    }
    TRule DropsFraction() const {
        return With([](TRule& r) { r.Fraction = true; });
    }

private:
    template <class F>
    TRule With(F change) const {
        TRule r = *this;
        change(r);
        return r;
    }
};

inline TRule Rule(QStringList masks) {
    TRule r;
    r.Masks = std::move(masks);
    return r;
}

using TTable = std::vector<TRule>;

// The dialects' tables, each mask served by one rule.
const std::vector<const TTable*>& AccessTables();
const std::vector<const TTable*>& DbfTables();
const std::vector<const TTable*>& MsSqlTables();

// The masks that the tables rewrite.
QStringList Masks(const std::vector<const TTable*>& tables);

// The value rearranged by the rule of its mask; unchanged without one.
QString Rewrite(const std::vector<const TTable*>& tables, const QString& mask, const QString& value, TDropped* dropped);

// The database form of a mask for Access and SQL Server: "hh24" becomes
// "hh", then every "f" becomes "n".
QString AccessDBFormat(const QString& format);

}  // namespace DateRewrite
