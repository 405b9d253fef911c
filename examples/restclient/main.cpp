// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// A declared service for a small users API: run it with the API's base URL.

#include <qrestfunction.h>
#include <qrestloginterceptor.h>
#include <qrestservice.h>

#include <QtCore/qcoreapplication.h>

#include <cstdio>

class User
{
    Q_GADGET
    Q_PROPERTY(int id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)

public:
    int id = 0;
    QString name;
};

class UserApi : public QRestService
{
public:
    explicit UserApi(const char *baseUrl)
        : QRestService(baseUrl)
    {
        client()->setBaseHeader("Accept", "application/json");
        status.setRetry(2, 100); // up to 3 sends, 100 ms apart
        status.setTimeout(2000);
        status.addInterceptor(&log);
    }

    // GET /users/{id} -> {"id":7,"name":"..."}
    QRestFunction<User(QRestPath<int>)> getUser{this, QRestRequest::GET, "/users/{id}", "getUser", "id"};
    // POST /users with a JSON body -> the stored user
    QRestFunction<User(QRestJsonBody<User>)> createUser{this, QRestRequest::POST, "/users", "createUser"};
    // GET /flaky, which may answer 500 at first
    QRestFunction<User()> status{this, QRestRequest::GET, "/flaky", "status"};

private:
    // Per-function interceptors stay ours; this one prints the lifecycle lines of each attempt.
    QRestLogInterceptor log{[](QtMsgType, const QString &line) { std::printf("%s\n", qPrintable(line)); }};
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UserApi api(argc > 1 ? argv[1] : "http://127.0.0.1:8080");

    User ada;
    ada.name = QStringLiteral("Ada");
    api.getUser(7)
            .then([&](const User &user) {
                std::printf("user 7: %s\n", qPrintable(user.name));
                return api.createUser(ada);
            })
            .then([&](const User &created) {
                std::printf("created: %d %s\n", created.id, qPrintable(created.name));
                return api.invoke("status", QVariant()); // by name: the result as a QVariant
            })
            .then([&](const QVariant &status) {
                std::printf("flaky: %s\n", qPrintable(status.value<User>().name));
                app.exit(0);
            })
            .fail([&](const std::exception &error) {
                std::printf("failed: %s\n", error.what());
                app.exit(1);
            });
    return app.exec();
}

#include "main.moc"
