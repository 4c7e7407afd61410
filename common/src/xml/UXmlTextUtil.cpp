/*
 * Converts between XML text and the values a program works with: line ends and blanks, UTF-8 and
 * UTF-16, entity references, numbers, booleans, dates, base64 and hex. The functions share no
 * changing state, so what one finds reaches another through its arguments. For entities,
 * EntityReplacementText resolves the character references of a declared value,
 * CheckEntityExpansion refuses loops and oversized entities and yields a table of sizes,
 * ExpandedSize uses such a table to foretell a text's growth, and ReplaceEntities builds the
 * expanded text. The functions named Try report bad input by returning false with the result
 * untouched, while the date, float and binary conversions raise an Exception.
 */
#include "common/src/xml/UXmlTextUtil.h"

#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

#include "common/src/base/UException.h"

// Blank means any byte up to 32, control characters included, and an empty text is blank too. The
// cast keeps the bytes of non-ASCII UTF-8 characters, negative where char is signed, from counting
// as blanks.
bool IsBlankText(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 33)
            return false;
    return true;
}

// Returns whether anything was cut, so a caller can tell a changed text from an untouched one. A
// text of blanks alone becomes empty.
bool TrimBlanks(std::string& text) {
    size_t b = 0;
    size_t e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) < 33)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) < 33)
        --e;
    if (b == 0 && e == text.size())
        return false;
    // The tail goes first because erasing the front would shift the position e. For " a " b is 1
    // and e is 2: the text becomes " a", then "a".
    text.erase(e);
    text.erase(0, b);
    return true;
}

// Drops a CR only where an LF follows directly. A lone CR stays, so CR CR LF becomes CR LF.
std::string CrLfToLf(const std::string& text) {
    if (text.find('\r') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out.push_back(text[i]);
    return out;
}

// Any style other than 1 returns the text as it is. An LF that already has its CR gets no second
// one, so applying this twice changes nothing more.
std::string LfToCrLf(const std::string& text, int lineEndStyle) {
    if (lineEndStyle != 1 || text.find('\n') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out.push_back('\r');
        out.push_back(text[i]);
    }
    return out;
}

// Replaces every comma without looking at its role: "1,5" becomes "1.5", but "1,234.5" becomes
// "1.234.5".
std::string CommaToDot(std::string text) {
    for (char& c : text)
        if (c == ',')
            c = '.';
    return text;
}

// Takes out the four XML blanks wherever they stand. Other control characters stay, unlike in
// TrimBlanks, which cuts them at the ends.
std::string RemoveWhitespace(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out.push_back(c);
    return out;
}

// Each blank becomes one space and the length stays the same, so a CR LF still in the text gives
// two spaces.
std::string BlanksAsSpaces(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}

// Puts the separator before each group of length bytes and once after the last: "abcde" with
// length 2 gives separator, "ab", separator, "cd", separator, "e", separator. An empty text gives
// a single separator. Groups are counted in bytes, so a multi-byte character can be split.
std::string InsertLineBreaks(const std::string& text, const std::string& separator, int length) {
    if (separator.empty() || length <= 0)
        return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % size_t(length) == 0)
            out += separator;
        out.push_back(text[i]);
    }
    out += separator;
    return out;
}

// Writes one to four bytes by the size of the code point: 0xE9 gives C3 A9, 0x20AC gives E2 82 AC.
// The value is not checked here, so the caller must pass a valid code point.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

namespace {

// The code point of a character reference body ("#233", "#x41"); false when
// it is not one or names a character XML does not allow.
bool CharacterReference(std::string_view body, uint32_t& cp) {
    if (body.size() < 2 || body[0] != '#')
        return false;
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    // Eight digits at most keep the value within 32 bits in either base (FFFFFFFF or 99999999), so
    // the conversion cannot overflow. Leading zeros count towards the eight.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t value = 0;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    // The whole body must have been digits, so "#12a" is refused. An upper-case "#X41" fails as
    // well, because only a small x selects hex.
    if (r.ec != std::errc() || r.ptr != digits.data() + digits.size())
        return false;
    if (!IsXmlChar(value))
        return false;
    cp = value;
    return true;
}

}  // namespace

