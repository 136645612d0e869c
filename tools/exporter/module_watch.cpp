#include "tools/exporter/module_watch.h"

ModuleWatch::ModuleWatch(std::wstring portText, std::string portLabel,
                         std::chrono::milliseconds minInterval)
    : m_line(std::move(portText)), m_minInterval(minInterval) {
    m_snapshot.port = std::move(portLabel);
    m_thread = std::thread([this] { Run(); });
}

ModuleWatch::~ModuleWatch() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_line.Stop();
    m_wake.notify_all();
    m_thread.join();
    for (const Done& done : m_waiting) done(m_snapshot);
}

void ModuleWatch::Want(Done done) {
    std::unique_lock lock(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!m_reading && !m_stopping && m_lastStart && now - *m_lastStart < m_minInterval) {
        const ModuleSnapshot recent = m_snapshot;
        lock.unlock();
        done(recent);
        return;
    }
    m_waiting.push_back(std::move(done));
    if (!m_reading && !m_stopping) {
        m_reading = true;
        m_wake.notify_all();
    }
}

void ModuleWatch::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_reading; });
        if (m_stopping) return;
        m_lastStart = std::chrono::steady_clock::now();
        lock.unlock();
        ModuleReading reading = m_line.Read();
        const double endSeconds =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        lock.lock();
        if (reading.failure) ++m_snapshot.errors[*reading.failure];
        if (reading.up) m_snapshot.lastSuccessSeconds = endSeconds;
        m_snapshot.reading = std::move(reading);
        ++m_snapshot.readings;
        m_reading = false;
        std::vector<Done> waiting;
        waiting.swap(m_waiting);
        const ModuleSnapshot snapshot = m_snapshot;
        lock.unlock();
        for (const Done& done : waiting) done(snapshot);
        lock.lock();
    }
}
