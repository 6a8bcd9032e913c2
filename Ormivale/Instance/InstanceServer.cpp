#include "Ormivale/Instance/InstanceServer.hpp"

#include "Ormivale/Instance/InstanceRequest.hpp"

#include "OrmivaleCore/Foundation/Log.hpp"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace ormivale {
namespace {

const Log log("SingleInstance");

// A request is a short line; anything longer is not from us.
constexpr qint64 requestByteLimit = 1 << 20;
constexpr std::chrono::seconds requestPatience(10);

bool isFromThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
        return false;
    }
    return credentials.uid == ::getuid();
}

} // namespace

InstanceServer::InstanceServer(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &InstanceServer::accept);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const std::string& socketPath, std::string* message) {
    const QString path = QString::fromStdString(socketPath);
    QLocalServer::removeServer(path);
    if (server_->listen(path)) return true;
    if (message) *message = server_->errorString().toStdString();
    return false;
}

void InstanceServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!isFromThisUser(*socket)) {
            log.error("A process of another user tried to reach this application; it was turned away");
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // A later start writes its request at once; a connection that says nothing is let go.
        QTimer::singleShot(requestPatience, socket, [socket] { socket->abort(); });
        if (socket->bytesAvailable() > 0) read(socket);
    }
}

void InstanceServer::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > requestByteLimit) socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(requestByteLimit);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const auto request = InstanceRequest::decoded(std::string_view(line.constData(), size_t(line.size())));
    const bool taken = request && handler_(*request);
    if (!request) log.error("A later start sent a request this version does not understand");
    socket->write(taken ? "accepted\n" : "refused\n");
    socket->flush();
    socket->disconnectFromServer();
}

} // namespace ormivale
