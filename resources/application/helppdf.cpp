// Typesets the help document: reads the HTML source and writes an A4 PDF.
//
//   helppdf SOURCE.html OUTPUT.pdf
//
// Run at build time; needs no display (QT_QPA_PLATFORM=offscreen).

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr int kResolutionDpi = 300;
constexpr qreal kMarginMillimetres = 20;
constexpr int kBodyPointSize = 11;

} // namespace

int main(int argc, char **argv)
{
    // Comes before the argument count is checked because Qt removes its own options, such as
    // -platform, from argv. The fonts used below need it as well.
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: helppdf SOURCE.html OUTPUT.pdf\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "helppdf: cannot read %s\n", argv[1]);
        return 1;
    }

    QTextDocument document;
    QFont body = document.defaultFont();
    body.setPointSize(kBodyPointSize);
    document.setDefaultFont(body);
    // The bytes are decoded as UTF-8 whatever character set the HTML declares.
    document.setHtml(QString::fromUtf8(source.readAll()));

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    // The title comes from the HTML's title element, so it can be read only after setHtml().
    writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
    writer.setCreator(QStringLiteral("DupFinder"));
    // Sets the device units per inch: a margin of 20 mm is 20 / 25.4 * 300, about 236 units, and
    // 11-point type about 46.
    writer.setResolution(kResolutionDpi);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginMillimetres, kMarginMillimetres, kMarginMillimetres,
                                               kMarginMillimetres),
                                     QPageLayout::Millimeter));
    document.print(&writer);
    return QFile::exists(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
}
