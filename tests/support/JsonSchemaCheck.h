/*
 * Walks a JSON value and its schema side by side and collects the mismatches as readable lines
 * instead of stopping at the first. The general check handles references, constants, types and
 * arrays, and hands objects to a helper that calls it back for each known member, so the recursion
 * follows the nesting of the value. The path grows on the way down and prefixes each fault. The
 * root schema is kept only to look up references.
 */
#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>

namespace testsupport {

// The part of JSON Schema that docs/results-schema.json uses: type, const,
// required, properties (no others allowed), items, minItems and local $ref.
// Adds a line to `faults` for each place a value breaks it.
class JsonSchemaCheck {
public:
    // References are resolved from this root, so it must be the whole schema document even when
    // checking starts at a part of it.
    explicit JsonSchemaCheck(QJsonObject root) : _root(std::move(root)) {}

    void check(const QJsonValue &value, const QJsonObject &schema, const QString &where, QStringList *faults) const
    {
        // A reference replaces the schema that holds it: other keywords beside it are not looked
        // at.
        if (schema.contains("$ref"))
            return check(value, resolved(schema["$ref"].toString()), where, faults);
        if (schema.contains("const") && value != schema["const"])
            faults->append(where + ": not " + schema["const"].toVariant().toString());
        if (schema.contains("type") && !hasType(value, schema["type"]))
            faults->append(where + ": wrong type");
        // The members are checked even after a wrong type was reported, so one value can add
        // several faults.
        if (value.isObject())
            checkObject(value.toObject(), schema, where, faults);
        if (value.isArray() && schema.contains("items")) {
            const QJsonArray items = value.toArray();
            // The minimum is looked at only when the schema also has "items"; without "minItems"
            // it counts as 0.
            if (items.size() < schema["minItems"].toInt(0))
                faults->append(where + ": too few items");
            // The index becomes part of the path, so a fault in the third element of "groups" is
            // reported at "groups[2]".
            for (qsizetype i = 0; i < items.size(); ++i)
                check(items[i], schema["items"].toObject(), where + "[" + QString::number(i) + "]", faults);
        }
    }

private:
    void checkObject(const QJsonObject &object, const QJsonObject &schema, const QString &where,
                     QStringList *faults) const
    {
        for (const QJsonValue &name : schema["required"].toArray())
            if (!object.contains(name.toString()))
                faults->append(where + ": no " + name.toString());
        // An object schema without "properties" gives an empty object here, and then every member
        // of the value is reported as unknown.
        const QJsonObject properties = schema["properties"].toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!properties.contains(it.key()))
                faults->append(where + ": unknown " + it.key());
            else
                check(it.value(), properties[it.key()].toObject(), where + "." + it.key(), faults);
        }
    }

    static bool hasType(const QJsonValue &value, const QJsonValue &type)
    {
        if (type.isArray())
            return std::any_of(type.toArray().begin(), type.toArray().end(),
                               [&](const QJsonValue &one) { return hasType(value, one); });
        const QString name = type.toString();
        // JSON has one number type, so an integer is a number that survives conversion: 3.0
        // passes, while 3.5 converts to the default 0 and fails.
        if (name == "integer")
            return value.isDouble() && value.toDouble() == double(value.toInteger());
        // A type name outside this list matches nothing and shows up as a wrong type.
        return (name == "string" && value.isString()) || (name == "number" && value.isDouble())
            || (name == "boolean" && value.isBool()) || (name == "null" && value.isNull())
            || (name == "object" && value.isObject()) || (name == "array" && value.isArray());
    }

    QJsonObject resolved(const QString &reference) const
    {
        QJsonObject at = _root;
        // Dropping the leading "#/" leaves the keys to follow: "#/a/b" goes to "a", then "b". A
        // step that does not exist yields an empty schema, which accepts plain values but no
        // object members.
        for (const QString &step : reference.mid(2).split('/'))
            at = at[step].toObject();
        return at;
    }

    QJsonObject _root;
};

// docs/results-schema.json; empty when it cannot be read.
inline QJsonObject resultsSchema()
{
    // The macro has to expand to a string literal. Content that does not parse as JSON also ends
    // up as an empty object.
    QFile file(QStringLiteral(DUP_RESULTS_SCHEMA));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
}

} // namespace testsupport
