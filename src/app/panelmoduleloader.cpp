#include "panelmoduleloader.h"

#include "logcategories.h"
#include "panelmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

PanelModule* loadPanelModule()
{
    static PanelModule* loaded = nullptr;
    if (loaded)
        return loaded;
    // Only the binary's own folders: a module is code, so none is taken from the environment.
    const QDir binary(QCoreApplication::applicationDirPath());
    const QStringList candidates = {
        binary.filePath(QStringLiteral(BRISVALE_PANEL_MODULE_FROM_BINARY "/" BRISVALE_PANEL_MODULE_NAME)),
        binary.filePath(QStringLiteral(BRISVALE_PANEL_MODULE_NAME)),
    };
    QStringList problems;
    for (const QString& path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        // Never unloaded: Qt Quick's types stay registered for the rest of the run.
        auto* loader = new QPluginLoader(path, QCoreApplication::instance());
        if (auto* module = qobject_cast<PanelModule*>(loader->instance())) {
            loaded = module;
            return loaded;
        }
        problems.append(loader->errorString());
        delete loader;
    }
    if (problems.isEmpty())
        problems.append(QStringLiteral("not found beside %1").arg(binary.path()));
    qCWarning(lcApp, "the panel's module could not be loaded: %s",
              qPrintable(problems.join(QStringLiteral("; "))));
    return nullptr;
}
