#include "platform/http_client_loader.h"

#include "platform/http_client.h"
#include "platform/known_folders.h"

#include <QDir>
#include <QLibrary>

QString HttpLibraryFileName()
{
    return QStringLiteral("libtessary_http.so");
}

std::unique_ptr<IHttpClient> LoadHttpClient(QString& errorText, const QString& folder)
{
    errorText.clear();
    const QString from = folder.isEmpty() ? SystemProgramFolder() : folder;
    // The full path keeps the loader from searching anywhere but the folder.
    QLibrary library(QDir(from).absoluteFilePath(HttpLibraryFileName()));
    if (!library.load()) {
        errorText = QStringLiteral("The HTTP client could not be loaded: %1").arg(library.errorString());
        return nullptr;
    }
    using TCreate = IHttpClient* (*)();
    const auto create = reinterpret_cast<TCreate>(library.resolve("TessaryCreateHttpClient"));
    if (create == nullptr) {
        errorText = QStringLiteral("The HTTP client could not be loaded: %1").arg(library.errorString());
        library.unload();
        return nullptr;
    }
    // The QLibrary object goes; the library stays loaded, as the client needs it.
    return std::unique_ptr<IHttpClient>(create());
}
