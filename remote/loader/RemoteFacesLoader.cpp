#include "RemoteFacesLoader.h"

#include "RemoteFaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

namespace
{

const QString LibraryFile = QStringLiteral(QUORVANE_REMOTE_FACES_FILE);
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity FileNameCase = Qt::CaseSensitive;
#endif

QString Named(const QString& file)
{
    return QStringLiteral("the network faces' library %1").arg(QDir::toNativeSeparators(file));
}

} // namespace

QStringList RemoteFacesPlaces(const QString& programFolder)
{
    QStringList places{QDir::cleanPath(programFolder + QLatin1Char('/') +
                                       QStringLiteral(QUORVANE_REMOTE_FACES_INSTALLED))};
    // Both as the file system has them, links followed: a build tree that is no longer there is
    // nobody's.
    const QString buildTree = QDir(QStringLiteral(QUORVANE_BUILD_TREE)).canonicalPath();
    const QString program = QDir(programFolder).canonicalPath();
    const bool ofBuildTree =
        !buildTree.isEmpty() && (program.compare(buildTree, FileNameCase) == 0 ||
                                 program.startsWith(buildTree + QLatin1Char('/'), FileNameCase));
    if (ofBuildTree)
        places << QStringLiteral(QUORVANE_REMOTE_FACES_BUILT);
    return places;
}

IRemoteFaces* LoadRemoteFacesFrom(const QStringList& places, QString* why)
{
    for (const QString& place : places) {
        const QString file = QDir(place).filePath(LibraryFile);
        if (!QFileInfo(file).isFile())
            continue;
        // The loader object may go: the library stays loaded, and its instance with it.
        QPluginLoader loader(file);
        QObject* instance = loader.instance();
        if (!instance) {
            *why = QStringLiteral("%1 cannot be loaded: %2").arg(Named(file), loader.errorString());
            return nullptr;
        }
        if (auto* faces = qobject_cast<IRemoteFaces*>(instance))
            return faces;
        *why = QStringLiteral("%1 cannot be loaded: it is not the library of this program's "
                              "version (it does not offer %2)")
                   .arg(Named(file), QStringLiteral(IRemoteFaces_iid));
        loader.unload();
        return nullptr;
    }
    QStringList folders;
    for (const QString& place : places)
        folders << QDir::toNativeSeparators(place);
    *why = QStringLiteral("the network faces' library %1 cannot be loaded: it is in none of %2")
               .arg(LibraryFile, folders.join(QStringLiteral(", ")));
    return nullptr;
}

IRemoteFaces* LoadRemoteFaces(QString* why)
{
    static IRemoteFaces* loaded = nullptr;
    if (!loaded)
        loaded =
            LoadRemoteFacesFrom(RemoteFacesPlaces(QCoreApplication::applicationDirPath()), why);
    return loaded;
}
