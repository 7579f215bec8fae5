#pragma once
// The program's hook for rtl::ProcessMessages: Qt's pending events are
// processed; inside a wait for an answer (rtl::AnswerWait) the user's input
// (clicks, keys) stays queued until the wait is over, so that no action is
// started from inside a request that is under way. Painting, timers and the
// window system's other events go on.
namespace ProcesoMensajes {
void Procesar();
}  // namespace ProcesoMensajes
