#pragma once
// The service's job thread: the jobs that the timers hand over run here, one
// after the other, in the order they were handed over, so that the loop's
// thread stays free for the other timers, the watchdog and the stop request
// while a job runs.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TColaTrabajos {
public:
    TColaTrabajos();
    // Detener.
    ~TColaTrabajos();
    TColaTrabajos(const TColaTrabajos&) = delete;
    TColaTrabajos& operator=(const TColaTrabajos&) = delete;

    // Queues the work; ignored once Detener has been called.
    void Encolar(std::function<void()> trabajo);
    // Accepts no more work, drops what is still queued, waits for the work
    // that runs and ends the thread.
    void Detener();
    // Waits until nothing is queued or running (tests).
    void EsperarVacia();

private:
    void Trabajar();

    std::mutex FMutex;
    std::condition_variable FDespertar;
    std::condition_variable FVacia;
    std::deque<std::function<void()>> FCola;
    bool FEnCurso = false;
    bool FDeteniendo = false;
    std::thread FHilo;
};
