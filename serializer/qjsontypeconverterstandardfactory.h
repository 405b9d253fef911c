// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONTYPECONVERTERSTANDARDFACTORY_H
#define QJSONTYPECONVERTERSTANDARDFACTORY_H

#include <qjsontypeconverterfactory.h>

#include <type_traits>

/*!
    A factory that makes default-constructed converters of class \a TConverter with the
    priority \a OverwritePriority.

    \code
    QJsonSerializer::addJsonTypeConverterFactory(
        QSharedPointer<QJsonTypeConverterStandardFactory<PercentConverter>>::create());
    \endcode
*/
template <typename TConverter, int OverwritePriority = 0>
class QJsonTypeConverterStandardFactory : public QJsonTypeConverterFactory
{
    static_assert(std::is_base_of_v<QJsonTypeConverter, TConverter>,
                  "TConverter must derive from QJsonTypeConverter");

public:
    QJsonTypeConverterStandardFactory() = default;

    QSharedPointer<QJsonTypeConverter> makeConverter() const override
    {
        auto converter = QSharedPointer<TConverter>::create();
        converter->setPriority(OverwritePriority);
        return converter;
    }
};

#endif // QJSONTYPECONVERTERSTANDARDFACTORY_H
