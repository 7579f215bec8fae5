#pragma once
// Waits for a state a program shows, not for a time: the condition is asked
// again every few milliseconds until it holds or the limit, which only keeps
// a hung program from hanging the test, has passed.
#include <chrono>
#include <functional>
#include <thread>

namespace testsupport {

inline bool Esperar(const std::function<bool()>& condicion, std::chrono::milliseconds limite) {
    const auto fin = std::chrono::steady_clock::now() + limite;
    while (!condicion()) {
        if (std::chrono::steady_clock::now() > fin) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace testsupport
