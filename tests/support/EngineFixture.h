#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Engine.h"

namespace pillars::test {

constexpr float kStep = 1.0f / 60.0f;

// An engine stepped at the fixed 60 Hz of headless runs.
class EngineTest : public ::testing::Test {
protected:
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            engine.step(kStep);
        }
    }
    GameObject& make(const std::string& name, GameObject* parent = nullptr) {
        GameObjectDef def;
        def.name = name;
        def.parent = parent;
        return engine.createObject(def);
    }

    // Declared before the engine, which outlives the test body and reports
    // its last hooks into it on teardown.
    std::vector<std::string> journal;
    Engine engine;
};

// Writes each hook it sees into a shared journal as "name:hook".
class Recorder : public ComponentBase<Recorder> {
public:
    Recorder() = default;
    Recorder(std::vector<std::string>* journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}

    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override { note("start"); }
    void update() override { note("update"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }

    void note(const std::string& what) {
        if (journal_ != nullptr) {
            journal_->push_back(name_ + ":" + what);
        }
    }

private:
    std::vector<std::string>* journal_ = nullptr;
    std::string name_;
};

}  // namespace pillars::test
