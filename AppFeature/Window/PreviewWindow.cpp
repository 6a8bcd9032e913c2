#include "AppFeature/Window/PreviewWindow.hpp"

#include "AppFeature/Window/CloseWindowKeys.hpp"
#include "AppFeature/Window/PreviewContent.hpp"

#include "AppFeature/Text/AccessibleWidgets.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace ormivale {
namespace {

// The largest image the window shows at its own size; larger ones are decoded at a size that fits.
constexpr QSize imageRoom(1200, 900);

// How long the window, as it goes, waits for a read in progress to end. A read of a hung mount
// cannot be interrupted: its worker is then left to end alone, cut off from the window.
constexpr auto readEndBound = std::chrono::seconds(1);

// The image, made smaller to fit the window whatever its size, never larger than it is.
class FittedImage final : public QLabel {
public:
    void setImage(QPixmap image) {
        image_ = std::move(image);
        update();
    }
    QSize sizeHint() const override { return image_.size().boundedTo(imageRoom); }
    QSize minimumSizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QSize shown = image_.size();
        if (shown.width() > width() || shown.height() > height()) shown.scale(size(), Qt::KeepAspectRatio);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown), image_);
    }

private:
    QPixmap image_;
};

// Space and Escape close the preview, as Space opened it, whichever part has the focus: the text
// would take Space to scroll a page.
class ClosingKeys final : public QObject {
public:
    explicit ClosingKeys(QWidget* window) : QObject(window), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Space || key->key() == Qt::Key_Escape) && key->modifiers() == Qt::NoModifier) {
                window_->close();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
};

bool looksLikeText(const QByteArray& bytes) {
    if (bytes.contains('\0')) return false;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(bytes);
    // A cut in the middle of a character at the 64 KiB limit is not an error.
    return !decoder.hasError() || bytes.size() >= PreviewContent::textLimit;
}

} // namespace

