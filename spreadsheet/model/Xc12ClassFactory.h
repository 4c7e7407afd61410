#pragma once
// Creates the model objects that the workbook layer may replace by subclasses
// of its own (defined names, merged cells, hyperlinks). The default factory
// makes the model's own classes.
#include <memory>

class TXc12DefinedNames;
class TXc12DefinedName;
class TXc12MergedCells;
class TXc12MergedCell;
class TXc12Hyperlinks;
class TXc12Hyperlink;

class TXc12ClassFactory {
public:
    virtual ~TXc12ClassFactory() = default;
    virtual std::unique_ptr<TXc12DefinedNames> CreateDefinedNames();
    virtual std::unique_ptr<TXc12DefinedName> CreateDefinedName();
    virtual std::unique_ptr<TXc12MergedCells> CreateMergedCells();
    virtual std::unique_ptr<TXc12MergedCell> CreateMergedCell();
    virtual std::unique_ptr<TXc12Hyperlinks> CreateHyperlinks();
    virtual std::unique_ptr<TXc12Hyperlink> CreateHyperlink(TXc12Hyperlinks* owner);
};
