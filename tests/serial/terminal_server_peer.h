// A terminal server in the test: it listens on 127.0.0.1, takes one
// connection and plays the server's side of tcp:// or rfc2217://, with the
// answers a test asks for. It runs on a thread of its own, so that an opening
// that waits for its answers can be tried from the test's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TerminalServerPeer {
public:
    enum class Answers {
        Agree,          // agrees the COM port option, sets what it is asked
        OtherBaudRate,  // sets 9600 baud whatever it is asked
        NoComPort,      // refuses the COM port option
        Silent,         // accepts the connection and never says anything
        CloseAtOnce,    // closes each connection as soon as it is made
        DeviceInUse,    // says so in plain text and closes, as ser2net does
        DeviceInUseLate,  // the same, only once the client has sent something
    };

    TerminalServerPeer(Answers answers, bool telnet);
    ~TerminalServerPeer();
    TerminalServerPeer(const TerminalServerPeer&) = delete;
    TerminalServerPeer& operator=(const TerminalServerPeer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // The data the client sent (Telnet taken out), once count bytes have come
    // (fails the test after 10 s).
    std::vector<std::uint8_t> Data(std::size_t count);
    // Everything the client sent, as it came over the wire.
    std::vector<std::uint8_t> Wire();
    // How many purge requests for the server's receive buffer came.
    int Purges();
    // Sends data to the client, IAC doubled when telnet.
    void Send(const std::vector<std::uint8_t>& data);
    // Sends bytes as they are.
    void SendRaw(const std::vector<std::uint8_t>& bytes);
    // Sends pattern over and over, as fast as the client takes it, until the
    // client sends data or `most` has passed: true when the client's data
    // ended it.
    bool FloodUntilData(const std::vector<std::uint8_t>& pattern, std::chrono::seconds most);
    // Closes the connection.
    void Hangup();
    // Resets the connection (a close with nothing lingering: TCP RST).
    void Reset();

private:
    void Serve();
    void Handle(const std::vector<std::uint8_t>& command);

    Answers m_answers;
    bool m_telnet;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<int> m_client{-1};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_reset{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::uint8_t> m_data;
    std::vector<std::uint8_t> m_wire;
    int m_purges = 0;
    std::thread m_thread;
};
