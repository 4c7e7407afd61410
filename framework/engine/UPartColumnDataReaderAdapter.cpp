/*
 * Holds one column wrapper at a time; the pointer an earlier Wrap returned dangles afterwards.
 */
#include "framework/engine/UPartColumnDataReaderAdapter.h"

TPartColumnDataReader* TPartColumnDataReaderAdapter::Wrap(TDataReader* reader, const QStringList* columnMap) {
    FWrapper.reset();
    FWrapper = std::make_unique<TPartColumnDataReader>(reader, columnMap);
    return FWrapper.get();
}
