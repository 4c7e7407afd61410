#include <gtest/gtest.h>

#include <functional>

#include "framework/core/URttiUtil.h"
#include "support/TestSupport.h"

namespace {

class TOwnerProbe : public TObject {
    QUORLANE_CLASS(TOwnerProbe)
};

// A class created for an owner; it also has a parameterless constructor.
class TOwnedPart : public TObject {
    QUORLANE_CLASS(TOwnedPart)
public:
    TOwnedPart() = default;
    explicit TOwnedPart(TObject* owner) : Owner(owner) {}
    void AfterConstruction() override { Constructed = true; }
    TObject* Owner = nullptr;
    bool Constructed = false;
};

// Only a constructor that takes the owner.
class TOwnerOnlyPart : public TObject {
    QUORLANE_CLASS(TOwnerOnlyPart)
public:
    explicit TOwnerOnlyPart(TObject* owner) : Owner(owner) {}
    TObject* Owner;
};

class TPlainPart : public TObject {
    QUORLANE_CLASS(TPlainPart)
};

TEST(RttiUtil, CreateComponentPassesTheOwner) {
    TRttiUtil::RegisterComponentType<TOwnedPart>();
    TRttiUtil::RegisterComponentType<TOwnerOnlyPart>();
    TOwnerProbe owner;

    auto part = TRttiUtil::CreateComponentAs<TOwnedPart>(QStringLiteral("UOwnedPart.TOwnedPart"), &owner);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Owner, &owner);
    EXPECT_TRUE(part->Constructed);

    // The parameterless constructor serves CreateObject; a class without one cannot.
    auto plain = TRttiUtil::CreateObjectAs<TOwnedPart>(QStringLiteral("UOwnedPart.TOwnedPart"));
    EXPECT_EQ(plain->Owner, nullptr);
    EXPECT_TRUE(plain->Constructed);
    EXPECT_TRUE(TRttiUtil::IsRegistered(QStringLiteral("UOwnerOnlyPart.TOwnerOnlyPart")));
    auto only = TRttiUtil::CreateComponentAs<TOwnerOnlyPart>(QStringLiteral("UOwnerOnlyPart.TOwnerOnlyPart"), &owner);
    EXPECT_EQ(only->Owner, &owner);
    EXPECT_EQ(
        testsupport::ExceptionMessage([] { TRttiUtil::CreateObject(QStringLiteral("UOwnerOnlyPart.TOwnerOnlyPart")); }),
        "Can not find class type: UOwnerOnlyPart.TOwnerOnlyPart");
}

TEST(RttiUtil, CreateComponentFailures) {
    TRttiUtil::RegisterType<TPlainPart>();
    TRttiUtil::RegisterComponentType<TOwnedPart>();
    TOwnerProbe owner;
    struct Case {
        std::function<void()> Call;
        const char* Message;
    };
    const Case cases[] = {
        {[&] { TRttiUtil::CreateComponent(QStringLiteral("UMissingPart.TMissingPart"), &owner); },
         "Can not find class type: UMissingPart.TMissingPart"},
        {[&] { TRttiUtil::CreateComponent(QStringLiteral("UPlainPart.TPlainPart"), &owner); },
         "Can not create class type with an owner: UPlainPart.TPlainPart"},
        {[&] { TRttiUtil::CreateComponentAs<TPlainPart>(QStringLiteral("UOwnedPart.TOwnedPart"), &owner); },
         "Cast Error: TObject to TPlainPart, Real type: TOwnedPart"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testsupport::ExceptionMessage(c.Call), c.Message);
    // With no owner a class without an owner's constructor is made as by CreateObject.
    auto plain = TRttiUtil::CreateComponentAs<TPlainPart>(QStringLiteral("UPlainPart.TPlainPart"), nullptr);
    EXPECT_NE(plain, nullptr);
    EXPECT_EQ(testsupport::ExceptionMessage(
                  [] { TRttiUtil::CreateComponent(QStringLiteral("UMissingPart.TMissingPart"), nullptr); }),
              "Can not find class type: UMissingPart.TMissingPart");
}

}  // namespace
