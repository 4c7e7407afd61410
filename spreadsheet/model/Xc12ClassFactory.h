#pragma once
// Creates the model objects that the workbook layer may replace by subclasses
// of its own (defined names, merged cells, hyperlinks, data validations,
// conditional formats, the autofilter and its columns, a sheet's drawing). The
// default factory
// makes the model's own classes.
#include <memory>

class TXc12DefinedNames;
class TXc12DefinedName;
class TXc12MergedCells;
class TXc12MergedCell;
class TXc12Hyperlinks;
class TXc12Hyperlink;
class TXc12DataValidations;
class TXc12DataValidation;
class TXc12ConditionalFormatting;
class TXc12ConditionalFormattings;
class TXc12AutoFilter;
class TXc12AutoFilterColumn;
class TXc12DataWorksheet;
class TXPGDocXLSXDrawing;

class TXc12ClassFactory {
public:
    virtual ~TXc12ClassFactory() = default;
    virtual std::unique_ptr<TXc12DefinedNames> CreateDefinedNames();
    virtual std::unique_ptr<TXc12DefinedName> CreateDefinedName();
    virtual std::unique_ptr<TXc12MergedCells> CreateMergedCells();
    virtual std::unique_ptr<TXc12MergedCell> CreateMergedCell();
    virtual std::unique_ptr<TXc12Hyperlinks> CreateHyperlinks();
    virtual std::unique_ptr<TXc12Hyperlink> CreateHyperlink(TXc12Hyperlinks* owner);
    virtual std::unique_ptr<TXc12DataValidations> CreateDataValidations();
    virtual std::unique_ptr<TXc12DataValidation> CreateDataValidation();
    virtual std::unique_ptr<TXc12ConditionalFormatting> CreateConditionalFormat();
    virtual std::unique_ptr<TXc12ConditionalFormattings> CreateConditionalFormats();
    virtual std::unique_ptr<TXc12AutoFilter> CreateAutoFilter(TXc12DataWorksheet* sheet);
    virtual std::unique_ptr<TXc12AutoFilterColumn> CreateAutoFilterColumn(TXc12AutoFilter* owner);
    virtual std::unique_ptr<TXPGDocXLSXDrawing> CreateDrawing();
};