namespace {

// Each byte from 0x80 on counts as part of a name, so names with non-ASCII letters pass without
// being decoded.
bool IsNameStart(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameByte(unsigned char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

}  // namespace

// Returns the offset of the "&" of the first bad reference at or after from, or npos when there is
// none. The message in what is set only when one is found. The five predefined names are accepted
// without asking declared.
size_t FindBadReference(std::string_view text, size_t from, const std::function<bool(std::string_view)>& declared,
                        std::string& what) {
    for (size_t amp = text.find('&', from); amp != std::string_view::npos; amp = text.find('&', amp + 1)) {
        size_t end = amp + 1;
        if (end < text.size() && text[end] == '#')
            ++end;
        while (end < text.size() && IsNameByte(static_cast<unsigned char>(text[end])))
            ++end;
        // The body runs from behind the "&" over name bytes, with one "#" allowed in front. In "a
        // & b" it is empty and in "&x y;" no ";" follows it directly, so both count as plain text,
        // whereas "&#;" has the body "#" and is reported.
        const std::string_view body = text.substr(amp + 1, end - amp - 1);
        // A "&" that starts no reference is text, kept as written.
        if (end >= text.size() || text[end] != ';' || body.empty() ||
            (body[0] != '#' && !IsNameStart(static_cast<unsigned char>(body[0]))))
            continue;
        const std::string_view reference = text.substr(amp, end - amp + 1);
        uint32_t cp = 0;
        if (body[0] == '#') {
            if (!CharacterReference(body, cp)) {
                what = "character reference \"" + std::string(reference) + "\" to a character XML does not allow";
                return amp;
            }
        } else if (body != "amp" && body != "lt" && body != "gt" && body != "apos" && body != "quot" &&
                   !declared(body)) {
            what = "undefined entity \"" + std::string(reference) + "\"";
            return amp;
        }
    }
    return std::string_view::npos;
}

// The pointer leads into the map itself and stays valid only as long as that entry exists. A null
// map is allowed and means that no entities are declared.
const std::string* LookupDtdEntity(const TxdEntityMap* entities, std::string_view name) {
    if (!entities)
        return nullptr;
    const auto found = entities->find(std::string(name));
    return found == entities->end() ? nullptr : &found->second;
}

std::string EscapeText(std::string_view text) {
    // This set must cover the characters for which XmlPredefinedEntity gives an entity: a text
    // without any of them is returned here, before the loop could escape it.
    if (text.find_first_of("\"&'<>") == std::string_view::npos)
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (const char c : text) {
        // Without the cast to unsigned, a byte above 0x7F would become a huge code point where
        // char is signed.
        if (const char* entity = XmlPredefinedEntity(char32_t(static_cast<unsigned char>(c))))
            out += entity;
        else
            out.push_back(c);
    }
    return out;
}

// The C locale makes numbers read the same whatever the user's regional settings are. The object
// is created at the first call and lives until the program ends.
const QLocale& XmlFormatSettings() {
    static const QLocale settings = QLocale::c();
    return settings;
}

namespace {

// Bounds the recursion of ExpandInto. A reference met at this depth is kept as written and
// reported as unknown, so even an entity that refers to itself comes to an end.
constexpr int MaxEntityDepth = 64;

bool IsXmlBlank(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text from i to the end, a blank as a space when asked.
void AppendLiteral(std::string& out, const std::string& text, size_t i, size_t count, bool blanksAsSpaces) {
    const size_t start = out.size();
    out.append(text, i, count);
    if (blanksAsSpaces)
        for (size_t k = start; k < out.size(); ++k)
            if (IsXmlBlank(static_cast<unsigned char>(out[k])))
                out[k] = ' ';
}

// In an attribute value (attribute), what an entity brings is normalised as
// the value itself was: each blank of its text a space (a character reference
// still in it gives its character).
void ExpandInto(std::string& out, const std::string& text, bool* unknownKept, const TxdEntityMap* entities, int depth,
                size_t* entityBytes, bool attribute) {
    // At depth 0 the text is the attribute value itself, which the caller has normalised already;
    // deeper levels hold entity text, whose blanks still need it.
    const bool spaces = attribute && depth > 0;
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string::npos) {
            AppendLiteral(out, text, i, std::string::npos, spaces);
            break;
        }
        AppendLiteral(out, text, i, amp - i, spaces);
        i = amp;
        const size_t semi = text.find(';', i + 1);
        const size_t nextAmp = text.find('&', i + 1);
        // An "&" with no ";" before the next "&" is plain text. In "a & b &lt;" the first one is
        // copied as it is, and the scan goes on right behind it, so the "&lt;" is still found.
        if (semi == std::string::npos || (nextAmp != std::string::npos && nextAmp < semi)) {
            out.push_back('&');
            ++i;
            continue;
        }
        const std::string_view ref(text.data() + i + 1, semi - i - 1);
        uint32_t cp = 0;
        if (ref == "amp")
            out.push_back('&');
        else if (ref == "lt")
            out.push_back('<');
        else if (ref == "gt")
            out.push_back('>');
        else if (ref == "apos")
            out.push_back('\'');
        else if (ref == "quot")
            out.push_back('"');
        else if (CharacterReference(ref, cp))
            AppendUtf8(out, cp);
        else if (const std::string* replacement = LookupDtdEntity(entities, ref);
                 replacement && depth < MaxEntityDepth) {
            const size_t before = out.size();
            // Nested levels get no counter. The growth of out measured here already includes what
            // inner entities added, so passing the counter on would count those bytes twice.
            ExpandInto(out, *replacement, unknownKept, entities, depth + 1, nullptr, attribute);
            if (entityBytes)
                *entityBytes += out.size() - before;
        } else {
            out.append(text, i, semi - i + 1);
            if (unknownKept)
                *unknownKept = true;
        }
        // All levels append to the same out, so the limit holds for the whole value so far and
        // stops nested entities while they are still growing.
        if (out.size() > MaxExpandedValue)
            throw Exception(ValueTooLongText());
        i = semi + 1;
    }
}

// The references of a text as ExpandInto finds them: the offset of each
// "&", its name and its length.
template <class TVisit>
void ForEachReferenceAt(std::string_view text, TVisit&& visit) {
    // This scan has to find the same references as ExpandInto does. If one of the two changes
    // alone, the sizes computed from it no longer match the text that is really built.
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos)
            return;
        const size_t semi = text.find(';', amp + 1);
        const size_t nextAmp = text.find('&', amp + 1);
        if (semi == std::string_view::npos || (nextAmp != std::string_view::npos && nextAmp < semi)) {
            i = amp + 1;
            continue;
        }
        visit(amp, text.substr(amp + 1, semi - amp - 1), semi - amp + 1);
        i = semi + 1;
    }
}

