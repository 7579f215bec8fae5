#pragma once
// SIGTERM and SIGINT end the program as "Salir" does (a session that ends,
// a service manager that stops it), and end the waits for a shop under way
// as their "Cancelar" does (TEsperaCancelable::CancelarTodas). Installed after the data module: the
// database client library takes both signals for itself when it loads, and
// would otherwise keep the program running.
#include <QObject>

class QSocketNotifier;

class TSenalesTerminacion : public QObject {
    Q_OBJECT
public:
    explicit TSenalesTerminacion(QObject* parent = nullptr);
    ~TSenalesTerminacion() override;

signals:
    void Terminar();

private:
    QSocketNotifier* FAviso = nullptr;
};
