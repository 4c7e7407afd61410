/*
 * Names a destination item after its source item and lets an unmapped source hand its column names
 * to the destination.
 */
#include "framework/model/UFileItemMapDestColumnOptions.h"

#include "framework/model/UDestSetOptions.h"
#include "framework/model/UNItemSourceSetOptions.h"

QString TFileItemMapDestColumnOptions::GetDestItem(int index) const {
    const auto* set = CheckedCast<TNItemSourceSetOptions>(SourceSet, QStringLiteral("TSourceSetOptions"));
    return set->ItemDisplayName(Items->at(static_cast<size_t>(index))->SourceItem);
}

void TFileItemMapDestColumnOptions::ItemConfigured(const QString& sourceItemName) {
    Q_UNUSED(sourceItemName);
    TSourceOptions* source = SourceSet ? SourceSet->SourceOptions() : nullptr;
    // With mapped columns, or with no source or destination, the field names stay as they are.
    if (source && !source->MapColumns && DestSet && DestSet->DestOptions())
        DestSet->DestOptions()->FieldNames = source->ColumnNames;
}
