#include "desktop/window/ProcesoMensajes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QVariant>
#include <QWidget>

#include "platform/rtl/Reporter.h"

namespace ProcesoMensajes {

namespace {

constexpr const char* kPropiedad = "atiendeEnEspera";

bool EsEntradaDelUsuario(QEvent::Type tipo) {
    switch (tipo) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// Installed on the application while the events of a wait are processed.
// The window system's windows pass: they hand the event on to the widget
// under the pointer or with the focus, which is judged then.
class TFiltroEspera : public QObject {
public:
    bool eventFilter(QObject* destino, QEvent* evento) override {
        if (!EsEntradaDelUsuario(evento->type())) return false;
        if (destino->isWindowType() && evento->type() != QEvent::Shortcut) return false;
        const auto* control = qobject_cast<const QWidget*>(destino);
        return !(control && AtiendeEnEspera(control));
    }
};

}  // namespace

void Procesar() {
    if (!rtl::AnswerPending()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    auto* aplicacion = QCoreApplication::instance();
    if (!aplicacion) return;
    // Another thread has no window of its own: there is no input to refuse.
    if (QThread::currentThread() != aplicacion->thread()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    TFiltroEspera filtro;
    aplicacion->installEventFilter(&filtro);
    try {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    } catch (...) {
        aplicacion->removeEventFilter(&filtro);
        throw;
    }
    aplicacion->removeEventFilter(&filtro);
}

void AtenderEnEspera(QWidget* control) {
    if (control) control->setProperty(kPropiedad, true);
}

bool AtiendeEnEspera(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (w->property(kPropiedad).toBool()) return true;
    return false;
}

}  // namespace ProcesoMensajes
