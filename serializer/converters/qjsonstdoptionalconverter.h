// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSTDOPTIONALCONVERTER_H
#define QJSONSTDOPTIONALCONVERTER_H

#include <korvex_export.h>
#include <qjsontypeconverter.h>

#include <QtCore/qregularexpression.h>

/*!
    Writes std::optional values as the contained value, or JSON null when empty.

    The value travels as a QVariant holding the contained value or a std::nullptr_t,
    which QJsonSerializer::registerOptionalConverters() makes possible.
*/
class KORVEX_EXPORT QJsonStdOptionalConverter : public QJsonTypeConverter
{
public:
    QJsonStdOptionalConverter();
    ~QJsonStdOptionalConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;

private:
    static const QRegularExpression optionalTypeRegex;

    int getSubtype(int propertyType) const;
};

#endif // QJSONSTDOPTIONALCONVERTER_H
