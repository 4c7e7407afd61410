// The extension and file-dialog filter of each destination file type.
#include <gtest/gtest.h>

#include "framework/model/UFileDestOptions.h"

TEST(FileTypeNames, ExtensionAndFilterOfEachType) {
    // Type names match without regard to case, as CSV and HTML show, and the extension can differ
    // from the name: SQL Loader File gives ctl. A filter is a label and a pattern joined by a bar.
    // Json has an extension but no filter, and an empty type gives neither, so callers must cope
    // with empty results.
    struct Case {
        const char* Type;
        const char* Ext;
        const char* Filter;
    } cases[] = {
        {"txt", "txt", "Text file (*.txt)|*.txt"},
        {"CSV", "csv", "CSV file (*.csv)|*.csv"},
        {"Tsv", "tsv", "TSV file (*.tsv)|*.tsv"},
        {"sql", "sql", "Sql file (*.sql)|*.sql"},
        {"HTML", "html", "Html file (*.html)|*.html"},
        {"xml", "xml", "Xml file (*.xml)|*.xml"},
        {"Xls (Excel)", "xls", "Excel file (*.xls)|*.xls"},
        {"Xlsx (Excel 2007)", "xlsx", "Excel 2007 file (*.xlsx)|*.xlsx"},
        {"SQL Loader File", "ctl", "Control file (*.ctl)|*.ctl"},
        {"Json", "json", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileTypeToExt(QLatin1String(c.Type)), QLatin1String(c.Ext)) << c.Type;
        EXPECT_EQ(FileTypeToFilter(QLatin1String(c.Type)), QLatin1String(c.Filter)) << c.Type;
    }
}
