/*
 * Tests how a destination file name is proposed: the folder comes from the current destination,
 * the name from an item or the source file, and the extension from the file type. The second test
 * uses real files, because a proposal that would hit the source itself has to be recognised under
 * another spelling.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "support/FakeModel.h"
#include "framework/core/USystemUtil.h"
#include "framework/model/UDestFileProposal.h"
#include "support/TestSupport.h"

using namespace modeltest;

TEST(DestFileProposal, NamesAreCleanedAndPlacedInTheCurrentFolder) {
    // Names are put in lower case, separators, * and | become underscores, and quotes are dropped.
    struct TCase {
        const char* Current;
        const char* Name;
        const char* Result;
    } cases[] = {
        {"/out/old.csv", "Orders", "/out/orders.csv"},
        {"/out/old.csv", "a*b|c/d\\e", "/out/a_b_c_d_e.csv"},
        {"/out/old.csv", "say \"hi\"", "/out/say hi.csv"},
        {"/out/old.csv", "..", "/out/___.csv"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ProposeDestFileName(QString::fromUtf8(c.Current), QString::fromUtf8(c.Name), QStringLiteral("csv")),
                  QString::fromUtf8(c.Result));
    // Without a current file there is no folder to reuse, so the documents folder is taken.
    EXPECT_EQ(ProposeDestFileName(QString(), QStringLiteral("query"), QStringLiteral("txt")),
              DocumentsFolder() + QStringLiteral("/query.txt"));
}

TEST(DestFileProposal, NeverProposesTheSourceFileItself) {
    testsupport::TempDir dir;
    // The folder must exist for sub/.. to lead back to the source's folder.
    QDir(dir.Path()).mkpath(QStringLiteral("sub"));
    const QString source = dir.File(QStringLiteral("orders.csv"));
    testsupport::WriteBytes(source, "a\n");
    auto src = std::make_unique<TFakeSourceOptions>();
    src->AfterConstruction();
    src->SetFileName(source);
    // The destination folder spelled differently from the source's.
    const QString current = dir.Path() + QStringLiteral("/sub/../x.csv");
    // sub/../orders.csv is the source, so _1 is added. The folder keeps its given spelling. With
    // tsv the name can't clash and stays plain.
    EXPECT_EQ(ProposeDestFileForSource(*src, false, current, QStringLiteral("csv")),
              dir.Path() + QStringLiteral("/sub/../orders_1.csv"));
    EXPECT_EQ(ProposeDestFileForSource(*src, false, current, QStringLiteral("tsv")),
              dir.Path() + QStringLiteral("/sub/../orders.tsv"));
    src->ItemName = QStringLiteral("Sales");
    // With true the name comes from ItemName instead of the source file.
    EXPECT_EQ(ProposeDestFileForSource(*src, true, current, QStringLiteral("csv")),
              dir.Path() + QStringLiteral("/sub/../sales.csv"));
}
