#pragma once
// One desktop program per user session: a lock file held for the whole run
// and a local socket beside it, both in the session's runtime folder. A
// second start finds the lock taken, hands "raise" to the first through the
// socket and ends; the first brings its main window to the front.
#include <QLocalServer>
#include <QObject>
#include <QString>

class TInstanciaUnica : public QObject {
    Q_OBJECT
public:
    // carpeta: the session's runtime folder; empty takes the standard one
    // ($XDG_RUNTIME_DIR, or a private folder that Qt makes).
    explicit TInstanciaUnica(const QString& carpeta = QString(), QObject* parent = nullptr);
    ~TInstanciaUnica() override;

    // true when this is the first instance: it holds the lock from now on.
    // A lock file that cannot be opened counts as no other instance. Needs
    // no application object, so a later start ends without one.
    bool Adquirir();
    // The first instance listens for later starts (needs the application
    // object and its event loop).
    void Escuchar();
    // For a later start: hands "raise" to the first instance, trying for at
    // most `ms` milliseconds (the first may still be starting); true when
    // delivered.
    bool AvisarPrimera(int ms = 800);

    QString RutaBloqueo() const { return FCarpeta + "/ShopSyncGui.lock"; }
    QString RutaSocket() const { return FCarpeta + "/ShopSyncGui.socket"; }

signals:
    // A later start asked for the main window.
    void Levantar();

private:
    void NuevaConexion();

    QString FCarpeta;
    int FHandle = -1;
    QLocalServer FServidor;
};