template <class TVisit>
void ForEachReference(std::string_view text, TVisit&& visit) {
    ForEachReferenceAt(text, [&visit](size_t, std::string_view ref, size_t written) { visit(ref, written); });
}

// The size of a text with its references replaced, the entities' by their
// sizes (as far as known; an unknown one as written); *entityBytes gets what
// the entities of the map put in.
uint64_t SizeOfExpanded(std::string_view text, const TxdEntityMap& entities, const TxdEntitySizes& sizes,
                        uint64_t* entityBytes) {
    // Starts from the written length and corrects it reference by reference: "a&lt;b" is 6 - 4 + 1
    // = 3. With an entity e of 10 bytes, "&e;&e;" is 6 - 3 + 10 - 3 + 10 = 20, and 20 is added to
    // *entityBytes. The counter is added to, not reset, so the caller sets it to zero first.
    uint64_t size = text.size();
    ForEachReference(text, [&](std::string_view ref, size_t written) {
        uint32_t cp = 0;
        uint64_t replaced = written;
        if (ref == "amp" || ref == "lt" || ref == "gt" || ref == "apos" || ref == "quot") {
            replaced = 1;
        } else if (CharacterReference(ref, cp)) {
            replaced = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        } else if (entities.count(std::string(ref))) {
            const auto known = sizes.find(std::string(ref));
            replaced = known == sizes.end() ? 0 : known->second;
            if (entityBytes)
                *entityBytes += replaced;
        }
        // Subtracting first cannot go below zero: the written bytes of this reference are still
        // part of size.
        size = size - written + replaced;
    });
    return size;
}

// The names of the entities a replacement text refers to, in order.
std::vector<std::string> EntityReferences(const std::string& text, const TxdEntityMap& entities) {
    std::vector<std::string> out;
    ForEachReference(text, [&](std::string_view ref, size_t) {
        // A name stands in the list as often as it is referred to. Names missing from the map are
        // left out, which lets CheckEntityExpansion look up each listed name with at().
        if (std::string name(ref); entities.count(name))
            out.push_back(std::move(name));
    });
    return out;
}

}  // namespace

