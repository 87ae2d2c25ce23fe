// Draws the player's skins and placeholder cover into a folder, with the Qt
// resource file that lists them:
//
//     skin_generator <output folder>
//
// Run at build time (offscreen), so that the images are made again from this
// code and none is kept in the repository.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <functional>
#include <vector>

#include "platform/runtime/types.h"
#include "platform/ui_kit/skin.h"
#include "tools/skin_generator/skin_images.h"

namespace {

// One output skin: the file it is written to, the kind and name given to encode_skin, and the
// routine that draws its images.
struct SkinFile {
    char const* file_name;
    runtime::Text kind;
    runtime::Text name;
    std::function<std::vector<QImage>()> draw;
};

// Encodes the image as PNG in memory through a QBuffer over a QByteArray, then copies those bytes
// into a ByteSet.
runtime::ByteSet png_bytes(QImage const& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return runtime::ByteSet(data.begin(), data.end());
}

bool write_file(QDir const& folder, QString const& name, QByteArray const& bytes)
{
    QFile file(folder.filePath(name));
    // The file is written successfully only when it opens and the write reports every byte, so a
    // short write also counts as failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}

int main(int argc, char** argv)
{
    // The GUI application is created before anything else, because drawing text with fonts later
    // requires it.
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin_generator <output folder>\n");
        // Exit status 2 marks a wrong command line; every write failure below returns 1.
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") creates the folder and any missing parents, and also succeeds when the folder
    // already exists.
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "skin_generator: cannot make %s\n", argv[1]);
        return 1;
    }

    // The qrc lists the files in this order. Some entries share the same kind and name and differ
    // only in their file and images.
    std::vector<SkinFile> const skins = {
        { "window.skin", "窗口", "默认颜色窗口", skin_generator::window_images },
        { "caption_buttons.skin", "标题按钮", "默认颜色标题按钮", skin_generator::caption_button_images },
        { "trash_button.skin", "按钮", "默认颜色按钮.ex", skin_generator::trash_button_images },
        { "next_button.skin", "按钮", "默认颜色按钮.ex", skin_generator::next_button_images },
        { "close_button.skin", "控制按钮", "默认颜色控制按钮", skin_generator::close_button_images },
        { "play_pause_button.skin", "超级按钮", "默认颜色超级按钮", skin_generator::play_pause_images },
        { "heart_button.skin", "超级按钮", "默认颜色超级按钮", skin_generator::heart_images },
        { "progress_bar.skin", "进度条", "默认颜色进度条", skin_generator::progress_bar_images },
        { "cover_frame.skin", "外形框", "默认颜色外形框", skin_generator::cover_frame_images },
    };

    QByteArray resources = "<RCC>\n  <qresource prefix=\"/skins\">\n";
    for (auto const& skin : skins) {
        std::vector<runtime::ByteSet> images;
        for (QImage const& image : skin.draw())
            images.push_back(png_bytes(image));
        // Every skin carries the same single metadata pair, naming this tool as its maker.
        runtime::ByteSet bytes = ui_kit::encode_skin(skin.kind, skin.name, { { "made_by", "skin_generator" } }, images);
        if (!write_file(folder, skin.file_name, QByteArray(reinterpret_cast<char const*>(bytes.data()), bytes.size()))) {
            std::fprintf(stderr, "skin_generator: cannot write %s\n", skin.file_name);
            return 1;
        }
        // A file is added to the resource list only after it has been written.
        resources += QByteArray("    <file>") + skin.file_name + "</file>\n";
    }
    resources += "  </qresource>\n  <qresource prefix=\"/pictures\">\n"
                 "    <file>placeholder_cover.jpg</file>\n  </qresource>\n</RCC>\n";

    // The cover is saved as JPEG with quality 88.
    if (!skin_generator::placeholder_cover().save(folder.filePath(QStringLiteral("placeholder_cover.jpg")), "JPEG", 88)) {
        std::fprintf(stderr, "skin_generator: cannot write placeholder_cover.jpg\n");
        return 1;
    }
    // Written last: the build waits for this file, so it stands for all of them.
    if (!write_file(folder, QStringLiteral("window_skins.qrc"), resources)) {
        std::fprintf(stderr, "skin_generator: cannot write window_skins.qrc\n");
        return 1;
    }
    return 0;
}
