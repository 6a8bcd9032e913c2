/*
 * Checks what previewContent makes of an item on disk: a picture, the start of a text, or a list
 * of facts, with a note where something has to be explained. The tests write their own items into
 * a temporary folder and then ask for them by URL. The kind, text and note come back in the
 * result, while a decoded picture is delivered through the image pointer; calls that expect no
 * picture pass nullptr.
 */
#include "AppFeature/Window/PreviewContent.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

TEST(PreviewContent, ShowsImagesTextOrFactsAndNeverRunsAnything) {
    TemporaryFolder folder;
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(folder.path() + "/photo.png")));
    folder.writeFile("notes.txt", std::string("first line\nsecond line\n"));
    folder.writeFile("long.log", std::string(100'000, 'a'));
    // The literal is split because E would be read as another hex digit of the escape. The length
    // is given because the string would otherwise end at the first zero byte: 4 bytes of
    // signature, 3 zeros and 6 letters make the 13 that the facts report below.
    folder.writeFile("program.bin", std::string("\x7f" "ELF\0\0\0binary", 13));
    // A script is text: it is shown, never run.
    folder.writeFile("run.sh", std::string("#!/bin/sh\ntouch " + folder.path() + "/ran\n"));
    folder.makeFolder("Inside");

    QImage image;
    auto content = previewContent(URL::fileURL(folder.path() + "/photo.png"), &image);
    EXPECT_EQ(content.kind, PreviewContent::Kind::image);
    EXPECT_EQ(image.size(), QSize(40, 30));

    content = previewContent(URL::fileURL(folder.path() + "/notes.txt"), nullptr);
    EXPECT_EQ(content.kind, PreviewContent::Kind::text);
    EXPECT_EQ(content.text, QStringLiteral("first line\nsecond line\n"));
    EXPECT_FALSE(content.note);

    content = previewContent(URL::fileURL(folder.path() + "/long.log"), nullptr);
    EXPECT_EQ(content.kind, PreviewContent::Kind::text);
    // The file's 100,000 letters exceed the limit, so the text is cut to exactly textLimit
    // characters and the note says so. The short file above is shown whole and has no note.
    EXPECT_EQ(content.text.size(), PreviewContent::textLimit);
    EXPECT_EQ(content.note, QStringLiteral("Showing the first 64 KB."));

    content = previewContent(URL::fileURL(folder.path() + "/program.bin"), nullptr);
    EXPECT_EQ(content.kind, PreviewContent::Kind::facts);
    EXPECT_TRUE(content.text.startsWith(QStringLiteral("Name: program.bin\n")));
    EXPECT_TRUE(content.text.contains(QStringLiteral("Size: 13 bytes")));

    content = previewContent(URL::fileURL(folder.path() + "/run.sh"), nullptr);
    EXPECT_EQ(content.kind, PreviewContent::Kind::text);
    // The script's one command would create this file, so its absence shows that the preview did
    // not run it.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/ran"));

    content = previewContent(URL::fileURL(folder.path() + "/Inside", true), nullptr);
    EXPECT_EQ(content.kind, PreviewContent::Kind::facts);
    EXPECT_TRUE(content.text.contains(QStringLiteral("Kind: Folder")));

    content = previewContent(URL::fileURL(folder.path() + "/gone.txt"), nullptr);
    EXPECT_EQ(content.note, QStringLiteral("The item is no longer there."));
}

// A name that is not UTF-8 (here a folder's) reaches the disk as its bytes: the preview reads the
// item as Open, Copy Path and Move to Trash find it.
TEST(PreviewContent, ReadsAnItemByItsPathsBytes) {
    TemporaryFolder folder;
    // The byte 0xFF never occurs in UTF-8, so the name cannot pass through a text conversion
    // unchanged. The literal is split because the b of "byte" is a hex digit too.
    const std::string odd = "odd/bad\xff" "byte";
    folder.makeFolder("odd");
    folder.makeFolder(odd);
    folder.writeFile(odd + "/f2.bin", std::string("\x7f" "ELF\0\0\0binary", 13));
    folder.writeFile(odd + "/notes.txt", std::string("first line\n"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture is encoded in memory and written as bytes, because QImage::save takes its path
    // as a QString, which cannot carry the lone byte 0xE9 of the file name.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    folder.writeFile(odd + "/caf\xe9.png", std::string_view(png.constData(), size_t(png.size())));

    auto content = previewContent(URL::fileURL(folder / (odd + "/f2.bin")), nullptr);
    EXPECT_EQ(content.kind, PreviewContent::Kind::facts);
    // The message reads the note's value, which happens only when the check fails, that is, when
    // there is a note.
    EXPECT_FALSE(content.note) << content.note->toStdString();
    EXPECT_TRUE(content.text.contains(QStringLiteral("Size: 13 bytes"))) << content.text.toStdString();

    content = previewContent(URL::fileURL(folder / (odd + "/notes.txt")), nullptr);
    EXPECT_EQ(content.kind, PreviewContent::Kind::text);
    EXPECT_EQ(content.text, QStringLiteral("first line\n"));

    QImage image;
    content = previewContent(URL::fileURL(folder / (odd + "/caf\xe9.png")), &image);
    EXPECT_EQ(content.kind, PreviewContent::Kind::image);
    EXPECT_EQ(image.size(), QSize(40, 30));
}

// An image larger than the preview is decoded at the size the preview shows, never whole.
TEST(PreviewContent, AnImageIsDecodedAtThePreviewsSize) {
    TemporaryFolder folder;
    // The longer side is brought down to 1200 and the proportions are kept: 3000 × 1000 is scaled
    // by 0.4 to 1200 × 400. A picture that is already smaller is not enlarged.
    const struct {
        const char* name;
        QSize size;
        QSize decoded;
    } cases[] = {
        {"large.png", {2400, 1800}, {1200, 900}},
        {"wide.jpg", {3000, 1000}, {1200, 400}},
        {"small.png", {300, 200}, {300, 200}},
    };
    for (const auto& c : cases) {
        QImage picture(c.size, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const std::string path = folder.path() + "/" + c.name;
        ASSERT_TRUE(picture.save(QString::fromStdString(path))) << c.name;
        QImage image;
        const auto content = previewContent(URL::fileURL(path), &image);
        EXPECT_EQ(content.kind, PreviewContent::Kind::image) << c.name;
        EXPECT_EQ(image.size(), c.decoded) << c.name;
    }
}

TEST(PreviewContent, AnImageTooLargeToDecodeShowsWhy) {
    TemporaryFolder folder;
    // A valid header claiming 20000 × 20000 grey pixels: 400 MB to decode, above the limit.
    const std::string path = folder.path() + "/huge.pgm";
    // The file holds 20,000 bytes of pixels, one row of the 20,000 it claims, so the test needs no
    // huge file: the size in the header is what counts.
    folder.writeFile("huge.pgm", std::string("P5\n20000 20000\n255\n") + std::string(20000, '\0'));
    QImage image;
    const auto content = previewContent(URL::fileURL(path), &image);
    EXPECT_NE(content.kind, PreviewContent::Kind::image);
    EXPECT_TRUE(image.isNull());
    // The note is optional, so it has to be present before its text is read.
    ASSERT_TRUE(content.note);
    EXPECT_TRUE(content.note->startsWith(QStringLiteral("The image can’t be shown")));
}

} // namespace
} // namespace ormivale