// Resolves character references alone; references to entities stay for the later expansion. The
// result is not scanned again: "&#38;#60;" becomes "&#60;", which turns into "<" only when the
// entity is used.
std::string EntityReplacementText(const std::string& literal) {
    if (literal.find("&#") == std::string::npos)
        return literal;
    std::string out;
    size_t i = 0;
    ForEachReferenceAt(literal, [&](size_t amp, std::string_view ref, size_t written) {
        uint32_t cp = 0;
        // An ill-formed character reference or an entity reference leaves i where it is, so its
        // text is copied along with the next piece.
        if (!CharacterReference(ref, cp))
            return;
        out.append(literal, i, amp - i);
        AppendUtf8(out, cp);
        i = amp + written;
    });
    out.append(literal, i, std::string::npos);
    return out;
}

QString ValueTooLongText() {
    return QStringLiteral("An XML value grows beyond %1 bytes as its entities are expanded")
        .arg(qulonglong(MaxExpandedValue));
}

std::string ReplaceEntities(const std::string& text, bool* unknownKept, const TxdEntityMap* entities,
                            size_t* entityBytes, bool attribute) {
    // Both results are reset before the early return, so they are valid for a text without
    // references and carry nothing over from an earlier call.
    if (unknownKept)
        *unknownKept = false;
    if (entityBytes)
        *entityBytes = 0;
    if (text.find('&') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    ExpandInto(out, text, unknownKept, entities, 0, entityBytes, attribute);
    return out;
}

// The bound grows with the size of the document but never falls below the floor, so a small
// document can still use entities freely.
uint64_t EntityExpansionBound(uint64_t documentBytes) {
    return std::max(EntityAmplificationFloor, documentBytes * MaxEntityAmplification);
}

// Computes the size without building the text, so a caller can refuse a value before memory is
// spent on it. An entity missing from sizes counts as 0 bytes.
uint64_t ExpandedSize(std::string_view text, const TxdEntityMap& entities, const TxdEntitySizes& sizes,
                      uint64_t& entityBytes) {
    entityBytes = 0;
    if (text.find('&') == std::string_view::npos)
        return text.size();
    return SizeOfExpanded(text, entities, sizes, &entityBytes);
}

// Returns an empty string when all entities are in order, otherwise the message for the first
// problem met. *sizes is filled only on success. The stack lives on the heap, so a long chain of
// entities does not use up the call stack.
std::string CheckEntityExpansion(const TxdEntityMap& entities, TxdEntitySizes* sizes) {
    // Expanded sizes by a walk with an explicit stack: an entity's size is its
    // own text with each reference replaced, an entity's by its size; a
    // reference back to an entity being sized is a loop.
    enum class TState { Open, Done };
    std::unordered_map<std::string, TState> state;
    TxdEntitySizes size;
    for (const auto& [name, text] : entities) {
        if (state.count(name))
            continue;
        struct TFrame {
            std::string Name;
            std::vector<std::string> Refs;
            size_t Next = 0;
        };
        std::vector<TFrame> stack;
        auto open = [&](const std::string& n) {
            state[n] = TState::Open;
            stack.push_back({n, EntityReferences(entities.at(n), entities), 0});
        };
        open(name);
        while (!stack.empty()) {
            TFrame& top = stack.back();
            if (top.Next < top.Refs.size()) {
                // The name is copied and Next moved on before open is called: open pushes onto the
                // stack, which may move the frames and leave top dangling. The loop then starts
                // over and fetches top anew.
                const std::string ref = top.Refs[top.Next++];
                const auto s = state.find(ref);
                if (s == state.end()) {
                    open(ref);
                } else if (s->second == TState::Open) {
                    return "the entity \"" + ref + "\" refers to itself";
                }
                continue;
            }
            // By now each reference of this entity is sized. With b = "xx" and a = "&b;&b;", b is
            // 2 and a is 6 - 3 + 2 - 3 + 2 = 4. An entity already done is not walked again, so
            // heavily shared entities stay cheap.
            const uint64_t total = SizeOfExpanded(entities.at(top.Name), entities, size, nullptr);
            if (total > MaxEntityExpansion)
                return "the entity \"" + top.Name + "\" expands to more than " + std::to_string(MaxEntityExpansion) +
                       " bytes";
            size[top.Name] = total;
            state[top.Name] = TState::Done;
            stack.pop_back();
        }
    }
    if (sizes)
        *sizes = std::move(size);
    return {};
}

// Compares without regard to case. Two ASCII texts are compared byte by byte with A-Z folded; as
// soon as either holds another byte, both are converted and Qt compares them, so "É" equals "é".
bool SameTextUtf8(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    bool ascii = true;
    for (char c : a)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    for (char c : b)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) {
        // Different lengths settle the matter for ASCII alone; elsewhere the two cases of a letter
        // can take different numbers of bytes.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            char x = a[i], y = b[i];
            if (x >= 'A' && x <= 'Z')
                x = char(x + 32);
            if (y >= 'A' && y <= 'Z')
                y = char(y + 32);
            if (x != y)
                return false;
        }
        return true;
    }
    return Utf8ToWideString(a).compare(Utf8ToWideString(b), Qt::CaseInsensitive) == 0;
}

