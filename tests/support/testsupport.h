#pragma once
// Helpers shared by the test programs.
#include <string>

// A private folder for this test program's files, removed at exit.
const std::string& OrvTestTempDir();
// Absolute path of a fixture under tests/data.
std::string OrvTestData(const std::string& relative);
// Empties the error queue and returns the message numbers that were queued.
std::string OrvTestQueuedIds();
