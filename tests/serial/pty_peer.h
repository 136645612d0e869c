// A pseudo-terminal for the tests: our code opens the slave side as its port,
// the test plays the module on the master side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

Bytes BytesOf(const std::string& text);

class PtyPeer {
public:
    PtyPeer();                      // slave unlocked, not opened, cooked
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    const std::string& slavePath() const { return m_slavePath; }
    std::wstring slaveName() const { return {m_slavePath.begin(), m_slavePath.end()}; }
    int master() const { return m_master; }

    void Write(const Bytes& bytes) const;
    // Reads exactly count bytes, failing the test if they take longer than 10 s.
    Bytes Read(std::size_t count) const;
    // Closes the master side: the slave hangs up.
    void HangUp();

private:
    int m_master = -1;
    std::string m_slavePath;
};

// Bytes waiting in the input of an open descriptor.
int PendingInput(int fd);
// Waits until at least count bytes wait in fd's input (bounded, fails the test otherwise).
void WaitForPendingInput(int fd, int count);
// Waits until nothing waits in fd's input any more.
void WaitUntilInputTaken(int fd);
// Waits until the slave side of the pseudo-terminal whose master is given
// holds its input back until count characters wait (its VMIN).
void WaitForWakeAt(int master, int count);

// Whether an outsider can take the lock our opening holds on path.
bool CanLockFromOutside(const std::string& path);
// The tty's exclusive-use flag, as an outsider sees it.
bool IsExclusive(const std::string& path);
// Descriptors open in this process.
int OpenDescriptorCount();
