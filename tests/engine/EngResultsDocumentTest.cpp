// The results document: checked against its published schema, and every
// path found again in it byte for byte, however it is named.

#include "engine/EngBestCopy.h"
#include "engine/EngResultsDocument.h"
#include "engine/EngSimilarContext.h"
#include "platform/Path.h"
#include "tests/support/JsonSchemaCheck.h"
#include "tests/support/PictureFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <string>
#include <vector>

namespace {

namespace ts = testsupport;

// Records of an RFC 4180 text, each a list of fields.
std::vector<QList<QByteArray>> csvRecords(const QByteArray &text)
{
    // Starts with one open record, so records.back() is valid from the first character on; fields
    // collect there until a CRLF opens the next.
    std::vector<QList<QByteArray>> records(1);
    QByteArray field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled quote inside quotes stands for one quote, so this must come before the toggle
        // below: "a""b" gives a"b. An empty field "" still works, since its first quote is met
        // while quoted is false and its second has no quote after it.
        if (quoted && c == '"' && i + 1 < text.size() && text[i + 1] == '"')
            field += text[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ',')
            records.back().append(std::exchange(field, {}));
        else if (!quoted && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // Reached only outside quotes, so a line break within a quoted name stays part of its
            // field.
            records.back().append(std::exchange(field, {}));
            records.emplace_back();
            ++i;
        } else
            field += c;
    }
    // Text that does not end in CRLF would lose its last record here, and the count checked by the
    // caller would then be one short.
    records.pop_back(); // after the last CRLF
    return records;
}

class ResultsDocument : public ::testing::Test {
protected:
    ResultsDocument() { context.setContextOptions(); }

    // A picture at a name of any bytes.
    std::shared_ptr<EngImageSignature> picture(const QByteArray &name, int width)
    {
        // The picture is written under a plain name and then renamed, so only rename() has to take
        // the raw bytes. A name used twice in one test would replace the earlier file.
        const std::string made = folder.file("made.png");
        EXPECT_TRUE(ts::writePicture(made, width, width * 3 / 4, ts::Format::Png, ts::blocks(7, 4)));
        const QByteArray path = QByteArray::fromStdString(folder.path()) + '/' + name;
        EXPECT_EQ(::rename(made.c_str(), path.constData()), 0);
        return EngImageSignature::initWithPathFile_withContext(platform::pathFromBytes(path), context.context());
    }

    // The document's distances come from the same pairDecision() the JSON test asks, so the two
    // can be compared exactly. The function holds this fixture, which must outlive the document.
    EngResultsDocument documentOf(const EngSimilarResult::Groups &groups)
    {
        return EngResultsDocument(groups, [this](const EngImageSignature &a, const EngImageSignature &b) {
            return context.pairDecision().distance(a, b);
        });
    }

    static std::shared_ptr<EngSimilarImages> groupOf(const EngSimilarImages::Pictures &pictures)
    {
        const auto group = EngSimilarImages::initWithImages(pictures);
        group->numberOfImages();
        return group;
    }

    EngSimilarContext context;
    ts::TempDir folder;
};

// The second and third names hold what CSV must quote: comma, quotes, line feed and carriage
// return. In the last, the byte e9 followed by a letter is not valid UTF-8. The JSON test relies
// on that name staying at index 3.
const QByteArray kNames[] = {"plain.png", "tab\there, \"quoted\".png", "new\nline\r.png", "latin1-\xe9t\xe9.png"};

