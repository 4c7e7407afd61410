// What the document type's internal subset gives the values of a document:
// its general entities, with the bounds on what they add, and its attribute
// declarations (normalisation and defaults).
#include <algorithm>

#include "common/src/base/UException.h"
#include "common/src/xml/UXmlDocument.h"
#include "common/src/xml/UXmlTextUtil.h"

namespace {

// A tokenised value: no spaces at its ends, one between its tokens.
std::string CollapseSpaces(const std::string& value) {
    std::string out;
    bool space = false;
    for (const char c : value) {
        if (c == ' ') {
            space = !out.empty();
            continue;
        }
        if (space)
            out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

// A token of a declaration as the file writes it: a keyword, a name or a literal's text.
const std::string& TokenText(const TXmlNode* n, std::string& scratch) {
    const auto* q = dynamic_cast<const TxdQuotedText*>(n);
    scratch = q ? q->GetRawValue() : std::string();
    return scratch;
}

bool IsLiteral(const TXmlNode* n) {
    const auto* q = dynamic_cast<const TxdQuotedText*>(n);
    return q && q->QuoteChar != 0;
}

}  // namespace

// "<!ENTITY name 'text'>" in the internal subset; the first declaration of a
// name holds. Parameter entities ("<!ENTITY % ...") and external ones (a
// SYSTEM or PUBLIC keyword before the literal) are left out.
void TXmlDocument::CollectEntities() {
    if (FDeclarationsTaken)
        return;
    FDeclarationsTaken = true;
    const TXmlNode* docType = FRootNodes.FirstOfKind(nkDocType);
    if (!docType)
        return;
    for (int i = 0; i < docType->GetNodeCount(); ++i) {
        const TXmlNode* entity = docType->GetNodes(i);
        if (entity->GetKind() != nkDtdEntity || entity->GetName() == "%" || entity->GetNodeCount() == 0)
            continue;
        const auto* literal = dynamic_cast<const TxdQuotedText*>(entity->GetNodes(0));
        if (!literal || literal->QuoteChar == 0)
            continue;
        FEntities.emplace(entity->GetName(), EntityReplacementText(literal->GetRawValue()));
    }
    const std::string error = CheckEntityExpansion(FEntities, &FEntitySizes);
    if (!error.empty()) {
        FEntities.clear();
        FEntitySizes.clear();
        throw Exception(QStringLiteral("The XML document type cannot be used: ") + QString::fromStdString(error));
    }
    CollectAttributeDecls(docType);
}

void TXmlDocument::CollectAttributeDecls(const TXmlNode* docType) {
    for (int i = 0; i < docType->GetNodeCount(); ++i)
        if (const TXmlNode* n = docType->GetNodes(i); n->GetKind() == nkDtdAttList)
            AddAttributeDecls(n);
}

// "<!ATTLIST element name type default ...>": the type a keyword, an
// enumeration "(a|b)" (its tokens up to the one ending ")") or NOTATION and
// one; the default #REQUIRED, #IMPLIED, #FIXED and a literal, or a literal.
// The first declaration of an attribute holds; a list it cannot follow ends
// where it loses its way.
void TXmlDocument::AddAttributeDecls(const TXmlNode* attList) {
    std::vector<TAttributeDecl>& decls = FAttributeDecls[attList->GetName()];
    const int count = attList->GetNodeCount();
    std::string token;
    int i = 0;
    auto enumeration = [&] {
        while (i < count && TokenText(attList->GetNodes(i++), token).find(')') == std::string::npos) {
        }
    };
    while (i + 2 < count) {
        TAttributeDecl decl;
        if (IsLiteral(attList->GetNodes(i)))
            return;
        decl.Name = TokenText(attList->GetNodes(i++), token);
        const std::string type = TokenText(attList->GetNodes(i), token);
        decl.Tokenized = type != "CDATA";
        if (!type.empty() && type[0] == '(') {
            enumeration();
        } else {
            ++i;
            if (type == "NOTATION" && i < count)
                enumeration();
        }
        if (i >= count)
            return;
        const TXmlNode* dflt = attList->GetNodes(i++);
        const std::string keyword = IsLiteral(dflt) ? std::string() : TokenText(dflt, token);
        if (keyword == "#FIXED" && i < count)
            dflt = attList->GetNodes(i++);
        else if (!keyword.empty() && keyword != "#FIXED")
            dflt = nullptr;  // #REQUIRED, #IMPLIED
        if (dflt && IsLiteral(dflt)) {
            decl.HasDefault = true;
            decl.Default = BlanksAsSpaces(TokenText(dflt, token));
            if (decl.Tokenized)
                decl.Default = EscapeText(CollapseSpaces(ExpandValue(decl.Default, true)));
        }
        const bool known =
            std::any_of(decls.begin(), decls.end(), [&decl](const TAttributeDecl& d) { return d.Name == decl.Name; });
        if (!known)
            decls.push_back(std::move(decl));
    }
}

void TXmlDocument::ApplyAttributeDeclarations(TxdElement* element) {
    if (FAttributeDecls.empty())
        return;
    const auto found = FAttributeDecls.find(element->NameRef());
    if (found == FAttributeDecls.end())
        return;
    const int count = element->GetNodeCount();
    for (const TAttributeDecl& decl : found->second) {
        TxdAttribute* given = nullptr;
        for (int i = 0; i < count && !given; ++i)
            if (TXmlNode* n = element->GetNodes(i); n->GetKind() == nkAttribute && n->GetName() == decl.Name)
                given = static_cast<TxdAttribute*>(n);
        if (given && decl.Tokenized) {
            given->Value()->SetRawValue(EscapeText(CollapseSpaces(given->GetValue())));
        } else if (!given && decl.HasDefault && SupplyDefaultAttributes) {
            auto* a = new TxdAttribute(this);
            element->NodeAdd(a);
            a->SetName(decl.Name);
            a->Value()->QuoteChar = '"';
            a->Value()->SetRawValue(decl.Default);
            CountExpansion(decl.Default);
            DoNodeNew(a);
            DoNodeLoaded(a);
        }
    }
}

void TXmlDocument::CountExpansion(std::string_view raw) {
    if (FEntities.empty() || raw.find('&') == std::string_view::npos)
        return;
    uint64_t added = 0;
    if (ExpandedSize(raw, FEntities, FEntitySizes, added) > MaxExpandedValue)
        throw Exception(ValueTooLongText());
    FEntityBytes += added;
    const uint64_t bound = EntityExpansionBound(uint64_t(FLoadedBytes));
    if (FEntityBytes > bound)
        throw Exception(QStringLiteral("The entities of the XML document expand to more than %1 bytes, the most a "
                                       "document of %2 bytes may give (%3 times its size, at least %4 bytes)")
                            .arg(qulonglong(bound))
                            .arg(qlonglong(FLoadedBytes))
                            .arg(qulonglong(MaxEntityAmplification))
                            .arg(qulonglong(EntityAmplificationFloor)));
}

std::string TXmlDocument::ExpandValue(const std::string& raw, bool attribute) const {
    return ReplaceEntities(raw, nullptr, Entities(), nullptr, attribute);
}
