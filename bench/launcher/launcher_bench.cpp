// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 Tavrel Technology

// Wall time from process start through the first frame of the main window to
// exit, for VantelRadir (stand-in core quitting after the first frame), for a
// minimal QML program showing the same window, and for that program with the
// Qt set-up the launcher must do (widgets, shared GL contexts, WebEngine).
// Runs alternate so that all see the same machine load; one warm-up run each
// is not counted.
//
// Usage: launcher_bench [runs]   (default 20; offscreen unless DISPLAY is set)

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double mean(const std::vector<double> &v)
{
    return std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
}

// Milliseconds for one run, or a negative number when it failed.
double timeRun(const QString &program, const QStringList &arguments, const QProcessEnvironment &env,
               const QString &workDir)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(workDir);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    return ms;
}

} // namespace

struct Program
{
    const char *label;
    QString path;
    QStringList arguments;
    std::vector<double> ms;
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = app.arguments().size() > 1 ? qMax(1, app.arguments().at(1).toInt()) : 20;

    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // One home for all runs, like a user who starts the program again and again.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.remove(QStringLiteral("VANTEL_STANDIN_REPORT"));
    env.insert(QStringLiteral("VANTEL_STANDIN_QUIT_AFTER_FRAME"), QStringLiteral("1"));
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY"))
        && !env.contains(QStringLiteral("QT_QPA_PLATFORM"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    const QStringList bundle{QStringLiteral(VANTEL_MAIN_BUNDLE)};
    std::vector<Program> programs{
        {"VantelRadir", QStringLiteral(VANTEL_LAUNCHER_EXE), {}, {}},
        {"minimal QML program", QStringLiteral(VANTEL_MINIMAL_EXE), bundle, {}},
        {"minimal + same Qt set-up", QStringLiteral(VANTEL_MINIMAL_WEBENGINE_EXE), bundle, {}},
    };
    const QString workDir = root.path();

    QTextStream out(stdout);
    out << "platform: " << env.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("display"))
        << ", runs: " << runs << " each, time from start through the first frame to exit\n";
    out.flush();

    for (Program &p : programs) {
        if (timeRun(p.path, p.arguments, env, workDir) < 0) {
            out << "warm-up run of " << p.label << " failed\n";
            return 1;
        }
    }
    for (int i = 0; i < runs; ++i) {
        for (Program &p : programs) {
            const double ms = timeRun(p.path, p.arguments, env, workDir);
            if (ms < 0) {
                out << "run " << i << " of " << p.label << " failed\n";
                return 1;
            }
            p.ms.push_back(ms);
        }
    }

    for (const Program &p : programs) {
        out << QString::asprintf("%-26s median %7.1f ms  mean %7.1f ms  min %7.1f ms\n", p.label,
                                 median(p.ms), mean(p.ms), *std::min_element(p.ms.begin(), p.ms.end()));
    }
    const double launcher = median(programs[0].ms);
    out << QString::asprintf("ratio VantelRadir / minimal QML program:      %.2fx\n", launcher / median(programs[1].ms));
    out << QString::asprintf("ratio VantelRadir / minimal + same Qt set-up: %.2fx\n", launcher / median(programs[2].ms));
    out << "target: within 1.20x\n";
    return 0;
}
