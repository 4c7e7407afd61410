#pragma once
// A table of record id -> handler for the record loops of the readers: each
// row names the records one handler takes. Ids below 0x0900 (every record of
// the workbook globals and of worksheet substreams) index their handler
// directly; a record without a row has none. A table made constexpr is built
// by the compiler (a row naming an id twice or out of range does not
// compile) and costs a lookup no more than a switch.
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>

template <typename Handler, size_t MaxHandlers = 40>
class TBiffRecordTable {
public:
    struct TRow {
        std::initializer_list<uint16_t> Ids;
        Handler Call;
    };

    constexpr TBiffRecordTable(std::initializer_list<TRow> rows) {
        for (const TRow& row : rows) {
            if (FCount >= MaxHandlers)
                throw std::logic_error("a record table with more rows than it has room for");
            FHandlers[FCount] = row.Call;
            for (const uint16_t id : row.Ids) {
                if (id >= Span || FIndex[id] != 0)
                    throw std::logic_error("a record table row names an id out of range or twice");
                FIndex[id] = uint8_t(FCount);
            }
            ++FCount;
        }
    }

    // The handler of a record; a null one when it has none.
    constexpr Handler Find(uint16_t id) const { return FHandlers[id < Span ? FIndex[id] : 0]; }

private:
    static constexpr uint16_t Span = 0x0900;
    std::array<uint8_t, Span> FIndex{};
    std::array<Handler, MaxHandlers> FHandlers{};  // [0]: none
    size_t FCount = 1;
};
