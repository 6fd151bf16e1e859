// Test helper: reads back what the HTML log file gained since the helper was made.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

class LogCapture {
public:
    LogCapture();

    // Raw bytes appended to the log file since construction.
    std::string text() const;
    // Occurrences of a substring in text().
    int count(const std::string& needle) const;

    struct Entry {
        std::string level; // "info", "warning" or "error"
        std::string message; // as written, markup escaped
    };
    // The list items appended since construction.
    std::vector<Entry> entries() const;

private:
    long long start_;
};

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// A fresh, empty folder for one test in the system's temporary folder.
std::string MakeTempFolder(const std::string& name);

// Removes every folder MakeTempFolder made in this process; a passing run calls it at exit.
void RemoveTempFolders();

} // namespace testing_support
