#pragma once
// What a reader keeps of a workbook or sheet without interpreting it, for the
// writer of the same format to write back. Held by the object it belongs to,
// so a renamed, moved or deleted sheet takes it along.
class TXc12KeptContent {
public:
    virtual ~TXc12KeptContent() = default;
};
