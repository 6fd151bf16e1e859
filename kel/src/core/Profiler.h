// Named timing records of the hardware benchmarks, measured with the performance counter.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "win32/types.h"

namespace kel {

struct ProfileRecord {
    std::string name;
    int line = 0;
    double elapsed = 0.0;
    int64_t startCounter = 0;
    int64_t endCounter = 0;
    HANDLE thread = nullptr;
    int64_t ticksPerMs = 1;
    DWORD_PTR savedAffinity = 0;

    void begin();
    // Whole milliseconds since begin() so far, on the same counter; the pass goes on.
    int64_t sinceBegin() const;
    // Whole milliseconds since begin(); also printed as "name:elapsed".
    float end();
};

class Profiler {
public:
    static Profiler& instance();

    // The record of that name, created with the given line when absent; records are never deleted.
    ProfileRecord* getRecord(const std::string& name, int line);

private:
    Profiler() = default;
    std::map<std::string, ProfileRecord> records_;
};

} // namespace kel
