#!/usr/bin/python3
"""Writes the element classes of the SpreadsheetML element model from elements.txt.

  generate_elements.py TABLE OUTDIR

Writes OUTDIR/SmlElements.h and OUTDIR/SmlElements<N>.cpp. The table holds one
block per class:

  class CT_Name                       a class TCT_Name
    attr NAME TYPE [DEFAULT] [always] [exact] [countof=LIST]
                                      an attribute; TYPE is bool, int, uint, double,
                                      string, sqref (blank-separated list), hex
                                      (password hash), argb or an ST_ enumeration
                                      (DEFAULT: a member, or none for unset); an
                                      exact double is written with the shortest
                                      digits that give it back, not 15; a countof
                                      attribute has no field: it is written as the
                                      number of items of the list child LIST, and
                                      skipped when read
    one NAME CLASS                    a single child element
    list NAME CLASS                   a repeated child element
    text NAME                         a child element of simple type (text only)
    content                           the element's own text
    ext                               the extLst child

Classes named in the table but not defined there are written by hand and
declared in the headers that the table's "include" lines name.
"""
import os, re, sys

TYPES_CPP = {'bool': 'bool', 'int': 'int32_t', 'uint': 'uint32_t', 'double': 'double', 'string': 'QString',
             'sqref': 'QStringList', 'hex': 'uint32_t', 'argb': 'uint32_t'}
NS = {'r': 'TXPGSmlBase::IsRelNamespace', 'xml': 'TXPGSmlBase::IsXmlNamespace'}
FILES = 4
# Hand-written classes that count as assigned even when new (written always).
HAND_COUNTED_NEW = {'TCT_SheetData'}
COUNTED_NEW = set()
CONTENT = set()
HANDOUT = set()
HAND_HEADERS = []


class Attr:
    def __init__(self, name, typ, default, always):
        self.name, self.typ, self.default, self.always = name, typ, default, always
        self.handout = None
        self.exact = False
        self.countof = None  # the list child whose items it counts
        self.prefix, self.local = (name.split(':') + [None])[:2] if ':' in name else (None, name)
        self.field = field_name(name)

    def cpp_type(self):
        return 'uint8_t' if self.typ.startswith('ST_') else TYPES_CPP[self.typ]

    def unset(self):
        t, d = self.typ, self.default
        if t.startswith('ST_'):
            return '255' if d in (None, 'none_') else 'E_%s_%s' % (t, d)
        if d is None:
            return {'bool': 'false', 'string': 'QString()', 'sqref': 'QStringList()', 'double': '0.0'}.get(t, '0')
        if t == 'bool':
            return d
        if t == 'double':
            return d if '.' in d else d + '.0'
        if t == 'int' and d.startswith('-'):
            return d
        if t == 'string':
            return 'QStringLiteral("%s")' % d
        if t == 'sqref':
            return 'QStringList{QStringLiteral("%s")}' % d
        if t in ('hex', 'argb'):
            return '0x%sU' % d
        return d + ('U' if t == 'uint' else '')

    def handout_value(self):
        if self.typ.startswith('ST_'):
            return 'E_%s_%s' % (self.typ, self.handout)
        return self.handout

    def written(self):
        """Whether the attribute goes out: an attribute with a hand-out value is left
        out at that value (the element alone says it)."""
        if self.handout is not None:
            return '%s != %s' % (self.field, self.handout_value())
        return self.differs()

    def differs(self):
        if self.typ == 'double' and self.default is None:
            return '%s != 0.0' % self.field
        if self.typ in ('string', 'sqref') and self.default is None:
            return '!%s.isEmpty()' % self.field
        return '%s != %s' % (self.field, self.unset())


def field_name(name):
    name = name.replace(':', '_')
    return name[0].upper() + name[1:]


class Child:
    def __init__(self, kind, name, cls):
        self.kind, self.name, self.cls = kind, name, cls
        self.stream = False
        self.field = field_name(name)


class Cls:
    def __init__(self, name):
        self.name, self.attrs, self.children, self.content = name, [], [], False

    @property
    def cpp(self):
        return 'T' + self.name


