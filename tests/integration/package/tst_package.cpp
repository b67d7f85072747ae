// scripts/package end to end: the .deb passes lintian, its desktop entry and AppStream data
// validate, it holds the files a desktop looks for, and the binary unpacked from it shows its bell
// in a real tray on Xvfb.
#include "virtualdisplay.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What a finished command left behind; the tests print the text when a check fails.
struct Output
{
    // Stays -1 unless the program exits normally, so a check for 0 also catches crashes and
    // timeouts.
    int exitCode = -1;
    QString text; // stdout and stderr together
};

// Blocks until the program ends, two minutes at most unless the caller says otherwise.
Output run(const QString& program, const QStringList& arguments, int timeoutMs = 120000,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Merged so that a failing check shows the error messages, and so that a check on the text
    // sees warnings too.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    Output output;
    // A program that cannot be started also comes this way, with the same text and an exit code of
    // -1.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        output.text = QStringLiteral("timed out: ") + program;
        return output;
    }
    // After a crash exitCode() means nothing, so -1 takes its place.
    output.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    output.text = QString::fromUtf8(process.readAll());
    return output;
}

} // namespace

// The test methods share one package: initTestCase builds and unpacks it, and the others only read
// m_deb and the tree under m_root.
class TestPackage : public QObject
{
    Q_OBJECT
private:
    // The script's output folder and the unpacked tree; both are deleted with the test object.
    QTemporaryDir m_out;
    QTemporaryDir m_root;
    QString m_deb;