PreviewContent previewContent(const URL& url, QImage* image) {
    PreviewContent content;
    // The path's own bytes reach the system calls: a name that is not UTF-8 would not come
    // back from a QString as it was.
    const std::string& path = url.path();
    content.title = displayText(url.lastPathComponent());
    struct stat item {};
    if (::lstat(path.c_str(), &item) != 0) {
        content.note = QStringLiteral("The item is no longer there.");
        return content;
    }
    const bool isLink = S_ISLNK(item.st_mode);
    if (S_ISREG(item.st_mode)) {
        // Not through a link put in its place since; a FIFO put there never blocks the open.
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        QFile file;
        if (descriptor >= 0 && !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
            ::close(descriptor);
        if (file.isOpen()) {
            // The name's extension first, as when reading by name; then the contents decide.
            QImageReader reader(&file, QByteArray::fromStdString(url.pathExtension()).toLower());
            if (reader.canRead()) {
                const QSize size = reader.size();
                if (size.isValid() && (size.width() > imageRoom.width() || size.height() > imageRoom.height()))
                    reader.setScaledSize(size.scaled(imageRoom, Qt::KeepAspectRatio));
                QImage read;
                if (reader.read(&read)) {
                    content.kind = PreviewContent::Kind::image;
                    if (image) *image = std::move(read);
                    return content;
                }
                content.note = QStringLiteral("The image can’t be shown: ") + reader.errorString();
            } else if (file.seek(0)) {
                const QByteArray bytes = file.read(PreviewContent::textLimit);
                if (looksLikeText(bytes)) {
                    content.kind = PreviewContent::Kind::text;
                    content.text = QString::fromUtf8(bytes);
                    if (file.size() > PreviewContent::textLimit)
                        content.note = QStringLiteral("Showing the first 64 KB.");
                    return content;
                }
            }
        }
    }
    // Size and date are those of what a link points to, when it points to something.
    struct stat target {};
    const bool hasTarget = ::stat(path.c_str(), &target) == 0;
    QStringList facts;
    facts << QStringLiteral("Name: ") + displayText(url.lastPathComponent());
    facts << QStringLiteral("Where: ") + displayText(url.deletingLastPathComponent().path());
    facts << QStringLiteral("Kind: ") +
                 (isLink ? QStringLiteral("Link") : S_ISDIR(item.st_mode) ? QStringLiteral("Folder") : QStringLiteral("File"));
    if (hasTarget && S_ISREG(target.st_mode)) {
        facts << QStringLiteral("Size: ") + QString::fromStdString(FileSizeFormatStyle{}.format(target.st_size));
        content.linkCount = target.st_nlink;
        content.allocatedSize = std::int64_t(target.st_blocks) * 512;
    }
    const QDateTime modified = hasTarget ? QDateTime::fromSecsSinceEpoch(target.st_mtim.tv_sec) : QDateTime();
    facts << QStringLiteral("Modified: ") + modified.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    content.text = facts.join(QLatin1Char('\n'));
    return content;
}

void nameKind(PreviewContent& content, const QString& kind) {
    if (content.kind != PreviewContent::Kind::facts) return;
    // The facts are lines of their own making: a name in them shows no line break.
    QStringList facts = content.text.split(QLatin1Char('\n'));
    for (QString& fact : facts)
        if (fact.startsWith(QStringLiteral("Kind: "))) fact = QStringLiteral("Kind: ") + displayText(kind);
    content.text = facts.join(QLatin1Char('\n'));
}

void nameSize(PreviewContent& content, std::int64_t mapSize) {
    if (content.kind != PreviewContent::Kind::facts) return;
    const FileSizeFormatStyle style;
    QString size = QStringLiteral("Size: ") + QString::fromStdString(style.format(mapSize));
    if (content.linkCount > 1)
        size += QStringLiteral(" (a share of %1 among %2 hard links)")
                    .arg(QString::fromStdString(style.format(content.allocatedSize)))
                    .arg(content.linkCount);
    QStringList facts = content.text.split(QLatin1Char('\n'));
    for (QString& fact : facts)
        if (fact.startsWith(QStringLiteral("Size: "))) fact = size;
    content.text = facts.join(QLatin1Char('\n'));
}

namespace {

std::optional<FileNode> previewedNode(const Explorer::State& state) {
    if (!state.quickLookURL || !state.root) return std::nullopt;
    const auto path = state.root->pathTo(*state.quickLookURL);
    if (!path) return std::nullopt;
    return state.root->nodeAt(*path);
}

} // namespace

std::optional<QString> previewedKind(const Explorer::State& state) {
    const auto node = previewedNode(state);
    if (!node) return std::nullopt;
    return QString::fromStdString(kindDescription(*node));
}

std::optional<std::int64_t> previewedSize(const Explorer::State& state) {
    const auto node = previewedNode(state);
    if (!node) return std::nullopt;
    return node->size();
}

void limitImageDecoding() { QImageReader::setAllocationLimit(PreviewContent::imageAllocationLimitMB); }

// What the window and its worker share: the item waiting to be read (only the newest one asked
// for), and the window to hand what was read to, which the window clears as it goes.
struct PreviewWindow::Reading {
    struct Request {
        URL url;
        std::optional<QString> kind;
        std::optional<std::int64_t> size;
        std::uint64_t number = 0;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Request> waiting;
    PreviewWindow* window = nullptr;
    bool ended = false;
    std::thread worker;

    static void work(const std::shared_ptr<Reading>& reading, const Reader& read) {
        std::unique_lock lock(reading->mutex);
        while (true) {
            reading->changed.wait(lock, [&] { return reading->waiting || !reading->window; });
            if (!reading->window) break;
            const Request request = std::move(*reading->waiting);
            reading->waiting.reset();
            lock.unlock();
            QImage image;
            PreviewContent content = read(request.url, &image);
            if (request.kind) nameKind(content, *request.kind);
            if (request.size) nameSize(content, *request.size);
            if (image.width() > imageRoom.width() || image.height() > imageRoom.height())
                image = image.scaled(imageRoom, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            lock.lock();
            // Posted to the window itself, never to the application: the window clears itself
            // here before it goes, and what was posted to it goes with it.
            if (!reading->window) break;
            QMetaObject::invokeMethod(
                reading->window,
                [window = reading->window, number = request.number, content = std::move(content),
                 image = std::move(image)]() mutable { window->present(number, std::move(content), image); },
                Qt::QueuedConnection);
        }
        reading->ended = true;
        reading->changed.notify_all();
    }
};

PreviewWindow::PreviewWindow(std::function<void()> closedByUser, QWidget* parent, Reader read)
    // A dialog of the main window, so that the window manager keeps it with that window
    // (transient for it); it still resizes and maximises as a window.
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                          Qt::WindowCloseButtonHint),
      closedByUser_(std::move(closedByUser)),
      read_(read ? std::move(read) : Reader(previewContent)), content_(std::make_unique<PreviewContent>()),
      reading_(std::make_shared<Reading>()) {
    reading_->window = this;
    readAsWindow(*this);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    imageArea_ = new QScrollArea(this);
    image_ = new FittedImage();
    readAs(*image_, QAccessible::Graphic);
    imageArea_->setWidget(image_);
    imageArea_->setWidgetResizable(true);
    imageArea_->setFrameShape(QFrame::NoFrame);
    imageArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    imageArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    auto* closingKeys = new ClosingKeys(this);
    for (QWidget* part : {static_cast<QWidget*>(imageArea_), static_cast<QWidget*>(text_)})
        part->installEventFilter(closingKeys);
    // Ctrl+W closes it as it closes the other windows.
    addCloseWindowAction(*this);
    note_ = new QLabel(this);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    layout->addWidget(imageArea_, 1);
    layout->addWidget(text_, 1);
    layout->addWidget(note_);
}

PreviewWindow::~PreviewWindow() {
    std::unique_lock lock(reading_->mutex);
    reading_->window = nullptr;
    reading_->waiting.reset();
    reading_->changed.notify_all();
    if (!reading_->worker.joinable()) return;
    const bool ended = reading_->changed.wait_for(lock, readEndBound, [&] { return reading_->ended; });
    lock.unlock();
    if (ended) reading_->worker.join();
    else reading_->worker.detach();
}

void PreviewWindow::show(const URL& url, const std::optional<QString>& kind, std::optional<std::int64_t> size) {
    if (path_ == url.path() && kind_ == kind && size_ == size && (isVisible() || isReading_)) return;
    path_ = url.path();
    kind_ = kind;
    size_ = size;
    isReading_ = true;
    std::lock_guard lock(reading_->mutex);
    // Replaces an item asked for earlier and not read yet: arrowing through large images reads
    // the one stopped at, not each one passed.
    reading_->waiting = Reading::Request{url, kind, size, ++request_};
    if (!reading_->worker.joinable())
        reading_->worker = std::thread([reading = reading_, read = read_] { Reading::work(reading, read); });
    reading_->changed.notify_all();
}

void PreviewWindow::present(std::uint64_t request, PreviewContent content, const QImage& image) {
    // Another item was asked for meanwhile, or none.
    if (request != request_ || !path_) return;
    isReading_ = false;
    *content_ = std::move(content);
    setWindowTitle(nameInSentence(content_->title) + QStringLiteral(" — Preview"));
    // What shows the item is read by the item's name.
    for (QWidget* part : {static_cast<QWidget*>(imageArea_), static_cast<QWidget*>(image_), static_cast<QWidget*>(text_)})
        part->setAccessibleName(content_->title);
    const bool isImage = content_->kind == PreviewContent::Kind::image;
    imageArea_->setVisible(isImage);
    text_->setVisible(!isImage);
    if (isImage) {
        static_cast<FittedImage*>(image_)->setImage(QPixmap::fromImage(image));
    } else {
        static_cast<FittedImage*>(image_)->setImage({});
        text_->setPlainText(content_->text);
    }
    note_->setVisible(content_->note.has_value());
    if (content_->note) note_->setText(*content_->note);
    QWidget::show();
    raise();
}

void PreviewWindow::dismiss() {
    path_.reset();
    kind_.reset();
    size_.reset();
    isReading_ = false;
    ++request_;
    {
        std::lock_guard lock(reading_->mutex);
        reading_->waiting.reset();
    }
    if (!isVisible()) return;
    isDismissing_ = true;
    close();
    isDismissing_ = false;
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (!isDismissing_ && closedByUser_) closedByUser_();
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    // Space and Escape close the preview, as they opened it.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace ormivale