def parse(path):
    classes, enums, includes = [], [], []
    cur = None
    for raw in open(path, encoding='utf-8'):
        line = raw.split('#', 1)[0].strip()
        if not line:
            continue
        w = line.split()
        if w[0] == 'include':
            includes.append(w[1])
        elif w[0] == 'hand':
            HAND_HEADERS.append(w[1])
        elif w[0] == 'class':
            cur = Cls(w[1])
            classes.append(cur)
        elif w[0] == 'attr':
            always = 'always' in w[3:]
            handout = [x.split('=', 1)[1] for x in w[3:] if x.startswith('handout=')]
            countof = [x.split('=', 1)[1] for x in w[3:] if x.startswith('countof=')]
            rest = [x for x in w[3:]
                    if x not in ('always', 'exact') and not x.startswith('handout=') and not x.startswith('countof=')]
            cur.attrs.append(Attr(w[1], w[2], rest[0] if rest else None, always))
            cur.attrs[-1].handout = handout[0] if handout else None
            cur.attrs[-1].countof = field_name(countof[0]) if countof else None
            cur.attrs[-1].exact = 'exact' in w[3:]
        elif w[0] in ('one', 'list'):
            cur.children.append(Child(w[0], w[1], 'T' + w[2]))
            cur.children[-1].stream = 'stream' in w[3:]
        elif w[0] == 'text':
            cur.children.append(Child('text', w[1], None))
        elif w[0] == 'texts':
            cur.children.append(Child('texts', w[1], None))
        elif w[0] == 'ext':
            cur.children.append(Child('one', 'extLst', 'TCT_ExtensionList'))
        elif w[0] == 'content':
            cur.content = True
        else:
            raise SystemExit('%s: bad line: %s' % (path, raw))
    return classes, includes


def stored(c):
    """The attributes that a class holds in fields (all but the counts of its lists)."""
    return [a for a in c.attrs if not a.countof]


def enum_const(t, member):
    return 'E_%s_%s' % (t, member)


def header(classes, includes, enum_members):
    o = ['// Generated by generate_elements.py from elements.txt; do not edit.', '#pragma once',
         '#include <QString>', '#include <QStringList>', '#include <cstdint>', '#include <functional>', '#include <memory>', '']
    o += ['#include "%s"' % i for i in includes]
    o.append('')
    # enumeration member constants used as defaults
    for t, m, idx in sorted(enum_members):
        o.append('constexpr uint8_t %s = %d;' % (enum_const(t, m), idx))
    o.append('')
    known = {c.cpp for c in classes}
    for c in classes:
        o.append('class %s;' % c.cpp)
    hand = sorted({ch.cls for c in classes for ch in c.children if ch.cls and ch.cls not in known})
    for h in hand:
        o.append('class %s;' % h)
    for h in hand:
        o.append('using %sXpgList = TXPGSmlList<%s>;' % (h, h))
    for c in classes:
        o.append('using %sXpgList = TXPGSmlList<%s>;' % (c.cpp, c.cpp))
    o.append('')
    for c in classes:
        o.append('class %s : public TXPGSmlBase {' % c.cpp)
        o.append('    QUORLANE_CLASS(%s)' % c.cpp)
        o.append('public:')
        o.append('    explicit %s(TXPGDocBase* owner);' % c.cpp)
        o.append('    ~%s() override;' % c.cpp)
        o.append('    int CountAssigned() override;')
        o.append('    TXPGBase* HandleElement(TXPGReader& reader) override;')
        o.append('    void HandleAttributes(TXpgXMLAttributeList& attributes) override;')
        o.append('    void WriteAttributes(TXpgWriteXML& writer) override;')
        o.append('    void WriteElements(TXpgWriteXML& writer) override;')
        o.append('    void Clear() override;')
        o.append('    void Assign(const %s& source);' % c.cpp)
        if c.children:
            o.append('    int ChildKind(const QString& localName) const override;')
        if [ch for ch in c.children if ch.kind in ('one', 'list')]:
            o.append('    void CopyAlternates(const TXPGSmlBase& source) override;')
        streams = [ch for ch in c.children if ch.stream]
        if streams:
            o.append('    void AfterElement() override;')
        for ch in streams:
            o.append('    // After each %s element read, with the reused element.' % ch.name)
            o.append('    std::function<void(%s& element)> OnRead%s;' % (ch.cls, ch.field))
            o.append('    // Fills the element and sets more to true for one more %s element; unset, none is written.' % ch.name)
            o.append('    std::function<void(%s& element, bool& more)> OnWrite%s;' % (ch.cls, ch.field))
        if any(a.handout is not None for a in c.attrs):
            o.append('    // Clears the element and gives it the values that its mere presence says.')
            o.append('    void HandOut();')
        o.append('    // Whether the attribute was read or set through its setter.')
        o.append('    bool Has(int attribute) const { return AttributeSet(attribute); }')
        for i, a in enumerate(c.attrs):
            if a.countof:
                continue
            o.append('    void Set%s(%s value) { %s = value; MarkAttribute(%d); }' % (
                a.field, 'const ' + a.cpp_type() + '&' if a.cpp_type() in ('QString', 'QStringList') else a.cpp_type(), a.field, i))
        o.append('')
        for i, a in enumerate(c.attrs):
            o.append('    static constexpr int a%s = %d;' % (a.field, i))
            if not a.countof:
                o.append('    %s %s;' % (a.cpp_type(), a.field))
        for ch in c.children:
            if ch.kind == 'one':
                o.append('    TXPGChild<%s> %s;' % (ch.cls, ch.field))
            elif ch.kind == 'list':
                o.append('    TXPGChild<%sXpgList> %s;' % (ch.cls, ch.field))
            elif ch.kind == 'texts':
                o.append('    QStringList %s;' % ch.field)
            else:
                o.append('    QString %s;' % ch.field)
                o.append('    bool %sPresent = false;' % ch.field)
        if c.content:
            o.append('    QString OwnText() const override { return Content; }')
            o.append('    QString Content;')
        o.append('};')
        o.append('')
    return '\n'.join(o) + '\n'