    QString inRoot(const QString& path) const { return m_root.filePath(path); }

private Q_SLOTS:
    // Qt Test runs this first and skips the other methods if a check in it fails.
    void initTestCase()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("BRISVALE_PACKAGE_BUILD", BRISVALE_PACKAGE_BUILD);
        // A whole build may run here, hence a limit of 2000 seconds.
        const Output made = run(BRISVALE_SOURCE_DIR "/scripts/package", {m_out.path()}, 2000000, environment);
        QVERIFY2(made.exitCode == 0, qPrintable(made.text));
        // The package's path is the last line printed. Trimming first drops the final line break,
        // which would otherwise make last() an empty string.
        m_deb = made.text.trimmed().split('\n').last();
        QVERIFY2(QFile::exists(m_deb), qPrintable(made.text));
        // Asked of dpkg so that the name fits the machine: where it prints amd64, the file must
        // end in _amd64.deb.
        const QString architecture = run("dpkg", {"--print-architecture"}).text.trimmed();
        QCOMPARE(QFileInfo(m_deb).fileName(),
                 QStringLiteral("brisvale-reminder_%1_%2.deb").arg(BRISVALE_VERSION, architecture));
        // Only unpacks the files: nothing is installed, no maintainer script runs, and root is not
        // needed.
        const Output unpacked = run("dpkg-deb", {"-x", m_deb, m_root.path()});
        QVERIFY2(unpacked.exitCode == 0, qPrintable(unpacked.text));
    }

    void lintianFindsNoErrors()
    {
        // Warnings alone leave the exit code at 0. A display limit of 0 lifts the cap on repeated
        // tags, so the text names each one.
        const Output lintian =
            run("lintian", {"--fail-on", "error", "--tag-display-limit", "0", m_deb}, 600000);
        QVERIFY2(lintian.exitCode == 0, qPrintable(lintian.text));
        // Multiline mode lets ^ match at the start of each line, where lintian puts its E: for an
        // error.
        QVERIFY2(
            !QRegularExpression("^E: ", QRegularExpression::MultilineOption).match(lintian.text).hasMatch(),
            qPrintable(lintian.text));
    }

    void holdsWhatADesktopLooksFor()
    {
        // Paths are relative to the unpacked tree, without a leading slash, as inRoot() joins them
        // to it.
        QStringList expected{"usr/bin/brisvale-reminder",
                             "usr/lib/brisvale-reminder/brisvale-reminder-panel.so",
                             "usr/share/applications/brisvale-reminder.desktop",
                             "usr/share/icons/hicolor/scalable/apps/brisvale-reminder.svg",
                             "usr/share/icons/hicolor/symbolic/apps/brisvale-reminder-symbolic.svg",
                             "usr/share/metainfo/org.brisvale.Reminder.metainfo.xml",
                             "usr/share/man/man1/brisvale-reminder.1.gz",
                             "usr/share/doc/brisvale-reminder/copyright",
                             "usr/share/doc/brisvale-reminder/changelog.gz"};
        // One arg() fills both places: 16 gives hicolor/16x16.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
            expected.append(
                QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/brisvale-reminder.png").arg(size));
        for (const QString& path : expected)
            QVERIFY2(QFileInfo(inRoot(path)).isFile(), qPrintable(path));
        QVERIFY(QFileInfo(inRoot("usr/bin/brisvale-reminder")).isExecutable());

        // Each PNG is the size its folder says.
        for (int size : {16, 256}) {
            // file prints the path too, but there the size reads 256x256; only the image's real
            // dimensions come as 256 x 256, with spaces.
            const Output identify = run(
                "file",
                {inRoot(
                    QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/brisvale-reminder.png").arg(size))});
            QVERIFY2(identify.text.contains(QStringLiteral("%1 x %1").arg(size)), qPrintable(identify.text));
        }
    }

    void desktopEntryAndAppStreamValidate()
    {
        // The validator can warn and still exit with 0, so its output must be empty as well.
        const Output desktop =
            run("desktop-file-validate", {inRoot("usr/share/applications/brisvale-reminder.desktop")});
        QVERIFY2(desktop.exitCode == 0 && desktop.text.trimmed().isEmpty(), qPrintable(desktop.text));
        // Without network access, the result does not hang on the screenshots' server.
        const Output appstream =
            run("appstreamcli",
                {"validate", "--no-net", inRoot("usr/share/metainfo/org.brisvale.Reminder.metainfo.xml")});
        QVERIFY2(appstream.exitCode == 0, qPrintable(appstream.text));
        QFile metainfo(inRoot("usr/share/metainfo/org.brisvale.Reminder.metainfo.xml"));
        QVERIFY(metainfo.open(QIODevice::ReadOnly));
        const QByteArray xml = metainfo.readAll();
        // Some pieces stop before their tag closes, so that further attributes may follow. The
        // version is joined to its literal at compile time.
        for (const char* part :
             {"<launchable type=\"desktop-id\">brisvale-reminder.desktop</launchable>",
              "<binary>brisvale-reminder</binary>", "<content_rating", "<release version=\"" BRISVALE_VERSION,
              "panel-reminders-en-light.png</image>", "<description>"})
            QVERIFY2(xml.contains(part), part);
        // Formats the unpacked page itself, not an installed one; cat as the pager keeps man from
        // waiting for a key.
        const Output man =
            run("man", {"-l", "-P", "cat", inRoot("usr/share/man/man1/brisvale-reminder.1.gz")});
        QVERIFY2(man.exitCode == 0 && man.text.contains("--start DURATION"), qPrintable(man.text));
    }

    void dependsOnWhatTheAppLoads()
    {
        // Compared by substring, so libicu fits whatever version number follows, and a name with a
        // suffix such as t64 still counts.
        const QString depends = run("dpkg-deb", {"-f", m_deb, "Depends"}).text;
        // From the binary's libraries, and what it loads at run time.
        for (const char* package :
             {"libqt6core6", "libqt6quick6", "libqt6dbus6", "libicu", "qml6-module-qtquick-controls",
              "qml6-module-qtquick-shapes", "libqt6svg6", "qt6-qpa-plugins"})
            QVERIFY2(depends.contains(package), qPrintable(depends));
    }

    // Starts the app, finds its docked bell, asks it for its timers and then opens its panel, each
    // step by a new call of the binary with the same environment.
    void theUnpackedBinaryShowsItsBell()
    {
        VirtualDisplay display;
        QVERIFY2(display.start({}), qPrintable(display.error()));
        QTemporaryDir home;
        // Begins with the system's environment but gives the app a home of its own, so the user's
        // settings and timers are neither read nor changed.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_STATE_HOME", home.filePath("state"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        QVERIFY(QDir().mkpath(home.filePath("runtime")));
        QFile::setPermissions(home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("DISPLAY", display.name());
        // Without these the app cannot follow the user's Wayland display or session bus, and has
        // to choose its Qt platform itself.
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        environment.remove("QT_QPA_PLATFORM");
        const QString binary = inRoot("usr/bin/brisvale-reminder");

        // Started through its command line, as a shortcut would: it comes up in the background.
        const Output started = run(binary, {"--start", "25m", "--title", "Tea"}, 60000, environment);
        // The command has returned while the app runs on; the later calls speak to that running
        // app.
        QVERIFY2(started.exitCode == 0, qPrintable(started.text));
        // Quits the app on each way out, a failed check included. Declared after display and home,
        // it runs before either is torn down.
        const auto quit = qScopeGuard([&] { run(binary, {"--quit"}, 30000, environment); });

        // The bell: a window of ours, mapped and reparented into the tray's window.
        QString docked;
        // The macro calls the lambda again and again until it returns true or 30 seconds pass.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QProcessEnvironment xenvironment = environment;
                const Output found =
                    run("xdotool", {"search", "--name", "^Brisvale Reminder"}, 10000, xenvironment);
                for (const QString& window : found.text.split('\n', Qt::SkipEmptyParts)) {
                    // A window that vanished since the search gives no parent id, and the test
                    // below passes over it.
                    const Output info =
                        run("xwininfo", {"-id", window.trimmed(), "-children"}, 10000, xenvironment);
                    const Output root = run("xwininfo", {"-root"}, 10000, xenvironment);
                    const QString rootId =
                        QRegularExpression("Window id: (0x[0-9a-f]+)").match(root.text).captured(1);
                    // A top-level window's parent is the root; any other parent means that the
                    // tray has taken the window in.
                    const QString parent =
                        QRegularExpression("Parent window id: (0x[0-9a-f]+)").match(info.text).captured(1);
                    const Output state = run("xwininfo", {"-id", window.trimmed()}, 10000, xenvironment);
                    if (!parent.isEmpty() && parent != rootId &&
                        state.text.contains("Map State: IsViewable")) {
                        docked = window.trimmed();
                        return true;
                    }
                }
                return false;
            }(),
            30000);
        QVERIFY(!docked.isEmpty());
        // Saved in the working folder, so the picture outlasts the temporary ones.
        const QString shot = QDir::current().absoluteFilePath("package-bell.png");
        QVERIFY(display.screenshot(shot));
        qInfo("the unpacked app's bell in trayer: %s", qPrintable(shot));

        // The title is the last tab-separated field; what stands before it is left open.
        const Output listed = run(binary, {"--list"}, 30000, environment);
        QVERIFY2(listed.exitCode == 0 && listed.text.endsWith("\tTea\n"), qPrintable(listed.text));

        // The panel comes from the package's module, loaded only now: a top-level window of ours
        // that has drawn its sheet.
        QVERIFY(run(binary, {"--panel"}, 30000, environment).exitCode == 0);
        QRect panel;
        // Searches by the same title as for the bell, so the size has to tell the two windows
        // apart.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const Output found =
                    run("xdotool", {"search", "--onlyvisible", "--name", "^Brisvale Reminder"}, 10000,
                        environment);
                for (const QString& window : found.text.split('\n', Qt::SkipEmptyParts)) {
                    const Output state = run("xwininfo", {"-id", window.trimmed()}, 10000, environment);
                    // Reads one number of xwininfo's text: "Width: 640" gives 640. The sign is
                    // allowed for positions left of or above the screen, and a missing field gives
                    // 0, which fails the width test.
                    auto field = [&state](const char* name) {
                        return QRegularExpression(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)))
                            .match(state.text)
                            .captured(1)
                            .toInt();
                    };
                    const QRect frame(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                                      field("Width"), field("Height"));
                    // Wider than 200 pixels rules out the bell's own small window.
                    if (state.text.contains("Map State: IsViewable") && frame.width() > 200) {
                        panel = frame;
                        return true;
                    }
                }
                return false;
            }(),
            30000);
        const QString panelShot = QDir::current().absoluteFilePath("package-panel.png");
        // A window is mapped before it has drawn, so new pictures are taken until the panel's
        // centre is light, above 128 of 255.
        QTRY_VERIFY_WITH_TIMEOUT(display.screenshot(panelShot) &&
                                     QImage(panelShot).pixelColor(panel.center()).lightness() > 128,
                                 10000);
        qInfo("the unpacked app's panel: %s", qPrintable(panelShot));
    }
};

// The test itself opens no window and needs no display; only the programs it starts use the Xvfb.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
