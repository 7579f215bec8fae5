#pragma once
// The program's hook for rtl::ProcessMessages: Qt's pending events are
// processed. Inside a wait for an answer (rtl::AnswerWait) the user's input
// (clicks, keys, the wheel, shortcuts) is refused: dropped, so that no
// action starts from inside a request that is under way, nor once it has
// ended; only the controls marked with AtenderEnEspera (the "Cancelar" of
// the work that waits) take it. Painting, timers and the window system's
// other events go on.
class QWidget;

namespace ProcesoMensajes {
void Procesar();
// `control` and what it holds take the user's input inside a wait too.
void AtenderEnEspera(QWidget* control);
// Whether `control` (or one that holds it) was so marked.
bool AtiendeEnEspera(const QWidget* control);
}  // namespace ProcesoMensajes