def attr_read(a, i):
    v = 'attributes.GetValues(i)'
    t = a.typ
    if t == 'bool':
        conv = 'SmlStrToBool(%s)' % v
    elif t == 'int':
        conv = 'SmlStrToInt(%s)' % v
    elif t == 'uint':
        conv = 'SmlStrToUInt(%s)' % v
    elif t == 'double':
        conv = 'SmlStrToFloat(%s)' % v
    elif t == 'string':
        conv = v
    elif t == 'sqref':
        conv = 'SmlSplitList(%s)' % v
    elif t in ('hex', 'argb'):
        conv = 'SmlHexToUInt(%s)' % v
    else:
        conv = 'uint8_t(StrToEnum(TSmlEnum::%s, %s))' % (t, v)
    return '%s = %s; MarkAttribute(%d);' % (a.field, conv, i)


def hash_a(name):
    return sum(name.encode('utf-8'))


def hash_b(name):
    """The RS hash of the name's bytes, as the attribute list's GetHashB gives it."""
    h, m = 0, 63689
    for b in name.encode('utf-8'):
        h = (h * m + b) & 0xFFFFFFFF
        m = (m * 378551) & 0xFFFFFFFF
    return h


def shares_hash_a(c):
    """Whether two of the class's attribute names have the same byte sum."""
    sums = [hash_a(a.local) for a in c.attrs]
    return len(set(sums)) != len(sums)


def attr_match(a):
    cond = ('%s(ns)' % NS[a.prefix]) if a.prefix else 'ns.isEmpty()'
    return '%s && ln == QLatin1String("%s")' % (cond, a.local)


def attr_store(a, i):
    return '/* counted when written */' if a.countof else attr_read(a, i)


def attr_switch_b(c):
    """Attribute dispatch on the second name hash, for a class whose names
    share a byte sum; the name is still compared, so a stray hash is kept."""
    o = ['        switch (attributes.GetHashB(i)) {']
    cases = {}
    for i, a in enumerate(c.attrs):
        cases.setdefault(hash_b(a.local), []).append((i, a))
    for h in sorted(cases):
        o.append('        case 0x%08XU:' % h)
        for i, a in cases[h]:
            o.append('            if (%s) { %s continue; }' % (attr_match(a), attr_store(a, i)))
        o.append('            break;')
    o.append('        default:')
    o.append('            break;')
    o.append('        }')
    o.append('        KeepAttribute(attributes, i);')
    return o


def attr_text(a):
    t, f = a.typ, a.field
    return {'bool': 'XmlBoolToStr(%s)' % f, 'int': 'XmlIntToStr(%s)' % f, 'uint': 'XmlIntToStr(%s)' % f,
            'double': ('XmlFloatToExactStr(%s)' if a.exact else 'XmlFloatToStr(%s)') % f, 'string': f, 'sqref': 'SmlJoinList(%s)' % f,
            'hex': 'XmlIntToHex(%s, 4)' % f, 'argb': 'XmlIntToHex(%s, 8)' % f}.get(
        t, 'TXPGBase::EnumToStr(TSmlEnum::%s, %s)' % (t, f))


