#include "AppFeature/Window/PreviewWindow.hpp"

#include "AppFeature/Window/PreviewContent.hpp"

#include "AppFeature/Text/DisplayText.hpp"
#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <thread>

namespace ormivale {
namespace {

QString localPath(const URL& url) { return QString::fromStdString(url.path()); }

// The largest image the window shows at its own size; larger ones are scaled down while read.
constexpr QSize imageRoom(1200, 900);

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
    const QString path = localPath(url);
    const QFileInfo info(path);
    content.title = displayText(url.lastPathComponent());
    if (!info.exists() && !info.isSymLink()) {
        content.note = QStringLiteral("The item is no longer there.");
        return content;
    }
    if (info.isFile() && !info.isSymLink()) {
        QImageReader::setAllocationLimit(PreviewContent::imageAllocationLimitMB);
        QImageReader reader(path);
        if (reader.canRead()) {
            QImage read;
            if (reader.read(&read)) {
                content.kind = PreviewContent::Kind::image;
                if (image) *image = std::move(read);
                return content;
            }
            content.note = QStringLiteral("The image can’t be shown: ") + reader.errorString();
        } else {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray bytes = file.read(PreviewContent::textLimit);
                if (looksLikeText(bytes)) {
                    content.kind = PreviewContent::Kind::text;
                    content.text = QString::fromUtf8(bytes);
                    if (info.size() > PreviewContent::textLimit)
                        content.note = QStringLiteral("Showing the first 64 KB.");
                    return content;
                }
            }
        }
    }
    QStringList facts;
    facts << QStringLiteral("Name: ") + displayText(url.lastPathComponent());
    facts << QStringLiteral("Where: ") + displayText(url.deletingLastPathComponent().path());
    facts << QStringLiteral("Kind: ") +
                 (info.isSymLink() ? QStringLiteral("Link") : info.isDir() ? QStringLiteral("Folder") : QStringLiteral("File"));
    if (info.isFile()) facts << QStringLiteral("Size: ") + QString::fromStdString(FileSizeFormatStyle{}.format(info.size()));
    facts << QStringLiteral("Modified: ") + info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    content.text = facts.join(QLatin1Char('\n'));
    return content;
}

PreviewWindow::PreviewWindow(std::function<void()> closedByUser, QWidget* parent, Reader read)
    : QWidget(parent, Qt::Window), closedByUser_(std::move(closedByUser)),
      read_(read ? std::move(read) : Reader(previewContent)), content_(std::make_unique<PreviewContent>()) {
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    imageArea_ = new QScrollArea(this);
    image_ = new QLabel();
    image_->setAlignment(Qt::AlignCenter);
    imageArea_->setWidget(image_);
    imageArea_->setWidgetResizable(true);
    imageArea_->setAlignment(Qt::AlignCenter);
    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    note_ = new QLabel(this);
    note_->setTextFormat(Qt::PlainText);
    note_->setWordWrap(true);
    layout->addWidget(imageArea_, 1);
    layout->addWidget(text_, 1);
    layout->addWidget(note_);
}

PreviewWindow::~PreviewWindow() = default;

void PreviewWindow::show(const URL& url) {
    if (path_ == url.path() && (isVisible() || isReading_)) return;
    path_ = url.path();
    isReading_ = true;
    const std::uint64_t request = ++request_;
    // A thread of its own, never waited for: a read stuck on a hung mount must not hold up the
    // window, nor the application's end.
    std::thread([read = read_, url, request, window = QPointer<PreviewWindow>(this)] {
        QImage image;
        PreviewContent content = read(url, &image);
        if (image.width() > imageRoom.width() || image.height() > imageRoom.height())
            image = image.scaled(imageRoom, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr) return;
        QMetaObject::invokeMethod(
            application,
            [window, request, content = std::move(content), image = std::move(image)]() mutable {
                if (window) window->present(request, std::move(content), image);
            },
            Qt::QueuedConnection);
    }).detach();
}

void PreviewWindow::present(std::uint64_t request, PreviewContent content, const QImage& image) {
    // Another item was asked for meanwhile, or none.
    if (request != request_ || !path_) return;
    isReading_ = false;
    *content_ = std::move(content);
    setWindowTitle(content_->title + QStringLiteral(" — Preview"));
    const bool isImage = content_->kind == PreviewContent::Kind::image;
    imageArea_->setVisible(isImage);
    text_->setVisible(!isImage);
    if (isImage) {
        image_->setPixmap(QPixmap::fromImage(image));
    } else {
        image_->clear();
        text_->setPlainText(content_->text);
    }
    note_->setVisible(content_->note.has_value());
    if (content_->note) note_->setText(*content_->note);
    QWidget::show();
    raise();
}

void PreviewWindow::dismiss() {
    path_.reset();
    isReading_ = false;
    ++request_;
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
