// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

#ifndef QJSONSERIALIZER_H
#define QJSONSERIALIZER_H

#include <korvex_export.h>
#include <korvexcontainerconversions.h>
#include <qjsondeserializationexception.h>
#include <qjsongenericregistration.h>
#include <qjsonserializationexception.h>
#include <qjsontypeconverter.h>
#include <qjsontypeconverterfactory.h>

#include <QtCore/qiodevice.h>
#include <QtCore/qjsondocument.h>
#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qscopedpointer.h>
#include <QtCore/qsharedpointer.h>

#include <type_traits>

Q_DECLARE_INTERFACE(QJsonTypeConverter::SerializationHelper, "QJsonTypeConverter::SerializationHelper")

class QJsonSerializerPrivate;

/*!
    Converts Qt values to JSON and back by their meta-type.

    For every value the serializer picks a converter (its own ones by priority, then the
    built-in ones) and falls back to Qt's own JSON conversion. Failures throw
    QJsonSerializationException or QJsonDeserializationException with the property path.

    \code
    struct Point3 {
        Q_GADGET
        Q_PROPERTY(double x MEMBER x)
        Q_PROPERTY(double y MEMBER y)
    public:
        double x = 0, y = 0;
    };

    QJsonSerializer serializer;
    const QByteArray json = serializer.serializeTo(Point3{1, 2});   // {"x":1,"y":2}
    const auto point = serializer.deserializeFrom<Point3>(json);
    \endcode

    Settings may be changed only while no conversion runs on another thread; conversions
    themselves may run on many threads at once.
*/
class KORVEX_EXPORT QJsonSerializer : public QObject, public QJsonTypeConverter::SerializationHelper
{
    Q_OBJECT
    Q_INTERFACES(QJsonTypeConverter::SerializationHelper)

    Q_PROPERTY(bool allowDefaultNull READ allowDefaultNull WRITE setAllowDefaultNull NOTIFY allowDefaultNullChanged)
    Q_PROPERTY(bool keepObjectName READ keepObjectName WRITE setKeepObjectName NOTIFY keepObjectNameChanged)
    Q_PROPERTY(bool enumAsString READ enumAsString WRITE setEnumAsString NOTIFY enumAsStringChanged)
    Q_PROPERTY(bool validateBase64 READ validateBase64 WRITE setValidateBase64 NOTIFY validateBase64Changed)
    Q_PROPERTY(bool useBcp47Locale READ useBcp47Locale WRITE setUseBcp47Locale NOTIFY useBcp47LocaleChanged)
    Q_PROPERTY(QJsonSerializer::ValidationFlags validationFlags READ validationFlags WRITE setValidationFlags NOTIFY validationFlagsChanged)
    Q_PROPERTY(QJsonSerializer::Polymorphing polymorphing READ polymorphing WRITE setPolymorphing NOTIFY polymorphingChanged)
    Q_PROPERTY(QJsonSerializer::MultiMapMode multiMapMode READ multiMapMode WRITE setMultiMapMode NOTIFY multiMapModeChanged)
    Q_PROPERTY(bool ignoreStoredAttribute READ ignoresStoredAttribute WRITE setIgnoreStoredAttribute NOTIFY ignoreStoredAttributeChanged)

public:
    enum ValidationFlag {
        StandardValidation = 0x00,
        NoExtraProperties = 0x01,
        AllProperties = 0x02,
        StrictBasicTypes = 0x04,
        FullPropertyValidation = NoExtraProperties | AllProperties,
        FullValidation2 = FullPropertyValidation | StrictBasicTypes,
        // Kept at 3 for existing callers; FullValidation2 is the value with every check.
        FullValidation = FullPropertyValidation,
    };
    Q_DECLARE_FLAGS(ValidationFlags, ValidationFlag)
    Q_FLAG(ValidationFlags)

    enum Polymorphing {
        Disabled,
        Enabled,
        Forced,
    };
    Q_ENUM(Polymorphing)

    enum class MultiMapMode {
        Map,
        List,
    };
    Q_ENUM(MultiMapMode)

    explicit QJsonSerializer(QObject *parent = nullptr);
    ~QJsonSerializer() override;

    //! Adds a converter that this serializer tries before the built-in ones of lower or equal priority.
    void addJsonTypeConverter(const QSharedPointer<QJsonTypeConverter> &converter);
    //! Takes ownership of \a converter.
    void addJsonTypeConverter(QJsonTypeConverter *converter);
    template <typename TConverter, typename... Args>
    void addJsonTypeConverter(Args &&...args)
    {
        addJsonTypeConverter(QSharedPointer<TConverter>::create(std::forward<Args>(args)...));
    }
    //! Adds a factory for all serializers of the process; it is asked after the built-in ones.
    static void addJsonTypeConverterFactory(const QSharedPointer<QJsonTypeConverterFactory> &factory);

