#pragma once
// The members of a flat object read both ways, as "name=value" joined by
// line feeds, for comparing the scan with the parsed tree.
#include <QString>
#include <QStringList>

#include "common/src/json/qlJSON.h"

namespace jsonflat {

// The tree's members (the parse keeps the last of a repeated name) with their ValueText.
inline QString TreeMembers(const TqlJSONValue* value) {
    if (!value || !value->IsObject())
        return QStringLiteral("<no object>");
    QStringList out;
    for (int i = 0; i < value->ElementCount(); ++i)
        out << value->NameAt(i) + QLatin1Char('=') + TqlJSONValue::ValueText(value->ElementAt(i));
    return out.join(QLatin1Char('\n'));
}

// The scanned members, a member dropped when its name comes again later.
inline QString FlatMembers(const TqlJSONFlatObject& object) {
    const auto& members = object.Members();
    QStringList names;
    for (const auto& m : members)
        names << TqlJSONFlatObject::Text(m.Name, m.NameEscaped);
    QStringList out;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.indexOf(names[i], i + 1) < 0)
            out << names[i] + QLatin1Char('=') + TqlJSONFlatObject::ValueText(members[size_t(i)]);
    return out.join(QLatin1Char('\n'));
}

}  // namespace jsonflat
