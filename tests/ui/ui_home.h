// The fixture every test of the running application starts from: its own
// XDG_DATA_HOME, removed afterwards, and the alerts it raised, recorded
// instead of shown.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alert.h"

class UiHomeTest : public ::testing::Test {
protected:
    std::string home;
    std::vector<std::string> alerts;

    void SetUp() override {
        char name[] = "/tmp/vornak-ui-XXXXXX";
        const char *made = mkdtemp(name);
        ASSERT_NE(made, nullptr);
        home = made;
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        alert_set_hook([this](const std::string &title, const std::string &text) {
            alerts.push_back(title + ": " + text);
        });
    }
    void TearDown() override {
        alert_set_hook(nullptr);
        (void)std::system(("rm -rf '" + home + "'").c_str());
    }
};
