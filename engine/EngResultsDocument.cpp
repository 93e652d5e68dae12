/*
 * Flattens the groups of a scan into rows once, in the constructor, and writes those rows out as
 * JSON or CSV on request. Each row takes what it needs from the picture and its group, so both
 * writers work from the same values and ask nothing more of the groups. The rows of one group lie
 * next to each other: the JSON writer relies on that to nest pictures again, while the CSV writer
 * repeats the group's number in each record.
 */
#include "engine/EngResultsDocument.h"

#include "platform/Path.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;
constexpr std::uint64_t kPicturesInAGroup = 2;

// ISO 8601 in UTC to the millisecond ("2026-05-01T09:30:00.250Z").
QString isoTime(std::int64_t nanoseconds)
{
    // The integer division drops what is below a millisecond: 1'234'567'890 nanoseconds become
    // 1234 milliseconds, written as 1970-01-01T00:00:01.234Z.
    return QDateTime::fromMSecsSinceEpoch(nanoseconds / kNanosecondsPerMillisecond).toUTC().toString(Qt::ISODateWithMs);
}

// The value is worked out before the call even when it is not known, so callers must pass
// something that can be computed regardless, such as value_or(0).
QJsonValue orNull(bool known, const QJsonValue &value)
{
    return known ? value : QJsonValue(QJsonValue::Null);
}

// One CSV field: quoted when it holds a separator, a quote or a line break.
QByteArray csvField(const QByteArray &text)
{
    if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
        return text;
    // Inner quotes are doubled before the outer ones go on, so the outer ones stay single: a"b,c
    // becomes "a""b,c".
    QByteArray quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QByteArray csvBool(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

} // namespace

EngResultsDocument::EngResultsDocument(const EngSimilarResult::Groups &groups, const Distance &distance)
{
    int number = 0;
    for (const auto &group : groups) {
        const EngSimilarImages::Pictures pictures = group->landedPictures();
        // Skipped before the number goes up, so the groups written are numbered 1, 2, 3 without
        // gaps.
        if (pictures.size() < kPicturesInAGroup)
            continue;
        ++number;
        const auto kept = group->keptImage();
        for (const auto &image : pictures)
            _rows.push_back(rowOf(number, *group, *image, kept.get(), distance));
    }
}

EngResultsDocument::Row EngResultsDocument::rowOf(int group, const EngSimilarImages &owner,
                                                  const EngImageSignature &image, const EngImageSignature *kept,
                                                  const Distance &distance)
{
    Row row;
    row.group = group;
    row.path = image.pathfile();
    row.checked = image.flagSelected();
    // Compared by address, so the kept copy must be the very object listed among the pictures;
    // with no kept copy the pointer is null and no row is marked.
    row.kept = kept == &image;
    row.keptReason = owner.keepReason(image);
    row.width = static_cast<std::int64_t>(image.resolution().width);
    row.height = static_cast<std::int64_t>(image.resolution().height);
    row.size = image.size();
    row.modifiedNanoseconds = image.modifiedNanoseconds();
    // An empty function would throw if called, hence the test. The kept copy gets 0 without a
    // call.
    if (kept && distance)
        row.distanceToKept = row.kept ? 0.0 : distance(image, *kept);
    return row;
}

QByteArray EngResultsDocument::json() const
{
    QJsonArray groups;
    QJsonArray pictures;
    const auto closeGroup = [&](int number) {
        groups.append(QJsonObject{{"group", number}, {"pictures", pictures}});
        pictures = QJsonArray();
    };
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        const Row &row = _rows[i];
        const QByteArray bytes = platform::pathToBytes(row.path);
        const QString readable = QString::fromUtf8(bytes);
        QJsonObject picture{
            {"path", readable},
            {"checked", row.checked},
            {"kept", row.kept},
            {"keptReason", row.keptReason},
            {"width", qint64(row.width)},
            {"height", qint64(row.height)},
            {"size", qint64(row.size)},
            {"modified", orNull(row.modifiedNanoseconds != 0, isoTime(row.modifiedNanoseconds))},
            {"distanceToKept", orNull(row.distanceToKept.has_value(), row.distanceToKept.value_or(0))},
        };
        // Decoding loses bytes that are not UTF-8, and encoding again shows it: a lone byte FF
        // becomes U+FFFD, which comes back as the three bytes EF BF BD.
        if (readable.toUtf8() != bytes)
            picture.insert("pathBytes", QString::fromLatin1(bytes.toBase64()));
        pictures.append(picture);
        // The test for the last row comes first, so the next row is read only when there is one.
        // Rows of groups 1, 1, 2 close a group after the second row and after the third.
        if (i + 1 == _rows.size() || _rows[i + 1].group != row.group)
            closeGroup(row.group);
    }
    const QJsonObject document{
        {"schema", kSchemaName},
        {"version", kSchemaVersion},
        {"groups", groups},
    };
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

QByteArray EngResultsDocument::csv() const
{
    const QByteArray endOfRecord = "\r\n";
    QByteArray text = "group,path,checked,kept,kept_reason,width,height,size,modified,distance_to_kept" + endOfRecord;
    for (const Row &row : _rows) {
        // The order must match the header line. An unknown time or distance leaves its field
        // empty, which keeps it apart from a distance of 0.
        const QList<QByteArray> fields{
            QByteArray::number(row.group),
            csvField(platform::pathToBytes(row.path)),
            csvBool(row.checked),
            csvBool(row.kept),
            csvField(row.keptReason.toUtf8()),
            QByteArray::number(row.width),
            QByteArray::number(row.height),
            QByteArray::number(row.size),
            row.modifiedNanoseconds != 0 ? isoTime(row.modifiedNanoseconds).toLatin1() : QByteArray(),
            row.distanceToKept ? QByteArray::number(*row.distanceToKept, 'g', QLocale::FloatingPointShortest)
                               : QByteArray(),
        };
        text += fields.join(',') + endOfRecord;
    }
    return text;
}
