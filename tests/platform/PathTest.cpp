/*
 * Checks that a file name of arbitrary bytes survives conversion to QString and back, and that
 * valid UTF-8 still decodes as ordinary text. One parameterised test makes the round trip over the
 * listed names; two plain tests compare the decoded strings themselves.
 */
#include "platform/Path.h"

#include <gtest/gtest.h>

using platform::pathFromBytes;
using platform::pathToBytes;

struct PathCase {
    const char *name;
    QByteArray bytes;
};

class PathRoundTrip : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRoundTrip, BytesSurviveTheTripThroughQString)
{
    const QByteArray &bytes = GetParam().bytes;
    EXPECT_EQ(pathToBytes(pathFromBytes(bytes)), bytes);
}

// From Latin1Byte on, each name holds bytes that strict UTF-8 decoding rejects, such as \xc0\xaf,
// a two-byte form of the one-byte slash.
INSTANTIATE_TEST_SUITE_P(
    Names, PathRoundTrip,
    ::testing::Values(
        PathCase{"Ascii", "/home/u/a.jpg"},
        PathCase{"Utf8", "/home/u/caf\xc3\xa9/\xe6\x97\xa5.png"},
        PathCase{"FourByteUtf8", "/p/\xf0\x9f\x98\x80.gif"},
        PathCase{"Latin1Byte", "/p/caf\xe9.jpg"},
        PathCase{"LoneContinuation", "/p/\x80\xbf.jpg"},
        PathCase{"TruncatedSequenceAtEnd", "/p/a\xe6\x97"},
        PathCase{"OverlongSlash", "/p/\xc0\xaf.jpg"},
        PathCase{"EncodedSurrogate", "/p/\xed\xb2\x80.jpg"},
        PathCase{"AllHighBytes", QByteArray("\xff\xfe\xf8\xc1", 4)}),
    [](const auto &instance) { return std::string(instance.param.name); });

TEST(Path, ValidUtf8DecodesAsText)
{
    EXPECT_EQ(pathFromBytes("/p/caf\xc3\xa9.jpg"), QString::fromUtf8("/p/caf\xc3\xa9.jpg"));
}

TEST(Path, InvalidBytesStayDistinctFromValidText)
{
    // The Latin-1 byte for é must not turn into the UTF-8 name café.
    EXPECT_NE(pathFromBytes("caf\xe9"), pathFromBytes("caf\xc3\xa9"));
}
