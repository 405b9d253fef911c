// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONREGULAREXPRESSIONCONVERTER_H
#define QJSONREGULAREXPRESSIONCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

/*!
    Writes a QRegularExpression as an object with its "pattern" and "options".

    A plain pattern string is read as well. An empty pattern reads as the default
    expression; an invalid one is refused.

    \code
    serializer.serialize(QRegularExpression("a+", QRegularExpression::CaseInsensitiveOption));
    // {"options":1,"pattern":"a+"}
    \endcode
*/
class KORVEX_EXPORT QJsonRegularExpressionConverter : public QJsonTypeConverter
{
public:
    QJsonRegularExpressionConverter();
    ~QJsonRegularExpressionConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;
};

#endif // QJSONREGULAREXPRESSIONCONVERTER_H