    //! Lets the converters see \a T under \a canonicalName when they match type names.
    template <typename T>
    static void registerInverseTypedef(const char *canonicalName)
    {
        registerInverseTypedefImpl(qMetaTypeId<T>(), canonicalName);
    }

    //! Registers the conversions between QVariantList and QList<T>, QStack<T> and QQueue<T>, by
    //! which values read as JSON arrays become such containers. Answers whether Qt took all of
    //! them (it refuses a conversion that is registered already).
    template <typename T>
    static bool registerListConverters()
    {
        return KorvexPrivate::registerListConversions<T>();
    }
    //! Registers the conversions between QVariantList and QSet<T>.
    template <typename T>
    static bool registerSetConverters()
    {
        return KorvexPrivate::registerSetConversions<T>();
    }
    //! Registers the conversions between QVariantMap and QMap, QHash, QMultiMap and QMultiHash
    //! from QString to T, and lets the serializer write and read every value of the multi kinds.
    template <typename T>
    static bool registerMapConverters()
    {
        return KorvexPrivate::registerMapConversions<T>();
    }

    //! Registers std::pair<T1, T2> (and QPair) for the pair converter; nested generic members too.
    template <typename T1, typename T2>
    static void registerPairConverters()
    {
        KorvexGenericRegistration::registerPair<T1, T2>();
    }
    //! Registers std::optional<T> for the optional converter; a nested generic T too.
    template <typename T>
    static void registerOptionalConverters()
    {
        KorvexGenericRegistration::registerOptional<T>();
    }
    //! Registers std::tuple<Ts...> for the tuple converter; nested generic elements too.
    template <typename... Ts>
    static void registerTupleConverters()
    {
        KorvexGenericRegistration::registerTuple<Ts...>();
    }
    //! Registers std::variant<Ts...> for the variant converter; nested generic alternatives too.
    template <typename... Ts>
    static void registerVariantConverters()
    {
        KorvexGenericRegistration::registerVariant<Ts...>();
    }

    /*!
        Registers T* and the conversions between QSharedPointer<T> and QSharedPointer<QObject>
        and between QPointer<T> and QPointer<QObject>, through which shared and tracking
        pointers to T are written and read. Conversions already registered are left alone,
        so calling it again is harmless.
    */
    template <typename T>
    static void registerPointerConverters()
    {
        static_assert(std::is_base_of_v<QObject, T>, "registerPointerConverters needs a QObject subclass");
        qRegisterMetaType<T *>();
        qRegisterMetaType<QSharedPointer<T>>();
        qRegisterMetaType<QPointer<T>>();
        if constexpr (!std::is_same_v<T, QObject>) {
            using Shared = QSharedPointer<T>;
            using Tracking = QPointer<T>;
            if (!QMetaType::hasRegisteredConverterFunction<Shared, QSharedPointer<QObject>>()) {
                QMetaType::registerConverter<Shared, QSharedPointer<QObject>>(
                    [](const Shared &pointer) { return pointer.template staticCast<QObject>(); });
            }
            if (!QMetaType::hasRegisteredConverterFunction<QSharedPointer<QObject>, Shared>()) {
                QMetaType::registerConverter<QSharedPointer<QObject>, Shared>(
                    [](const QSharedPointer<QObject> &pointer) { return qSharedPointerObjectCast<T>(pointer); });
            }
            if (!QMetaType::hasRegisteredConverterFunction<Tracking, QPointer<QObject>>()) {
                QMetaType::registerConverter<Tracking, QPointer<QObject>>(
                    [](const Tracking &pointer) { return QPointer<QObject>(pointer.data()); });
            }
            if (!QMetaType::hasRegisteredConverterFunction<QPointer<QObject>, Tracking>()) {
                QMetaType::registerConverter<QPointer<QObject>, Tracking>(
                    [](const QPointer<QObject> &pointer) { return Tracking(qobject_cast<T *>(pointer.data())); });
            }
        }
    }

    QJsonValue serialize(const QVariant &data) const;
    QVariant deserialize(const QJsonValue &json, int metaTypeId, QObject *parent = nullptr) const;

    QByteArray serializeTo(const QVariant &data) const;
    QByteArray serializeTo(const QVariant &data, QJsonDocument::JsonFormat format) const;
    void serializeTo(QIODevice *device, const QVariant &data) const;
    void serializeTo(QIODevice *device, const QVariant &data, QJsonDocument::JsonFormat format) const;

