/*
 * Runs the mail task in the pool, at most one at a time per object: a timer that expires meanwhile
 * gets false.
 */
#include "service/CorreoAvisoServicio.h"

#include "shopdata/EnviarCorreoTask.h"
#include "shopdata/PrestaShopServerData.h"

TCorreoAvisoServicio::TCorreoAvisoServicio(TPrestaShopServerData& dm, rtl::TaskPool& pool) : FDm(dm), FPool(pool) {}

bool TCorreoAvisoServicio::AlVencerTimer() {
    bool libre = false;
    // Test and set in one step, so two callers cannot both start a task.
    if (!FEnCurso->compare_exchange_strong(libre, true)) return false;
    auto tarea = std::make_shared<TEnviarCorreoTask>(FDm);
    FPool.Run([tarea, enCurso = FEnCurso, envoltorio = FEnvoltorio] {
        try {
            if (envoltorio)
                envoltorio([&tarea] { tarea->Invoke(); });
            else
                tarea->Invoke();
        } catch (...) {
        }
        // Outside the try, so a task that throws also frees the flag.
        enCurso->store(false);
    });
    return true;
}