def source(classes, part):
    o = []
    for c in classes:
        n = c.cpp
        # constructor
        inits = ['TXPGSmlBase(owner)'] + ['%s(owner)' % ch.field for ch in c.children if ch.kind in ('one', 'list')]
        o.append('%s::%s(TXPGDocBase* owner) : %s {' % (n, n, ', '.join(inits)))
        o.append('    ElementCount = %d;' % len(c.children))
        o.append('    AttributeCount = %d;' % len(c.attrs))
        for a in stored(c):
            o.append('    %s = %s;' % (a.field, a.unset()))
        o.append('}')
        o.append('%s::~%s() = default;' % (n, n))
        o.append('')
        # count
        o.append('int %s::CountAssigned() {' % n)
        o.append('    int a = 0, c = 0;')
        for i, a in enumerate(c.attrs):
            if not a.countof:
                o.append('    if (AttributeSet(%d) || %s) ++a;' % (i, a.differs()))
        for ch in c.children:
            if ch.kind == 'one' and ch.cls in COUNTED_NEW:
                o.append('    c += %s->CountAssigned();' % ch.field)
            elif ch.kind in ('one', 'list'):
                o.append('    if (%s.Made()) c += %s->CountAssigned();' % (ch.field, ch.field))
            elif ch.kind == 'texts':
                o.append('    c += int(%s.size());' % ch.field)
            else:
                o.append('    if (%sPresent || !%s.isEmpty()) ++c;' % (ch.field, ch.field))
        o.append('    return Counted(a, c, %s);' % ('Content.isEmpty() ? 0 : 1' if c.content else '0'))
        o.append('}')
        o.append('')
        # elements
        o.append('TXPGBase* %s::HandleElement(TXPGReader& reader) {' % n)
        if c.children:
            o.append('    if (IsSmlElement(reader)) {')
            for k, ch in enumerate(c.children):
                o.append('        if (reader.NameIs("%s")) {' % ch.name)
                o.append('            NoteChild(%d);' % k)
                if ch.kind == 'one':
                    if ch.stream:
                        o.append('            %s->Clear();' % ch.field)
                    if ch.cls in HANDOUT:
                        o.append('            %s->HandOut();' % ch.field)
                    if ch.cls in CONTENT:
                        o.append('            %s->Content = reader.GetText();' % ch.field)
                    o.append('            return %s.get();' % ch.field)
                elif ch.kind == 'list':
                    if ch.cls in CONTENT:
                        o.append('            auto* item = %s->Add();' % ch.field)
                        o.append('            item->Content = reader.GetText();')
                        o.append('            return item;')
                    else:
                        o.append('            return %s->Add();' % ch.field)
                elif ch.kind == 'texts':
                    o.append('            %s.append(reader.GetText());' % ch.field)
                    o.append('            return TXPGBase::Ignore();')
                else:
                    o.append('            %s = reader.GetText();' % ch.field)
                    o.append('            %sPresent = true;' % ch.field)
                    o.append('            return TXPGBase::Ignore();')
                o.append('        }')
            o.append('    }')
        o.append('    return UnknownChild(reader);')
        o.append('}')
        o.append('')
        if c.children:
            o.append('int %s::ChildKind(const QString& localName) const {' % n)
            for k, ch in enumerate(c.children):
                o.append('    if (localName == QLatin1String("%s")) return %d;' % (ch.name, k))
            o.append('    return -1;')
            o.append('}')
            o.append('')
        # attributes
        o.append('void %s::HandleAttributes(TXpgXMLAttributeList& attributes) {' % n)
        o.append('    for (int i = 0; i < attributes.GetCount(); ++i) {')
        if c.attrs:
            o.append('        const QString& ns = attributes.GetNamespaceURI(i);')
            o.append('        const QString& ln = attributes.GetLocalName(i);')
        if shares_hash_a(c):
            o += attr_switch_b(c)
        else:
            first = True
            for i, a in enumerate(c.attrs):
                o.append('        %sif (%s) { %s }' % ('' if first else 'else ', attr_match(a), attr_store(a, i)))
                first = False
            o.append('        %sKeepAttribute(attributes, i);' % ('' if first else 'else '))
        o.append('    }')
        o.append('}')
        o.append('')
        # write attributes
        o.append('void %s::WriteAttributes(TXpgWriteXML& writer) {' % n)
        o.append('    Q_UNUSED(writer);')
        for i, a in enumerate(c.attrs):
            if a.countof:
                o.append('    writer.AddAttribute(QStringLiteral("%s"), XmlIntToStr(%s.Made() ? %s->Count() : 0));' % (
                    a.name, a.countof, a.countof))
                continue
            cond = 'true' if a.always else 'AttributeSet(%d) || %s' % (i, a.written())
            if a.typ.startswith('ST_'):
                o.append('    if ((%s) && %s != 255 && !%s.isEmpty()) writer.AddAttribute(QStringLiteral("%s"), %s);' % (
                    cond, a.field, attr_text(a), a.name, attr_text(a)))
            else:
                o.append('    if (%s) writer.AddAttribute(QStringLiteral("%s"), %s);' % (cond, a.name, attr_text(a)))
        o.append('    WriteKeptAttributes(writer);')
        o.append('}')
        o.append('')
        # write elements
        o.append('void %s::WriteElements(TXpgWriteXML& writer) {' % n)
        o.append('    const bool alt = HasAlternates();')
        o.append('    if (alt) WriteAlternatesAfter(writer, TXPGAlternate::kNoChild);')
        for k, ch in enumerate(c.children):
            if ch.kind == 'list':
                o.append('    if (alt) WriteListWithAlternates(writer, %s, QStringLiteral("%s"), %d);' % (ch.field, ch.name, k))
                o.append('    else if (%s.Made()) %s->Write(writer, QStringLiteral("%s"));' % (ch.field, ch.field, ch.name))
                continue
            if ch.kind == 'one' and ch.stream:
                o.append('    while (OnWrite%s) {' % ch.field)
                o.append('        bool more = false;')
                o.append('        OnWrite%s(*%s, more);' % (ch.field, ch.field))
                o.append('        if (!more) break;')
                o.append('        %s->CountAssigned();' % ch.field)
                o.append('        TXPGBase::WriteChild(writer, *%s, QStringLiteral("%s"));' % (ch.field, ch.name))
                o.append('    }')
            elif ch.kind == 'one':
                o.append('    if (%s.Made()) TXPGBase::WriteChild(writer, *%s, QStringLiteral("%s"), %s->OwnText());' % (ch.field, ch.field, ch.name, ch.field))
            elif ch.kind == 'texts':
                o.append('    for (const QString& t : %s) {' % ch.field)
                o.append('        if (t.isEmpty()) writer.WriteEmptyTag(QStringLiteral("%s"));' % ch.name)
                o.append('        else writer.WriteTextTag(QStringLiteral("%s"), t);' % ch.name)
                o.append('    }')
            else:
                o.append('    if (%sPresent || !%s.isEmpty()) {' % (ch.field, ch.field))
                o.append('        if (%s.isEmpty()) writer.WriteEmptyTag(QStringLiteral("%s"));' % (ch.field, ch.name))
                o.append('        else writer.WriteTextTag(QStringLiteral("%s"), %s);' % (ch.name, ch.field))
                o.append('    }')
            o.append('    if (alt) WriteAlternatesAfter(writer, %d);' % k)
        o.append('}')
        o.append('')
        # clear
        o.append('void %s::Clear() {' % n)
        o.append('    TXPGSmlBase::Clear();')
        for a in stored(c):
            o.append('    %s = %s;' % (a.field, a.unset()))
        for ch in c.children:
            if ch.kind in ('one', 'list'):
                o.append('    if (%s.Made()) %s->Clear();' % (ch.field, ch.field))
            elif ch.kind == 'texts':
                o.append('    %s.clear();' % ch.field)
            else:
                o.append('    %s.clear();' % ch.field)
                o.append('    %sPresent = false;' % ch.field)
        if c.content:
            o.append('    Content.clear();')
        o.append('}')
        o.append('')
        if any(a.handout is not None for a in c.attrs):
            o.append('void %s::HandOut() {' % n)
            o.append('    Clear();')
            for a in c.attrs:
                if a.handout is not None:
                    o.append('    %s = %s;' % (a.field, a.handout_value()))
            o.append('}')
            o.append('')
        streams = [ch for ch in c.children if ch.stream]
        if streams:
            o.append('void %s::AfterElement() {' % n)
            for ch in streams:
                o.append('    if (%s.Made() && %s->AssignedFlags != 0 && OnRead%s) {' % (ch.field, ch.field, ch.field))
                o.append('        OnRead%s(*%s);' % (ch.field, ch.field))
                o.append('        %s->AssignedFlags = 0;' % ch.field)
                o.append('    }')
            o.append('}')
            o.append('')
        # assign
        o.append('void %s::Assign(const %s& source) {' % (n, n))
        o.append('    AssignBase(source);')
        for a in stored(c):
            o.append('    %s = source.%s;' % (a.field, a.field))
        for ch in c.children:
            if ch.kind in ('one', 'list'):
                o.append('    if (%s.Made() || source.%s.Made()) %s->Assign(*source.%s);' % (ch.field, ch.field, ch.field, ch.field))
            elif ch.kind == 'texts':
                o.append('    %s = source.%s;' % (ch.field, ch.field))
            else:
                o.append('    %s = source.%s;' % (ch.field, ch.field))
                o.append('    %sPresent = source.%sPresent;' % (ch.field, ch.field))
        if c.content:
            o.append('    Content = source.Content;')
        o.append('}')
        o.append('')
        trees = [ch for ch in c.children if ch.kind in ('one', 'list')]
        if trees:
            o.append('void %s::CopyAlternates(const TXPGSmlBase& from) {' % n)
            o.append('    TXPGSmlBase::CopyAlternates(from);')
            o.append('    const auto* source = dynamic_cast<const %s*>(&from);' % n)
            o.append('    if (!source) return;')
            for ch in trees:
                o.append('    if (source->%s.Made()) %s->CopyAlternates(*source->%s);' % (ch.field, ch.field, ch.field))
            o.append('}')
            o.append('')
    head = ['// Generated by generate_elements.py from elements.txt; do not edit.',
            '#include "spreadsheet/sml/SmlElements.h"', '', '#include "spreadsheet/package/xpgPUtils.h"']
    head += ['#include "%s"' % h for h in HAND_HEADERS]
    head.append('')
    return '\n'.join(head + o) + '\n'


