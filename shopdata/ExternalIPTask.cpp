#include "shopdata/ExternalIPTask.h"

#include <mutex>

#include "shopdata/IPExterna.h"

namespace {
std::mutex gMutexTareas;
}  // namespace

void TExternalIPTask::Invoke() noexcept {
    try {
        std::lock_guard lock(gMutexTareas);
        if (IPExterna::ConsultarIPExterna(FDm) && FCompletion) FCompletion();
    } catch (...) {
        // Background work: nothing can act on it here.
    }
}
