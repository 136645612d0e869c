#include "tests/reliability/connected_line.h"

#include <chrono>
#include <thread>

void OpenWhenPresent(Hvx5170UtilAppCore& app, const std::wstring& name) {
    while (app.OpenComPort(name) != 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
