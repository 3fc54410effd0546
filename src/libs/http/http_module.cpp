/*
 * Hands callers a heap-allocated network client through one exported C function.
 */
#include "libs/http/http_module.h"

#include "libs/http/network_http_client.h"

IHttpClient* TessaryCreateHttpClient()
{
    return new TNetworkHttpClient();
}
