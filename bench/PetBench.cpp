// The desktop pet's cost: processor time of the pet's process over 60 s as a share of one
// core, with the pet walking to and fro (each species in turn, `seconds` each) and with the
// pet asleep, the frames it draws and the times its window is cut per second, on a desktop
// with a compositor and on one without, with the machine's load averages at the end of each
// sample. The pet runs on a private Xvfb with
// openbox (and xcompmgr, or none), in its own process (reveziz-petrig, the application's pet
// controller and X11 desktop layer); then the whole application (reveziz, against the stand-in
// service) with its main window and the pet, with the compositor.
//   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
//   cmake --build build/release --target reveziz_bench_pet -j2 &&
//   build/release/bench/reveziz_bench_pet [seconds] [species,...]

#include "Services/Pet/PetControl.h"
#include "StandInService.h"
#include "X11Rig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

// User plus system time of a running process, in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const double ticks = fields.value(11).toDouble() + fields.value(12).toDouble(); // utime, stime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

QString ask(QProcess &pet, const QString &command) {
    pet.write(command.toUtf8() + '\n');
    QElapsedTimer t;
    t.start();
    while (!pet.canReadLine() && t.elapsed() < 30000)
        pet.waitForReadyRead(100);
    return QString::fromUtf8(pet.readLine()).trimmed();
}

void spin(double seconds) {
    QElapsedTimer wall;
    wall.start();
    while (wall.elapsed() < seconds * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100), usleep(100 * 1000);
}

// The whole application on the rig, against the stand-in service, with its main window and the
// pet living as it pleases (the rig's idle time is the X server's own): processor share over
// `seconds`, after it has settled; negative when it could not start.
double wholeApplication(const X11Rig &rig, double seconds) {
    StandInService standIn;
    QTemporaryDir home;
    if (!standIn.start() || !home.isValid())
        return -1;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), rig.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("REVEZIZ_API_BASE_URL"), standIn.baseUrlString());
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("TMPDIR"), home.path());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        env.insert(QString::fromLatin1(name), home.path() + QLatin1Char('/') + QString::fromLatin1(name));
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        QDir().mkpath(home.path() + QLatin1Char('/') + QString::fromLatin1(name));
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(REVEZIZ_APP_PROGRAM), {});
    if (!app.waitForStarted(20000))
        return -1;
    spin(20); // the first screen loaded
    if (app.state() != QProcess::Running)
        return -1;
    const double cpu0 = cpuSeconds(app.processId());
    QElapsedTimer wall;
    wall.start();
    spin(seconds);
    const double share = 100.0 * (cpuSeconds(app.processId()) - cpu0) / (wall.elapsed() / 1000.0);
    app.terminate();
    if (!app.waitForFinished(10000))
        app.kill(), app.waitForFinished(5000);
    return share;
}

struct Sample {
    double cpuShare = 0;
    double fps = 0;
    double cutsPerSecond = 0;
    QString load; // the machine's load averages when the sample ended
};

// The machine's load averages over 1, 5 and 15 minutes.
QString loadAverages() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

Sample measure(QProcess &pet, double seconds) {
    const qint64 pid = pet.processId();
    const double cpu0 = cpuSeconds(pid);
    const double frames0 = ask(pet, QStringLiteral("frames")).section(QLatin1Char(' '), 1).toDouble();
    const double cuts0 = ask(pet, QStringLiteral("cuts")).section(QLatin1Char(' '), 1, 1).toDouble();
    QElapsedTimer wall;
    wall.start();
    spin(seconds);
    const double elapsed = wall.elapsed() / 1000.0;
    const double cpu1 = cpuSeconds(pid);
    const double frames1 = ask(pet, QStringLiteral("frames")).section(QLatin1Char(' '), 1).toDouble();
    const double cuts1 = ask(pet, QStringLiteral("cuts")).section(QLatin1Char(' '), 1, 1).toDouble();
    return {100.0 * (cpu1 - cpu0) / elapsed, (frames1 - frames0) / elapsed, (cuts1 - cuts0) / elapsed,
            loadAverages()};
}

QProcess *startPet(const X11Rig &rig, const QStringList &arguments) {
    auto *pet = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), rig.display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    pet->setProcessEnvironment(env);
    pet->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pet->start(QStringLiteral(REVEZIZ_PETRIG_PROGRAM), arguments);
    pet->waitForStarted(20000);
    ask(*pet, QStringLiteral("status")); // up and drawing
    return pet;
}

void stopPet(QProcess *pet) {
    pet->write("quit\n");
    if (!pet->waitForFinished(10000))
        pet->kill(), pet->waitForFinished(5000);
    delete pet;
}

// A species pacing its lane to and fro.
Sample walking(const X11Rig &rig, const QString &kind, double seconds) {
    QProcess *pet = startPet(rig, {QStringLiteral("--quiet"), QStringLiteral("--steady"),
                                   QStringLiteral("--pace"), QStringLiteral("--kind"), kind});
    const Sample sample = measure(*pet, seconds);
    stopPet(pet);
    return sample;
}

// The pet asleep.
Sample asleep(const X11Rig &rig, double seconds) {
    QProcess *pet = startPet(rig, {QStringLiteral("--quiet")});
    ask(*pet, QStringLiteral("idle 100000"));
    ask(*pet, QStringLiteral("decide"));
    QElapsedTimer settle;
    settle.start();
    while (!ask(*pet, QStringLiteral("status")).startsWith(QLatin1String("status sleep")) &&
           settle.elapsed() < 30000)
        usleep(200 * 1000);
    usleep(2 * 1000 * 1000); // the falling-asleep animation is over
    const Sample sample = measure(*pet, seconds);
    stopPet(pet);
    return sample;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 60.0;

    QStringList kinds;
    if (argc > 2) {
        kinds = QString::fromLocal8Bit(argv[2]).split(QLatin1Char(','), Qt::SkipEmptyParts);
    } else {
        for (const PetKind kind : PetKinds::all())
            if (kind != PetKind::none)
                kinds << PetKinds::rawValue(kind);
    }

    for (const bool compositor : {true, false}) {
        X11Rig rig({.compositor = compositor});
        if (!rig.ok()) {
            std::fprintf(stderr, "pet bench: %s\n", qPrintable(rig.missing));
            return 1;
        }
        const char *desktop = compositor ? "with a compositor" : "without a compositor";
        for (const QString &kind : std::as_const(kinds)) {
            const Sample walk = walking(rig, kind, seconds);
            std::printf("%-8s walking %s: %.2f %% of one core, %.1f frames and %.1f cuts per second (%g s, "
                        "load %s)\n",
                        qPrintable(kind), desktop, walk.cpuShare, walk.fps, walk.cutsPerSecond, seconds,
                        qPrintable(walk.load));
            std::fflush(stdout);
        }
        const Sample sleep = asleep(rig, seconds);
        std::printf("zezoz    asleep %s:  %.2f %% of one core, %.1f frames and %.1f cuts per second (%g s, "
                    "load %s)\n",
                    desktop, sleep.cpuShare, sleep.fps, sleep.cutsPerSecond, seconds, qPrintable(sleep.load));
        std::fflush(stdout);
        if (!compositor)
            continue;
        const double whole = wholeApplication(rig, seconds);
        if (whole >= 0)
            std::printf(
                "application with its main window and the pet living freely: %.2f %% of one core (%g s)\n",
                whole, seconds);
        else
            std::printf("application: did not start\n");
        std::fflush(stdout);
    }
    return 0;
}
