#pragma once
// Shared set-up of the in-process GUI tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shell/window_record.h"
#include "toolkit/types.h"

namespace quillon::testing {

// Opens the program's toolkit with its real configuration and hooks, without
// entering the message loop.
void open_program();
// Runs the event loop until nothing is pending (and `ms` more milliseconds).
void pump(int ms = 0);

// A test window: a document or child window with a record whose handlers
// append what they see to `log`.
struct Probe {
    std::string name;
    tk::Win win = nullptr;
    WindowRecord record;
    std::vector<std::string> log;
    short closeResult = 1;
};

// Every probe's entries in the order they happened, as "name: entry".
std::vector<std::string>& sequence();
// Set when the program asked the toolkit to end.
bool& ended();

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A document window with a record of `kind` whose every slot logs.
    Probe& make_document(short kind, const std::string& title = "probe");
    Probe& make_child(Probe& parent, short kind, const std::string& name = "child");
    std::vector<std::unique_ptr<Probe>> probes;
};

}  // namespace quillon::testing
