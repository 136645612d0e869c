// A TCP connection to a terminal server, made within a bound: the name is
// looked up and each of its addresses tried until the time is up.
#pragma once

#include <chrono>
#include <string>

#include "serial/network/network_address.h"

using SteadyTime = std::chrono::steady_clock::time_point;

// The connected socket (non-blocking, close-on-exec, TCP_NODELAY), or -1
// with *error (an errno value) and *reason (for people: "Connection refused",
// "Name or service not known", "Connection timed out").
int ConnectBefore(const NetworkAddress& address, SteadyTime deadline, int* error, std::string* reason);

// How long opening a network port may take in all: look-up, connection and
// the line's negotiation. Tests shorten it.
std::chrono::milliseconds NetworkOpenBound();
void SetNetworkOpenBound(std::chrono::milliseconds bound);
