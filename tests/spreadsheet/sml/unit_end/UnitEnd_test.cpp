// A file-scope object of another unit that starts and ends the element model's
// unit, as the model's own unit object does. It is made before every object of
// default priority, so it ends after them all: the table must still be there
// when it is freed at exit.
#include "spreadsheet/sml/SmlDocument.h"
#include "spreadsheet/package/xpgPBase.h"

#include <gtest/gtest.h>

namespace {

struct TUnitUser {
    TUnitUser() { XpgParserXLSXInitialization(); }
    ~TUnitUser() { XpgParserXLSXFinalization(); }
};

__attribute__((init_priority(101))) const TUnitUser gUser;

}  // namespace

TEST(SmlUnitEnd, TableOutlivesUnitObjectsEndingAtExit) {
    EXPECT_GT(TXPGBase::EnumNameCount(), 0);
    EXPECT_EQ(TXPGBase::TryStrToEnum(TSmlEnum::ST_CellType, QStringLiteral("inlineStr")), 6);
}
