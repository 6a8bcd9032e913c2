#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace ormivale {

struct InstanceRequest;

// The running application's ear for later starts: reads one request per connection from
// processes of the same user and answers whether it was taken.
//
// It listens and answers on a thread of its own, so a later start gets its answer at once
// however busy the main thread is (reading a large settings file, drawing a large scan); the
// main thread gets each taken request when it next turns to its events.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    // Whether the application takes a request. Runs on the server's thread: it may look at the
    // disk, never at the application.
    using Check = std::function<bool(const InstanceRequest&)>;
    // Gives a taken request to the application, on the thread that made the server.
    using Handler = std::function<void(const InstanceRequest&)>;

    InstanceServer(Check check, Handler handler, QObject* parent = nullptr);
    // Stops listening; no request reaches the handler afterwards.
    ~InstanceServer() override;

    // Listens at the path, replacing a socket left by a process that ended (the caller holds the
    // instance lock, so no live one is there). The message says why it cannot listen.
    bool listen(const std::string& socketPath, std::string* message);

    // How many times the listening thread has woken so far; a listener that waits for nothing
    // wakes seldom.
    size_t wakeups() const;

private:
    struct Listener;
    Check check_;
    Handler handler_;
    std::unique_ptr<Listener> listener_;
};

} // namespace ormivale
