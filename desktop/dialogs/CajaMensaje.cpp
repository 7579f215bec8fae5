#include "desktop/dialogs/CajaMensaje.h"

#include "shopdata/TextoRespuesta.h"

std::unique_ptr<QMessageBox> TCajaMensaje::Crear(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                                                 const std::string& texto, QMessageBox::StandardButtons botones,
                                                 QMessageBox::StandardButton defecto) {
    auto caja = std::make_unique<QMessageBox>(icono, titulo, QString(), botones, padre);
    caja->setTextFormat(Qt::PlainText);
    caja->setText(QString::fromStdString(TextoRespuesta::Recortado(texto)));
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
