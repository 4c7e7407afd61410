/*
 * Ties the two stored misc keys to their members; a missing ErrorsToAllow key reads as 50, not the
 * member's initial 0.
 */
#include "framework/model/UConvertMiscOptions.h"

const TOptionKeys<TConvertMiscOptions>& TConvertMiscOptions::KeyTable() {
    static const TOptionKeys<TConvertMiscOptions> keys = {
        IntegerKey(QStringLiteral("ErrorsToAllow"), &TConvertMiscOptions::ErrorsToAllow,
                   TConvertMiscOptions::DefaultErrorsToAllow, 0),
        TextKey(QStringLiteral("LogFile"), &TConvertMiscOptions::LogFile),
    };
    return keys;
}
