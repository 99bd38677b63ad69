// The suite's environment: one Qt application (on the offscreen platform unless another is chosen), the codec
// libraries loaded as the program loads them, and the event pump installed.
#include "codecs/bindings/codec_libraries.h"
#include "gui/event_pump.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace {

class TGuiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        FApplication = std::make_unique<QApplication>(FArgc, FArgv);
        QApplication::setApplicationName("Quillaphonetix");
        QApplication::setStyle("Fusion");
        LoadCodecLibraries();
        InstallEventPump(
            [](const std::exception& E) { ADD_FAILURE() << "queued call raised: " << E.what(); });
    }

    void TearDown() override {
        RemoveEventPump();
        UnloadCodecLibraries();
        FApplication.reset();
    }

private:
    int FArgc = 1;
    char FName[10] = "gui_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApplication;
};

[[maybe_unused]] const auto* const Registered = ::testing::AddGlobalTestEnvironment(new TGuiEnvironment);

} // namespace
