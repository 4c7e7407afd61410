// A header cell left empty (as pandas writes above its index) names a column
// too: its values reach every destination, read back by Python.
#include <gtest/gtest.h>

#include "support/E2ESupport.h"

using namespace e2e;
using testsupport::TempDir;

TEST(EmptyColumnName, ItsValuesReachEveryDestination) {
    TempDir dir;
    const QString csv = dir.File("in.csv");
    Python(
        "import csv,sys\n"
        "with open(sys.argv[1],'w',newline='') as f: "
        "csv.writer(f,lineterminator='\\r\\n').writerows([['','name'],['0','Ann'],['1','Bo'],['','Cy']])\n",
        {csv});
    struct Case {
        const char* Type;
        const char* Ext;
        const char* Reader;  // prints the values of the first column, one per line
        QStringList Want;
    };
    // The JSON writer types the column as a number: empty is null there.
    const QStringList numbers = {"0", "1", "null"}, texts = {"\"0\"", "\"1\"", "\"\""};
    const Case cases[] = {
        {"Json", "json", "import json,sys\nfor r in json.load(open(sys.argv[1])): print(json.dumps(r['']))\n", numbers},
        {"Xml", "xml",
         "import sys,json,xml.etree.ElementTree as E\n"
         "for r in E.parse(sys.argv[1]).getroot(): print(json.dumps(r[0].text or ''))\n",
         texts},
        {"Csv", "csv",
         "import csv,sys,json\nfor r in list(csv.reader(open(sys.argv[1],newline='')))[1:]: "
         "print(json.dumps(r[0]))\n",
         texts},
    };
    for (const Case& c : cases) {
        const QString out = dir.File(QStringLiteral("out.") + c.Ext);
        auto keys = CsvSessionKeys(csv, out);
        Set(keys, "DestType", c.Type);
        Set(keys, "JsonFormat", "Array Without Name");
        WriteSession(dir.File("s.qlx"), keys);
        const auto r = Quorlane({"session=" + dir.File("s.qlx"), "logfile=" + dir.File("run.log")});
        ASSERT_EQ(r.ExitCode, 0) << c.Type << " " << Text(dir.File("run.log")).toStdString();
        EXPECT_EQ(Python(c.Reader, {out}).split('\n'), c.Want) << c.Type;
    }
}