TEST_F(ResultsDocument, JsonMeetsTheSchemaAndKeepsEveryPathsBytes)
{
    EngSimilarImages::Pictures pictures;
    // Widths run 16, 32, 48, 64, which the width check below works out again from the index.
    for (int i = 0; i < int(std::size(kNames)); ++i)
        pictures.push_back(picture(kNames[i], 16 * (i + 1)));
    const auto marked = groupOf(pictures);
    EngBestCopy().markAfterScan({marked}, EngBestCopy::Kept::BestCopy,
                                [this](const auto &a, const auto &b) { return context.picturesAlike(a, b); });
    // Never passed to markAfterScan, so this group has no kept copy to measure distances from.
    const auto unmarked = groupOf({picture("a.png", 20), picture("b.png", 24)});
    const auto single = groupOf({picture("alone.png", 20)});

    // The single picture stands between the two groups, so that the last group's number shows
    // whether skipped groups are counted.
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(documentOf({marked, single, unmarked}).json(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonObject schema = ts::resultsSchema();
    // An empty schema would accept any document, and the check below would prove nothing.
    ASSERT_FALSE(schema.isEmpty());
    QStringList faults;
    ts::JsonSchemaCheck(schema).check(parsed.object(), schema, "document", &faults);
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

    const QJsonArray groups = parsed["groups"].toArray();
    ASSERT_EQ(groups.size(), 2) << "a group of one picture is no result";
    const QJsonArray written = groups[0]["pictures"].toArray();
    ASSERT_EQ(written.size(), qsizetype(pictures.size()));
    const auto kept = marked->keptImage();
    ASSERT_TRUE(kept);
    for (qsizetype i = 0; i < written.size(); ++i) {
        const QJsonObject entry = written[i].toObject();
        const QByteArray bytes = platform::pathToBytes(pictures[i]->pathfile());
        // Base64 carries the exact bytes where the name cannot be JSON text; otherwise the path's
        // UTF-8 form must already equal them.
        const QByteArray found = entry.contains("pathBytes")
            ? QByteArray::fromBase64(entry["pathBytes"].toString().toLatin1())
            : entry["path"].toString().toUtf8();
        EXPECT_EQ(found, bytes);
        EXPECT_EQ(entry.contains("pathBytes"), i == 3) << "only the name that is not UTF-8 needs its bytes";
        EXPECT_EQ(entry["checked"].toBool(), pictures[i]->flagSelected());
        // Compares pointers: the kept copy has to be the same object, not merely an equal picture.
        EXPECT_EQ(entry["kept"].toBool(), pictures[i] == kept);
        EXPECT_EQ(entry["keptReason"].toString(), marked->keepReason(*pictures[i]));
        EXPECT_EQ(entry["width"].toInteger(), 16 * (i + 1));
        EXPECT_EQ(entry["distanceToKept"].toDouble(), context.pairDecision().distance(*pictures[i], *kept));
    }
    EXPECT_TRUE(groups[1]["pictures"][0]["distanceToKept"].isNull()) << "no marks, no kept copy";
    // Third in the list passed in, yet numbered 2, because the single picture takes no number.
    EXPECT_EQ(groups[1]["group"].toInt(), 2);
}

TEST_F(ResultsDocument, CsvFieldsSplitBackIntoTheSameBytes)
{
    EngSimilarImages::Pictures pictures;
    // Same pixels and same width, so the pictures differ in name alone.
    for (const QByteArray &name : kNames)
        pictures.push_back(picture(name, 32));
    const auto group = groupOf(pictures);
    EngBestCopy().markAfterScan({group}, EngBestCopy::Kept::FirstFound,
                                [this](const auto &a, const auto &b) { return context.picturesAlike(a, b); });

    const std::vector<QList<QByteArray>> records = csvRecords(documentOf({group}).csv());
    // One record more than the pictures, for the heading; a line break in a name that escaped its
    // quotes would raise the count.
    ASSERT_EQ(records.size(), pictures.size() + 1);
    EXPECT_EQ(records[0].join(','), "group,path,checked,kept,kept_reason,width,height,size,modified,distance_to_kept");
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const QList<QByteArray> &fields = records[i + 1];
        ASSERT_EQ(fields.size(), 10);
        EXPECT_EQ(fields[1], platform::pathToBytes(pictures[i]->pathfile()));
        // With FirstFound the kept copy is the group's first picture, hence index 0.
        EXPECT_EQ(fields[3], i == 0 ? "true" : "false");
        EXPECT_EQ(fields[4], group->keepReason(*pictures[i]).toUtf8());
        EXPECT_EQ(fields[7].toULongLong(), pictures[i]->size());
        EXPECT_TRUE(fields[8].endsWith('Z')) << fields[8].toStdString();
        // The field holds milliseconds, so the record's nanoseconds are cut down by whole
        // division: 1,234,567,891 becomes 1234.
        EXPECT_EQ(QDateTime::fromString(QString::fromLatin1(fields[8]), Qt::ISODateWithMs).toMSecsSinceEpoch(),
                  pictures[i]->modifiedNanoseconds() / 1'000'000);
    }
}

} // namespace
