#pragma once

// Loads the HTTP client library from the program's folder on first use, the
// way the audio player's library is loaded.

#include <QString>

#include <memory>

class IHttpClient;

// The file name of the HTTP client library in the program's folder.
QString HttpLibraryFileName();

// A client from the HTTP library in `folder` (empty: the program's folder).
// Null with `errorText` when the library is missing or does not offer its
// entry point; the library then stays unloaded. Once loaded it stays for the
// whole run.
std::unique_ptr<IHttpClient> LoadHttpClient(QString& errorText, const QString& folder = {});
