#pragma once

// The entry point of the HTTP client library, which the program loads with
// its first web request (see platform/http_client_loader.h).

#include "platform/http_client.h"

#define TESSARY_HTTP_EXPORT __attribute__((visibility("default")))

// A new client; the caller owns it. The library must stay loaded while the
// client lives.
extern "C" TESSARY_HTTP_EXPORT IHttpClient* TessaryCreateHttpClient();