    QVariant deserializeFrom(const QByteArray &data, int metaTypeId, QObject *parent = nullptr) const;
    QVariant deserializeFrom(QIODevice *device, int metaTypeId, QObject *parent = nullptr) const;

    template <typename T>
    QJsonValue serialize(const T &data) const
    {
        return serialize(QVariant::fromValue(data));
    }
    template <typename T>
    QByteArray serializeTo(const T &data, QJsonDocument::JsonFormat format = QJsonDocument::Compact) const
    {
        return serializeTo(QVariant::fromValue(data), format);
    }
    template <typename T>
    T deserialize(const QJsonValue &json, QObject *parent = nullptr) const
    {
        return deserialize(json, qMetaTypeId<T>(), parent).template value<T>();
    }
    template <typename T>
    T deserializeFrom(const QByteArray &data, QObject *parent = nullptr) const
    {
        return deserializeFrom(data, qMetaTypeId<T>(), parent).template value<T>();
    }

    bool allowDefaultNull() const;
    bool keepObjectName() const;
    bool enumAsString() const;
    bool validateBase64() const;
    bool useBcp47Locale() const;
    ValidationFlags validationFlags() const;
    Polymorphing polymorphing() const;
    MultiMapMode multiMapMode() const;
    bool ignoresStoredAttribute() const;

public Q_SLOTS:
    void setAllowDefaultNull(bool allowDefaultNull);
    void setKeepObjectName(bool keepObjectName);
    void setEnumAsString(bool enumAsString);
    void setValidateBase64(bool validateBase64);
    void setUseBcp47Locale(bool useBcp47Locale);
    void setValidationFlags(QJsonSerializer::ValidationFlags validationFlags);
    void setPolymorphing(QJsonSerializer::Polymorphing polymorphing);
    void setMultiMapMode(QJsonSerializer::MultiMapMode multiMapMode);
    void setIgnoreStoredAttribute(bool ignoreStoredAttribute);

Q_SIGNALS:
    void allowDefaultNullChanged(bool allowDefaultNull);
    void keepObjectNameChanged(bool keepObjectName);
    void enumAsStringChanged(bool enumAsString);
    void validateBase64Changed(bool validateBase64);
    void useBcp47LocaleChanged(bool useBcp47Locale);
    void validationFlagsChanged(QJsonSerializer::ValidationFlags validationFlags);
    void polymorphingChanged(QJsonSerializer::Polymorphing polymorphing);
    void multiMapModeChanged(QJsonSerializer::MultiMapMode multiMapMode);
    void ignoreStoredAttributeChanged(bool ignoreStoredAttribute);

protected:
    QVariant getProperty(const char *name) const override;
    QJsonValue serializeSubtype(int propertyType, const QVariant &value, const QByteArray &traceHint) const override;
    QJsonValue serializeSubtype(QMetaProperty property, const QVariant &value) const override;
    QVariant deserializeSubtype(int propertyType, const QJsonValue &value, QObject *parent,
                                const QByteArray &traceHint) const override;
    QVariant deserializeSubtype(QMetaProperty property, const QJsonValue &value, QObject *parent) const override;

private:
    static void registerInverseTypedefImpl(int typeId, const char *normalizedTypeName);

    QJsonValue serializeImpl(const QVariant &data) const;
    QByteArray serializeToImpl(const QVariant &data, QJsonDocument::JsonFormat format) const;
    void serializeToImpl(QIODevice *device, const QVariant &data, QJsonDocument::JsonFormat format) const;

    QJsonValue serializeVariant(int propertyType, const QVariant &value) const;
    QJsonValue serializeValue(int propertyType, const QVariant &value) const;
    QJsonValue serializeEnum(const QMetaEnum &metaEnum, const QVariant &value) const;
    QVariant deserializeVariant(int propertyType, const QJsonValue &value, QObject *parent) const;
    QVariant deserializeValue(int propertyType, const QJsonValue &value) const;
    QVariant deserializeEnum(const QMetaEnum &metaEnum, const QJsonValue &value) const;
    void writeToDevice(const QJsonValue &data, QIODevice *device, QJsonDocument::JsonFormat format) const;
    QJsonValue readFromDevice(QIODevice *device) const;

    template <typename T, typename Signal>
    void updateSetting(T &field, T value, Signal changed);

    QScopedPointer<QJsonSerializerPrivate> d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(QJsonSerializer::ValidationFlags)

#endif // QJSONSERIALIZER_H
