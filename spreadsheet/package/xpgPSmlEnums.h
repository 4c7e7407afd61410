/*
 * Numbers the SpreadsheetML enumerations and declares the table that describes them. The values
 * count up from 0, so a TSmlEnum cast to int can index kSmlEnumDefs, which has one entry per
 * enumerator.
 */
#pragma once
// The SpreadsheetML enumerations, in registration order.
#include <cstdint>

enum class TSmlEnum : uint8_t {
    ST_UnderlineValues,
    ST_VerticalAlignRun,
    ST_VerticalAlignment,
    ST_BorderStyle,
    ST_PatternType,
    ST_FontScheme,
    ST_GradientType,
    ST_TableStyleType,
    ST_HorizontalAlignment,
    ST_PhoneticAlignment,
    ST_PhoneticType,
    ST_DateTimeGrouping,
    ST_SortMethod,
    ST_CalendarType,
    ST_SortBy,
    ST_IconSetType,
    ST_DynamicFilterType,
    ST_FilterOperator,
    ST_Axis,
    ST_PivotAreaType,
    ST_Visibility,
    ST_CalcMode,
    ST_UpdateLinks,
    ST_TargetScreenSize,
    ST_Comments,
    ST_Objects,
    ST_SmartTagShow,
    ST_RefMode,
    ST_SheetState,
    ST_DvAspect,
    ST_CfvoType,
    ST_PageOrder,
    ST_CellType,
    ST_PaneState,
    ST_CellFormulaType,
    ST_CellComments,
    ST_DataValidationOperator,
    ST_CfType,
    ST_PrintError,
    ST_OleUpdate,
    ST_WebSourceType,
    ST_DataValidationErrorStyle,
    ST_TimePeriod,
    ST_Pane,
    ST_ConditionalFormattingOperator,
    ST_DataValidationImeMode,
    ST_SheetViewType,
    ST_DataConsolidateFunction,
    ST_DataValidationType,
    ST_Orientation,
    ST_TableType,
    ST_TotalsRowFunction,
    ST_XmlDataType,
    // Equals the number of enumerators above because it stands last. Keep it there: it sizes
    // kSmlEnumDefs, and a value added after it would index past the table.
    Count_
};

// The strings and the Members array are held as bare pointers, so they must live as long as the
// entry.
struct TXPGEnumDef {
    const char* TypeName;
    const char* KeyPrefix;
    int Count;
    const char* const* Members;
};

extern const TXPGEnumDef kSmlEnumDefs[int(TSmlEnum::Count_)];