def main():
    table, out = sys.argv[1], sys.argv[2]
    classes, includes = parse(table)
    known = {c.cpp for c in classes}
    CONTENT.update(c.cpp for c in classes if c.content)
    COUNTED_NEW.update(counted_new(classes))
    HANDOUT.update(c.cpp for c in classes if any(a.handout is not None for a in c.attrs))
    enum_members = set()
    enum_texts = load_enums(os.path.join(os.path.dirname(os.path.abspath(table)), '..', '..', 'package', 'xpgPSmlEnums.cpp'))
    for c in classes:
        for a in c.attrs:
            if a.typ.startswith('ST_'):
                if a.typ not in enum_texts:
                    raise SystemExit('%s: unknown enumeration %s' % (c.name, a.typ))
                if a.handout is not None:
                    enum_members.add((a.typ, a.handout, enum_texts[a.typ].index(a.handout)))
                if a.default not in (None, 'none_'):
                    if a.default not in enum_texts[a.typ]:
                        raise SystemExit('%s.%s: %s is no member of %s' % (c.name, a.name, a.default, a.typ))
                    enum_members.add((a.typ, a.default, enum_texts[a.typ].index(a.default)))
            elif a.typ not in TYPES_CPP:
                raise SystemExit('%s.%s: unknown type %s' % (c.name, a.name, a.typ))
            if a.countof and not any(ch.kind == 'list' and ch.field == a.countof for ch in c.children):
                raise SystemExit('%s.%s: countof names no list child of the class' % (c.name, a.name))
        if len(c.attrs) > 64:
            raise SystemExit('%s: more than 64 attributes' % c.name)
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, 'SmlElements.h'), header(classes, includes, enum_members))
    for p in range(FILES):
        write(os.path.join(out, 'SmlElements%d.cpp' % p), source(classes[p::FILES], p))


def counted_new(classes):
    """The classes that count as assigned when new: a child not yet made is
    counted only when its class is one of these."""
    counted = set(HAND_COUNTED_NEW)
    changed = True
    while changed:
        changed = False
        for c in classes:
            if c.cpp not in counted and any(ch.kind == 'one' and ch.cls in counted for ch in c.children):
                counted.add(c.cpp)
                changed = True
    return counted


def load_enums(path):
    texts = {}
    for m in re.finditer(r'const char\* const k(ST_\w+)\[\] = \{([^}]*)\}', open(path, encoding='utf-8').read()):
        texts[m.group(1)] = re.findall(r'"([^"]*)"', m.group(2))
    return texts


def write(path, text):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


if __name__ == '__main__':
    main()
