#pragma once
// A window's request held by a shop that accepts it and does not answer
// (TTiendaRetenida), driven as the user would: once the shop holds the
// request, a click on another window of the program (refused), a repaint of
// the window and timer ticks (the event loop turns), then a click on the
// window's "Cancelar", each through the window system's queue. The result
// says what was seen; the action that waits returns once its work ended.
//
// A window that blocks its thread for the whole request never reaches the
// click on "Cancelar": a guard lets the held request go after a long
// while, so that such a window fails the checks instead of hanging the
// test (the checks never depend on that time: on a window that waits as it
// should, the guard never acts).
#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "desktop/window/ProcesoMensajes.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/TiendaRetenida.h"

namespace esperaventana {

// A click of the user's as the window system delivers it: through the
// event queue, which the program's message processing handles.
inline void ClickDelUsuario(QWidget* w, QPoint donde = {}) {
    if (donde.isNull()) donde = w->rect().center();
    QWindow* ventana = w->window()->windowHandle();
    const QPointF local = w->mapTo(w->window(), donde);
    const QPointF global = w->mapToGlobal(donde);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        ventana, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        ventana, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease);
}

// Counts the paint events of a widget.
class TPinturas : public QObject {
public:
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++n;
        return false;
    }
};

struct TResultado {
    bool retenida = false;        // the shop held the request
    bool esperando = false;       // inside an rtl::AnswerWait then
    bool cancelarActivo = false;  // the window's "Cancelar" was enabled then
    bool pintada = false;         // the window painted again during the hold
    int ticks = 0;                // a timer's ticks during the hold
    int clicsAjenos = 0;          // clicks on another window carried out (during or after)
    bool cancelada = false;       // "Cancelar" was clicked
    bool acabadaPorCancelar = false;  // the work ended while the shop still held the request
};

// Ticks that show the event loop turning during the hold, before the click
// on "Cancelar".
constexpr int kTicksMinimos = 5;

// `ventana`: the window that waits; `cancelar`: its "Cancelar" (null: the
// `cancelar` function is called instead of a click, for a termination
// request); `accion`: what starts the work and returns when it has ended.
inline TResultado EsperarYCancelar(QWidget& ventana, TTiendaRetenida& retenida, QWidget* cancelar,
                                   const std::function<void()>& accion,
                                   const std::function<void()>& alCancelar = {}) {
    TResultado r;
    const rtl::ProcessMessagesHook anterior = rtl::SetProcessMessagesHook(&ProcesoMensajes::Procesar);
    ventana.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&ventana));
    // Another window of the program: its button must not take the click.
    QPushButton otra(QStringLiteral("Otra ventana"));
    otra.move(ventana.geometry().right() + 20, ventana.geometry().top());
    otra.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&otra));
    QObject::connect(&otra, &QPushButton::clicked, [&r] { ++r.clicsAjenos; });
    TPinturas pinturas;
    ventana.installEventFilter(&pinturas);

    // The guard (see above).
    std::mutex m;
    std::condition_variable cv;
    bool fin = false;
    std::atomic<bool> soltadaPorGuardia{false};
    std::thread guardia([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(90), [&] { return fin; })) {
            soltadaPorGuardia = true;
            retenida.Soltar();
        }
    });

    int fase = 0, pintadas = 0;
    QTimer reloj;
    reloj.setInterval(10);
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        if (fase == 0 && !retenida.EsperarRetenida(std::chrono::seconds(0))) return;
        if (fase == 0) {
            fase = 1;
            r.retenida = true;
            r.esperando = rtl::AnswerPending();
            r.cancelarActivo = cancelar && cancelar->isEnabled();
            ClickDelUsuario(&otra);
            pintadas = pinturas.n;
            ventana.update();
            return;
        }
        if (fase == 1) {
            ++r.ticks;
            if (pinturas.n > pintadas) r.pintada = true;
            if (!r.pintada || r.ticks < kTicksMinimos) return;
            fase = 2;
            r.cancelada = true;
            if (cancelar)
                ClickDelUsuario(cancelar);
            else if (alCancelar)
                alCancelar();
        }
    });
    reloj.start();
    accion();
    reloj.stop();
    {
        std::lock_guard<std::mutex> lock(m);
        fin = true;
    }
    cv.notify_all();
    guardia.join();
    r.acabadaPorCancelar = r.cancelada && !soltadaPorGuardia;
    // Whatever the queue still holds is handled by now.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ventana.removeEventFilter(&pinturas);
    rtl::SetProcessMessagesHook(anterior);
    return r;
}

// What every wait must have shown.
inline void ComprobarEsperaCancelada(const TResultado& r) {
    ASSERT_TRUE(r.retenida);
    EXPECT_TRUE(r.esperando);
    EXPECT_TRUE(r.pintada);
    EXPECT_GE(r.ticks, kTicksMinimos);
    EXPECT_EQ(r.clicsAjenos, 0);
    EXPECT_TRUE(r.cancelada);
    EXPECT_TRUE(r.acabadaPorCancelar);
    EXPECT_FALSE(rtl::AnswerPending());
}

}  // namespace esperaventana
