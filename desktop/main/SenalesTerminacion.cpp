#include "desktop/main/SenalesTerminacion.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "desktop/window/EsperaCancelable.h"

namespace {

int gTuberia[2] = {-1, -1};

void AlRecibir(int) {
    const char c = 1;
    // Async-signal-safe: one byte to the pipe; the event loop does the rest.
    [[maybe_unused]] const ssize_t r = ::write(gTuberia[1], &c, 1);
}

}  // namespace

TSenalesTerminacion::TSenalesTerminacion(QObject* parent) : QObject(parent) {
    if (gTuberia[0] < 0 && ::pipe2(gTuberia, O_CLOEXEC | O_NONBLOCK) != 0) return;
    FAviso = new QSocketNotifier(gTuberia[0], QSocketNotifier::Read, this);
    connect(FAviso, &QSocketNotifier::activated, this, [this] {
        char c[16];
        while (::read(gTuberia[0], c, sizeof c) > 0) {
        }
        // The signal may come during a wait for a shop (this runs inside
        // it): the wait ends as by "Cancelar", and every later one at once,
        // so the program does not stay inside a request that may last
        // minutes after its window is gone.
        TEsperaCancelable::CancelarTodas();
        emit Terminar();
    });
    struct sigaction sa {};
    sa.sa_handler = &AlRecibir;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

TSenalesTerminacion::~TSenalesTerminacion() {
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}
