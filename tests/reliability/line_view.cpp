#include "tests/reliability/line_view.h"

#include <chrono>
#include <thread>

void LineView::SleepMs(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
