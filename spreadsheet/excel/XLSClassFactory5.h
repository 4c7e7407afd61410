#pragma once
// The workbook layer's class factory: it hands the model the workbook
// layer's own subclasses of defined names, merged cells, hyperlinks, data
// validations, conditional formats and the autofilter, one creating
// operation per kind of object, and the sheets' drawing documents.
#include "spreadsheet/model/Xc12DataWorkbook.h"
#include "spreadsheet/model/Xc12DataWorksheet.h"

class TXLSName : public TXc12DefinedName {};

class TXLSNames : public TXc12DefinedNames {
public:
    using TXc12DefinedNames::TXc12DefinedNames;
};

class TXLSMergedCell : public TXc12MergedCell {};

class TXLSMergedCells : public TXc12MergedCells {
public:
    using TXc12MergedCells::TXc12MergedCells;
};

class TXLSHyperlink : public TXc12Hyperlink {};

class TXLSHyperlinks : public TXc12Hyperlinks {
public:
    using TXc12Hyperlinks::TXc12Hyperlinks;
};

class TXLSDataValidation : public TXc12DataValidation {};

class TXLSDataValidations : public TXc12DataValidations {
public:
    using TXc12DataValidations::TXc12DataValidations;
};

class TXLSConditionalFormat : public TXc12ConditionalFormatting {};

class TXLSConditionalFormats : public TXc12ConditionalFormattings {
public:
    using TXc12ConditionalFormattings::TXc12ConditionalFormattings;
};

class TXLSAutofilterColumn : public TXc12AutoFilterColumn {};

class TXLSAutofilter : public TXc12AutoFilter {
public:
    using TXc12AutoFilter::TXc12AutoFilter;
};

class TXLSClassFactory : public TXc12ClassFactory {
public:
    std::unique_ptr<TXc12DefinedNames> CreateDefinedNames() override { return std::make_unique<TXLSNames>(this); }
    std::unique_ptr<TXc12DefinedName> CreateDefinedName() override { return std::make_unique<TXLSName>(); }
    std::unique_ptr<TXc12MergedCells> CreateMergedCells() override { return std::make_unique<TXLSMergedCells>(this); }
    std::unique_ptr<TXc12MergedCell> CreateMergedCell() override { return std::make_unique<TXLSMergedCell>(); }
    std::unique_ptr<TXc12Hyperlinks> CreateHyperlinks() override { return std::make_unique<TXLSHyperlinks>(this); }
    std::unique_ptr<TXc12Hyperlink> CreateHyperlink(TXc12Hyperlinks* owner) override;
    std::unique_ptr<TXc12DataValidations> CreateDataValidations() override {
        return std::make_unique<TXLSDataValidations>(this);
    }
    std::unique_ptr<TXc12DataValidation> CreateDataValidation() override {
        return std::make_unique<TXLSDataValidation>();
    }
    std::unique_ptr<TXc12ConditionalFormatting> CreateConditionalFormat() override {
        return std::make_unique<TXLSConditionalFormat>();
    }
    std::unique_ptr<TXc12ConditionalFormattings> CreateConditionalFormats() override {
        return std::make_unique<TXLSConditionalFormats>(this);
    }
    std::unique_ptr<TXc12AutoFilter> CreateAutoFilter(TXc12DataWorksheet* sheet) override {
        return std::make_unique<TXLSAutofilter>(this, sheet);
    }
    std::unique_ptr<TXc12AutoFilterColumn> CreateAutoFilterColumn(TXc12AutoFilter* owner) override;
    std::unique_ptr<TXPGDocXLSXDrawing> CreateDrawing() override { return std::make_unique<TXPGDocXLSXDrawing>(); }
};
