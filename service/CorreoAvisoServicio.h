#pragma once
// The notice e-mail as the service runs it. The service's notice-mail timer
// calls AlVencerTimer on the main thread: it hands one send of the pending
// notices (TEnviarCorreoTask) to the task pool and returns at once, so that
// no timer and no job ever waits for the SMTP server. While a send of this
// object is queued or running a tick starts none: the lines wait in the
// file for the next tick.
//
// The send itself is the data module's; built for the service, a refused
// sign-in writes only its first advice line and opens no browser. The data
// module and the pool must outlive the sends started here (the host waits
// for the pool before it frees the data module).
#include <atomic>
#include <functional>
#include <memory>

#include "platform/rtl/TaskPool.h"

class TPrestaShopServerData;

class TCorreoAvisoServicio {
public:
    explicit TCorreoAvisoServicio(TPrestaShopServerData& dm, rtl::TaskPool& pool = rtl::TaskPool::Default());

    // True when a send was started, false when the previous one is still
    // on its way.
    bool AlVencerTimer();
    bool EnviandoCorreo() const { return FEnCurso->load(); }
    // Runs each send inside `envoltorio` (the host's job lock, so that no
    // send runs beside a job); set before the first tick.
    using TEnvoltorio = std::function<void(const std::function<void()>& envio)>;
    void SetEnvoltorio(TEnvoltorio envoltorio) { FEnvoltorio = std::move(envoltorio); }

private:
    TPrestaShopServerData& FDm;
    rtl::TaskPool& FPool;
    TEnvoltorio FEnvoltorio;
    // Shared with the send, which may end after this object is gone.
    std::shared_ptr<std::atomic<bool>> FEnCurso = std::make_shared<std::atomic<bool>>(false);
};
