// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONMAPCONVERTER_H
#define QJSONMAPCONVERTER_H

#include <qjsontypeconverter.h>

#include <QtCore/qregularexpression.h>

/*!
    Writes QString-keyed maps and hashes (and QVariantMap and QVariantHash) as JSON objects.

    Reading yields a QVariantMap, which the serializer converts to the requested map through
    the conversions that korvexRegisterTypes() and QJsonSerializer::registerMapConverters()
    register. Maps keyed by anything but QString are left to other converters.

    \code
    serializer.serialize(QMap<QString, int>{{"a", 1}});        // {"a":1}
    \endcode
*/
class KORVEX_EXPORT QJsonMapConverter : public QJsonTypeConverter
{
public:
    QJsonMapConverter();
    ~QJsonMapConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;

private:
    static const QRegularExpression mapTypeRegex;

    int getSubtype(int metaTypeId) const;
};

#endif // QJSONMAPCONVERTER_H
