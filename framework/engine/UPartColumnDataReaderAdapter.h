#pragma once
#include <memory>

#include "framework/engine/UPartColumnDataReader.h"

// Owns the column wrapper that the source options hand out; every Wrap replaces it.
class TPartColumnDataReaderAdapter : public TObject {
    QUORLANE_CLASS(TPartColumnDataReaderAdapter)
public:
    TPartColumnDataReaderAdapter() = default;

    // Frees the wrapper made before and returns a new one over reader and map.
    TPartColumnDataReader* Wrap(TDataReader* reader, const QStringList* columnMap);
    TPartColumnDataReader* Current() const { return FWrapper.get(); }

private:
    std::unique_ptr<TPartColumnDataReader> FWrapper;
};
