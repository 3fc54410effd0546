#pragma once

// The HTTP client on Qt Network: one access manager per request, waited for
// in a local event loop that leaves user input queued.

#include "platform/http_client.h"

class TNetworkHttpClient final : public IHttpClient
{
public:
    bool get(const THttpRequest& request, QByteArray& data, QString& errorText) override;
    bool internetPresent() override;
};
