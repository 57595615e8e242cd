#pragma once

// What a child process or the bench's redis-server has spent, and the percentile of a sample,
// for the network benches that run servers beside them.
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace benchsupport {

// User and system CPU seconds of a process.
inline double CpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Commands Redis has processed so far, through redis-cli.
inline double RedisCommands(uint16_t port) {
    const std::string command = "redis-cli -p " + std::to_string(port) + " info stats 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return 0;
    char line[256];
    double total = 0;
    while (std::fgets(line, sizeof line, pipe)) {
        if (std::sscanf(line, "total_commands_processed:%lf", &total) == 1) break;
    }
    pclose(pipe);
    return total;
}

// The value below which `share` of the sample lies (0.5: the median); 0 for no sample.
inline double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(share * static_cast<double>(values.size() - 1))];
}

}  // namespace benchsupport
