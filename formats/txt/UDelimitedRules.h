#pragma once
#include <QtGlobal>
#include <cstdint>
#include <cstring>

// The one rule table for splitting a record text into values, used by the
// text splitter (TLineTextParser::Split), the UTF-8 splitter
// (TUtf8Fields::SplitLine) and the quote follower (TQuoteScan).
//
// A character falls in one class; the table maps state x class to the next
// state and what happens to the value. Both drivers are folded from it at
// compile time. Scan, which can stop and go on in any state, makes each state
// a block that takes the run of characters the state keeps or skips in one
// loop, then branches on the class of the character that ends the run. Split,
// for a whole record text, walks the states in the order a record takes them,
// with the table's runs as its tests; asserts hold its transitions to the
// table's.
namespace DelimitedRules {

// Blank: the characters 1 to 32 other than tab (LF, CR, the space and the
// control characters); skipped before and after a value, kept inside an
// unquoted one. Other: the rest, among them the tab and the character 0.
// Control: a delimiter that is a blank; skipped before and after a value, it
// ends an unquoted one. A quote character that is a blank is of its own class
// (it never opens a value). Both: the quote character is the delimiter too.
enum Class : std::uint8_t { Delimiter, Quote, Both, Blank, Control, Other, ClassCount };

enum State : std::uint8_t {
    Start,       // before a value
    Delimited,   // right after a delimiter: the text ending here ends with an empty value
    Unquoted,    // in an unquoted value
    Quoted,      // in a quoted value
    QuoteSeen,   // after a quote in a quoted value: it closes it or is doubled
    AfterValue,  // after a value, before its delimiter
    StateCount
};

enum Action : std::uint8_t {
    Skip,        // the character belongs to no value (a value before it has ended)
    Empty,       // an empty value ends before the character (a delimiter)
    Open,        // a value starts with the character
    OpenQuoted,  // a value starts after the character
    Keep,        // the character belongs to the value
    Mark,        // a quote that closes the value unless the next one is a quote
    KeepQuote,   // the marked quote belongs to the value, this one does not
};

struct Rule {
    State Next;
    Action Do;
    constexpr bool operator==(const Rule&) const = default;
};

// clang-format off
inline constexpr Rule kRules[StateCount][ClassCount] = {
    //               Delimiter             Quote                 Both                  Blank                 Control               Other
    /* Start      */ {{Delimited, Empty},   {Quoted, OpenQuoted}, {Quoted, OpenQuoted}, {Start, Skip},        {Start, Skip},        {Unquoted, Open}},
    /* Delimited  */ {{Delimited, Empty},   {Quoted, OpenQuoted}, {Quoted, OpenQuoted}, {Start, Skip},        {Start, Skip},        {Unquoted, Open}},
    /* Unquoted   */ {{Delimited, Skip},    {Unquoted, Keep},     {Delimited, Skip},    {Unquoted, Keep},     {AfterValue, Skip},   {Unquoted, Keep}},
    /* Quoted     */ {{Quoted, Keep},       {QuoteSeen, Mark},    {QuoteSeen, Mark},    {Quoted, Keep},       {Quoted, Keep},       {Quoted, Keep}},
    /* QuoteSeen  */ {{Delimited, Skip},    {Quoted, KeepQuote},  {Quoted, KeepQuote},  {AfterValue, Skip},   {AfterValue, Skip},   {Unquoted, Open}},
    /* AfterValue */ {{Delimited, Skip},    {Quoted, OpenQuoted}, {Delimited, Skip},    {AfterValue, Skip},   {AfterValue, Skip},   {Unquoted, Open}},
};
// clang-format on

// What the end of the text does in each state: only right after a delimiter
// does it end an empty value.
inline constexpr Action kAtEnd[StateCount] = {Skip, Empty, Skip, Skip, Skip, Skip};

// The class of a character that is neither the delimiter nor the quote
// character. A control character inside an unquoted value is part of it.
constexpr Class BaseOf(char32_t c) { return c != 0 && c != u'\t' && c <= 32 ? Blank : Other; }
// Above this every character is Other.
inline constexpr char32_t kLastSpecial = 32;

// The class of the delimiter: one that is a blank works as Control.
constexpr Class DelimiterClassOf(char32_t delimiter, char32_t quote) {
    if (BaseOf(delimiter) != Other)
        return Control;
    return delimiter == quote ? Both : Delimiter;
}
// The class of c for a delimiter and a quote character (0: no quoting).
constexpr Class ClassOf(char32_t c, char32_t delimiter, char32_t quote) {
    if (c == delimiter)
        return DelimiterClassOf(delimiter, quote);
    if (c == quote && quote != 0 && BaseOf(quote) == Other)
        return Quote;
    return BaseOf(c);
}

// A state keeps a class in a run when the class leaves it where it is without
// ending or starting anything.
constexpr bool Runs(State s, Class c) {
    return kRules[s][c].Next == s && (kRules[s][c].Do == Skip || kRules[s][c].Do == Keep);
}
// Whether the run of state s belongs to a value.
constexpr bool KeepsRun(State s) {
    for (int c = 0; c < ClassCount; ++c)
        if (Runs(s, Class(c)))
            return kRules[s][c].Do == Keep;
    return false;
}
// The characters up to kLastSpecial that a run of state s takes when they are
// neither the delimiter nor the quote character, one bit each.
constexpr std::uint64_t LowRunMask(State s) {
    std::uint64_t mask = 0;
    for (char32_t c = 0; c <= kLastSpecial; ++c)
        if (Runs(s, BaseOf(c)))
            mask |= std::uint64_t(1) << c;
    return mask;
}
// The lowest character from which on every character that is neither the
// delimiter nor the quote character runs as Other does.
constexpr char32_t RunThreshold(State s) {
    char32_t t = kLastSpecial + 1;
    while (t > 0 && Runs(s, BaseOf(t - 1)) == Runs(s, Other))
        --t;
    return t;
}

// A run never mixes characters kept with characters skipped.
constexpr bool RunsAreOneKind() {
    for (int s = 0; s < StateCount; ++s)
        for (int c = 0; c < ClassCount; ++c)
            if (Runs(State(s), Class(c)) && (kRules[s][c].Do == Keep) != KeepsRun(State(s)))
                return false;
    return true;
}
static_assert(RunsAreOneKind());
// A value opens only into a state whose run keeps the character that opens it
// (Open) or starts after it (OpenQuoted), so a value is the runs kept after it opened.
constexpr bool OpensIntoValues() {
    for (int s = 0; s < StateCount; ++s)
        for (int c = 0; c < ClassCount; ++c) {
            const Rule r = kRules[s][c];
            if (r.Do == Open && !(KeepsRun(r.Next) && Runs(r.Next, Class(c))))
                return false;
            if ((r.Do == OpenQuoted || r.Do == KeepQuote) && !KeepsRun(r.Next))
                return false;
        }
    return true;
}
static_assert(OpensIntoValues());

// Receives what Scan finds (TQuoteScan needs nothing of it); the pointers
// point into the scanned text.
//   Begin(at)      a value starts at at (empty so far)
//   Append(b, e)   the characters b..e belong to the value that began last
// Append is given the quote of a doubled pair as the character before the one
// scanned, so sinks that keep values must be given the whole text at once.
struct TNoValues {
    template <typename Char>
    void Begin(const Char*) {}
    template <typename Char>
    void Append(const Char*, const Char*) {}
};

namespace detail {

// The delimiter and the quote character as a scan compares them; Quote is -1
// when no character is of the class Quote.
struct TSpecials {
    int Delimiter;
    int Quote;
};

template <State S, typename Char>
Q_ALWAYS_INLINE bool RunsBase(Char c) {
    constexpr char32_t t = RunThreshold(S);
    if constexpr (t == 0) {
        return Runs(S, Other);
    } else {
        if (char32_t(c) >= t)
            return Runs(S, Other);
        constexpr std::uint64_t mask = LowRunMask(S);
        return mask >> unsigned(c) & 1;
    }
}

// Whether the run of state S goes on over c; D is the class of the delimiter.
template <State S, Class D, typename Char>
Q_ALWAYS_INLINE bool RunsOver(Char c, const TSpecials x) {
    // A delimiter of the class Control is a blank or a control character.
    if constexpr (Runs(S, D) != Runs(S, Other) || (D == Control && Runs(S, Control) != Runs(S, Blank))) {
        if (int(c) == x.Delimiter)
            return Runs(S, D);
    }
    if constexpr (Runs(S, Quote) != Runs(S, Other)) {
        if (int(c) == x.Quote)
            return Runs(S, Quote);
    }
    return RunsBase<S>(c);
}

// The run of a state that takes everything but the quote character.
template <State S>
constexpr bool RunsToQuote() {
    for (int c = 0; c < ClassCount; ++c)
        if (Runs(S, Class(c)) != (c != Quote && c != Both))
            return false;
    return true;
}

inline const unsigned char* FindQuote(const unsigned char* p, const unsigned char* end, int quote) {
    const void* found = std::memchr(p, quote, size_t(end - p));
    return found ? static_cast<const unsigned char*>(found) : end;
}
inline const char16_t* FindQuote(const char16_t* p, const char16_t* end, int quote) {
    while (p < end && int(*p) != quote)
        ++p;
    return p;
}

template <State S, Class D, typename Char>
Q_ALWAYS_INLINE const Char* Run(const Char* p, const Char* end, const TSpecials x) {
    if constexpr (RunsToQuote<S>())
        return FindQuote(p, end, D == Both ? x.Delimiter : x.Quote);
    while (p < end && RunsOver<S, D>(*p, x))
        ++p;
    return p;
}

// Whether c, neither the delimiter nor the quote character, is of class C.
template <Class C, typename Char>
Q_ALWAYS_INLINE bool IsBase(Char c) {
    constexpr std::uint64_t mask = [] {
        std::uint64_t m = 0;
        for (char32_t b = 0; b <= kLastSpecial; ++b)
            if (BaseOf(b) == C)
                m |= std::uint64_t(1) << b;
        return m;
    }();
    if (char32_t(c) > kLastSpecial)
        return C == Other;
    return mask >> unsigned(c) & 1;
}

template <State S, Class C, typename Char, typename Sink>
Q_ALWAYS_INLINE void Act(const Char*& p, Sink& sink) {
    constexpr Action a = kRules[S][C].Do;
    if constexpr (a == Skip || a == Mark) {
        ++p;
    } else if constexpr (a == Empty) {
        sink.Begin(p);
        ++p;
    } else if constexpr (a == Open) {
        sink.Begin(p);
    } else if constexpr (a == OpenQuoted) {
        ++p;
        sink.Begin(p);
    } else if constexpr (a == KeepQuote) {
        sink.Append(p - 1, p);
        ++p;
    } else {
        static_assert(a == Keep);
        sink.Append(p, p + 1);
        ++p;
    }
}

}  // namespace detail

template <Class D, typename Char, typename Sink>
State ScanWith(const Char* p, const Char* const end, const detail::TSpecials x, State state, Sink& sink) {
    // Each state is a block: its run, then the step the next character's
    // class takes, all folded from the table.
#define QUORLANE_DR_GOTO(next)                  \
    do {                                        \
        if constexpr ((next) == Start)          \
            goto start;                         \
        else if constexpr ((next) == Delimited) \
            goto delimited;                     \
        else if constexpr ((next) == Unquoted)  \
            goto unquoted;                      \
        else if constexpr ((next) == Quoted)    \
            goto quoted;                        \
        else if constexpr ((next) == QuoteSeen) \
            goto quoteSeen;                     \
        else                                    \
            goto afterValue;                    \
    } while (0)
#define QUORLANE_DR_BASE(S, C)               \
    if (detail::IsBase<C>(*p)) {             \
        detail::Act<S, C>(p, sink);          \
        QUORLANE_DR_GOTO(kRules[S][C].Next); \
    }
#define QUORLANE_DR_STATE(label, S)                  \
    label : {                                        \
        const Char* const run = p;                   \
        p = detail::Run<S, D>(p, end, x);            \
        if constexpr (KeepsRun(S)) {                 \
            if (p != run)                            \
                sink.Append(run, p);                 \
        }                                            \
        if (p == end)                                \
            return S;                                \
        if (int(*p) == x.Delimiter) {                \
            detail::Act<S, D>(p, sink);              \
            QUORLANE_DR_GOTO(kRules[S][D].Next);     \
        }                                            \
        if (int(*p) == x.Quote) {                    \
            detail::Act<S, Quote>(p, sink);          \
            QUORLANE_DR_GOTO(kRules[S][Quote].Next); \
        }                                            \
        QUORLANE_DR_BASE(S, Other);                  \
        QUORLANE_DR_BASE(S, Blank);                  \
        detail::Act<S, Control>(p, sink);            \
        QUORLANE_DR_GOTO(kRules[S][Control].Next);   \
    }
    switch (state) {
    case Start: goto start;
    case Delimited: goto delimited;
    case Unquoted: goto unquoted;
    case Quoted: goto quoted;
    case QuoteSeen: goto quoteSeen;
    default: goto afterValue;
    }
    QUORLANE_DR_STATE(start, Start)
    QUORLANE_DR_STATE(delimited, Delimited)
    QUORLANE_DR_STATE(unquoted, Unquoted)
    QUORLANE_DR_STATE(quoted, Quoted)
    QUORLANE_DR_STATE(quoteSeen, QuoteSeen)
    QUORLANE_DR_STATE(afterValue, AfterValue)
#undef QUORLANE_DR_STATE
#undef QUORLANE_DR_BASE
#undef QUORLANE_DR_GOTO
}

// Scans text from state and returns the state at its end; a text given in
// pieces is scanned piece after piece.
template <typename Char, typename Sink>
State Scan(const Char* p, const Char* const end, char32_t delimiter, char32_t quote, State state, Sink& sink) {
    const bool delimits = detail::IsBase<Other>(delimiter);
    const detail::TSpecials x{int(delimiter),
                              quote != 0 && quote != delimiter && detail::IsBase<Other>(quote) ? int(quote) : -1};
    if (Q_LIKELY(delimits && quote != delimiter))
        return ScanWith<Delimiter>(p, end, x, state, sink);
    return delimits ? ScanWith<Both>(p, end, x, state, sink) : ScanWith<Control>(p, end, x, state, sink);
}

// Splitting a whole record text. The splitter walks the table's states in the
// order a record takes them: the skip of Start, a value (Quoted from the
// quote character, else Unquoted), the skip of AfterValue, the delimiter.
// Its tests are the table's runs; the asserts below hold the transitions it
// takes to the table's.
namespace detail {
constexpr bool SameRule(State a, State b, Class c) { return kRules[a][c] == kRules[b][c]; }
constexpr bool SplitterFollowsTable() {
    // Before a value: blanks and control characters are skipped, the quote
    // character opens a quoted value (the quote check comes first, so a quote
    // that is the delimiter opens one), the delimiter an empty one, and
    // anything else an unquoted one. Right after a delimiter it is the same.
    for (const State s : {Start, Delimited}) {
        if (kRules[s][Blank].Do != Skip || kRules[s][Control].Do != Skip || kRules[s][Blank].Next != Start ||
            kRules[s][Control].Next != Start)
            return false;
        if (kRules[s][Quote] != Rule{Quoted, OpenQuoted} || kRules[s][Both] != Rule{Quoted, OpenQuoted} ||
            kRules[s][Delimiter] != Rule{Delimited, Empty} || kRules[s][Other] != Rule{Unquoted, Open})
            return false;
    }
    // Only the end of the text right after a delimiter ends an empty value.
    for (int s = 0; s < StateCount; ++s)
        if ((kAtEnd[s] == Empty) != (s == Delimited))
            return false;
    // An unquoted value keeps its quote characters and blanks and ends at the
    // delimiter (into Delimited) or a delimiter that is a blank (into AfterValue).
    if (!(Runs(Unquoted, Quote) && Runs(Unquoted, Blank) && Runs(Unquoted, Other)) ||
        kRules[Unquoted][Delimiter] != Rule{Delimited, Skip} || kRules[Unquoted][Both] != Rule{Delimited, Skip} ||
        kRules[Unquoted][Control] != Rule{AfterValue, Skip})
        return false;
    // A quoted value runs to its quote; a doubled quote stands for one, any
    // other character after it is taken as AfterValue takes it.
    if (!RunsToQuote<Quoted>() || kRules[Quoted][Quote] != Rule{QuoteSeen, Mark} ||
        kRules[Quoted][Both] != Rule{QuoteSeen, Mark} || kRules[QuoteSeen][Quote] != Rule{Quoted, KeepQuote} ||
        kRules[QuoteSeen][Both] != Rule{Quoted, KeepQuote})
        return false;
    for (const Class c : {Delimiter, Blank, Control, Other})
        if (!SameRule(QuoteSeen, AfterValue, c))
            return false;
    // After a value: blanks and control characters are skipped, the delimiter
    // (also when it is the quote character) leads to Delimited, anything else
    // starts the next value as before a value.
    if (kRules[AfterValue][Blank] != Rule{AfterValue, Skip} || kRules[AfterValue][Control] != Rule{AfterValue, Skip} ||
        kRules[AfterValue][Delimiter] != Rule{Delimited, Skip} || kRules[AfterValue][Both] != Rule{Delimited, Skip} ||
        !SameRule(AfterValue, Start, Quote) || !SameRule(AfterValue, Start, Other))
        return false;
    return true;
}
static_assert(SplitterFollowsTable());

// Skipped before and after a value; the delimiter is tested after it, so a
// delimiter that is a blank or control character is skipped as its class says.
template <typename Char>
Q_ALWAYS_INLINE bool Skips(Char c) {
    return RunsBase<Start>(c);
}
}  // namespace detail

// Splits a whole record text into values, told to the sink:
//   Value(b, e)        a value of the characters b..e
//   BeginPieces()      a quoted value with doubled quotes starts; its
//   Piece(b, e)        pieces follow, each ending in the quote it keeps,
//   EndPieces()        and it ends
// A quoted value that does not close runs to the end of the text when the
// sink's Unclosed() gives true; false ends the split and it returns false.
template <typename Char, typename Sink>
Q_ALWAYS_INLINE bool Split(const Char* p, const Char* const end, const Char delimiter, const Char quote, Sink& sink) {
    static_assert(KeepsRun(Unquoted) && !KeepsRun(Start) && !KeepsRun(AfterValue));
    auto skip = [&] {
        while (p < end && detail::Skips(*p))
            ++p;
    };
    skip();
    while (p < end) {
        if (quote != 0 && *p == quote) {
            ++p;
            const Char* run = p;
            bool pieces = false;
            for (;;) {
                const Char* q = detail::FindQuote(p, end, int(quote));
                if (q == end) {
                    if (!sink.Unclosed())
                        return false;
                    if (pieces) {
                        sink.Piece(run, end);
                        sink.EndPieces();
                    } else {
                        sink.Value(run, end);
                    }
                    p = end;
                    break;
                }
                if (q + 1 < end && q[1] == quote) {
                    if (!pieces) {
                        sink.BeginPieces();
                        pieces = true;
                    }
                    sink.Piece(run, q + 1);
                    p = run = q + 2;
                    continue;
                }
                if (pieces) {
                    sink.Piece(run, q);
                    sink.EndPieces();
                } else {
                    sink.Value(run, q);
                }
                p = q + 1;
                break;
            }
        } else {
            const Char* const run = p;
            while (p < end && *p != delimiter && detail::RunsBase<Unquoted>(*p))
                ++p;
            sink.Value(run, p);
        }
        skip();
        if (p < end && *p == delimiter) {
            if (p + 1 >= end)
                sink.Value(end, end);
            ++p;
            skip();
        }
    }
    return true;
}

}  // namespace DelimitedRules
