#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "framework/ui/UModal.h"

namespace {

// One application object for the widgets of every test of this executable.
class TApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { FApp = std::make_unique<QApplication>(FArgc, FArgv); }
    void TearDown() override {
        SetModalHook({});
        FApp.reset();
    }

private:
    int FArgc = 1;
    char FArg0[9] = "quorlane";
    char* FArgv[2] = {FArg0, nullptr};
    std::unique_ptr<QApplication> FApp;
};
[[maybe_unused]] ::testing::Environment* const kApplication =
    ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

}  // namespace
