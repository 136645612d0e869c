// The exporter's first line on its standard error, "hvx5170-exporter:
// listening on 127.0.0.1:PORT": where the tests and the benchmarks reach it
// once it is ready.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

// The port the line names; none when the line says something else.
inline std::optional<std::uint16_t> ListeningPortIn(const std::string& line) {
    const std::size_t colon = line.rfind(':');
    if (line.find(": listening on ") == std::string::npos || colon == std::string::npos) return std::nullopt;
    return static_cast<std::uint16_t>(std::stoul(line.substr(colon + 1)));
}

// The same, read from a descriptor up to the first newline (then `line`
// holds what it said).
inline std::optional<std::uint16_t> ReadListeningPort(int fd, std::string& line) {
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n') line += c;
    return ListeningPortIn(line);
}
