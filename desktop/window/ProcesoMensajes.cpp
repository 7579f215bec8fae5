#include "desktop/window/ProcesoMensajes.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/rtl/Reporter.h"

namespace ProcesoMensajes {
void Procesar() {
    QCoreApplication::processEvents(rtl::AnswerPending() ? QEventLoop::ExcludeUserInputEvents
                                                         : QEventLoop::AllEvents);
}
}  // namespace ProcesoMensajes
