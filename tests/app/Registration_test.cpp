/*
 * Registers the program's classes twice, then checks that the registry still works by name:
 * objects are created from qualified names and must lead back to the same names. A session object
 * factory is then asked for an executor, source options and destinations by file name or type
 * name. Registration has to come first, and the factory is completed by AfterConstruction and
 * installed as the global one before its first request.
 */
#include <gtest/gtest.h>

#include "app/URegisterAll.h"
#include "framework/app/UConvertSessionExecutor.h"
#include "framework/core/URttiUtil.h"
#include "framework/model/UDestOptions.h"
#include "framework/model/UDestSetContainOptions.h"
#include "framework/model/UQuorlaneSessionObjectFactory.h"
#include "formats/txt/UTxtSourceOptions.h"

namespace {

// The program registers once at start-up (the test main does the same); a
// second registration changes nothing.
TEST(Registration, EveryClassOnceAndAgainHarmlessly) {
    RegisterAll();
    RegisterAll();
    for (const char* name : {"UTxtSourceOptions.TTxtSourceOptions", "UIniSourceOptions.TIniSourceOptions",
                             "UFolderChoiceOptions.TFolderChoiceOptions", "UTxtExportOptions.TTxtExportOptions",
                             "UExcelFolderContainOptions.TExcelFolderContainOptions", "UConvertItem.TConvertItem",
                             "UConvertSessionExecutor.TConvertSessionExecutor"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(TRttiUtil::IsRegistered(QString::fromLatin1(name)));
        auto obj = TRttiUtil::CreateObject(QString::fromLatin1(name));
        EXPECT_EQ(TRttiUtil::QualifiedNameOf(obj->ClassName()), QString::fromLatin1(name));
    }

    TQuorlaneSessionObjectFactory f;
    f.AfterConstruction();
    struct TScope {
        // Saved takes the old global when scope is declared, before the assignment below replaces
        // it. As scope is declared after f, it is destroyed first, so the global never points at a
        // dead factory.
        TSessionObjectFactory* Saved = SessionObjectFactory;
        ~TScope() { SessionObjectFactory = Saved; }
    } scope;
    SessionObjectFactory = &f;
    EXPECT_NE(dynamic_cast<TConvertSessionExecutor*>(f.NewExecutor(QStringLiteral("a.qlx")).get()), nullptr);
    EXPECT_NE(dynamic_cast<TTxtSourceOptions*>(f.NewSourceOptions(QStringLiteral("Csv")).get()), nullptr);
    // The direct creators: the file destination and the folder container.
    EXPECT_EQ(f.NewDestOptions(QStringLiteral("Txt"))->ClassName(), QStringLiteral("TFileDestOptions"));
    EXPECT_EQ(f.NewDestSetContainOptions(QStringLiteral("Txt"))->ClassName(), QStringLiteral("TFolderContainOptions"));
    EXPECT_EQ(f.NewDestSetContainOptions(QStringLiteral("Excel"))->ClassName(),
              QStringLiteral("TExcelFolderContainOptions"));
}

}  // namespace
