/*
 * Resolves a reference by splitting it and the base into five components, choosing each target
 * component from one of the two, cleaning the path of dot segments and joining the result again.
 * The components are views that own no text, so base and reference must stay alive during the
 * call; the returned string has its own copy.
 */
#include "formats/rdf/URdfIri.h"

namespace {

// The five components of a reference; an absent one differs from an empty one.
struct TIriParts {
    QStringView Scheme, Authority, Path, Query, Fragment;
    bool HasScheme = false, HasAuthority = false, HasQuery = false, HasFragment = false;
};

bool IsSchemeChar(QChar c, bool first) {
    const char16_t u = c.unicode();
    const bool letter = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    return letter || (!first && ((u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.'));
}

// Gives the size of the text when no stop is found, so callers can use the result as an end
// position without a test.
qsizetype IndexOfAny(QStringView s, qsizetype from, QStringView stops) {
    while (from < s.size() && !stops.contains(s[from]))
        ++from;
    return from;
}

TIriParts SplitIri(QStringView s) {
    TIriParts p;
    qsizetype i = 0;
    // A colon ends a scheme only when nothing but scheme characters precede it. In "a/b:c" the
    // scan stops at "/", so the whole text stays a path.
    if (!s.isEmpty() && IsSchemeChar(s[0], true)) {
        qsizetype k = 1;
        while (k < s.size() && IsSchemeChar(s[k], false))
            ++k;
        if (k < s.size() && s[k] == u':') {
            p.Scheme = s.left(k);
            p.HasScheme = true;
            i = k + 1;
        }
    }
    if (s.mid(i).startsWith(u"//")) {
        const qsizetype end = IndexOfAny(s, i + 2, u"/?#");
        p.Authority = s.mid(i + 2, end - i - 2);
        p.HasAuthority = true;
        i = end;
    }
    const qsizetype pathEnd = IndexOfAny(s, i, u"?#");
    p.Path = s.mid(i, pathEnd - i);
    i = pathEnd;
    if (i < s.size() && s[i] == u'?') {
        const qsizetype end = IndexOfAny(s, i + 1, u"#");
        p.Query = s.mid(i + 1, end - i - 1);
        p.HasQuery = true;
        i = end;
    }
    if (i < s.size() && s[i] == u'#') {
        p.Fragment = s.mid(i + 1);
        p.HasFragment = true;
    }
    return p;
}

// Drops the last segment of the output and its "/" (section 5.2.4, step 2C).
void DropLastSegment(QString& out) {
    const qsizetype slash = out.lastIndexOf(u'/');
    out.truncate(slash < 0 ? 0 : slash);
}

// Section 5.2.4: "." and ".." segments removed.
QString RemoveDotSegments(QStringView path) {
    if (!path.contains(u'.'))
        return path.toString();
    QString out;
    out.reserve(path.size());
    QStringView in = path;
    while (!in.isEmpty()) {
        if (in.startsWith(u"../")) {
            in = in.mid(3);
        } else if (in.startsWith(u"./") || in.startsWith(u"/./")) {
            in = in.mid(2);
        } else if (in == u"/.") {
            in = u"/";
        } else if (in.startsWith(u"/../") || in == u"/..") {
            in = in.size() == 3 ? QStringView(u"/") : in.mid(3);
            DropLastSegment(out);
        } else if (in == u"." || in == u"..") {
            in = {};
        } else {
            // A leading slash is skipped in the search because it belongs to the segment taken:
            // "/a/b" gives "/a" and leaves "/b".
            const qsizetype next = in.indexOf(u'/', in.startsWith(u'/') ? 1 : 0);
            const qsizetype take = next < 0 ? in.size() : next;
            out += in.left(take);
            in = in.mid(take);
        }
    }
    return out;
}

// Section 5.2.3.
QString MergePaths(const TIriParts& base, QStringView path) {
    if (base.HasAuthority && base.Path.isEmpty())
        return QLatin1Char('/') + path.toString();
    // Without a slash the index is -1, so nothing of the base is kept: base "b" with "c" gives
    // "c", while "a/b" with "c" gives "a/c".
    const qsizetype slash = base.Path.lastIndexOf(u'/');
    return base.Path.left(slash + 1).toString() + path.toString();
}

}  // namespace

QString ResolveIri(QStringView base, QStringView reference) {
    if (base.isEmpty())
        return reference.toString();
    const TIriParts r = SplitIri(reference);
    // With its own scheme and no dot in its path the reference would be rebuilt unchanged, so
    // splitting the base is spared.
    if (r.HasScheme && !r.Path.contains(u'.'))
        return reference.toString();
    const TIriParts b = SplitIri(base);
    // Section 5.2.2: the components of the target.
    TIriParts t;
    QString path;
    if (r.HasScheme) {
        t = r;
        path = RemoveDotSegments(r.Path);
    } else {
        t.Scheme = b.Scheme;
        t.HasScheme = b.HasScheme;
        if (r.HasAuthority) {
            t.Authority = r.Authority;
            t.HasAuthority = true;
            path = RemoveDotSegments(r.Path);
            t.Query = r.Query;
            t.HasQuery = r.HasQuery;
        } else {
            t.Authority = b.Authority;
            t.HasAuthority = b.HasAuthority;
            if (r.Path.isEmpty()) {
                path = b.Path.toString();
                t.Query = r.HasQuery ? r.Query : b.Query;
                t.HasQuery = r.HasQuery || b.HasQuery;
            } else {
                path = RemoveDotSegments(r.Path.startsWith(u'/') ? r.Path.toString() : MergePaths(b, r.Path));
                t.Query = r.Query;
                t.HasQuery = r.HasQuery;
            }
        }
    }
    // Section 5.3: the components joined again.
    QString out;
    out.reserve(base.size() + reference.size());
    if (t.HasScheme)
        out.append(t.Scheme).append(u':');
    if (t.HasAuthority)
        out.append(u"//").append(t.Authority);
    out.append(path);
    if (t.HasQuery)
        out.append(u'?').append(t.Query);
    // The fragment comes from the reference alone; one on the base is dropped.
    if (r.HasFragment)
        out.append(u'#').append(r.Fragment);
    return out;
}

// The result is a view on the caller's text and must not outlive it.
QStringView IriWithoutFragment(QStringView iri) {
    const qsizetype hash = iri.indexOf(u'#');
    return hash < 0 ? iri : iri.left(hash);
}