// The length of the sequence at data, from its first byte, if all its continuation bytes are
// there. A broken or cut form gives 1, as does an empty input, so a caller stepping by the result
// always moves on. A result of 1 for a byte from 0x80 on therefore means a broken form.
int Utf8SequenceLength(const char* data, size_t size) {
    if (size == 0)
        return 1;
    const auto c = static_cast<unsigned char>(data[0]);
    const int n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF8 ? 4 : 1;
    if (n == 1 || size_t(n) > size)
        return 1;
    for (int i = 1; i < n; ++i) {
        const auto d = static_cast<unsigned char>(data[i]);
        if (d < 0x80 || d > 0xBF)
            return 1;
    }
    return n;
}

std::vector<uint16_t> Utf8DecodeToUnits(std::string_view text) {
    std::vector<uint16_t> units;
    // One unit per byte is enough room: even a four-byte sequence gives just two units.
    units.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            units.push_back(c);
            ++i;
            continue;
        }
        const int n = Utf8SequenceLength(text.data() + i, text.size() - i);
        if (n == 1) {  // broken form: dropped
            ++i;
            continue;
        }
        uint32_t cp = n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + size_t(k)]) & 0x3F);
        if (cp >= 0x10000) {
            // Splits a code point beyond 16 bits into a surrogate pair. U+1F600 leaves 0xF600,
            // whose upper bits 0x3D give D83D and lower bits 0x200 give DE00.
            cp -= 0x10000;
            units.push_back(uint16_t(0xD800 | (cp >> 10)));
            units.push_back(uint16_t(0xDC00 | (cp & 0x3FF)));
        } else {
            units.push_back(uint16_t(cp));
        }
        i += size_t(n);
    }
    return units;
}

std::string BoolToXmlText(bool value) { return value ? "true" : "false"; }
std::string IntToXmlText(int32_t value) { return std::to_string(value); }
std::string Int64ToXmlText(int64_t value) { return std::to_string(value); }

// Scales the value to an integer of the wanted number of digits, then places the point in its
// text. A value below 1 gets no zero before the point: 0.5 gives ".5".
std::string FloatToXmlText(double value, int digits, bool exponentAllowed) {
    if (digits < 1 || digits > 9)
        throw Exception(QStringLiteral("significant digits out of range"));
    // Zero and infinity must leave here, since the scaling loops below would never end for them.
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? "0" : (std::isnan(value) ? "NAN" : (value < 0 ? "-INF" : "INF"));
    std::string sign;
    if (value < 0) {
        sign = "-";
        value = -value;
    }
    int d = digits;
    int n = d;
    const double b = std::pow(10.0, d);
    // Brings the value into the range from b / 10 up to b, while n follows the position of the
    // point, counted from the first digit. With 3 digits 1234.5 becomes 123.45 and n is 4; the
    // digits "123" are later filled up to "1230".
    while (value < b / 10) {
        value *= 10;
        --n;
    }
    while (value >= b) {
        value *= 0.1;
        ++n;
    }
    double rounded = std::nearbyint(value);  // halves to even in the default rounding mode
    // Rounding can add a digit: 999.6 with 3 digits rounds to 1000, which becomes 100 with n
    // raised to 4, so the text is "1000".
    if (rounded >= b) {
        rounded /= 10;
        ++n;
    }
    std::string digitsText = std::to_string(static_cast<long long>(rounded));
    // Removes zeros behind the point only; the condition n < d protects those of the integer part,
    // so 100 keeps both of its zeros.
    while (!digitsText.empty() && digitsText.back() == '0' && n < d) {
        digitsText.pop_back();
        --d;
    }
    bool withExponent = false;
    int e = 0;
    if (exponentAllowed) {
        e = n - 1;
        // The exponent form is taken when more than one zero would follow the point or more than
        // two would have to be appended. With 3 digits 0.00123 has n = -2 and gives "1.23E-3",
        // 1234567 has n = 7 and gives "1.23E6", while 0.0123 stays ".0123".
        if (n < -1 || n > d + 2) {
            n = 1;
            withExponent = true;
        }
    }
    while (d < n) {
        digitsText.push_back('0');
        ++d;
    }
    while (n < 0) {
        digitsText.insert(digitsText.begin(), '0');
        ++n;
        ++d;
    }
    if (n == 0)
        digitsText.insert(digitsText.begin(), '.');
    else if (n < d)
        digitsText.insert(size_t(n), ".");
    std::string out = sign + digitsText;
    if (withExponent)
        out += "E" + std::to_string(e);
    return out;
}

