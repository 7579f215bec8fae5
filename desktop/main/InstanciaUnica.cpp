/*
 * Keeps one process per runtime folder by means of a file lock, and carries a short message to
 * that process over a local socket. The first start calls Adquirir and then Escuchar; a start that
 * gets false calls AvisarPrimera, whose text reaches NuevaConexion in the first and comes out as
 * the Levantar signal. The lock lasts while FHandle stays open.
 */
#include "desktop/main/InstanciaUnica.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

TInstanciaUnica::TInstanciaUnica(const QString& carpeta, QObject* parent)
    : QObject(parent),
      FCarpeta(carpeta.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : carpeta) {
    connect(&FServidor, &QLocalServer::newConnection, this, &TInstanciaUnica::NuevaConexion);
}

TInstanciaUnica::~TInstanciaUnica() {
    FServidor.close();
    if (FHandle >= 0) ::close(FHandle);  // releases the lock
}

bool TInstanciaUnica::Adquirir() {
    const QByteArray ruta = RutaBloqueo().toLocal8Bit();
    // The lock counts, not the file's existence, so a file left by a crashed run blocks nobody.
    // O_CLOEXEC keeps launched programs from inheriting the handle, and the lock with it.
    FHandle = ::open(ruta.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (FHandle < 0) return true;
    if (::flock(FHandle, LOCK_EX | LOCK_NB) != 0) {
        // Read before close(), which may change errno.
        const bool tomado = errno == EWOULDBLOCK;
        ::close(FHandle);
        FHandle = -1;
        if (tomado) return false;
        return true;
    }
    return true;
}

void TInstanciaUnica::Escuchar() {
    // The lock is ours, so a socket left at the name belongs to an instance
    // that ended without removing it.
    QLocalServer::removeServer(RutaSocket());
    // Must be set before listen() to take effect; it limits the socket to the same user.
    FServidor.setSocketOptions(QLocalServer::UserAccessOption);
    FServidor.listen(RutaSocket());
}

void TInstanciaUnica::NuevaConexion() {
    // One signal may stand for several waiting connections.
    while (QLocalSocket* s = FServidor.nextPendingConnection()) {
        connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        connect(s, &QLocalSocket::readyRead, this, [this, s] {
            if (s->readAll().contains("raise")) emit Levantar();
        });
    }
}

bool TInstanciaUnica::AvisarPrimera(int ms) {
    QDeadlineTimer limite(ms);
    while (!limite.hasExpired()) {
        QLocalSocket s;
        s.connectToServer(RutaSocket());
        // Each try waits between 1 and 100 ms within the overall limit: with 500 ms left it waits
        // 100, with 30 left it waits 30.
        if (s.waitForConnected(static_cast<int>(std::min<qint64>(100, std::max<qint64>(1, limite.remainingTime()))))) {
            s.write("raise\n");
            const bool escrito = s.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, limite.remainingTime())));
            s.disconnectFromServer();
            return escrito;
        }
        // A refused connection fails at once; the pause keeps the loop from spinning.
        QThread::msleep(50);
    }
    return false;
}
