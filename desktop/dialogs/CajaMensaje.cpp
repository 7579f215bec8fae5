#include "desktop/dialogs/CajaMensaje.h"

#include "shopdata/TextoRespuesta.h"

namespace {

// A run of this many characters without a blank gets a break opportunity
// (an invisible zero-width space), so that a line without blanks (a shop's
// long token or a page of one line) wraps inside the box instead of making
// it as wide as the screen.
constexpr int kTramoSinCorte = 60;

QString ConCortes(const QString& texto) {
    QString r;
    r.reserve(texto.size() + texto.size() / kTramoSinCorte);
    int tramo = 0;
    for (const QChar c : texto) {
        if (c.isSpace()) {
            tramo = 0;
        } else if (++tramo > kTramoSinCorte && !c.isLowSurrogate()) {
            r += QChar(0x200B);
            tramo = 1;
        }
        r += c;
    }
    return r;
}

}  // namespace

std::unique_ptr<QMessageBox> TCajaMensaje::Crear(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                                                 const std::string& texto, QMessageBox::StandardButtons botones,
                                                 QMessageBox::StandardButton defecto) {
    auto caja = std::make_unique<QMessageBox>(icono, titulo, QString(), botones, padre);
    caja->setTextFormat(Qt::PlainText);
    caja->setText(ConCortes(QString::fromStdString(TextoRespuesta::Recortado(texto))));
    if (defecto != QMessageBox::NoButton) caja->setDefaultButton(defecto);
    return caja;
}

QMessageBox::StandardButton TCajaMensaje::Mostrar(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                                                  const std::string& texto, QMessageBox::StandardButtons botones,
                                                  QMessageBox::StandardButton defecto) {
    const auto caja = Crear(padre, icono, titulo, texto, botones, defecto);
    caja->exec();
    return caja->standardButton(caja->clickedButton());
}

void TCajaMensaje::Error(QWidget* padre, const QString& titulo, const std::string& texto) {
    Mostrar(padre, QMessageBox::Critical, titulo, texto, QMessageBox::Ok, QMessageBox::NoButton);
}

void TCajaMensaje::Aviso(QWidget* padre, const QString& titulo, const std::string& texto) {
    Mostrar(padre, QMessageBox::Warning, titulo, texto, QMessageBox::Ok, QMessageBox::NoButton);
}

void TCajaMensaje::Informacion(QWidget* padre, const QString& titulo, const std::string& texto) {
    Mostrar(padre, QMessageBox::Information, titulo, texto, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton TCajaMensaje::Pregunta(QWidget* padre, const QString& titulo, const std::string& texto,
                                                   QMessageBox::StandardButtons botones,
                                                   QMessageBox::StandardButton defecto) {
    return Mostrar(padre, QMessageBox::Question, titulo, texto, botones, defecto);
}