// The minutes to add to local time to get UTC, so a zone two hours ahead of UTC gives -120. It is
// the offset in force at the moment of the call.
int LocalTimeBias() {
    const QDateTime now = QDateTime::currentDateTime();
    return -now.offsetFromUtc() / 60;
}

// The fraction and the zone are written only together with the time. Nothing is converted: the "Z"
// is simply appended, so for that form the caller passes a value already in UTC.
std::string DateTimeToIsoText(const QDateTime& value, bool withDate, bool withTime, int fractionDigits,
                              bool withOffset) {
    std::string out;
    const QDate date = value.date();
    const QTime time = value.time();
    char buffer[64];
    if (withDate) {
        std::snprintf(buffer, sizeof buffer, "%.4d-%.2d-%.2d", date.year(), date.month(), date.day());
        out += buffer;
        if (withTime)
            out += "T";
    }
    if (withTime) {
        std::snprintf(buffer, sizeof buffer, "%.2d:%.2d:%.2d", time.hour(), time.minute(), time.second());
        out += buffer;
        if (fractionDigits > 0) {
            std::snprintf(buffer, sizeof buffer, "%.3d", time.msec());
            out += ".";
            // The milliseconds are cut, not rounded: 987 with 2 digits gives ".98". More than 3
            // digits still give 3.
            out += std::string(buffer).substr(0, size_t(std::min(fractionDigits, 3)));
        }
        if (withOffset) {
            const int bias = LocalTimeBias();
            // The sign is the reverse of the bias: -330 is written as "+05:30".
            std::snprintf(buffer, sizeof buffer, "%s%.2d:%.2d", bias <= 0 ? "+" : "-", std::abs(bias) / 60,
                          std::abs(bias) % 60);
            out += buffer;
        } else {
            out += "Z";
        }
    }
    return out;
}

namespace {

// True only if exactly len characters form the number. On a partial match value may already hold
// the part that was read, so a caller that goes on after false has to reset it.
bool NumberAt(const std::string& text, size_t pos, size_t len, int& value) {
    if (pos + len > text.size())
        return false;
    const char* b = text.data() + pos;
    const auto r = std::from_chars(b, b + len, value);
    return r.ec == std::errc() && r.ptr == b + len;
}

}  // namespace

// Reads fields at fixed positions, as in "2024-03-05T10:20:30.123+02:00", and does not check the
// separators. A bad date, hour or minute raises, while missing seconds or milliseconds count as 0.
QDateTime IsoTextToDateTime(const std::string& text, bool toLocalTime) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    const auto fail = [&] {
        return Exception(QStringLiteral("'") + QString::fromStdString(text) +
                         QStringLiteral("' is not a valid date and time"));
    };
    if (!NumberAt(text, 0, 4, y) || !NumberAt(text, 5, 2, mo) || !NumberAt(text, 8, 2, d))
        throw fail();
    if (text.size() > 16) {
        if (!NumberAt(text, 11, 2, h) || !NumberAt(text, 14, 2, mi))
            throw fail();
        if (!NumberAt(text, 17, 2, s))
            s = 0;
        if (!NumberAt(text, 20, 3, ms))
            ms = 0;
    }
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, ms);
    if (!date.isValid() || !time.isValid())
        throw fail();
    QDateTime value(date, time);
    if (toLocalTime) {
        // An offset is looked for behind a three-digit fraction, with its sign at index 23; a
        // shorter text counts as UTC. The offset is taken off first and the local one added: 10:20
        // at +02:00 is 08:20 UTC, and 09:20 where the bias is -60.
        if (text.size() > 24) {
            int oh = 0, om = 0;
            NumberAt(text, 24, 2, oh);
            NumberAt(text, 27, 2, om);
            const int minutes = oh * 60 + om;
            value = value.addSecs(text[23] == '+' ? -minutes * 60 : minutes * 60);
        }
        value = value.addSecs(-qint64(LocalTimeBias()) * 60);
    }
    return value;
}

