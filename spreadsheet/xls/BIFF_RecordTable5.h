#pragma once
// A table of record id -> handler for the record loops of the readers: each
// row names the records one handler takes. Ids below 0x0900 (every record of
// the workbook globals and of worksheet substreams) index their handler
// directly; a record without a row has none.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

template <typename Handler>
class TBiffRecordTable {
public:
    struct TRow {
        std::initializer_list<uint16_t> Ids;
        Handler Call;
    };

    TBiffRecordTable(std::initializer_list<TRow> rows) {
        for (const TRow& row : rows) {
            FHandlers.push_back(row.Call);
            for (const uint16_t id : row.Ids) {
                if (id >= Span || FIndex[id] != 0 || FHandlers.size() > 255)
                    throw std::logic_error("a record table row names an id out of range or twice");
                FIndex[id] = uint8_t(FHandlers.size() - 1);
            }
        }
    }

    // The handler of a record; a null one when it has none.
    Handler Find(uint16_t id) const { return FHandlers[id < Span ? FIndex[id] : 0]; }

private:
    static constexpr uint16_t Span = 0x0900;
    std::array<uint8_t, Span> FIndex{};
    std::vector<Handler> FHandlers{Handler()};
};
