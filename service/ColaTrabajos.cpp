/*
 * One worker thread takes jobs from a queue; FMutex guards the queue and both flags, FDespertar
 * wakes the worker and FVacia those who wait for it to be idle.
 */
#include "service/ColaTrabajos.h"

TColaTrabajos::TColaTrabajos() : FHilo([this] { Trabajar(); }) {}

TColaTrabajos::~TColaTrabajos() { Detener(); }

void TColaTrabajos::Encolar(std::function<void()> trabajo) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FDeteniendo) return;
        FCola.push_back(std::move(trabajo));
    }
    FDespertar.notify_one();
}

void TColaTrabajos::Detener() {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FDeteniendo = true;
        FCola.clear();
    }
    FDespertar.notify_all();
    FVacia.notify_all();
    // Must not be reached from a job: the thread would be joining itself.
    if (FHilo.joinable()) FHilo.join();
}

void TColaTrabajos::EsperarVacia() {
    std::unique_lock<std::mutex> lock(FMutex);
    FVacia.wait(lock, [this] { return (FCola.empty() && !FEnCurso) || FDeteniendo; });
}

void TColaTrabajos::Trabajar() {
    for (;;) {
        std::function<void()> trabajo;
        {
            std::unique_lock<std::mutex> lock(FMutex);
            FDespertar.wait(lock, [this] { return FDeteniendo || !FCola.empty(); });
            if (FDeteniendo) return;
            trabajo = std::move(FCola.front());
            FCola.pop_front();
            // Set under the lock that empties the queue, so EsperarVacia cannot take a job about
            // to start for idleness.
            FEnCurso = true;
        }
        // An exception leaving the thread's function would end the process.
        try {
            trabajo();
        } catch (...) {
        }
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FEnCurso = false;
        }
        FVacia.notify_all();
    }
}
