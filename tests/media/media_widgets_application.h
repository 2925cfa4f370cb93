#pragma once

#include <gtest/gtest.h>

#include <QApplication>

namespace perchlight::testing {

// The card tests need a QApplication (widgets), while the service tests in
// this binary make do with a QGuiApplication created on first use. A global
// environment creates the QApplication before any test runs, so whichever
// test comes first, the one application object is a widgets application.
class WidgetsApplicationEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        if (QCoreApplication::instance() != nullptr) return;
        static int argc = 1;
        static char name[] = "test_media";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
};

}  // namespace perchlight::testing
