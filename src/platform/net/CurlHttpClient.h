#pragma once

#include "engine/AsyncOperation.h"
#include "engine/MainThreadQueue.h"
#include "engine/SerialWorker.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpResponse.h"

#include <curl/curl.h>

#include <memory>
#include <unordered_map>

namespace lumi::platform {

// HTTP over libcurl on one network thread that owns a multi handle, so every transfer runs at
// once and each time-out fires on its own clock: a slow post never holds back a probe.
// Connections are kept alive and reused. Only http and https are spoken; redirects are not
// followed (the caller sees the 3xx status). Nothing about URLs or bodies is logged here.
//
// Destruction stops the thread and aborts what is still running; each of those operations is
// completed with ok = false and curlCode = -1 (delivered if the engine's queue still exists).
class CurlHttpClient final : public HttpClient {
public:
    explicit CurlHttpClient(std::weak_ptr<engine::MainThreadQueue> mainThread);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    engine::AsyncOperation<HttpResponse> Send(HttpRequest request) override;

private:
    struct Transfer;

    void Step();
    void Begin(std::unique_ptr<Transfer> transfer);
    void Finish(CURL* easy, CURLcode result);
    void AbortActive();

    std::weak_ptr<engine::MainThreadQueue> mainThread_;
    CURLM* multi_ = nullptr;

    // Network thread only, and the destructor's once that thread has ended.
    std::unordered_map<CURL*, std::unique_ptr<Transfer>> active_;

    // Begins transfers in the order sent and spends its idle time in curl's poll. Last, so its
    // thread is stopped before anything it uses goes.
    engine::SerialWorker worker_;
};

}  // namespace lumi::platform
