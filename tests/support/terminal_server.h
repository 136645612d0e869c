// Debian's ser2net in front of the simulator's line, on 127.0.0.1: a raw TCP
// accepter and a telnet(rfc2217) accepter, from a generated configuration.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

// What ser2net does with the client holding the device when another one
// connects: kickolduser: true (the newcomer takes the device) or false (the
// newcomer is turned away with "Port's device already in use").
enum class OldUser { Kicked, Kept };

class Ser2netProgram {
public:
    // Serves device (the simulator's link) on two free ports.
    Ser2netProgram(const std::filesystem::path& dir, const std::string& device,
                   OldUser oldUser = OldUser::Kicked);
    ~Ser2netProgram();
    Ser2netProgram(const Ser2netProgram&) = delete;
    Ser2netProgram& operator=(const Ser2netProgram&) = delete;

    // Ends the server (its connections close with it) / starts it again on the same ports.
    void Stop();
    void Start();

    pid_t Pid() const { return m_pid; }   // -1 while stopped
    std::uint16_t RawPort() const { return m_rawPort; }
    std::uint16_t TelnetPort() const { return m_telnetPort; }
    std::wstring RawUrl() const;
    std::wstring TelnetUrl() const;

    // Waits until the server no longer holds device open: it closes its
    // side of the line a moment after its client hangs up. False when it
    // still holds it at the deadline.
    bool WaitForRelease(const std::string& device, std::chrono::seconds deadline = std::chrono::seconds(10)) const;

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_config;
    std::uint16_t m_rawPort = 0;
    std::uint16_t m_telnetPort = 0;
    pid_t m_pid = -1;
};

// A port on 127.0.0.1 where nothing listens now: bound, then given up.
std::uint16_t UnusedLoopbackPort();

// The ser2net configuration for one device: low latency (no character delay,
// no Nagle on the accepters), kickolduser as oldUser says.
std::string Ser2netConfig(const std::string& device, std::uint16_t rawPort, std::uint16_t telnetPort,
                          OldUser oldUser = OldUser::Kicked);
