// A drag source for the journeys: a small window that, when pressed, drags the file URL of its
// argument (the exact bytes of the path, percent-encoded) as a file manager would. The journey
// presses it with xdotool, moves the pointer to the target and releases. Prints the action the
// target accepted ("copy", "move", "link" or "ignored"), and ends a few seconds later.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

class DropSource final : public QWidget {
public:
    explicit DropSource(QByteArray path) : path_(std::move(path)) {
        setWindowTitle(QStringLiteral("Journey drag source"));
        setFixedSize(80, 80);
    }

protected:
    void mousePressEvent(QMouseEvent*) override {
        if (dragging_) return;
        dragging_ = true;
        auto* data = new QMimeData;
        const QByteArray url = "file://" + QUrl::toPercentEncoding(path_, "/") + "\r\n";
        data->setData(QStringLiteral("text/uri-list"), url);
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
        const char* name = action == Qt::CopyAction   ? "copy"
                           : action == Qt::MoveAction ? "move"
                           : action == Qt::LinkAction ? "link"
                                                      : "ignored";
        std::printf("%s\n", name);
        std::fflush(stdout);
        // The target asks for the data once the drop has landed: the source stays to answer.
        QTimer::singleShot(5000, qApp, &QApplication::quit);
    }

private:
    QByteArray path_;
    bool dragging_ = false;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: journey-drop-source PATH\n");
        return 2;
    }
    const QByteArray path(argv[1]);
    QApplication application(argc, argv);
    DropSource source(path);
    source.move(1180, 700); // beside the program's window, in a corner of the screen
    source.show();
    return QApplication::exec();
}
