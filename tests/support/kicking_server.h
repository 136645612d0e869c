// A terminal server in the test: it relays one client at a time between a
// TCP port on 127.0.0.1 and a device (the simulator's line), as ser2net's raw
// accepter does, and can knock its client off with ser2net's kick notice, as
// ser2net does for a new user when the port has kickolduser set. Real ser2net
// closes the old connection without the notice (seen with 4.3), so the notice
// itself needs a server of the test's own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class KickingServer {
public:
    explicit KickingServer(std::string device);
    ~KickingServer();
    KickingServer(const KickingServer&) = delete;
    KickingServer& operator=(const KickingServer&) = delete;

    // tcp://127.0.0.1:PORT
    std::string Url() const;
    // How many clients have connected so far.
    int Clients();
    // Waits until the count-th client has connected; false after 20 s.
    bool WaitForClients(int count);
    // Sends the client "kicked off, new user is coming", closes its
    // connection and gives the device up; returns once that is done.
    void Kick();

private:
    void Serve();
    void Drop();

    std::string m_device;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    int m_client = -1;
    int m_line = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_clients = 0;
    bool m_kick = false;
    std::thread m_thread;
};
