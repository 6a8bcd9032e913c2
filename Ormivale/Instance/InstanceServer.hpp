#pragma once

#include <QObject>

#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace ormivale {

struct InstanceRequest;

// The running application's ear for later starts: reads one request per connection from
// processes of the same user and answers whether it was taken.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    // Gives a request to the application; true when it was taken.
    using Handler = std::function<bool(const InstanceRequest&)>;

    explicit InstanceServer(Handler handler, QObject* parent = nullptr);
    ~InstanceServer() override;

    // Listens at the path, replacing a socket left by a process that ended (the caller holds the
    // instance lock, so no live one is there). The message says why it cannot listen.
    bool listen(const std::string& socketPath, std::string* message);

private:
    void accept();
    void read(QLocalSocket* socket);

    Handler handler_;
    QLocalServer* server_;
};

} // namespace ormivale
