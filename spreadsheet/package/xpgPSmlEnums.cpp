// Member texts of the SpreadsheetML enumerations, by ordinal.
#include "spreadsheet/package/xpgPSmlEnums.h"

namespace {
// In this and the tables below a text's position is its ordinal, so inserting or moving an entry
// shifts the meaning of those after it, and a change in length must be repeated in the table's row
// of kSmlEnumDefs. The texts are XML values and case matters. Here "none" comes last, at 4, so
// ordinal 0 means a single underline, not the lack of one.
const char* const kST_UnderlineValues[] = {"single", "double", "singleAccounting", "doubleAccounting", "none"};
const char* const kST_VerticalAlignRun[] = {"baseline", "superscript", "subscript"};
// "center" is 1 here but 2 in kST_HorizontalAlignment, and "justify" is 3 against 5, so ordinals
// must not be carried from one alignment to the other.
const char* const kST_VerticalAlignment[] = {"top", "center", "bottom", "justify", "distributed"};
// The order follows neither line weight nor dash pattern: "thin" is 1, "medium" 2, "thick" 5 and
// "hair" 7. Comparing ordinals therefore does not tell which border is heavier.
const char* const kST_BorderStyle[] = {
    "none",         "thin",    "medium",        "dashed",     "dotted",           "thick",       "double", "hair",
    "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
// After "none" and "solid" come three grays, then six dark patterns at 5 to 10 and six light ones
// at 11 to 16 in the same order. A light pattern is thus its dark partner plus 6: "darkGrid" is 9
// and "lightGrid" 15. The two finest grays close the table at 17 and 18.
const char* const kST_PatternType[] = {"none",           "solid",           "mediumGray",    "darkGray",  "lightGray",
                                       "darkHorizontal", "darkVertical",    "darkDown",      "darkUp",    "darkGrid",
                                       "darkTrellis",    "lightHorizontal", "lightVertical", "lightDown", "lightUp",
                                       "lightGrid",      "lightTrellis",    "gray125",       "gray0625"};
const char* const kST_FontScheme[] = {"none", "major", "minor"};
const char* const kST_GradientType[] = {"linear", "path"};
// Runs of related parts lie side by side: the subtotal columns at 13 to 15, the subtotal rows at
// 16 to 18, the column subheadings at 20 to 22 and the row subheadings at 23 to 25. "blankRow" at
// 19 separates the subtotals from the subheadings.
const char* const kST_TableStyleType[] = {"wholeTable",
                                          "headerRow",
                                          "totalRow",
                                          "firstColumn",
                                          "lastColumn",
                                          "firstRowStripe",
                                          "secondRowStripe",
                                          "firstColumnStripe",
                                          "secondColumnStripe",
                                          "firstHeaderCell",
                                          "lastHeaderCell",
                                          "firstTotalCell",
                                          "lastTotalCell",
                                          "firstSubtotalColumn",
                                          "secondSubtotalColumn",
                                          "thirdSubtotalColumn",
                                          "firstSubtotalRow",
                                          "secondSubtotalRow",
                                          "thirdSubtotalRow",
                                          "blankRow",
                                          "firstColumnSubheading",
                                          "secondColumnSubheading",
                                          "thirdColumnSubheading",
                                          "firstRowSubheading",
                                          "secondRowSubheading",
                                          "thirdRowSubheading",
                                          "pageFieldLabels",
                                          "pageFieldValues"};
// "general", at 0, leaves the alignment to the type of the cell's value, so it is not the same as
// "left" at 1.
const char* const kST_HorizontalAlignment[] = {"general", "left",    "center",           "right",
                                               "fill",    "justify", "centerContinuous", "distributed"};
const char* const kST_PhoneticAlignment[] = {"noControl", "left", "center", "distributed"};
// "Hiragana" starts with a capital, unlike its neighbours and unlike "hiragana" in
// kST_DataValidationImeMode; the spelling has to stay as it is for the text to match.
const char* const kST_PhoneticType[] = {"halfwidthKatakana", "fullwidthKatakana", "Hiragana", "noConversion"};
// Runs from coarse to fine, so a higher ordinal means a finer grouping: "year" is 0 and "second"
// 5.
const char* const kST_DateTimeGrouping[] = {"year", "month", "day", "hour", "minute", "second"};
// "none" is the last entry, so a zero ordinal selects "stroke".
const char* const kST_SortMethod[] = {"stroke", "pinYin", "none"};
// The Gregorian variants are not adjacent: two stand at 1 and 2, the other four at 9 to 12, with
// other calendars between them. A range test on ordinals cannot pick them out.
const char* const kST_CalendarType[] = {"none",
                                        "gregorian",
                                        "gregorianUs",
                                        "japan",
                                        "taiwan",
                                        "korea",
                                        "hijri",
                                        "thai",
                                        "hebrew",
                                        "gregorianMeFrench",
                                        "gregorianArabic",
                                        "gregorianXlitEnglish",
                                        "gregorianXlitFrench"};
const char* const kST_SortBy[] = {"value", "cellColor", "fontColor", "icon"};
// The leading digit is the number of icons in the set, and the sets are grouped by it: 0 to 7 have
// three icons, 8 to 12 four and 13 to 16 five. A final digit, as in "3TrafficLights2", tells
// variants apart and is no count.
const char* const kST_IconSetType[] = {
    "3Arrows",        "3ArrowsGray", "3Flags",      "3TrafficLights1", "3TrafficLights2", "3Signs",
    "3Symbols",       "3Symbols2",   "4Arrows",     "4ArrowsGray",     "4RedToBlack",     "4Rating",
    "4TrafficLights", "5Arrows",     "5ArrowsGray", "5Rating",         "5Quarters"};
// "null" is a real text for ordinal 0, not a missing entry. Relative periods run next, this, last,
// except that the days run tomorrow, today, yesterday. Quarter n sits at 18 + n and month n at 22
// + n, so "Q1" is 19, "M1" 23 and "M12" 34.
const char* const kST_DynamicFilterType[] = {
    "null",        "aboveAverage", "belowAverage", "tomorrow",  "today",      "yesterday",   "nextWeek",
    "thisWeek",    "lastWeek",     "nextMonth",    "thisMonth", "lastMonth",  "nextQuarter", "thisQuarter",
    "lastQuarter", "nextYear",     "thisYear",     "lastYear",  "yearToDate", "Q1",          "Q2",
    "Q3",          "Q4",           "M1",           "M2",        "M3",         "M4",          "M5",
    "M6",          "M7",           "M8",           "M9",        "M10",        "M11",         "M12"};
// Three tables hold comparison operators, each in its own order: "equal" is 0 here but 2 in
// kST_DataValidationOperator and kST_ConditionalFormattingOperator, and "lessThan" is 1 here, 4
// and 0 there. Convert between them by text, not by ordinal.
const char* const kST_FilterOperator[] = {"equal",    "lessThan",           "lessThanOrEqual",
                                          "notEqual", "greaterThanOrEqual", "greaterThan"};
const char* const kST_Axis[] = {"axisRow", "axisCol", "axisPage", "axisValues"};
const char* const kST_PivotAreaType[] = {"none", "normal", "data", "all", "origin", "button", "topRight"};
// Has the same texts in the same order as kST_SheetState, yet each has its own row in
// kSmlEnumDefs; a change to one does not reach the other.
const char* const kST_Visibility[] = {"visible", "hidden", "veryHidden"};
// "manual" is 0 and "auto" 1, so a zeroed value means manual calculation.
const char* const kST_CalcMode[] = {"manual", "auto", "autoNoTable"};
const char* const kST_UpdateLinks[] = {"userSet", "never", "always"};
// Sorted by width, then height. Two entries share the width 1152, so the width alone does not
// identify a size.
const char* const kST_TargetScreenSize[] = {"544x376",  "640x480",   "720x512",   "800x600",   "1024x768", "1152x882",
                                            "1152x900", "1280x1024", "1600x1200", "1800x1440", "1920x1200"};
const char* const kST_Comments[] = {"commNone", "commIndicator", "commIndAndComment"};
// "none" is 2 here but 1 in kST_SmartTagShow, although both tables begin with "all".
const char* const kST_Objects[] = {"all", "placeholders", "none"};
const char* const kST_SmartTagShow[] = {"all", "none", "noIndicator"};
const char* const kST_RefMode[] = {"A1", "R1C1"};
const char* const kST_SheetState[] = {"visible", "hidden", "veryHidden"};
const char* const kST_DvAspect[] = {"DVASPECT_CONTENT", "DVASPECT_ICON"};
// "max" at 2 comes before "min" at 3, and "percent" at 1 is a different kind of threshold from
// "percentile" at 5.
const char* const kST_CfvoType[] = {"num", "percent", "max", "min", "formula", "percentile"};
const char* const kST_PageOrder[] = {"downThenOver", "overThenDown"};
// These are the values of a cell's t attribute. "s" marks an index into the shared strings, "str"
// the text result of a formula and "inlineStr" text held in the cell itself. A cell without the
// attribute is a number, which is ordinal 1 here and not 0.
const char* const kST_CellType[] = {"b", "n", "d", "e", "s", "str", "inlineStr"};
// "frozenSplit" is a state of its own, so a test for frozen panes has to consider both 1 and 2.
const char* const kST_PaneState[] = {"split", "frozen", "frozenSplit"};
const char* const kST_CellFormulaType[] = {"normal", "array", "dataTable", "shared"};
const char* const kST_CellComments[] = {"none", "asDisplayed", "atEnd"};
// The two operators that need a pair of bounds come first, at 0 and 1; those from 2 on compare
// with a single value.
const char* const kST_DataValidationOperator[] = {"between",  "notBetween",      "equal",       "notEqual",
                                                  "lessThan", "lessThanOrEqual", "greaterThan", "greaterThanOrEqual"};
// The text rules "containsText", "notContainsText", "beginsWith" and "endsWith" take 8 to 11, and
// their operators hold the same places in kST_ConditionalFormattingOperator. Reordering either
// table breaks that match. "top10" is the name of a rule type, not a fixed count of ten.
const char* const kST_CfType[] = {"expression",     "cellIs",
                                  "colorScale",     "dataBar",
                                  "iconSet",        "top10",
                                  "uniqueValues",   "duplicateValues",
                                  "containsText",   "notContainsText",
                                  "beginsWith",     "endsWith",
                                  "containsBlanks", "notContainsBlanks",
                                  "containsErrors", "notContainsErrors",
                                  "timePeriod",     "aboveAverage"};
const char* const kST_PrintError[] = {"displayed", "blank", "dash", "NA"};
const char* const kST_OleUpdate[] = {"OLEUPDATE_ALWAYS", "OLEUPDATE_ONCALL"};
const char* const kST_WebSourceType[] = {"sheet", "printArea",  "autoFilter", "range",
                                         "chart", "pivotTable", "query",      "label"};
const char* const kST_DataValidationErrorStyle[] = {"stop", "warning", "information"};
// Shares texts with kST_DynamicFilterType but not their ordinals: "today" is 0 here and 4 there,
// "tomorrow" 2 and 3. "last7Days" occurs in this table alone.
const char* const kST_TimePeriod[] = {"today",     "yesterday", "tomorrow", "last7Days", "thisMonth",
                                      "lastMonth", "nextMonth", "thisWeek", "lastWeek",  "nextWeek"};
// "topLeft" is the last entry, so a zero ordinal means "bottomRight". Bit 0 set means a top pane
// for 1 and 3, and bit 1 set a left pane for 2 and 3.
const char* const kST_Pane[] = {"bottomRight", "topRight", "bottomLeft", "topLeft"};
// The negated text operator is spelled "notContains" here, while the rule type in kST_CfType is
// "notContainsText"; one cannot be written in place of the other.
const char* const kST_ConditionalFormattingOperator[] = {
    "lessThan", "lessThanOrEqual", "equal",        "notEqual",    "greaterThanOrEqual", "greaterThan",
    "between",  "notBetween",      "containsText", "notContains", "beginsWith",         "endsWith"};
// From 5 on, full-width and half-width forms come in pairs, the full one first: Katakana at 5 and
// 6, Alpha at 7 and 8, Hangul at 9 and 10.
const char* const kST_DataValidationImeMode[] = {"noControl", "off",          "on",           "disabled",
                                                 "hiragana",  "fullKatakana", "halfKatakana", "fullAlpha",
                                                 "halfAlpha", "fullHangul",   "halfHangul"};
const char* const kST_SheetViewType[] = {"normal", "pageBreakPreview", "pageLayout"};
// "stdDev" and "var" work on a sample, "stdDevp" and "varp" on the whole population. "count"
// counts filled values of whatever kind, "countNums" numbers only.
const char* const kST_DataConsolidateFunction[] = {"average", "count",   "countNums", "max", "min", "product",
                                                   "stdDev",  "stdDevp", "sum",       "var", "varp"};
const char* const kST_DataValidationType[] = {"none", "whole", "decimal",    "list",
                                              "date", "time",  "textLength", "custom"};
const char* const kST_Orientation[] = {"default", "portrait", "landscape"};
const char* const kST_TableType[] = {"worksheet", "xml", "queryTable"};
// Not interchangeable with kST_DataConsolidateFunction: "sum" is 1 here and 8 there, "average" 4
// and 0. This table also has "none" and "custom" but no "product" or population forms.
const char* const kST_TotalsRowFunction[] = {"none",  "sum",       "min",    "max", "average",
                                             "count", "countNums", "stdDev", "var", "custom"};
// Names of XML Schema types, with case as the schema spells them: "Name", "QName" and "ID" are
// capitalised, "string" and "int" are not. "integer" is unbounded while "int" has 32 bits, so they
// are separate entries at 7 and 12. "anyType" closes the table at 44.
const char* const kST_XmlDataType[] = {"string",
                                       "normalizedString",
                                       "token",
                                       "byte",
                                       "unsignedByte",
                                       "base64Binary",
                                       "hexBinary",
                                       "integer",
                                       "positiveInteger",
                                       "negativeInteger",
                                       "nonPositiveInteger",
                                       "nonNegativeInteger",
                                       "int",
                                       "unsignedInt",
                                       "long",
                                       "unsignedLong",
                                       "short",
                                       "unsignedShort",
                                       "decimal",
                                       "float",
                                       "double",
                                       "boolean",
                                       "time",
                                       "dateTime",
                                       "duration",
                                       "date",
                                       "gMonth",
                                       "gYear",
                                       "gYearMonth",
                                       "gDay",
                                       "gMonthDay",
                                       "Name",
                                       "QName",
                                       "NCName",
                                       "anyURI",
                                       "language",
                                       "ID",
                                       "IDREF",
                                       "IDREFS",
                                       "ENTITY",
                                       "ENTITIES",
                                       "NOTATION",
                                       "NMTOKEN",
                                       "NMTOKENS",
                                       "anyType"};
}  // namespace

// Rows stand in the order of the tables above. The number in a row is the length of its table and
// is kept by hand, since the pointer carries no length: too large a number lets a reader run past
// the end, too small a one hides the last texts. For ST_DynamicFilterType, 35 is 1 null, 2
// averages, 16 relative periods, 4 quarters and 12 months. The short second text is no unique key:
// "stct" occurs in four rows, "stpt" and "sto" in two each. Surplus rows fail to compile, but
// absent ones would be zero-filled without an error.
const TXPGEnumDef kSmlEnumDefs[int(TSmlEnum::Count_)] = {
    {"ST_UnderlineValues", "stuv", 5, kST_UnderlineValues},
    {"ST_VerticalAlignRun", "stvar", 3, kST_VerticalAlignRun},
    {"ST_VerticalAlignment", "stva", 5, kST_VerticalAlignment},
    {"ST_BorderStyle", "stbs", 14, kST_BorderStyle},
    {"ST_PatternType", "stpt", 19, kST_PatternType},
    {"ST_FontScheme", "stfs", 3, kST_FontScheme},
    {"ST_GradientType", "stgt", 2, kST_GradientType},
    {"ST_TableStyleType", "sttst", 28, kST_TableStyleType},
    {"ST_HorizontalAlignment", "stha", 8, kST_HorizontalAlignment},
    {"ST_PhoneticAlignment", "stpa", 4, kST_PhoneticAlignment},
    {"ST_PhoneticType", "stpt", 4, kST_PhoneticType},
    {"ST_DateTimeGrouping", "stdtg", 6, kST_DateTimeGrouping},
    {"ST_SortMethod", "stsm", 3, kST_SortMethod},
    {"ST_CalendarType", "stct", 13, kST_CalendarType},
    {"ST_SortBy", "stsb", 4, kST_SortBy},
    {"ST_IconSetType", "stist", 17, kST_IconSetType},
    {"ST_DynamicFilterType", "stdft", 35, kST_DynamicFilterType},
    {"ST_FilterOperator", "stfo", 6, kST_FilterOperator},
    {"ST_Axis", "sta", 4, kST_Axis},
    {"ST_PivotAreaType", "stpat", 7, kST_PivotAreaType},
    {"ST_Visibility", "stv", 3, kST_Visibility},
    {"ST_CalcMode", "stcm", 3, kST_CalcMode},
    {"ST_UpdateLinks", "stul", 3, kST_UpdateLinks},
    {"ST_TargetScreenSize", "sttss", 11, kST_TargetScreenSize},
    {"ST_Comments", "stc", 3, kST_Comments},
    {"ST_Objects", "sto", 3, kST_Objects},
    {"ST_SmartTagShow", "ststs", 3, kST_SmartTagShow},
    {"ST_RefMode", "strm", 2, kST_RefMode},
    {"ST_SheetState", "stss", 3, kST_SheetState},
    {"ST_DvAspect", "stda", 2, kST_DvAspect},
    {"ST_CfvoType", "stct", 6, kST_CfvoType},
    {"ST_PageOrder", "stpo", 2, kST_PageOrder},
    {"ST_CellType", "stct", 7, kST_CellType},
    {"ST_PaneState", "stps", 3, kST_PaneState},
    {"ST_CellFormulaType", "stcft", 4, kST_CellFormulaType},
    {"ST_CellComments", "stcc", 3, kST_CellComments},
    {"ST_DataValidationOperator", "stdvo", 8, kST_DataValidationOperator},
    {"ST_CfType", "stct", 18, kST_CfType},
    {"ST_PrintError", "stpe", 4, kST_PrintError},
    {"ST_OleUpdate", "stou", 2, kST_OleUpdate},
    {"ST_WebSourceType", "stwst", 8, kST_WebSourceType},
    {"ST_DataValidationErrorStyle", "stdves", 3, kST_DataValidationErrorStyle},
    {"ST_TimePeriod", "sttp", 10, kST_TimePeriod},
    {"ST_Pane", "stp", 4, kST_Pane},
    {"ST_ConditionalFormattingOperator", "stcfo", 12, kST_ConditionalFormattingOperator},
    {"ST_DataValidationImeMode", "stdvim", 11, kST_DataValidationImeMode},
    {"ST_SheetViewType", "stsvt", 3, kST_SheetViewType},
    {"ST_DataConsolidateFunction", "stdcf", 11, kST_DataConsolidateFunction},
    {"ST_DataValidationType", "stdvt", 8, kST_DataValidationType},
    {"ST_Orientation", "sto", 3, kST_Orientation},
    {"ST_TableType", "sttt", 3, kST_TableType},
    {"ST_TotalsRowFunction", "sttrf", 10, kST_TotalsRowFunction},
    {"ST_XmlDataType", "stxdt", 45, kST_XmlDataType},
};
