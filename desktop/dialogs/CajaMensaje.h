#pragma once
// The program's message boxes. Their text may come from a shop, the update
// server or an exception that carries their words, so it is always shown as
// plain text (markup appears as written, never as a link or an image) and
// cut to a readable length.
#include <QMessageBox>
#include <QString>
#include <memory>
#include <string>

class QWidget;

class TCajaMensaje {
public:
    // The box, not yet shown (the widget tests look at it).
    static std::unique_ptr<QMessageBox> Crear(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                                              const std::string& texto,
                                              QMessageBox::StandardButtons botones = QMessageBox::Ok,
                                              QMessageBox::StandardButton defecto = QMessageBox::NoButton);

    static void Error(QWidget* padre, const QString& titulo, const std::string& texto);
    static void Aviso(QWidget* padre, const QString& titulo, const std::string& texto);
    static void Informacion(QWidget* padre, const QString& titulo, const std::string& texto);
    static QMessageBox::StandardButton Pregunta(
        QWidget* padre, const QString& titulo, const std::string& texto,
        QMessageBox::StandardButtons botones = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defecto = QMessageBox::NoButton);
    static QMessageBox::StandardButton Mostrar(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                                               const std::string& texto, QMessageBox::StandardButtons botones,
                                               QMessageBox::StandardButton defecto);
};
