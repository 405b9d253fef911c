// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#include "qjsonregularexpressionconverter.h"

#include <qjsondeserializationexception.h>

#include <QtCore/qjsonobject.h>
#include <QtCore/qregularexpression.h>

// Converts QRegularExpression to an object of pattern text and numeric options, and reads back
// either that object or a bare pattern string. Both input forms fill the same two locals in
// deserialize(), which then builds and checks the expression once. Nothing is delegated to the
// helper, since both parts are plain JSON values.
QJsonRegularExpressionConverter::QJsonRegularExpressionConverter() = default;

QJsonRegularExpressionConverter::~QJsonRegularExpressionConverter() = default;

bool QJsonRegularExpressionConverter::canConvert(int metaTypeId) const
{
    return metaTypeId == QMetaType::QRegularExpression;
}

QList<QJsonValue::Type> QJsonRegularExpressionConverter::jsonTypes() const
{
    static const QList<QJsonValue::Type> types{QJsonValue::Object, QJsonValue::String};
    return types;
}

QJsonValue QJsonRegularExpressionConverter::serialize(int, const QVariant &value, const SerializationHelper *) const
{
    const QRegularExpression expression = value.toRegularExpression();
    // The option flags are stored as one combined integer: CaseInsensitiveOption (1) with
    // DotMatchesEverythingOption (2) is written as 3.
    return QJsonObject{
        {QStringLiteral("pattern"), expression.pattern()},
        {QStringLiteral("options"), int(expression.patternOptions().toInt())},
    };
}

QVariant QJsonRegularExpressionConverter::deserialize(int, const QJsonValue &value, QObject *,
                                                      const SerializationHelper *) const
{
    QString pattern;
    // The string form carries no options, so it keeps this 0.
    int options = 0;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        const QLatin1String patternKey("pattern");
        const QLatin1String optionsKey("options");
        // Two members with both keys present leaves no room for a third, so {"pattern":"a"} is
        // refused as well.
        if (object.size() != 2 || !object.contains(patternKey) || !object.contains(optionsKey)) {
            throw QJsonDeserializationException(
                "Json object has no pattern or options properties or does have extra properties");
        }
        pattern = object.value(patternKey).toString();
        options = object.value(optionsKey).toInt();
    } else if (value.isString()) {
        pattern = value.toString();
    } else {
        throw QJsonDeserializationException("Invalid json value. Must be an object or a string");
    }

    // This returns before the options are applied: {"pattern":"","options":1} gives an expression
    // without options.
    if (pattern.isEmpty())
        return QRegularExpression();

    const QRegularExpression expression(pattern, QRegularExpression::PatternOptions::fromInt(options));
    // The constructor does not throw on a malformed pattern such as "(", so validity has to be
    // asked for.
    if (!expression.isValid())
        throw QJsonDeserializationException("Invalid regular expression pattern");
    return expression;
}
