/*
 * Checks the conversion between file URLs and paths in both directions. A table of URLs goes
 * through pathFromFileUrl, which must give no value for those that name no local file; then paths
 * go through fileUrlFromPath and back and must return unchanged.
 */
#include "platform/FileUrl.h"
#include "platform/Path.h"

#include <gtest/gtest.h>

#include <optional>

using platform::fileUrlFromPath;
using platform::pathFromBytes;
using platform::pathFromFileUrl;

namespace {

auto rowName = [](const auto &info) { return std::string(info.param.name); };

struct UrlCase {
    const char *name;
    QByteArray url;
    // Held as bytes so that a row can expect a path that isn't UTF-8.
    std::optional<QByteArray> pathBytes;
};

class FileUrlToPath : public ::testing::TestWithParam<UrlCase> {};

TEST_P(FileUrlToPath, LocalFilesOnly)
{
    const auto path = pathFromFileUrl(GetParam().url);
    ASSERT_EQ(path.has_value(), GetParam().pathBytes.has_value());
    // The ASSERT has shown that both sides agree, so the expected path can be dereferenced here.
    if (path) {
        EXPECT_EQ(*path, pathFromBytes(*GetParam().pathBytes));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, FileUrlToPath,
    ::testing::Values(UrlCase{"EmptyHost", "file:///home/u/a.jpg", "/home/u/a.jpg"},
                      UrlCase{"Localhost", "file://localhost/p/a", "/p/a"},
                      UrlCase{"NoAuthority", "file:/p/a", "/p/a"},
                      UrlCase{"SchemeInCapitals", "FILE:///p", "/p"},
                      UrlCase{"EscapedSpace", "file:///p/a%20b", "/p/a b"},
                      UrlCase{"Utf8Name", "file:///p/caf%C3%A9", "/p/caf\xc3\xa9"},
                      UrlCase{"NotUtf8Name", "file:///p/caf%E9", "/p/caf\xe9"},
                      UrlCase{"WebLink", "https://example.org/a.jpg", std::nullopt},
                      UrlCase{"OtherHost", "file://elsewhere.example/p", std::nullopt},
                      UrlCase{"NoPath", "file://", std::nullopt},
                      UrlCase{"RelativePath", "file:p/a", std::nullopt}),
    rowName);

TEST(FileUrl, EveryNameSurvivesTheRoundTrip)
{
    // Unescaped, '#' would start a fragment, '?' a query, and '%' could pass for an escape. The
    // bytes \xff\xfe are never valid UTF-8.
    for (const QByteArray &bytes : {QByteArray("/p/plain.jpg"), QByteArray("/p/a b#c?d%e.png"),
                                   QByteArray("/p/caf\xe9/\xff\xfe.gif"), QByteArray("/")}) {
        const QString path = pathFromBytes(bytes);
        const QByteArray url = fileUrlFromPath(path);
        EXPECT_TRUE(url.startsWith("file:///")) << url.constData();
        EXPECT_EQ(pathFromFileUrl(url), path) << url.constData();
    }
}

} // namespace
