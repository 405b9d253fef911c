// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONLISTCONVERTER_H
#define QJSONLISTCONVERTER_H

#include <qjsontypeconverter.h>

#include <QtCore/qregularexpression.h>

/*!
    Writes lists, stacks, queues and sets (and QVariantList and QStringList) as JSON arrays.

    Elements are converted with the element type named in the container's type name, so each
    one goes to the converter of its own type. Reading yields a QVariantList, which the
    serializer converts to the requested container through the conversions that
    korvexRegisterTypes() and QJsonSerializer::registerListConverters() register.

    \code
    serializer.serialize(QList<int>{1, 2, 3});                 // [1,2,3]
    serializer.deserialize<QSet<QString>>(QJsonArray{"a"});    // {"a"}
    \endcode
*/
class KORVEX_EXPORT QJsonListConverter : public QJsonTypeConverter
{
public:
    QJsonListConverter();
    ~QJsonListConverter() override;

    bool canConvert(int metaTypeId) const override;
    QList<QJsonValue::Type> jsonTypes() const override;
    QJsonValue serialize(int propertyType, const QVariant &value, const SerializationHelper *helper) const override;
    QVariant deserialize(int propertyType, const QJsonValue &value, QObject *parent,
                         const SerializationHelper *helper) const override;

private:
    static const QRegularExpression listTypeRegex;

    int getSubtype(int metaTypeId) const;
};

#endif // QJSONLISTCONVERTER_H
