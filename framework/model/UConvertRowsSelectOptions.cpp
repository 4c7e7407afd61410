/*
 * Ties the three keys of the row window to their members, in a table built on the first call and
 * shared by all instances.
 */
#include "framework/model/UConvertRowsSelectOptions.h"

const TOptionKeys<TConvertRowsSelectOptions>& TConvertRowsSelectOptions::KeyTable() {
    static const TOptionKeys<TConvertRowsSelectOptions> keys = {
        TextKey(QStringLiteral("LoadRowsType"), &TConvertRowsSelectOptions::LoadRowsType),
        IntegerKey(QStringLiteral("LoadRows"), &TConvertRowsSelectOptions::LoadRows, 0, 0),
        IntegerKey(QStringLiteral("SkipRows"), &TConvertRowsSelectOptions::SkipRows, 0, 0),
    };
    return keys;
}
