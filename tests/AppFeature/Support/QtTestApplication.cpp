#include "AppFeature/Support/QtTestApplication.hpp"

#include <QApplication>
#include <QDir>
#include <QFont>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One application object for the whole test program, on the offscreen platform, with a fixed
// font so that measured text is the same on every machine.
class QtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "AppFeatureTests";
        static char* argv[] = {name, nullptr};
        application_ = std::make_unique<QApplication>(argc, argv);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(13);
        QApplication::setFont(font);
    }

    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QApplication> application_;
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace

namespace ormivale::testing {

QString saveTestImage(const QImage& image, const QString& name) {
    const QString folder = QStringLiteral(ORMIVALE_TEST_BINARY_DIR "/images");
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    image.save(path);
    return path;
}

} // namespace ormivale::testing