QDateTime IsoTextToDateTimeDef(const std::string& text, const QDateTime& def, bool toLocalTime) {
    try {
        return IsoTextToDateTime(text, toLocalTime);
    } catch (const Exception&) {
        return def;
    }
}

// Besides the two words in any case, a whole number is accepted: 0 is false and any other, such as
// "2" or "-1", is true.
bool TryXmlTextToBool(const std::string& text, bool& value) {
    std::string t = text;
    TrimBlanks(t);
    if (SameTextUtf8(t, "true")) {
        value = true;
        return true;
    }
    if (SameTextUtf8(t, "false")) {
        value = false;
        return true;
    }
    int64_t n = 0;
    if (TryXmlTextToInt64(t, n)) {
        value = n != 0;
        return true;
    }
    return false;
}

// Accepts a sign, then decimal digits, or hex digits after "$" or "0x". Blanks around the number
// are ignored, but anything else left over makes it fail.
bool TryXmlTextToInt64(const std::string& text, int64_t& value) {
    std::string t = text;
    TrimBlanks(t);
    if (t.empty())
        return false;
    size_t p = 0;
    bool negative = false;
    if (t[p] == '+' || t[p] == '-') {
        negative = t[p] == '-';
        ++p;
    }
    int base = 10;
    if (p < t.size() && t[p] == '$') {
        base = 16;
        ++p;
    } else if (p + 1 < t.size() && t[p] == '0' && (t[p + 1] == 'x' || t[p + 1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (p >= t.size())
        return false;
    uint64_t u = 0;
    const auto r = std::from_chars(t.data() + p, t.data() + t.size(), u, base);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size())
        return false;
    // Decimal numbers must fit the signed range, which reaches one further on the negative side.
    // Hex may use all 64 bits, so "0xFFFFFFFFFFFFFFFF" gives -1.
    if (base == 10 && u > uint64_t(INT64_MAX) + (negative ? 1 : 0))
        return false;
    value = negative ? int64_t(0 - u) : int64_t(u);
    return true;
}

bool TryXmlTextToFloat(const std::string& text, double& value) {
    std::string t = text;
    TrimBlanks(t);
    if (t.empty())
        return false;
    bool ok = false;
    const double v = XmlFormatSettings().toDouble(QString::fromStdString(t), &ok);
    if (ok)
        value = v;
    return ok;
}

std::string EncodeBase64Text(const uint8_t* data, size_t count) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(count)).toBase64().toStdString();
}

void DecodeBase64Text(const std::string& text, uint8_t* buffer, size_t count) {
    // Four characters carry at most three bytes, so 8 characters cannot fill a count of 7. Padding
    // is not considered here: "QQ==" passes for a count of 3 and gives 0x41 and two zeros.
    if (text.size() / 4 * 3 < count)
        throw Exception(QStringLiteral("missing data in binary stream"));
    const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(text));
    for (size_t i = 0; i < count; ++i)
        buffer[i] = i < size_t(bytes.size()) ? uint8_t(bytes[qsizetype(i)]) : 0;
}

void DecodeHexText(const std::string& text, uint8_t* buffer, size_t count) {
    if (count % 2 != 0)
        throw Exception(QStringLiteral("error while calculating streamlength"));
    const QByteArray bytes = QByteArray::fromHex(QByteArray::fromStdString(text));
    // The buffer must have room for count bytes, not hex digits. It is always filled to the end:
    // what the text does not supply becomes 0, and surplus bytes are ignored.
    for (size_t i = 0; i < count; ++i)
        buffer[i] = i < size_t(bytes.size()) ? uint8_t(bytes[qsizetype(i)]) : 0;
}
